// SDL events through the platform's translation and the engine's window procedure: the key
// codes, characters and mouse events the application receives.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/platform/zrplatform_events.h"
#include "engine/system/zrsystem.h"

namespace {

// One recorded callback: key code and modifier mask in keys, event and value in mice. The
// comparison lets EXPECT_EQ check whole vectors, so a surplus, missing or misplaced call fails a
// test.
struct call {
    int32_t a, b;
    bool operator==(const call& o) const { return a == o.a && b == o.b; }
};
// The handlers are plain functions that get no context argument, so they record into these
// globals, which SetUp empties.
std::vector<call> keys;
std::vector<call> mice;
int keyups;

void onkey(int32_t k, int32_t m) { keys.push_back({k, m}); }
void onkeyup() { keyups++; }
void onmouse(int32_t e, int32_t v) { mice.push_back({e, v}); }

// One step of input as the event queue delivers it.
struct step {
    // The kind decides which fields count: run reads only utf8 for text, and sym, scan and mod for
    // the key steps.
    enum { down, up, text } kind;
    SDL_Keycode sym;
    SDL_Scancode scan;
    uint16_t mod;
    const char* utf8;
};

SDL_Event keyevent(Uint32 type, SDL_Keycode sym, SDL_Scancode scan, uint16_t mod)
{
    SDL_Event e = {};
    e.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = sym;
    e.key.keysym.scancode = scan;
    e.key.keysym.mod = mod;
    return e;
}

// Takes one event the whole way: translation may turn it into no message, one or several, and
// these go to the window procedure in order. Enter, for instance, reaches onkey twice, first as
// zrkey_return and then as character 13.
void deliver(const SDL_Event& e, SDL_Keymod mods)
{
    zrmsg out[8];
    int n = zrplatform_translate(e, mods, out, 8);
    for (int i = 0; i < n; i++) zrsystem_windowproc(out[i]);
}

void run(const std::vector<step>& steps)
{
    // The modifiers of the last key step stay in force for the text after it; the mod of a text
    // step is not used. So the "A" of the shift case is delivered under Shift although its own
    // step says 0.
    uint16_t mods = 0;
    for (const step& s : steps) {
        if (s.kind == step::text) {
            SDL_Event e = {};
            e.type = SDL_TEXTINPUT;
            // The event was zeroed and the copy stops one byte short of the array, so the text
            // stays terminated even when it fills the field.
            strncpy(e.text.text, s.utf8, sizeof e.text.text - 1);
            deliver(e, (SDL_Keymod)mods);
        } else {
            mods = s.mod;
            deliver(keyevent(s.kind == step::down ? SDL_KEYDOWN : SDL_KEYUP, s.sym, s.scan, s.mod),
                    (SDL_Keymod)mods);
        }
    }
}

class Events : public ::testing::Test {
protected:
    void SetUp() override
    {
        keys.clear();
        mice.clear();
        keyups = 0;
        // Emptied before the three handlers are set, so no callback left by another test can run.
        zrsystemcallbacks = {};
        zrsystemcallbacks.onkey = onkey;
        zrsystemcallbacks.onkeyup = onkeyup;
        zrsystemcallbacks.onmouse = onmouse;
        zrsystem_modifiers = 0;
        zrsystemstate.width = 640;
        // The height is needed by the mouse test: y is counted from the bottom, so the expected
        // values follow from 480.
        zrsystemstate.height = 480;
    }
};

const uint16_t SH = KMOD_LSHIFT, CT = KMOD_LCTRL, AL = KMOD_LALT, NUM = KMOD_NUM;
const auto D = step::down, U = step::up, T = step::text;

}   // namespace

