// The widget classes: creatable by name with their defaults, and a definition file whose
// button calls a registered handler when clicked.
#include "widgettest.h"

#include "gui/node/zrnodepool.h"

namespace {

using Classes = ZrGuiTest;

// Compares the whole list of registered classes with a fixed order, then makes one object from
// each record. A class that is added or moved needs the same change in the table here.
TEST_F(Classes, RegisteredInOrderWithTheirSizes)
{
    const char* order[] = {"zrbutton", "zrgraphic", "zrscreen", "zrdisplay", "zrscreenwindow",
                           "zrbuttonimage", "zrcheckbox", "zrcolumn", "zredit", "zrtree",
                           "zrframe", "zricon", "zrmenuitem", "zropenglarea", "zrpopup",
                           "zrpopupitem", "zrradio", "zrrow", "zrscrollframe", "zrslider",
                           "zrwindow", "zrterminal", "zrtext", "zrtext90", "zrtextmultiline",
                           "zradaptingimage", "zradaptingbutton", "zrlistbox", "zrcombo",
                           "zrimage", "zrrectangle"};
    // The list is newest first; registration order is its reverse, behind zrnode and
    // zrmessage.
    std::vector<std::string> listed;
    // The list is a ring through zrtype_class, so the walk ends when it is back at its start.
    // Inserting each name in front turns newest first into oldest first.
    for (zrtype* r = zrtype_class.next; r && r != &zrtype_class; r = r->next)
        listed.insert(listed.begin(), r->name);
    std::vector<std::string> expected = {"zrnode", "zrmessage"};
    expected.insert(expected.end(), std::begin(order), std::end(order));
    EXPECT_EQ(listed, expected);
    // zradapting has a class record but is not registered, so a definition file cannot create it.
    // The size table below still reaches it through the record.
    EXPECT_EQ(zrtype_find(&zrtype_class, "zradapting"), nullptr);

    // Objects are made from the record alone, so the size stored there must equal that of the C++
    // type. A field added to a widget is covered through sizeof.
    struct {
        zrtype* record;
        size_t size;
    } const sizes[] = {
        {&zrgraphic_class, sizeof(zrgraphic)}, {&zrdisplay_class, sizeof(zrdisplay)},
        {&zrimage_class, sizeof(zrimage)}, {&zradapting_class, sizeof(zradapting)},
        {&zradaptingimage_class, sizeof(zradaptingimage)},
        {&zradaptingbutton_class, sizeof(zradaptingbutton)}, {&zrbutton_class, sizeof(zrbutton)},
        {&zrbuttonimage_class, sizeof(zrbuttonimage)}, {&zrcheckbox_class, sizeof(zrcheckbox)},
        {&zrradio_class, sizeof(zrradio)}, {&zredit_class, sizeof(zredit)},
        {&zrcombo_class, sizeof(zrcombo)}, {&zrscrollframe_class, sizeof(zrscrollframe)},
        {&zrlistbox_class, sizeof(zrlistbox)}, {&zrscreenwindow_class, sizeof(zrscreenwindow)},
        {&zrwindow_class, sizeof(zrwindow)}, {&zrscreen_class, sizeof(zrscreen)},
        {&zrmenuitem_class, sizeof(zrmenuitem)}, {&zrpopup_class, sizeof(zrpopup)},
        {&zrpopupitem_class, sizeof(zrpopupitem)}, {&zrtext_class, sizeof(zrtext)},
        {&zrtext90_class, sizeof(zrtext90)}, {&zrtextmultiline_class, sizeof(zrtextmultiline)},
        {&zrcolumn_class, sizeof(zrcolumn)}, {&zrrow_class, sizeof(zrrow)},
        {&zrrectangle_class, sizeof(zrrectangle)}, {&zrterminal_class, sizeof(zrterminal)},
        {&zricon_class, sizeof(zricon)}, {&zrframe_class, sizeof(zrframe)},
        {&zrslider_class, sizeof(zrslider)}, {&zropenglarea_class, sizeof(zropenglarea)},
        {&zrtree_class, sizeof(zrtree)},
    };
    for (const auto& s : sizes) {
        EXPECT_EQ(size_t(s.record->size), s.size) << s.record->name;
        // Instantiating needs no registration: the record of zradapting works here too. zrwidget
        // has to accept every object made from this table.
        zrnode* n = zrtype_instantiate(s.record);
        ASSERT_NE(n, nullptr) << s.record->name;
        EXPECT_EQ(n->type, s.record);
        EXPECT_NE(zrwidget(n), nullptr) << s.record->name;
        zrnode_delete(n);
    }
}

TEST_F(Classes, NewWidgetsCarryTheirDefaults)
{
    // Values are compared as the text the property reads back, so spacing counts, as in "( 0, 0,
    // 0, 1 )". A reference to no object reads as "<null>", a function property of a new widget as
    // "<return>".
    struct {
        const char* cls;
        const char* property;
        const char* value;
    } const cases[] = {
        {"zrbutton", "W", "64"},         {"zrbutton", "H", "24"},
        {"zrbuttonimage", "W", "64"},    {"zrradio", "W", "16"},
        {"zrradio", "H", "16"},          {"zrscreenwindow", "W", "640"},
        {"zrscreenwindow", "H", "480"},  {"zrscreenwindow", "Title", "screen"},
        {"zrscreenwindow", "Icon", "64"}, {"zrscreenwindow", "OnClose", "zrDisplayExit"},
        {"zrtext", "Color", "( 0, 0, 0, 1 )"}, {"zrtext90", "Color", "( 0, 0, 0, 1 )"},
        {"zrimage", "Color", "( 0, 0, 0, 0 )"}, {"zrwindow", "W", "0"},
        {"zrcheckbox", "H", "0"},        {"zropenglarea", "Left", "-1"},
        {"zropenglarea", "Right", "1"},  {"zropenglarea", "Lower", "-1"},
        {"zropenglarea", "Upper", "1"},  {"zropenglarea", "Near", "1"},
        {"zropenglarea", "Far", "3"},    {"zropenglarea", "Function", "<return>"},
        {"zrmenuitem", "Function", "<return>"}, {"zrtree", "Function", "<return>"},
        {"zrtree", "DoubleClick", "<return>"},  {"zrtree", "Root", "<null>"},
        {"zrmenuitem", "Popup", "<null>"}, {"zrdisplay", "Screen", "<null>"},
        {"zrdisplay", "ColorSelect", "( 0, 0, 0, 0 )"},
    };
    for (const auto& t : cases) {
        // Made without a parent, so that no other widget can influence the values, and deleted
        // before the next one takes the same name.
        zrgraphic* w = make(t.cls, "w", nullptr);
        EXPECT_EQ(tget(w, t.property), t.value) << t.cls << "." << t.property;
        zrnode_delete(w);
    }
}

TEST_F(Classes, DefinitionFileButtonCallsItsHandler)
{
    // An object's line comes before the lines that set its properties or name it as a parent.
    // Ghost asks for a class that is not registered: nothing is created, and loading must go on,
    // since the line that sets the screen follows it.
    zrtest_writefile("gui.zrd",
                     "zrscreen MainScreen\n"
                     "zrwindow Dialog\n"
                     "Dialog.Parent = MainScreen\n"
                     "Dialog.X = 100\nDialog.Y = 50\nDialog.W = 300\nDialog.H = 200\n"
                     "zrbutton Go\n"
                     "Go.Parent = Dialog\n"
                     "Go.X = 20\nGo.Y = 30\n"
                     "Go.OnPress = Press\n"
                     "Go.Parameter = \"fly now\"\n"
                     "zradapting Ghost\n"
                     "zrDisplay.Screen = MainScreen\n");
    // The refused Ghost line does not make the whole load fail.
    ASSERT_NE(zrnode_loadfile("gui.zrd", zrdisplay_instance), nullptr);
    zrgraphic* main = zrwidget(zrnode_find(zrdisplay_instance, "MainScreen"));
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(zrdisplay_instance->Screen, main);
    EXPECT_EQ(zrnode_find(zrdisplay_instance, "Ghost"), nullptr);
    // Opened before the first mouse event, with the screen from the file already in place.
    zrdisplay_open();
    // The button's lower left lies at (120, 80) on the screen; it is 64 x 24.
    mouse(125, 85, zrmouse_leftdown);
    EXPECT_TRUE(tcalls.empty());
    // Near the opposite corner but still inside. The call comes with the release; the press alone
    // must not have caused one.
    mouse(180, 100, zrmouse_leftup);
    EXPECT_EQ(tjoin(tcalls), "Press(fly now)");
    // Released off the button: no call.
    mouse(125, 85, zrmouse_leftdown);
    // One pixel beyond the right edge at 184, enough to cancel the press although the release is
    // back inside.
    mouse(185, 85, zrmouse_move);
    mouse(125, 85, zrmouse_leftup);
    // tcalls was not cleared, so the single entry is the one from the first click.
    EXPECT_EQ(tjoin(tcalls), "Press(fly now)");
}

} // namespace
