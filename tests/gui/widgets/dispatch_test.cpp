// Mouse and key dispatch, focus, hover and modal windows, showing and hiding, the terminal,
// opening the display and the pointers the delete hook clears.
#include "widgettest.h"

namespace {

// Shared by all recorders: they append in the order they are called, and a test clears it before
// the events it wants to see.
std::vector<std::string> tlog;

// A widget that logs what reaches it; "!" marks a press that found itself the focus already.
struct trecorder : zrgraphic {
    // The "!" proves an order: the focus is set before the widget's mousedown runs.
    void mousedown() override { tlog.push_back(std::string(Name) + ":down" + (zrdisplay_focus == this ? "!" : "")); }
    void mouseup() override { tlog.push_back(std::string(Name) + ":up"); }
    void mousemove() override { tlog.push_back(std::string(Name) + ":move"); }
    // One of the two numbers is 0: a character arrives in c, as in "97,0", a special key in k, as
    // in "0,31".
    void key(int32_t c, int32_t k) override
    {
        tlog.push_back(std::string(Name) + ":key" + std::to_string(c) + "," + std::to_string(k));
    }
};
// Prototype and record are handed over by address, so they are globals that outlive each test's
// tree.
trecorder trecorder_prototype;
zrtype trecorder_class;

class Dispatch : public ZrGuiTest {
protected:
    // The order matters: the base class builds the tree and the screen, then the recorder class is
    // constructed and registered, and only then can make() find it by name.
    void SetUp() override
    {
        ZrGuiTest::SetUp();
        tlog.clear();
        zrtype_construct(&trecorder_class, "trecorder", &trecorder_prototype);
        zrtype_register(&zrtype_class, &trecorder_class);
        // A and B overlap over (30..60, 30..60); A is the first child, so on top.
        a = make("trecorder", "A", screen, 10, 10, 50, 50);
        b = make("trecorder", "B", screen, 30, 30, 50, 50);
        // Corner and Origin fill the upper right and lower left of the 640 x 480 window, where
        // positions outside the window end up.
        corner = make("trecorder", "Corner", screen, 630, 470, 10, 10);
        origin = make("trecorder", "Origin", screen, 0, 0, 5, 5);
        window = make("zrgraphic", "Window", screen, 200, 200, 100, 100);
        // Placed relative to Window, so on the screen C covers 210 to 230 both ways; (215, 215)
        // hits it.
        c = make("trecorder", "C", window, 10, 10, 20, 20);
    }
    zrgraphic *a, *b, *corner, *origin, *window, *c;
};

struct mousestep {
    int x, y, event;
};
// One row: the state before, the events, and the log and focus they must leave. An empty name
// stands for no focus.
struct dispatchcase {
    const char* what;
    bool modal;
    const char* focus;             // before the events
    std::vector<mousestep> steps;
    const char* log;
    const char* focusafter;
};

TEST_F(Dispatch, MouseEventsReachFocusAndHover)
{
    // A press goes to the widget under the mouse. A release or move goes to the focus first and
    // then to the widget under the mouse, without asking whether they are the same, hence "A:up"
    // twice. Positions outside are pulled to the edge: (-5, -7) hits Origin. With a modal window,
    // a press outside it clears the focus, and a release outside reaches the focus alone.
    const dispatchcase cases[] = {
        {"press on the background focuses the screen", false, "A", {{500, 100, zrmouse_leftdown}}, "", "Screen"},
        {"press makes the focus first", false, "", {{15, 15, zrmouse_leftdown}}, "A:down!", "A"},
        {"first child wins the overlap", false, "", {{40, 40, zrmouse_leftdown}}, "A:down!", "A"},
        {"release on the same widget", false, "",
         {{15, 15, zrmouse_leftdown}, {15, 15, zrmouse_leftup}}, "A:down! A:up A:up", "A"},
        {"release outside goes to focus and hover", false, "",
         {{15, 15, zrmouse_leftdown}, {70, 70, zrmouse_leftup}}, "A:down! A:up B:up", "A"},
        {"release on the background", false, "",
         {{15, 15, zrmouse_leftdown}, {500, 100, zrmouse_leftup}}, "A:down! A:up", "A"},
        {"move to focus then hover", false, "A", {{70, 70, zrmouse_move}}, "A:move B:move", "A"},
        {"other buttons call nobody", false, "A",
         {{15, 15, zrmouse_leftdouble}, {15, 15, zrmouse_rightdown}, {15, 15, zrmouse_rightup},
          {15, 15, zrmouse_wheel}},
         "", "A"},
        {"left of and below the window", false, "", {{-5, -7, zrmouse_leftdown}}, "Origin:down!", "Origin"},
        {"right of and above the window", false, "", {{650, 900, zrmouse_leftdown}}, "Corner:down!", "Corner"},
        {"modal drops a press outside", true, "C", {{15, 15, zrmouse_leftdown}}, "", ""},
        {"modal lets a press inside through", true, "", {{215, 215, zrmouse_leftdown}}, "C:down!", "C"},
        {"modal drops hover outside on release", true, "C",
         {{15, 15, zrmouse_leftup}}, "C:up", "C"},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.what);
        tlog.clear();
        // Set anew for each row, as the events of the row before leave their own focus behind.
        zrdisplay_modal = t.modal ? window : nullptr;
        zrdisplay_focus = *t.focus ? zrwidget(zrnode_find(screen, t.focus)) : nullptr;
        for (const auto& s : t.steps) mouse(s.x, s.y, s.event);
        EXPECT_EQ(tjoin(tlog), t.log);
        EXPECT_EQ(zrdisplay_focus ? zrdisplay_focus->Name : "", std::string(t.focusafter));
    }
}