TEST_F(Events, KeysAndCharactersReachOnkeyAsTheEngineCodes)
{
    struct keycase {
        const char* name;
        std::vector<step> steps;
        std::vector<call> expected;
    };
    // The expected list holds the onkey calls in order. A modifier pressed alone makes none, a
    // letter only its character, and keys such as Enter or Tab a key code followed by a character.
    // Ctrl with Enter expects 'J', the letter of control code 10. Code 0x444 is not Latin, so 'S'
    // has to come from the scancode. U+00E9 is 233, which as a signed byte is 233 - 256 = -23. A
    // lone 0xC3 costs only itself: the 'c' after it still arrives. Keypad 5 without Num Lock gives
    // nothing.
    const keycase cases[] = {
        {"letter", {{D, SDLK_a, SDL_SCANCODE_A, 0, nullptr}, {T, 0, {}, 0, "a"}}, {{'a', 0}}},
        {"shift letter",
         {{D, SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, SH, nullptr},
          {D, SDLK_a, SDL_SCANCODE_A, SH, nullptr},
          {T, 0, {}, 0, "A"}},
         {{'A', zrkey_shift}}},
        {"ctrl letter gives the capital letter only",
         {{D, SDLK_LCTRL, SDL_SCANCODE_LCTRL, CT, nullptr}, {D, SDLK_a, SDL_SCANCODE_A, CT, nullptr}},
         {{'A', zrkey_ctrl}}},
        {"ctrl on a layout without latin letters",
         {{D, SDLK_LCTRL, SDL_SCANCODE_LCTRL, CT, nullptr}, {D, 0x444, SDL_SCANCODE_S, CT, nullptr}},
         {{'S', zrkey_ctrl}}},
        {"enter", {{D, SDLK_RETURN, SDL_SCANCODE_RETURN, 0, nullptr}}, {{zrkey_return, 0}, {13, 0}}},
        {"ctrl enter",
         {{D, SDLK_LCTRL, SDL_SCANCODE_LCTRL, CT, nullptr},
          {D, SDLK_RETURN, SDL_SCANCODE_RETURN, CT, nullptr}},
         {{zrkey_return, zrkey_ctrl}, {'J', zrkey_ctrl}}},
        {"escape", {{D, SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, 0, nullptr}}, {{zrkey_escape, 0}, {27, 0}}},
        {"tab", {{D, SDLK_TAB, SDL_SCANCODE_TAB, 0, nullptr}}, {{zrkey_tab, 0}, {9, 0}}},
        {"shift tab",
         {{D, SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, SH, nullptr}, {D, SDLK_TAB, SDL_SCANCODE_TAB, SH, nullptr}},
         {{zrkey_tab, zrkey_shift}, {9, zrkey_shift}}},
        {"backspace", {{D, SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, 0, nullptr}},
         {{zrkey_backspace, 0}, {8, 0}}},
        {"ctrl backspace",
         {{D, SDLK_LCTRL, SDL_SCANCODE_LCTRL, CT, nullptr},
          {D, SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, CT, nullptr}},
         {{zrkey_backspace, zrkey_ctrl}, {127, zrkey_ctrl}}},
        {"ctrl space",
         {{D, SDLK_LCTRL, SDL_SCANCODE_LCTRL, CT, nullptr}, {D, SDLK_SPACE, SDL_SCANCODE_SPACE, CT, nullptr}},
         {{' ', zrkey_ctrl}}},
        {"function keys",
         {{D, SDLK_F1, SDL_SCANCODE_F1, 0, nullptr},
          {D, SDLK_F10, SDL_SCANCODE_F10, 0, nullptr},
          {D, SDLK_F12, SDL_SCANCODE_F12, 0, nullptr}},
         {{zrkey_f1, 0}, {280, 0}, {zrkey_f12, 0}}},
        {"alt f10 is still f10", {{D, SDLK_F10, SDL_SCANCODE_F10, AL, nullptr}}, {{zrkey_f10, 0}}},
        {"alt combinations belong to the system",
         {{D, SDLK_LALT, SDL_SCANCODE_LALT, AL, nullptr},
          {D, SDLK_x, SDL_SCANCODE_X, AL, nullptr},
          {T, 0, {}, 0, "x"}},
         {}},
        {"cursor and editing keys",
         {{D, SDLK_UP, SDL_SCANCODE_UP, 0, nullptr},
          {D, SDLK_RIGHT, SDL_SCANCODE_RIGHT, 0, nullptr},
          {D, SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN, 0, nullptr},
          {D, SDLK_DELETE, SDL_SCANCODE_DELETE, 0, nullptr},
          {D, SDLK_END, SDL_SCANCODE_END, 0, nullptr}},
         {{zrkey_up, 0}, {zrkey_right, 0}, {zrkey_pagedown, 0}, {zrkey_delete, 0}, {zrkey_end, 0}}},
        {"keypad with num lock",
         {{D, SDLK_KP_5, SDL_SCANCODE_KP_5, NUM, nullptr}, {T, 0, {}, NUM, "5"}},
         {{zrkey_numpad5, 0}, {'5', 0}}},
        {"keypad without num lock",
         {{D, SDLK_KP_8, SDL_SCANCODE_KP_8, 0, nullptr},
          {D, SDLK_KP_3, SDL_SCANCODE_KP_3, 0, nullptr},
          {D, SDLK_KP_5, SDL_SCANCODE_KP_5, 0, nullptr}},
         {{zrkey_up, 0}, {zrkey_pagedown, 0}}},
        {"keypad enter", {{D, SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, NUM, nullptr}},
         {{zrkey_return, 0}, {13, 0}}},
        {"latin-1 letters are signed bytes", {{T, 0, {}, 0, "\xc3\xa9"}}, {{-23, 0}}},
        {"characters beyond latin-1 are dropped", {{T, 0, {}, 0, "\xe2\x82\xac" "b"}}, {{'b', 0}}},
        {"broken utf-8 is skipped", {{T, 0, {}, 0, "\xc3" "c"}}, {{'c', 0}}},
    };
    for (const keycase& c : cases) {
        SCOPED_TRACE(c.name);
        keys.clear();
        // Many cases end with Shift or Ctrl still down and have no release step, so without this
        // the mask would leak into the next case.
        zrsystem_modifiers = 0;
        run(c.steps);
        EXPECT_EQ(keys, c.expected);
    }
}

