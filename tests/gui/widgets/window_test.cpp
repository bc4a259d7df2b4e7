// Windows, screens, menus and popups.
#include "widgettest.h"

namespace {

using Windows = ZrGuiTest;

TEST_F(Windows, CloseBoxes)
{
    // The window spans (100..400, 100..300); its close box lies strictly inside
    // 382 < x < 396 and 300 - 20 + 2 < y < 296 on the screen.
    auto* w = make<zrwindow>("zrwindow", "Dialog", screen, 100, 100, 300, 200);
    struct {
        int x, y;
        bool closes;
    } const cases[] = {
        {390, 290, true}, {383, 283, true}, {395, 295, true}, {382, 290, false},
        {396, 290, false}, {390, 282, false}, {390, 296, false}, {200, 150, false},
    };
    tset(w, "OnClose", "Close");
    for (const auto& t : cases) {
        tcalls.clear();
        click(t.x, t.y);
        EXPECT_EQ(tjoin(tcalls), t.closes ? "Close(Dialog)" : "") << t.x << "," << t.y;
        EXPECT_EQ(w->parent, screen);
    }

    // Without a handler the window hides itself, and lets go of the mouse when it was modal.
    auto* plain = make<zrwindow>("zrwindow", "Plain", screen, 0, 0, 100, 100);
    zrdisplay_modal = plain;
    click(90, 90);
    EXPECT_EQ(plain->parent, zrdisplay_instance);
    EXPECT_EQ(zrdisplay_modal, nullptr);
    tcalls.clear();
    click(390, 290);
    EXPECT_EQ(tjoin(tcalls), "Close(Dialog)");

    // The screen window's close box calls the exit action by default.
    auto* sw = make<zrscreenwindow>("zrscreenwindow", "Main", nullptr);
    zrnode_insertfirst(screen, sw);
    tcalls.clear();
    click(630, 470);
    click(621, 461);   // outside: 640 - 18 < x and 480 - 18 < y are both needed
    click(623, 461);
    EXPECT_EQ(tjoin(tcalls), "Exit(Main)");
}

TEST_F(Windows, TitleBarDragsTheWindow)
{
    auto* w = make<zrwindow>("zrwindow", "Dialog", screen, 100, 100, 300, 200);
    mouse(150, 290, zrmouse_leftdown);    // in the title bar (above 300 - 20)
    mouse(170, 260, zrmouse_move);
    EXPECT_EQ(w->X, 120);
    EXPECT_EQ(w->Y, 70);
    mouse(180, 250, zrmouse_move);        // the grabbed point stays under the mouse
    EXPECT_EQ(w->X, 130);
    EXPECT_EQ(w->Y, 60);
    mouse(180, 250, zrmouse_leftup);
    mouse(300, 300, zrmouse_move);
    EXPECT_EQ(w->X, 130);

    // A press below the title bar moves nothing.
    mouse(150, 150, zrmouse_leftdown);
    mouse(200, 200, zrmouse_move);
    EXPECT_EQ(w->X, 130);
    EXPECT_EQ(w->Y, 60);
    mouse(200, 200, zrmouse_leftup);

    // The active flag follows the focus.
    zrgraphic* inner = make("zrgraphic", "Inner", w, 10, 10, 10, 10);
    zrdisplay_focus = inner;
    screen->update();
    EXPECT_EQ(w->active, 1);
    zrdisplay_focus = screen;
    screen->update();
    EXPECT_EQ(w->active, 0);
}

TEST_F(Windows, TitleHeightGrowsWithTheFont)
{
    EXPECT_EQ(zrwindow_titleheight(), 20);   // line height 16
    zrfont big = zrgl_guifont;
    int32_t lineheight = 20;
    memcpy(big.header + 16, &lineheight, 4);
    zrgl_setfont(&big);
    EXPECT_EQ(zrwindow_titleheight(), 24);
    zrgl_setfont(&zrgl_guifont);
}

TEST_F(Windows, MenuBarsAndMenuItems)
{
    auto* w = make<zrwindow>("zrwindow", "Dialog", screen, 0, 0, 300, 200);
    auto* file = make<zrmenuitem>("zrmenuitem", "File", w);
    make("zrgraphic", "Between", w, 5, 5, 10, 10);
    auto* help = make<zrmenuitem>("zrmenuitem", "Help", w);
    tset(file, "Text", "File");   // 32 + 8 + 2 = 42 wide, 20 high
    tset(help, "Text", "Help!");
    screen->update();
    EXPECT_EQ(file->W, 42);
    EXPECT_EQ(file->H, 20);
    EXPECT_EQ(file->X, 2);
    EXPECT_EQ(file->Y, 200 - 20 - 20);
    EXPECT_EQ(help->X, 44);
    EXPECT_EQ(w->menubar, 20);

    auto* s = make<zrscreen>("zrscreen", "S", nullptr, 0, 0, 640, 480);
    zrnode_move(file, s, 0);
    s->update();
    EXPECT_EQ(file->Y, 480 - 20);
    EXPECT_EQ(s->menubar, 20);
}

class Menus : public ZrGuiTest {
protected:
    void SetUp() override
    {
        ZrGuiTest::SetUp();
        bar = make("zrgraphic", "Bar", screen, 10, 400, 300, 20);
        file = make<zrmenuitem>("zrmenuitem", "File", bar, 0, 0);
        edit = make<zrmenuitem>("zrmenuitem", "Edit", bar, 50, 0);
        tset(file, "Text", "File");
        tset(edit, "Text", "Edit");
        filemenu = makepopup("FileMenu", {"Open", "", "Save", "Quit"});
        editmenu = makepopup("EditMenu", {"Cut"});
        tset(file, "Popup", "FileMenu");
        tset(edit, "Popup", "EditMenu");
        screen->update();
    }
    zrpopup* makepopup(const char* name, std::vector<const char*> texts)
    {
        auto* p = make<zrpopup>("zrpopup", name, zrdisplay_instance);
        for (const char* t : texts) {
            auto* item = make<zrpopupitem>("zrpopupitem", (std::string(name) + t).c_str(), p);
            tset(item, "Text", t);
            tset(item, "OnPress", "Press");
            tset(item, "Parameter", t);
        }
        return p;
    }
    zrpopupitem* item(zrpopup* p, int i)
    {
        zrnode* n = p->first;
        while (i-- > 0) n = n->next;
        return static_cast<zrpopupitem*>(n);
    }
    zrgraphic* bar;
    zrmenuitem *file, *edit;
    zrpopup *filemenu, *editmenu;
};

TEST_F(Menus, PopupOpensBelowItsItemWithItsEntriesStacked)
{
    click(15, 405);
    ASSERT_EQ(screen->first, filemenu);
    EXPECT_EQ(zrdisplay_focus, filemenu);
    // Entries: 4 + 2 + (20, 8, 20, 20) + 2 * 3 spacing; the first on top.
    EXPECT_EQ(item(filemenu, 3)->Y, 4);
    EXPECT_EQ(item(filemenu, 2)->Y, 26);
    EXPECT_EQ(item(filemenu, 1)->Y, 48);
    EXPECT_EQ(item(filemenu, 0)->Y, 58);
    EXPECT_EQ(item(filemenu, 1)->H, 8);
    for (int i = 0; i < 4; i++) EXPECT_EQ(item(filemenu, i)->X, 4);
    EXPECT_EQ(filemenu->H, 58 + 20 + 2 + 2);
    // "<empty>" 56 + 48 = 104 is wider than every entry.
    EXPECT_EQ(filemenu->W, 104);
    EXPECT_EQ(item(filemenu, 0)->W, 96);
    // Below the item, left edges together.
    EXPECT_EQ(filemenu->X, 10);
    EXPECT_EQ(filemenu->Y, 400 - filemenu->H);

    // Pressing the item again takes the focus from the popup, which closes.
    click(15, 405);
    EXPECT_EQ(filemenu->parent, zrdisplay_instance);
    EXPECT_EQ(zrdisplay_focus, file);

    // An empty popup is 24 high.
    auto* empty = make<zrpopup>("zrpopup", "Empty", nullptr);
    zrdisplay_focus = empty;
    empty->update();
    EXPECT_EQ(empty->H, 24);
    zrnode_delete(empty);
}

TEST_F(Menus, MovingToAnotherItemSwitchesPopups)
{
    click(15, 405);
    mouse(60, 405, zrmouse_move);
    EXPECT_EQ(screen->first, editmenu);
    EXPECT_EQ(zrdisplay_focus, editmenu);
    // The file menu lost the focus and went back under the display at the update.
    EXPECT_EQ(filemenu->parent, zrdisplay_instance);
    // Without an open popup moving over the items opens nothing.
    zrdisplay_focus = screen;
    screen->update();
    mouse(15, 405, zrmouse_move);
    EXPECT_EQ(filemenu->parent, zrdisplay_instance);
}

TEST_F(Menus, PopupKeyboard)
{
    click(15, 405);
    key(zrkey_down);
    EXPECT_EQ(zrdisplay_focus, item(filemenu, 0));
    key(zrkey_up);   // wraps to the last
    EXPECT_EQ(zrdisplay_focus, item(filemenu, 3));
    key(zrkey_down); // wraps to the first
    EXPECT_EQ(zrdisplay_focus, item(filemenu, 0));
    key(zrkey_down);
    key(zrkey_down);
    EXPECT_EQ(zrdisplay_focus, item(filemenu, 2));
    key(zrkey_return);
    EXPECT_EQ(tjoin(tcalls), "Press(Save)");
    EXPECT_EQ(zrdisplay_focus, nullptr);
    EXPECT_EQ(filemenu->parent, zrdisplay_instance);

    // Escape on an entry clears the focus and so closes the popup.
    click(15, 405);
    key(zrkey_down);
    key(zrkey_escape);
    EXPECT_EQ(zrdisplay_focus, nullptr);
    EXPECT_EQ(filemenu->parent, zrdisplay_instance);

    // Escape and Enter on the popup itself close it.
    for (int k : {zrkey_escape, zrkey_return}) {
        click(15, 405);
        key(k);
        EXPECT_EQ(filemenu->parent, zrdisplay_instance);
    }
    EXPECT_EQ(tjoin(tcalls), "Press(Save)");
}

TEST_F(Menus, ChoosingAnEntryWithTheMouse)
{
    click(15, 405);
    // The entry "Save" lies at (10 + 4, 400 - 82 + 26) on the screen.
    int x = 20, y = 400 - filemenu->H + 26 + 5;
    mouse(x, y, zrmouse_move);
    EXPECT_EQ(zrdisplay_focus, item(filemenu, 2));
    mouse(x, y, zrmouse_leftup);
    EXPECT_EQ(tjoin(tcalls), "Press(Save)");
    EXPECT_EQ(filemenu->parent, zrdisplay_instance);
}

TEST_F(Menus, PopupReferencesThatCannotOpen)
{
    zrgraphic* deep = make("zrgraphic", "Deep", bar);
    for (const char* name : {"zrDisplay", "Screen", "zrRoot", "zrMessages", "Bar"}) {
        SCOPED_TRACE(name);
        tset(file, "Popup", name);
        click(15, 405);
        mouse(15, 405, zrmouse_move);
        EXPECT_EQ(zrdisplay_instance->Screen, screen);
        EXPECT_EQ(screen->parent, zrdisplay_instance);
        EXPECT_EQ(zrdisplay_instance->parent, zrnode_root);
        EXPECT_EQ(bar->parent, screen);
        EXPECT_TRUE(zrnode_checktree(zrnode_root));
    }
    EXPECT_EQ(zrmenuitem_openpopup(screen, 0, 0), 0);
    EXPECT_EQ(zrmenuitem_openpopup(nullptr, 0, 0), 0);
    EXPECT_EQ(deep->parent, bar);

    // A popup deleted after the reference was set opens nothing.
    tset(file, "Popup", "EditMenu");
    zrnode_delete(editmenu);
    click(15, 405);
    EXPECT_EQ(screen->first, bar);
}

} // namespace