TEST_F(Dispatch, KeysGoToTheFocusWhateverTheModalWindow)
{
    // 'a' and 127 arrive as characters, 31 and 200 as keys. Shift is not passed on but changes the
    // key's number: tab comes as 263, with shift as 270.
    struct {
        int key, modifiers;
        const char* log;
    } const cases[] = {
        {'a', 0, "A:key97,0"},
        {127, 0, "A:key127,0"},
        {31, 0, "A:key0,31"},
        {200, 0, "A:key0,200"},
        {zrkey_tab, 0, "A:key0,263"},
        {zrkey_tab, zrkey_shift, "A:key0,270"},
        {zrkey_return, zrkey_shift, "A:key0,269"},
    };
    zrdisplay_focus = a;
    // A lies outside the modal window and must get the keys all the same; the modal window
    // restricts the mouse, not the keyboard.
    zrdisplay_modal = window;
    for (const auto& t : cases) {
        tlog.clear();
        key(t.key, t.modifiers);
        EXPECT_EQ(tjoin(tlog), t.log) << t.key;
    }
    zrdisplay_focus = nullptr;
    tlog.clear();
    key('a');
    EXPECT_EQ(tjoin(tlog), "");
}

TEST_F(Dispatch, ShowCenteredAndHide)
{
    // Hidden windows are kept under the display, beside the screen. Showing one moves it to the
    // front of Screen's children, hiding moves it to the end of the display's. The odd sizes test
    // the division: 539 / 2 gives 269, 429 / 2 gives 214.
    zrgraphic* dialog = make("zrgraphic", "Dialog", zrdisplay_instance, 0, 0, 101, 51);
    zrgraphic* other = make("zrgraphic", "Other", zrdisplay_instance, 0, 0, 10, 10);
    zrdisplay_focus = a;

    zrnode_findevent("DisplayShowCentered")("Dialog");
    EXPECT_EQ(screen->first, dialog);
    EXPECT_EQ(dialog->X, (640 - 101) / 2);
    EXPECT_EQ(dialog->Y, (480 - 51) / 2);
    EXPECT_EQ(zrdisplay_focus, dialog);
    EXPECT_EQ(zrdisplay_modal, dialog);

    // Shown again after another window went on top: on top again.
    DisplayShowCentered("Other");
    // Other has become the modal window in between; showing Dialog again must take that back as
    // well as the top place.
    DisplayShowCentered("Dialog");
    EXPECT_EQ(screen->first, dialog);
    EXPECT_EQ(zrdisplay_modal, dialog);

    // Hiding another window keeps the modal one; the focus stays where it is.
    zrdisplay_focus = c;
    zrnode_findevent("DisplayHide")("Other");
    EXPECT_EQ(other->parent, zrdisplay_instance);
    EXPECT_EQ(zrdisplay_instance->last, other);
    EXPECT_EQ(zrdisplay_modal, dialog);
    // Hiding the modal window itself ends the modal state, and no other window takes over.
    DisplayHide("Dialog");
    EXPECT_EQ(zrdisplay_instance->last, dialog);
    EXPECT_EQ(zrdisplay_modal, nullptr);
    EXPECT_EQ(zrdisplay_focus, c);

    // A hidden window's focus widget still gets keys, but the mouse no longer hits it.
    DisplayHide("Window");
    tlog.clear();
    key('x');
    EXPECT_EQ(tjoin(tlog), "C:key120,0");
    // Window has left the screen, so C is no longer found at this place and the press falls
    // through to the background.
    mouse(215, 215, zrmouse_leftdown);
    EXPECT_EQ(zrdisplay_focus, screen);

    // Names that exist nowhere, the display, Screen and Screen's ancestors stay put.
    zrnode* widget = make("zrgraphic", "Deep", a);
    // Moving one of Screen's ancestors into Screen would close a loop: zrRoot holds the display,
    // which holds Screen. Deep is not named here; it shows that widgets nearby are left alone.
    for (const char* name : {"Nowhere", "zrDisplay", "Screen", "zrRoot", "zrMessages"}) {
        DisplayHide(name);
        DisplayShowCentered(name);
    }
    EXPECT_EQ(zrdisplay_instance->Screen, screen);
    EXPECT_EQ(screen->parent, zrdisplay_instance);
    EXPECT_EQ(zrdisplay_instance->parent, zrnode_root);
    EXPECT_EQ(widget->parent, a);
    EXPECT_TRUE(zrnode_checktree(zrnode_root));
}