TEST_F(Events, ReleasesCallOnkeyupAndClearTheModifiers)
{
    // Ctrl goes down and up while Shift stays held. The 'B' must then carry Shift alone, which
    // shows that a release clears just its own bit. The three releases, modifiers included, make
    // three onkeyup calls.
    run({{D, SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, SH, nullptr},
         {D, SDLK_LCTRL, SDL_SCANCODE_LCTRL, SH | CT, nullptr},
         {U, SDLK_LCTRL, SDL_SCANCODE_LCTRL, SH, nullptr},
         {D, SDLK_b, SDL_SCANCODE_B, SH, nullptr},
         {T, 0, {}, SH, "B"},
         {U, SDLK_b, SDL_SCANCODE_B, SH, nullptr},
         {U, SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, 0, nullptr}});
    EXPECT_EQ(keys, (std::vector<call>{{'B', zrkey_shift}}));
    EXPECT_EQ(keyups, 3);
    EXPECT_EQ(zrsystem_modifiers, 0);

    // Activation clears a mask left by a key whose release went to another window.
    run({{D, SDLK_LCTRL, SDL_SCANCODE_LCTRL, CT, nullptr}});
    EXPECT_EQ(zrsystem_modifiers, zrkey_ctrl);
    // With a request standing, the activation does nothing but clear the modifiers, which keeps
    // this check apart from the fullscreen handling.
    zrsystemstate.quitrequest = zrsystem_requestexit;
    zrsystem_windowproc({zrmsg_activate, 1, 0, 0});
    EXPECT_EQ(zrsystem_modifiers, 0);
}

TEST_F(Events, MouseEventsMeasureYFromTheBottom)
{
    // The same event is reused and changed below, so fields not set again keep their values. The
    // first y is 480 - 30 = 450.
    SDL_Event e = {};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = 100;
    e.motion.y = 30;
    deliver(e, KMOD_NONE);
    EXPECT_EQ(zrmousestate.x, 100);
    EXPECT_EQ(zrmousestate.y, 450);
    deliver(e, KMOD_NONE);   // the same place again calls nothing
    e.motion.x = 900;        // outside: x held to the width, y to 0
    e.motion.y = 700;
    // 480 - 700 is -220, which is held to 0. The x limit is the width itself, 640, not 639.
    deliver(e, KMOD_NONE);
    EXPECT_EQ(zrmousestate.x, 640);
    EXPECT_EQ(zrmousestate.y, 0);
    // Three deliveries but two calls, because the repeated position was dropped.
    EXPECT_EQ(mice, (std::vector<call>{{zrmouse_move, 0}, {zrmouse_move, 0}}));

    // Without a mouse handler the pointer state stays as it was.
    zrsystemcallbacks.onmouse = nullptr;
    e.motion.x = 5;
    e.motion.y = 5;
    deliver(e, KMOD_NONE);
    EXPECT_EQ(zrmousestate.x, 640);
    zrsystemcallbacks.onmouse = onmouse;

    mice.clear();
    // The clicks count is what turns a press into a double click: 2 replaces the down event with
    // the double event instead of adding one. The modifiers travel beside the event, as SDL button
    // events carry none.
    auto button = [](Uint32 type, Uint8 b, Uint8 clicks, SDL_Keymod mods) {
        SDL_Event ev = {};
        ev.type = type;
        ev.button.button = b;
        ev.button.clicks = clicks;
        deliver(ev, mods);
    };
    // A double click: down, up, double, up.
    button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 1, KMOD_NONE);
    button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 1, KMOD_NONE);
    button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 2, KMOD_NONE);
    button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 2, KMOD_NONE);
    button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 1, KMOD_LCTRL);
    button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 1, KMOD_LCTRL);
    button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 2, KMOD_NONE);
    button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, 1, KMOD_NONE);
    // Eight events give seven calls, since the middle button is ignored. Ctrl shows up as 8 in the
    // value.
    EXPECT_EQ(mice, (std::vector<call>{{zrmouse_leftdown, 0},
                                       {zrmouse_leftup, 0},
                                       {zrmouse_leftdouble, 0},
                                       {zrmouse_leftup, 0},
                                       {zrmouse_rightdown, 8},
                                       {zrmouse_rightup, 8},
                                       {zrmouse_rightdouble, 0}}));

    mice.clear();
    // Only preciseY is set and the whole-number y stays 0, so the results must come from preciseY.
    // Half a notch comes out as 0, yet the handler is still called.
    for (float y : {1.0f, -2.0f, 0.5f}) {
        SDL_Event w = {};
        w.type = SDL_MOUSEWHEEL;
        w.wheel.preciseY = y;
        deliver(w, KMOD_NONE);
    }
    SDL_Event flipped = {};
    flipped.type = SDL_MOUSEWHEEL;
    flipped.wheel.preciseY = 1.0f;
    // The flipped direction reverses the sign, so 1.0 is reported as -1.
    flipped.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
    deliver(flipped, KMOD_NONE);
    EXPECT_EQ(mice, (std::vector<call>{{zrmouse_wheel, 1},
                                       {zrmouse_wheel, -2},
                                       {zrmouse_wheel, 0},
                                       {zrmouse_wheel, -1}}));
}

