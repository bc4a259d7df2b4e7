// Definition files that misuse the widgets: nesting under objects that are no widgets,
// references to missing objects or objects of the wrong kind, overlong texts, and sizes and
// positions far out of range. None may crash or write outside a field.
#include "widgettest.h"

namespace {

// The fixture drives a test in two stages: load builds the objects from a definition text, then
// shake sends events at whatever came of it. Both check the tree and the node pool, so damage
// shows up close to its cause. An ASSERT that fails inside load returns from load alone; the test
// that called it goes on.
class BadFiles : public ZrGuiTest {
protected:
    void load(const std::string& text)
    {
        // The text takes the same way as a file on disk, with the display as the object it is
        // loaded into.
        zrtest_writefile("bad.zrd", text);
        zrnode_loadfile("bad.zrd", zrdisplay_instance);
        ASSERT_TRUE(zrnode_checktree(zrnode_root));
        ASSERT_TRUE(zrnodepool_check());
    }
    // Clicks, drags and keys over the whole screen, on every widget that holds the focus.
    void shake()
    {
        // Seven values on each axis give 49 positions. -10 lies before the window on both axes,
        // 700 and 600 beyond its 640 x 480.
        for (int x : {-10, 0, 5, 100, 320, 639, 700})
            for (int y : {-10, 0, 5, 100, 240, 479, 600}) {
                mouse(x, y, zrmouse_leftdown);
                // The press before has set the focus, so these keys go to the widget just hit. The
                // casts give the list one element type, which the loop needs.
                for (int k : {int(zrkey_down), int(zrkey_up), int(zrkey_return), int('a'), int(zrkey_backspace),
                              int(zrkey_delete), int(zrkey_end), int(zrkey_escape), int(zrkey_right)})
                    key(k);
                // The drag ends 7 to the right and 9 higher, so press and release can fall on
                // different widgets.
                mouse(x + 7, y + 9, zrmouse_move);
                mouse(x + 7, y + 9, zrmouse_leftup);
            }
        EXPECT_TRUE(zrnode_checktree(zrnode_root));
        EXPECT_TRUE(zrnodepool_check());
        // Neither the file nor the events may have moved the display away from the root.
        EXPECT_EQ(zrdisplay_instance->parent, zrnode_root);
    }
};

TEST_F(BadFiles, ReferencesToMissingOrWrongObjects)
{
    // Main has to exist before a line can refer to it. The four later values for Screen must leave
    // Main in place. M1 and L are the ones given a size here.
    load("zrscreen Main\n"
         "zrDisplay.Screen = Main\n"
         "zrDisplay.Screen = Missing\n"
         "zrDisplay.Screen = zrMessages\n"
         "zrDisplay.Screen = zrDisplay\n"
         "zrDisplay.Screen = zrRoot\n"
         "zrmenuitem M1\nM1.Parent = Main\nM1.Popup = zrMessages\nM1.W = 50\nM1.H = 20\n"
         "zrmenuitem M2\nM2.Parent = Main\nM2.Popup = zrDisplay\n"
         "zrmenuitem M3\nM3.Parent = Main\nM3.Popup = Main\n"
         "zrmenuitem M4\nM4.Parent = Main\nM4.Popup = Missing\n"
         "zrpopupitem P1\nP1.Parent = Main\nP1.Popup = zrMessages\n"
         "zrtree T\nT.Parent = Main\nT.Root = zrRoot\n"
         "zrtree T2\nT2.Parent = Main\nT2.Root = Missing\n"
         "zrlistbox L\nL.Parent = Main\nL.W = 100\nL.H = 50\n");
    zrgraphic* main = zrwidget(zrnode_find(zrdisplay_instance, "Main"));
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(zrdisplay_instance->Screen, main);
    zrdisplay_open();
    shake();
    // Clicks on menu items whose Popup is the display, Main itself or nothing must not have
    // replaced the screen.
    EXPECT_EQ(zrdisplay_instance->Screen, main);
}

TEST_F(BadFiles, WidgetsAmongObjectsThatAreNoWidgets)
{
    // Loaded into the root: plain nodes may hold widgets there, but a widget never holds a
    // plain node, and nothing but messages joins the queue.
    zrtest_writefile("mixed.zrd",
                     "zrnode Plain\n"
                     "zrbutton B\nB.Parent = Plain\n"
                     "zrnode Inner\nInner.Parent = B\n"
                     "zrbutton C\nC.Parent = zrMessages\n"
                     "zrmessage Msg\nMsg.Parent = B\n"
                     "zrwindow Win\nWin.Parent = Plain\n"
                     "zrcombo Combo\nCombo.Parent = Win\nCombo.Edit.Parent = Plain\n");
    // The root is the base here instead of the display, so load() does not fit and the checks are
    // repeated.
    zrnode_loadfile("mixed.zrd", zrnode_root);
    ASSERT_TRUE(zrnode_checktree(zrnode_root));
    zrnode* plain = zrnode_find(zrnode_root, "Plain");
    zrnode* b = zrnode_find(zrnode_root, "B");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->parent, plain);
    // Inner and Msg both named B as their parent; B without children shows that both were refused.
    EXPECT_EQ(b->first, nullptr);
    for (zrnode* n = zrnode_messages->first; n; n = n->next) EXPECT_EQ(n->type, &zrmessage_class);