TEST_F(Dispatch, DeletedWidgetsLeaveNoPointersBehind)
{
    // The terminal and C both lie in Window, so one deletion has to clear four pointers.
    zrterminal* term = make<zrterminal>("zrterminal", "StdoutTerm", window, 0, 0, 100, 100);
    // The first print finds the terminal by its name and keeps it in zrdisplay_terminal.
    zrdisplay_print("one", 1, 1, 1, 1);
    ASSERT_EQ(zrdisplay_terminal, term);
    zrdisplay_focus = c;
    zrdisplay_modal = window;
    mouse(215, 215, zrmouse_move);
    ASSERT_EQ(zrdisplay_hover, c);
    // The pointers to C and the terminal must go too, though neither is the node passed in: the
    // clearing has to cover the whole subtree.
    zrnode_delete(window);
    EXPECT_EQ(zrdisplay_focus, nullptr);
    EXPECT_EQ(zrdisplay_hover, nullptr);
    EXPECT_EQ(zrdisplay_modal, nullptr);
    EXPECT_EQ(zrdisplay_terminal, nullptr);
    zrdisplay_print("two", 1, 1, 1, 1);   // no terminal any more: dropped

    // The display's own reference to its screen is cleared the same way; mouse and keys then have
    // to cope with null.
    zrnode_delete(screen);
    EXPECT_EQ(zrdisplay_instance->Screen, nullptr);
    tlog.clear();
    mouse(15, 15, zrmouse_leftdown);       // no screen: nothing happens
    key('a');
    EXPECT_TRUE(tlog.empty());
}

// A press handler that deletes the widget under the mouse while the release is dispatched.
zrgraphic* tvictim;
// The handler's argument says nothing about the widget, so tvictim has to be set before the
// release that triggers it.
void tdeletevictim(const char*)
{
    zrnode_delete(tvictim);
}

TEST_F(Dispatch, HandlerDeletingTheHoverWidgetDuringRelease)
{
    // Registered before OnPress is set, since a name not yet known would be refused.
    zrnode_registerevent("DeleteVictim", tdeletevictim);
    auto* button = make<zrbutton>("zrbutton", "Button", screen, 100, 100);
    tvictim = b;
    ASSERT_TRUE(tset(button, "OnPress", "DeleteVictim"));
    // The button now holds the focus. No move follows, so the press stays valid although the
    // release comes elsewhere.
    mouse(110, 110, zrmouse_leftdown);
    // Released over B: the button's handler deletes B before B's own release would run.
    tlog.clear();
    // (70, 70) is in B but outside A. The focus gets the release first, and its handler deletes B;
    // the dispatch must therefore look at the hover pointer again afterwards instead of using one
    // read earlier.
    mouse(70, 70, zrmouse_leftup);
    EXPECT_EQ(tjoin(tlog), "");
    EXPECT_EQ(zrdisplay_hover, nullptr);
    EXPECT_TRUE(zrnode_checktree(zrnode_root));
}