TEST_F(Events, WindowEventsBecomeRequestsOnlyOnceAContextExists)
{
    zrsystemstate.fullscreen = 0;
    // Without a context the size and move messages below must leave quitrequest at 0, even the
    // maximised one with a size of 0 by 0.
    zrsystemstate.glcontext = nullptr;
    zrsystemstate.quitrequest = 0;
    zrsystem_windowproc({zrmsg_size, zrsize_restored, 800, 600});
    zrsystem_windowproc({zrmsg_move, 10, 10, 0});
    zrsystem_windowproc({zrmsg_size, zrsize_maximized, 0, 0});
    EXPECT_EQ(zrsystemstate.quitrequest, 0);

    SDL_Event e = {};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_MINIMIZED;
    zrmsg out[4];
    EXPECT_EQ(zrplatform_translate(e, KMOD_NONE, out, 4), 0) << "minimising requests nothing";
    // Closing is the exception to the rule on contexts: it asks for the exit although glcontext is
    // still null.
    e.window.event = SDL_WINDOWEVENT_CLOSE;
    // Has to be an ASSERT, because out[0] is filled only if a message was produced.
    ASSERT_EQ(zrplatform_translate(e, KMOD_NONE, out, 4), 1);
    zrsystem_windowproc(out[0]);
    EXPECT_EQ(zrsystemstate.quitrequest, zrsystem_requestexit);
}

TEST_F(Events, FullscreenIsSuspendedWhileInactiveAndResumedOnReturn)
{
    // A reference to the global state, so what is set here is what the window procedure sees.
    zrsystemstate_t& s = zrsystemstate;
    // Must be cleared first: an exit request left standing by another test would keep the
    // activations below from switching anything.
    s.quitrequest = 0;
    s.fullscreen = 1;
    s.width = 1024;
    s.height = 768;
    // Losing the focus stores the current size, 1024 by 768, as the suspended size, so that the
    // return can bring it back whatever width and height hold by then.
    zrsystem_windowproc({zrmsg_activate, 0, 0, 0});
    EXPECT_EQ(s.active, 0);
    EXPECT_EQ(s.suspended, 1);
    EXPECT_EQ(s.suspendedwidth, 1024);
    EXPECT_EQ(s.suspendedheight, 768);
    s.width = 640;   // as the desktop shows it meanwhile
    zrsystem_windowproc({zrmsg_activate, 1, 0, 0});
    EXPECT_EQ(s.active, 1);
    EXPECT_EQ(s.suspended, 0);
    EXPECT_EQ(s.fullscreen, 1);
    EXPECT_EQ(s.width, 1024);
    // The return only asks for the window to be created again; the window procedure does not do it
    // on the spot.
    EXPECT_EQ(s.quitrequest, zrsystem_requestrecreate);

    // Once windowed, activations switch nothing.
    s.quitrequest = 0;
    s.fullscreen = 0;
    zrsystem_windowproc({zrmsg_activate, 0, 0, 0});
    zrsystem_windowproc({zrmsg_activate, 1, 0, 0});
    EXPECT_EQ(s.quitrequest, 0);
    EXPECT_EQ(s.suspended, 0);

    // While a request to end or re-create stands, activations only clear the modifiers.
    s.quitrequest = zrsystem_requestrecreate;
    // Set to 1 so that a deactivation that was acted on would show as 0.
    s.active = 1;
    zrsystem_windowproc({zrmsg_activate, 0, 0, 0});
    EXPECT_EQ(s.active, 1);
}
