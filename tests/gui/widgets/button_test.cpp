// Buttons, check boxes, radio buttons and the widgets that follow their parent's size.
#include "widgettest.h"

#include <cmath>

namespace {

using Buttons = ZrGuiTest;

// One mouse event at a position in the window, with y growing upwards.
struct step {
    int x, y, event;
};
const int down = zrmouse_leftdown, up = zrmouse_leftup, move = zrmouse_move;

// The button lies at (100, 100), 64 x 24; (300, 300) is off it.
const struct clickcase {
    const char* what;
    std::vector<step> steps;
    // How often the handler must be called. Moves decide, not the place of the release: a press
    // released at (300, 300) without a move between still calls once, while a move off cancels the
    // press for good, even if the mouse comes back.
    int calls;
} clickcases[] = {
    {"press and release", {{110, 110, down}, {110, 110, up}}, 1},
    {"press, move off and back, release",
     {{110, 110, down}, {300, 300, move}, {110, 110, move}, {110, 110, up}}, 0},
    {"press elsewhere, release on it", {{300, 300, down}, {110, 110, up}}, 0},
    {"press, move within, release", {{110, 110, down}, {150, 120, move}, {160, 120, up}}, 1},
    {"press and release off it", {{110, 110, down}, {300, 300, up}}, 1},
    {"two clicks", {{110, 110, down}, {110, 110, up}, {111, 111, down}, {111, 111, up}}, 2},
};

class ButtonsClicks : public Buttons {
protected:
    // Works for any widget with a pressed field that covers (100, 100) to (164, 124), has Press as
    // its handler and "go 1" as its Parameter. The caller sets these up first.
    template <class T>
    void runclicks(T* button)
    {
        for (const auto& t : clickcases) {
            SCOPED_TRACE(t.what);
            // Without this the calls of the row before would be counted again.
            tcalls.clear();
            for (const auto& s : t.steps) mouse(s.x, s.y, s.event);
            EXPECT_EQ(int(tcalls.size()), t.calls);
            if (!tcalls.empty()) {
                EXPECT_EQ(tcalls.front(), "Press(go 1)");
            }
            // A press left standing would leak into the next row, so each row has to end released.
            EXPECT_EQ(button->pressed, 0);
        }
    }
};

TEST_F(ButtonsClicks, ClickCompletesOnlyWhenPressedAndReleasedOnTheButton)
{
    for (const char* cls : {"zrbutton", "zrbuttonimage"}) {
        SCOPED_TRACE(cls);
        auto* b = make<zrbutton>(cls, "B", screen, 100, 100);
        tset(b, "OnPress", "Press");
        tset(b, "Parameter", "go 1");
        runclicks(b);
        // The next button is made at the same place and must not lie under or over this one.
        zrnode_delete(b);
    }
    // The parent spans the whole window, so the fractions below are fractions of 640 and 480.
    zrgraphic* parent = make("zrgraphic", "P", screen, 0, 0, 640, 480);
    auto* a = make<zradaptingbutton>("zradaptingbutton", "A", parent);
    tset(a, "Xf", "0.15625");   // 100 of 640
    // Slightly more than 100 / 480, because the product is cut, not rounded: 0.2083333 would give
    // 99.99998 and so 99.
    tset(a, "Yf", "0.2083334"); // 100 of 480
    tset(a, "Wf", "0.1");
    tset(a, "Hf", "0.05");
    tset(a, "OnPress", "Press");
    tset(a, "Parameter", "go 1");
    // The fractions become pixels in the update. If the position were wrong, the clicks would
    // miss, hence the ASSERTs.
    screen->update();
    ASSERT_EQ(a->X, 100);
    ASSERT_EQ(a->Y, 100);
    runclicks(a);
}

TEST_F(Buttons, ButtonWithoutHandlerOnlyReleases)
{
    auto* b = make<zrbutton>("zrbutton", "B", screen, 100, 100);
    // An unknown handler name is refused, and the button stays without one; a click must still
    // bring it back to the released state.
    EXPECT_FALSE(tset(b, "OnPress", "NoSuchHandler"));
    click(110, 110);
    EXPECT_TRUE(tcalls.empty());
    EXPECT_EQ(b->pressed, 0);
}

TEST_F(Buttons, CheckBoxSendsItsStateBehindTheParameter)
{
    auto* box = make<zrcheckbox>("zrcheckbox", "Invert3", screen, 10, 10, 100, 16);
    tset(box, "OnChange", "Change");
    tset(box, "Parameter", "3");
    click(15, 15);
    click(15, 15);
    // The handler sees the same string both times, as the state byte lies behind its terminator.
    // tstatebytes holds what was found there: 1 after the first click, 0 after the second.
    EXPECT_EQ(tjoin(tcalls), "Change(3) Change(3)");
    EXPECT_EQ(tstatebytes, (std::vector<int>{1, 0}));
    EXPECT_EQ(box->checked, 0);
    // The byte sits in the field too, where the application may read it.
    click(15, 15);
    // "3" sits at index 0 and its terminator at 1, so the state is at 2. This third click has
    // checked the box again.
    EXPECT_EQ(box->Parameter[2], 1);

    // Enter toggles silently.
    tcalls.clear();
    // The focus is set by hand, since a click would toggle the box. Enter takes it from 1 to 0;
    // the two other keys must leave it there.
    zrdisplay_focus = box;
    key(zrkey_return);
    EXPECT_EQ(box->checked, 0);
    key('x');
    key(zrkey_down);
    EXPECT_EQ(box->checked, 0);
    EXPECT_TRUE(tcalls.empty());

    // A press moved off is no toggle.
    mouse(15, 15, zrmouse_leftdown);
    mouse(300, 300, zrmouse_move);
    mouse(15, 15, zrmouse_leftup);
    EXPECT_EQ(box->checked, 0);

    // The longest Parameter leaves room for the state byte inside the field.
    tset(box, "Parameter", std::string(300, 'p').c_str());
    EXPECT_EQ(strlen(box->Parameter), 254u);
    tstatebytes.clear();
    click(15, 15);
    // 254 characters put the terminator at 254 and the state at 255, the last byte of the field.
    // The box was 0 before, so the click stores 1.
    EXPECT_EQ(box->Parameter[255], 1);
    EXPECT_EQ(tstatebytes, (std::vector<int>{1}));
}

TEST_F(Buttons, RadiosOfOneParentFormAGroup)
{
    zrgraphic* group = make("zrgraphic", "Group", screen, 0, 0, 400, 40);
    zrgraphic* other = make("zrgraphic", "Other", screen, 0, 100, 400, 40);
    // Radios are 16 wide by default, so these cover x from 0, 20 and 40, and the clicks at 5, 25
    // and 45 hit one each.
    auto* r1 = make<zrradio>("zrradio", "R1", group, 0, 0);
    auto* r2 = make<zrradio>("zrradio", "R2", group, 20, 0);
    auto* r3 = make<zrradio>("zrradio", "R3", group, 40, 0);
    auto* elsewhere = make<zrradio>("zrradio", "R4", other, 0, 0);
    // A button among them is no member.
    auto* b = make<zrbutton>("zrbutton", "B", group, 100, 0);
    for (auto* r : {r1, r2, r3}) {
        tset(r, "OnPress", "Press");
        // With its own name as Parameter, each radio can be told apart in the list of calls.
        tset(r, "Parameter", r->Name);
    }
    // Set directly, without a click, to show that the clicks in the first group never clear it.
    elsewhere->selected = 1;
    tset(r3, "Disabled", "1");

    // One digit per radio, R1 to R4: "0101" means R2 in the first group and R4 in the other.
    auto selection = [&] {
        return std::to_string(r1->selected) + std::to_string(r2->selected) +
               std::to_string(r3->selected) + std::to_string(elsewhere->selected);
    };
    click(5, 5);
    EXPECT_EQ(selection(), "1001");
    click(25, 5);
    EXPECT_EQ(selection(), "0101");
    click(25, 5);      // again: stays, and calls again
    EXPECT_EQ(selection(), "0101");
    click(45, 5);      // disabled
    EXPECT_EQ(selection(), "0101");
    EXPECT_EQ(tjoin(tcalls), "Press(R1) Press(R2) Press(R2)");
    EXPECT_EQ(b->pressed, 0);

    // Moving off cancels the press.
    mouse(5, 5, zrmouse_leftdown);
    mouse(300, 300, zrmouse_move);
    mouse(5, 5, zrmouse_leftup);
    EXPECT_EQ(selection(), "0101");

    // The radio passed in is cleared along with its group; R4 under the other parent keeps its 1.
    zrradio_cleargroup(r1);
    EXPECT_EQ(selection(), "0001");

    // A Parameter is cut to its 63 characters.
    tset(r1, "Parameter", std::string(100, 'q').c_str());
    EXPECT_EQ(strlen(r1->Parameter), 63u);
}

TEST_F(Buttons, AdaptingWidgetsFollowTheParent)
{
    // Fraction times parent size, cut towards zero: 0.5 of -101 is -50.5 and gives -50, 0.999 of
    // 100 gives 99. The float 0.29 is a little below 0.29, so 29 comes out if the product is
    // rounded to float before the cut; in double, 28.9999992 would give 28. Huge values stop at
    // 65536 either way, and NAN counts as 0.
    struct {
        float xf, yf, wf, hf;
        int pw, ph;
        int x, y, w, h;
    } const cases[] = {
        {0.5f, 0.1f, 0.25f, 0.5f, 640, 480, 320, 48, 160, 240},
        {-0.005f, 0, 1.5f, 0.999f, 100, 100, 0, 0, 150, 99},
        {0.5f, 0.5f, 0.5f, 0.5f, -101, 7, -50, 3, -50, 3},
        {0.29f, 0.57f, 0, 0, 100, 100, 29, 57, 0, 0},
        {1e30f, -1e30f, NAN, 0, 100, 100, 65536, -65536, 0, 0},
    };
    zrgraphic* parent = make("zrgraphic", "P", screen);
    for (const char* cls : {"zradaptingimage", "zradaptingbutton"})
        for (const auto& t : cases) {
            auto* a = make<zradapting>(cls, "A", parent);
            a->Xf = t.xf, a->Yf = t.yf, a->Wf = t.wf, a->Hf = t.hf;
            parent->W = t.pw;
            parent->H = t.ph;
            // Updating the parent reaches its children, which read the size just stored.
            parent->update();
            EXPECT_EQ(a->X, t.x) << cls;
            EXPECT_EQ(a->Y, t.y) << cls;
            EXPECT_EQ(a->W, t.w) << cls;
            EXPECT_EQ(a->H, t.h) << cls;
            zrnode_delete(a);
        }
}

TEST_F(Buttons, TextureValues)
{
    // A row of 4 pixels takes 12 bytes, 48 in four rows. In the 2 x 2 picture 6 bytes are padded
    // to 8, as BMP rows end on a multiple of four, so it takes 16.
    zrtest_writefile("texture/a.bmp", zrtest_bmp(24, 4, 4, std::vector<uint8_t>(48, 9)));
    zrtest_writefile("texture/b.bmp", zrtest_bmp(24, 2, 2, std::vector<uint8_t>(16, 9)));
    auto* image = make<zrimage>("zrimage", "I", screen);
    // The word behind the file name selects unfiltered drawing and is not part of what the
    // property reads back.
    ASSERT_TRUE(tset(image, "Texture", "texture/a.bmp <flat>"));
    ASSERT_NE(image->Texture, nullptr);
    EXPECT_EQ(tget(image, "Texture"), "texture/a.bmp");
    EXPECT_EQ(image->Texture->filter, unsigned(GL_NEAREST));
    // Kept to look at the old texture's record after the property has moved on; its id must be 0
    // then.
    zrgltexture* first = image->Texture;
    // A new value drops the old texture; a missing file leaves none.
    tset(image, "Texture", "texture/b.bmp");
    EXPECT_EQ(image->Texture->filter, unsigned(GL_LINEAR));
    EXPECT_EQ(first->id, 0u);
    tset(image, "Texture", "texture/missing.bmp");
    EXPECT_EQ(image->Texture, nullptr);
    EXPECT_EQ(tget(image, "Texture"), "");
    // Overlong words are cut, never written past the value.
    EXPECT_TRUE(tset(image, "Texture", (std::string(400, 'z') + " " + std::string(400, 'w')).c_str()));
    EXPECT_EQ(image->Texture, nullptr);

    // The two textures are separate: setting the highlight must not replace the first one.
    auto* b = make<zradaptingbutton>("zradaptingbutton", "AB", screen);
    tset(b, "Texture", "texture/a.bmp");
    tset(b, "TextureHighlight", "texture/b.bmp <flat>");
    EXPECT_EQ(tget(b, "Texture"), "texture/a.bmp");
    EXPECT_EQ(tget(b, "TextureHighlight"), "texture/b.bmp");
}

} // namespace