TEST_F(Dispatch, TerminalKeepsTheNewestLinesThatFit)
{
    auto* term = make<zrterminal>("zrterminal", "StdoutTerm", screen, 0, 0, 200, 40);
    for (const char* line : {"one", "two", "three", "four"}) zrdisplay_print(line, 0, 1, 0, 1);
    // Lines at 0, 16, 32; the next would start at 48 > 40.
    std::string lines;
    for (zrnode* n = term->first; n; n = n->next) lines += static_cast<zrtext*>(n)->Text + std::string(" ");
    EXPECT_EQ(lines, "four three two ");
    auto* newest = static_cast<zrtext*>(term->first);
    EXPECT_EQ(newest->Y, 0);
    // A line stays if it starts within the height: this one runs from 32 to 48 although the
    // terminal ends at 40.
    EXPECT_EQ(static_cast<zrgraphic*>(term->last)->Y, 32);
    EXPECT_EQ(newest->W, 200);
    EXPECT_EQ(newest->H, 16);
    EXPECT_EQ(newest->Color.g, 1.0f);

    // A terminal 0 high keeps one line until the next print.
    term->H = 0;
    // Emptied by hand, because a changed height does not remove lines until something is printed.
    zrnode_deletechildren(term);
    zrdisplay_print("a", 1, 1, 1, 1);
    EXPECT_EQ(tdump(term), "StdoutTerm[<name>]");
    zrdisplay_print("b", 1, 1, 1, 1);
    EXPECT_EQ(static_cast<zrtext*>(term->first)->Text, std::string("b"));
    // The new line takes Y = 0 and would push "a" to 16, beyond the height of 0, so "a" goes.
    EXPECT_EQ(term->first, term->last);

    // An overlong line is cut to its field.
    zrdisplay_print(std::string(2000, 'x').c_str(), 1, 1, 1, 1);
    EXPECT_EQ(strlen(static_cast<zrtext*>(term->first)->Text), 511u);
}

TEST_F(Dispatch, NameStdoutTermOfAnotherClassGetsNoPrints)
{
    // The name alone is not enough: the lookup also has to check the class before it treats the
    // widget as a terminal.
    zrgraphic* fake = make("zrgraphic", "StdoutTerm", screen, 0, 0, 100, 100);
    zrdisplay_print("x", 1, 1, 1, 1);
    EXPECT_EQ(fake->first, nullptr);
    EXPECT_EQ(zrdisplay_terminal, nullptr);
}

using DisplayOpen = ZrGuiTest;

TEST_F(DisplayOpen, WithoutScreenMakesTheBusyScreen)
{
    // From here on the fixture's screen pointer is dead; the local variable of the same name below
    // hides it.
    zrnode_delete(screen);
    // Opening takes the size from the system state, so it has to be set first. Odd numbers show
    // how the centre is cut: 801 / 2 is 400, which puts the icon at 392, and 601 / 2 is 300, which
    // puts it at 292.
    zrsystemstate.width = 801;
    zrsystemstate.height = 601;
    zrdisplay_open();
    zrdisplay* d = zrdisplay_instance;
    EXPECT_EQ(d->W, 801);
    EXPECT_EQ(d->H, 601);
    auto* screen = zrwidget(d->Screen);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->Name, std::string("<screen>"));
    EXPECT_EQ(screen->parent, d);
    auto* icon = dynamic_cast<zricon*>(screen->first);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->Name, std::string("<icon>"));
    EXPECT_EQ(icon->X, 801 / 2 - 8);
    EXPECT_EQ(icon->Y, 601 / 2 - 8);
    EXPECT_EQ(icon->Icon, 138);

    // Opened again with a screen of its own: the screen fills the window.
    zrsystemstate.width = 320;
    zrsystemstate.height = 200;
    // The second opening must keep the screen made by the first and resize it. Being still the
    // display's last child, it has had no second one added behind it.
    zrdisplay_open();
    EXPECT_EQ(screen->W, 320);
    EXPECT_EQ(screen->H, 200);
    EXPECT_EQ(d->last, screen);

    // The exit handler is the application's action.
    zrnode_findevent("zrDisplayExit")("bye");
    EXPECT_EQ(tjoin(tcalls), "Exit(bye)");
}

// Without the fixture the test builds its own tree, and the tree has to exist before the display
// is put into it.
TEST(DisplayInit, WithoutExitActionTheExitEndsTheMainLoop)
{
    zrnode_inittree();
    zrdisplay_init(nullptr);
    // Cleared first, so that a value other than 0 can come only from the event.
    zrsystemstate.quitrequest = 0;
    zrnode_findevent("zrDisplayExit")("");
    EXPECT_NE(zrsystemstate.quitrequest, 0);
}

} // namespace