    // A widget under a plain node sees the mouse from the window's origin.
    zrgraphic* win = zrwidget(zrnode_find(zrnode_root, "Win"));
    ASSERT_NE(win, nullptr);
    // Plain has no position to add, so 50 - 10 gives x = 40 and y stays 60 - 0 = 60.
    win->X = 10;
    zrmousestate.x = 50;
    zrmousestate.y = 60;
    int x, y;
    win->getmouse(&x, &y);
    EXPECT_EQ(x, 40);
    EXPECT_EQ(y, 60);
    win->update();
    auto* combo = static_cast<zrcombo*>(zrnode_find(win, "Combo"));
    ASSERT_NE(combo, nullptr);
    // The edit is a member inside the combo object, not a node of its own in memory, so it must
    // stay the combo's child although the file asks for Plain.
    EXPECT_EQ(combo->edit.parent, combo);
    zrmessage_process(zrnode_messages);
    // B, Win and the combo with its embedded edit go together with Plain; the pool must be in
    // order afterwards.
    zrnode_delete(plain);
    EXPECT_TRUE(zrnodepool_check());
}

TEST_F(BadFiles, TextsLongerThanTheirFields)
{
    const std::string big(3000, 'W');
    std::string file = "zrscreen Main\nzrDisplay.Screen = Main\n";
    // The row number becomes the object's name: O2 is a check box's Parameter, O4 a radio's
    // Parameter, O9 a text's Text. A row put in before these shifts the names looked up below.
    const char* props[][2] = {
        {"zrbutton", "Text"},      {"zrbutton", "Parameter"}, {"zrcheckbox", "Parameter"},
        {"zrcheckbox", "Text"},    {"zrradio", "Parameter"},  {"zrradio", "Text"},
        {"zrwindow", "Title"},     {"zrscreenwindow", "Title"}, {"zredit", "Text"},
        {"zrtext", "Text"},        {"zrtextmultiline", "Text"}, {"zrmenuitem", "Text"},
        {"zrpopupitem", "Text"},   {"zrpopupitem", "Parameter"}, {"zrcombo", "Edit.Text"},
        {"zradaptingbutton", "Parameter"}, {"zrimage", "Texture"}, {"zrbutton", "Name"},
    };
    int i = 0;
    for (const auto& p : props) {
        std::string name = "O" + std::to_string(i++);
        // The long value comes last in its block. With Name as the property, a later line could no
        // longer find the object under its O name.
        file += std::string(p[0]) + " " + name + "\n" + name + ".Parent = Main\n" + name +
                ".W = 200\n" + name + ".H = 30\n" + name + "." + p[1] + " = " + big + "\n";
    }
    load(file);
    auto* check = static_cast<zrcheckbox*>(zrnode_find(zrdisplay_instance, "O2"));
    ASSERT_NE(check, nullptr);
    // A check box stops at 254 where a field of 256 could hold 255: the byte behind the terminator
    // carries its state.
    EXPECT_EQ(strlen(check->Parameter), 254u);
    auto* radio = static_cast<zrradio*>(zrnode_find(zrdisplay_instance, "O4"));
    EXPECT_EQ(strlen(radio->Parameter), 63u);
    auto* text = static_cast<zrtext*>(zrnode_find(zrdisplay_instance, "O9"));
    EXPECT_EQ(strlen(text->Text), 511u);
    zrdisplay_open();
    shake();
}

TEST_F(BadFiles, SizesAndPositionsOutOfRange)
{
    std::string file = "zrscreen Main\nzrDisplay.Screen = Main\n";
    const char* classes[] = {"zrbutton", "zrcolumn", "zrrow", "zrscrollframe", "zrlistbox",
                             "zrwindow", "zrpopup", "zrmenuitem", "zredit", "zrcombo",
                             "zrtree", "zrterminal", "zradaptingbutton", "zrtext"};
    // Both ends of a 32-bit int, a small negative, a number too big for 32 bits, and zero.
    const char* values[] = {"-2147483648", "2147483647", "-1", "99999999999999", "0"};
    int i = 0;
    for (const char* cls : classes)
        for (const char* v : values) {
            // i is already one ahead of the name from here on. For N2 it is 3, so 3 % 3 picks "N"
            // + (3 - 2) and N2 asks for N1 as its parent; N0 and N1 go to Main.
            std::string name = "N" + std::to_string(i++);
            file += std::string(cls) + " " + name + "\n" + name + ".Parent = " +
                    (i % 3 ? "Main" : "N" + std::to_string(i - 2)) + "\n";
            for (const char* p : {"X", "Y", "W", "H", "Height", "Width"})
                file += name + "." + p + " = " + v + "\n";
            for (const char* p : {"Xf", "Yf", "Wf", "Hf"})
                file += name + "." + p + " = " + (i % 2 ? "1e38" : "-nan") + "\n";
        }
    // The tree shows the root, and so a hierarchy that contains the tree itself.
    file += "zrtree T\nT.Parent = Main\nT.Root = zrRoot\nT.W = 2147483647\n";
    load(file);
    // N1 is the second button, the one given 2147483647; position and size are both cut to the
    // limit of 65536.
    auto* n1 = zrwidget(zrnode_find(zrdisplay_instance, "N1"));
    ASSERT_NE(n1, nullptr);
    EXPECT_EQ(n1->X, zrwidget_maxcoordinate);
    EXPECT_EQ(tget(n1, "W"), "65536");
    zrdisplay_open();
    shake();
    // The lists fill and refill whatever their sizes.
    for (int k = 0; k < i; k++)
        if (auto* list = dynamic_cast<zrlistbox*>(zrnode_find(zrdisplay_instance, ("N" + std::to_string(k)).c_str())))
            zrlistbox_setitems(list, "a\0b\0c\0");
    shake();
}

} // namespace
