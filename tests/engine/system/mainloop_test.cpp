// The engine main with a real window and OpenGL context (SDL's offscreen driver): the order
// of callbacks per pass, quit requests, deactivation, the deferred call and callback swaps.
#include <SDL.h>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include "engine/platform/zrplatform.h"
#include "engine/system/zrsystem.h"
#include "support/zrtest.h"

namespace {

// The callbacks take no arguments, so they and the tests share this record as a global. Its order
// is what most tests compare.
std::vector<std::string> trace;
std::function<void()> setup;   // runs inside GameInit: installs the test's callbacks
// Counts across passes: a recreated window doesn't set it back, so a test can name a frame of the
// second pass by its running number.
int frames;
std::function<void(int)> onframe_do;   // runs in each frame with the frame number

void note(const std::string& s) { trace.push_back(s); }

void cb_init() { note("oninit"); }
void cb_postinit() { note("onpostinit"); }
void cb_exit() { note("onexit"); }
void cb_shutdown() { note("onshutdown"); }
void cb_message() { note("onmessage"); }
void cb_idle() { note(zrsystemstate.active ? "onidle" : "onidle(inactive)"); }
void cb_frame()
{
    // Counted before onframe_do is called, so the first frame has number 1.
    frames++;
    note("onframe");
    if (onframe_do) onframe_do(frames);
}

void installdefault()
{
    // Clears the whole set first, so callbacks left by an earlier test are gone. onmessage, onidle
    // and deferredcall stay unset, and tests that need them add them in their own setup.
    zrsystemcallbacks = {};
    zrsystemcallbacks.oninit = cb_init;
    zrsystemcallbacks.onpostinit = cb_postinit;
    zrsystemcallbacks.onexit = cb_exit;
    zrsystemcallbacks.onshutdown = cb_shutdown;
    zrsystemcallbacks.onframe = cb_frame;
}

// Collapses runs of the same entry, so traces compare without counting frames.
std::vector<std::string> collapse(const std::vector<std::string>& t)
{
    std::vector<std::string> out;
    for (const auto& s : t)
        if (out.empty() || out.back() != s) out.push_back(s);
    return out;
}

int count(const std::string& what)
{
    int n = 0;
    for (const auto& s : trace) n += s == what;
    return n;
}

class MainLoop : public ZrTempDir {
protected:
    void SetUp() override
    {
        ZrTempDir::SetUp();
        trace.clear();
        frames = 0;
        onframe_do = nullptr;
        // These globals outlive a test, so each one starts from the defaults. A test that needs
        // other callbacks replaces setup before it calls runmain.
        setup = installdefault;
    }
    int runmain() { return zrsystem_main("zelvane test"); }
    std::string log() { return zrtest_readfile("zr.log"); }
};

}   // namespace

void GameInit(const char* commandline)
{
    note(std::string("GameInit ") + commandline);
    // Set before setup runs, so that a test's setup can still ask for another window size.
    zrsystemstate.appname = "zrtest";
    zrsystemstate.width = 640;
    zrsystemstate.height = 480;
    if (setup) setup();
}

TEST_F(MainLoop, OnePassInOrderEndsOnRequestExit)
{
    onframe_do = [](int n) {
        if (n == 3) zrsystemstate.quitrequest = zrsystem_requestexit;
    };
    EXPECT_EQ(runmain(), 0);
    EXPECT_EQ(collapse(trace), (std::vector<std::string>{"GameInit zelvane test", "oninit",
                                                         "onpostinit", "onframe", "onexit",
                                                         "onshutdown"}));
    EXPECT_EQ(frames, 3);
    EXPECT_EQ(zrsystemstate.window, nullptr);
    EXPECT_EQ(zrsystemstate.glcontext, nullptr);
}

TEST_F(MainLoop, QuitRequests)
{
    struct requestcase {
        int first, second;   // requests made in frames 2 and 4
        int passes;
    };
    // A recreate request in frame 2 ends the first pass, and frames 3 and 4 belong to the second,
    // where the exit request ends the run. A help request ends the run after one pass, like an
    // exit. Each pass has its own oninit and onexit, but onshutdown comes once per run.
    const requestcase cases[] = {
        {zrsystem_requestrecreate, zrsystem_requestexit, 2},
        {zrsystem_requesthelp, 0, 1},
        {zrsystem_requestexit, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        // SetUp runs once per test and not per case, so the trace and the frame number are set
        // back by hand.
        trace.clear();
        frames = 0;
        static requestcase current;
        current = c;
        onframe_do = [](int n) {
            if (n == 2) zrsystemstate.quitrequest = current.first;
            if (n == 4) zrsystemstate.quitrequest = current.second;
        };
        EXPECT_EQ(runmain(), 0);
        EXPECT_EQ(count("oninit"), c.passes);
        EXPECT_EQ(count("onexit"), c.passes);
        EXPECT_EQ(count("onshutdown"), 1);
    }
}

TEST_F(MainLoop, RequestMadeDuringInitIsDropped)
{
    setup = [] {
        installdefault();
        zrsystemcallbacks.oninit = [] {
            note("oninit");
            // If this request survived into the loop, the window would be made again and oninit
            // would be counted twice. Only the request from frame 2 may count.
            zrsystemstate.quitrequest = zrsystem_requestrecreate;
        };
    };
    onframe_do = [](int n) {
        if (n == 2) zrsystemstate.quitrequest = zrsystem_requestexit;
    };
    EXPECT_EQ(runmain(), 0);
    EXPECT_EQ(count("oninit"), 1);
    EXPECT_EQ(frames, 2);
}

TEST_F(MainLoop, DeactivationStopsFrames)
{
    setup = [] {
        installdefault();
        zrsystemcallbacks.onmessage = cb_message;
        zrsystemcallbacks.onidle = cb_idle;
    };
    onframe_do = [](int n) {
        if (n != 2) return;
        // The messages are only queued here, so the idle call after frame 2 still sees the active
        // state. Once the first is handled the state is inactive and no frame runs. From then on
        // each message gives one onmessage and one idle call, four pairs in all.
        zrplatform_postmessage({zrmsg_activate, 0, 0, 0});
        zrplatform_postmessage({zrmsg_paint, 0, 0, 0});
        zrplatform_postmessage({zrmsg_paint, 0, 0, 0});
        // With frames stopped, onframe can no longer ask to quit, so this last message is what
        // ends the loop.
        zrplatform_postmessage({zrmsg_close, 0, 0, 0});
    };
    EXPECT_EQ(runmain(), 0);
    EXPECT_EQ(frames, 2);
    std::vector<std::string> expected = {"GameInit zelvane test", "oninit", "onpostinit",
                                         "onframe", "onidle", "onframe", "onidle",
                                         "onmessage", "onidle(inactive)",
                                         "onmessage", "onidle(inactive)",
                                         "onmessage", "onidle(inactive)",
                                         "onmessage", "onidle(inactive)",
                                         "onexit", "onshutdown"};
    EXPECT_EQ(trace, expected);
}

TEST_F(MainLoop, DeferredCallRunsAfterTheNextMessageWithFramesStopped)
{
    // Starts at -1 so that a deferred call that never ran can't pass for one that saw the inactive
    // state, 0.
    static int activeinside = -1;
    setup = [] {
        installdefault();
        zrsystemcallbacks.onmessage = cb_message;
    };
    onframe_do = [](int n) {
        if (n == 1) {
            zrsystemcallbacks.deferredcall = [] {
                note("deferred 1");
                activeinside = zrsystemstate.active;
                // One that sets another runs it in the same step.
                zrsystemcallbacks.deferredcall = [] { note("deferred 2"); };
            };
            // The deferred call waits for a message, and this one supplies it. The trace then
            // shows onmessage, both deferred calls, and only after them frame 2, so frames go on
            // again once the deferred work is done.
            zrplatform_postmessage({zrmsg_paint, 0, 0, 0});
        }
        if (n == 2) zrsystemstate.quitrequest = zrsystem_requestexit;
    };
    EXPECT_EQ(runmain(), 0);
    EXPECT_EQ(trace, (std::vector<std::string>{"GameInit zelvane test", "oninit", "onpostinit",
                                              "onframe", "onmessage", "deferred 1", "deferred 2",
                                              "onframe", "onexit", "onshutdown"}));
    EXPECT_EQ(activeinside, 0);
}

TEST_F(MainLoop, CallbackSetSwappedInsideACallbackTakesEffectAtTheNextCall)
{
    static zrsystemcallbacks_t other;
    other = {};
    other.onframe = [] {
        note("other frame");
        zrsystemstate.quitrequest = zrsystem_requestexit;
    };
    other.onidle = [] { note("other idle"); };
    other.onexit = [] { note("other exit"); };
    other.onshutdown = [] { note("other shutdown"); };
    onframe_do = [](int) {
        // Replaces the set while its own onframe is still running. The old set has no onidle, so
        // "other idle" straight after that frame shows that the engine looks up each callback when
        // it is due. The old onexit and onshutdown are never called.
        zrsystemcallbacks = other;
        zrsystemstate.quitrequest = 0;
    };
    EXPECT_EQ(runmain(), 0);
    EXPECT_EQ(collapse(trace), (std::vector<std::string>{"GameInit zelvane test", "oninit",
                                                         "onpostinit", "onframe", "other idle",
                                                         "other frame", "other idle",
                                                         "other exit", "other shutdown"}));
}

TEST_F(MainLoop, ClosingTheWindowEnds)
{
    onframe_do = [](int n) {
        if (n != 2) return;
        SDL_Event e = {};
        e.type = SDL_WINDOWEVENT;
        e.window.event = SDL_WINDOWEVENT_CLOSE;
        // The event has to carry the engine window's id, as a real close event would.
        e.window.windowID = SDL_GetWindowID((SDL_Window*)zrsystemstate.window);
        SDL_PushEvent(&e);
    };
    EXPECT_EQ(runmain(), 0);
    EXPECT_EQ(count("oninit"), 1);
    EXPECT_EQ(count("onshutdown"), 1);
    EXPECT_EQ(zrsystemstate.quitrequest, zrsystem_requestexit);
}

TEST_F(MainLoop, TerminationSignalEndsThroughTheNormalShutdown)
{
    onframe_do = [](int n) {
        // raise returns only after a handler has run. Under the default action SIGTERM would end
        // the whole test program here, so coming back at all shows that the engine handles the
        // signal.
        if (n == 2) raise(SIGTERM);
    };
    EXPECT_EQ(runmain(), 0);
    EXPECT_EQ(count("onexit"), 1);
    EXPECT_EQ(count("onshutdown"), 1);
    EXPECT_NE(log().find("zrsystem:  shutdown, "), std::string::npos);
}

TEST_F(MainLoop, EveryPassDrawsWithItsContextCurrentAndAFailedSwapIsLoggedOnceAPass)
{
    setup = [] {
        installdefault();
        zrsystemcallbacks.oninit = [] {
            note(SDL_GL_GetCurrentContext() == zrsystemstate.glcontext ? "current" : "not current");
        };
    };
    onframe_do = [](int n) {
        // Passes 1 and 2 each lose their context and swap three times.
        if (n == 1 || n == 4) {
            SDL_GL_MakeCurrent((SDL_Window*)zrsystemstate.window, nullptr);
            for (int i = 0; i < 3; i++) zrsystem_swapbuffers();
        }
        if (n == 2) zrsystemstate.quitrequest = zrsystem_requestrecreate;
        if (n == 5) zrsystemstate.quitrequest = zrsystem_requestexit;
    };
    EXPECT_EQ(runmain(), 0);
    EXPECT_EQ(count("current"), 2);
    std::string text = log();
    const std::string line = "zrsystem:  swap buffers failed (the window's OpenGL context is not "
                             "current)\n";
    size_t first = text.find(line);
    ASSERT_NE(first, std::string::npos) << text;
    size_t second = text.find(line, first + 1);
    ASSERT_NE(second, std::string::npos) << text;
    // A third line would mean that failures are logged per swap and not per pass.
    EXPECT_EQ(text.find(line, second + 1), std::string::npos) << text;
}

// The display offers the mode, but switching to it fails: the pass runs in the same plain
// 640 x 480 window as when the mode is refused.
TEST_F(MainLoop, FullscreenSwitchThatFailsFallsBackToThePlainWindow)
{
    // The window is gone once runmain returns, so oninit writes down what it looked like while it
    // existed.
    static std::string seen;
    setup = [] {
        installdefault();
        zrsystemstate.fullscreen = 1;
        zrsystemstate.width = 800;
        zrsystemstate.height = 600;
        zrsystemstate.refresh = 60;
        // Offered by the mode list the engine tests against, absent from the real display.
        static const zrdisplaymode offered[] = {{800, 600, 32, 60}};
        zrplatform_setdisplaymodes(offered, 1);
        zrsystemcallbacks.oninit = [] {
            const zrsystemstate_t& st = zrsystemstate;
            const uint32_t flags = SDL_GetWindowFlags((SDL_Window*)st.window);
            int w = 0, h = 0;
            SDL_GetWindowSize((SDL_Window*)st.window, &w, &h);
            seen = std::to_string(w) + "x" + std::to_string(h) + " " + std::to_string(st.width) +
                   "x" + std::to_string(st.height) + " fullscreen=" + std::to_string(st.fullscreen) +
                   " refresh=" + std::to_string(st.refresh) +
                   " windowed=" + std::to_string(st.windowstyle == zrwindowstyle_windowed) +
                   " borderless=" + std::to_string((flags & SDL_WINDOW_BORDERLESS) != 0) +
                   " sdlfullscreen=" + std::to_string((flags & SDL_WINDOW_FULLSCREEN) != 0);
        };
    };
    onframe_do = [](int) { zrsystemstate.quitrequest = zrsystem_requestexit; };
    EXPECT_EQ(runmain(), 0);
    // The offered list is set outside the engine state, so it is withdrawn here to keep it from
    // reaching later tests.
    zrplatform_setdisplaymodes(nullptr, 0);
    EXPECT_EQ(seen, "640x480 640x480 fullscreen=0 refresh=" + std::to_string(zrsystemstate.desktoprefresh) +
                        " windowed=1 borderless=0 sdlfullscreen=0");
    EXPECT_NE(log().find("init window=(ERROR=couldn't set fullscreen mode, switching to window mode) "
                         "(window=640x480)"),
              std::string::npos)
        << log();
}

// The window line tells the rate of the mode the window shows in, not what was read from the
// desktop at the start.
TEST_F(MainLoop, WindowLineTellsTheRateOfTheWindowsMode)
{
    SDL_DisplayMode mode;
    onframe_do = [](int n) {
        if (n == 1) {
            // The wrong value goes in between the passes, so the second window line would say 75Hz
            // if it were built from this field.
            zrsystemstate.desktoprefresh = 75;   // not what the display runs at
            zrsystemstate.quitrequest = zrsystem_requestrecreate;
        }
        if (n == 2) zrsystemstate.quitrequest = zrsystem_requestexit;
    };
    EXPECT_EQ(runmain(), 0);
    // SDL is started again after the run, just to ask the display for its real mode.
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0);
    ASSERT_EQ(SDL_GetCurrentDisplayMode(0, &mode), 0);
    SDL_Quit();
    // On a display that really runs at 75 the test could not tell the two sources apart, so it
    // fails here instead of passing without proof.
    ASSERT_NE(mode.refresh_rate, 75);
    std::string text = log();
    // The inner search finds the first pass's window line, and starting one character later finds
    // the second's.
    size_t second = text.find("init window=", text.find("init window=") + 1);
    ASSERT_NE(second, std::string::npos) << text;
    EXPECT_NE(text.find("bpp) (" + std::to_string(mode.refresh_rate) + "Hz)\n", second), std::string::npos)
        << text;
}

TEST_F(MainLoop, StartupReportAndShutdownReport)
{
    static void* blocks[2];
    setup = [] {
        installdefault();
        blocks[0] = blocks[1] = nullptr;
        // The blocks are 100 and 28 bytes, 128 together, as the shutdown line must say. The null
        // name has to appear as "noname".
        zrsystem_reserve(&blocks[0], 100, "first");
        zrsystem_reserve(&blocks[1], 28, nullptr);
    };
    onframe_do = [](int n) {
        if (n == 1) zrsystemstate.quitrequest = zrsystem_requestrecreate;
        if (n == 2) zrsystemstate.quitrequest = zrsystem_requestexit;
    };
    EXPECT_EQ(runmain(), 0);
    std::string text = log();
    // The report in the order it is written.
    const char* ordered[] = {
        "zrsystem:  init random with ",
        "zrsystem:  cpu type=(nlogical=",
        "zrsystem:  cpu=",
        "zrsystem:  memory=(physical=",
        "zrsystem:  operating system=",
        "zrsystem:  current monitor frequency=",
        "init window=(window=640x480) (screen=",
        "init pixelformat=ok\n",
        "gl:  vendor=",
        "gl:  (viewport=",
        "gl:  extensions=",
        "wgl:  extensions=none\n",
        "zrsystem:  fullscreen modes=",
        "init window=(window=640x480)",
        "zrsystem:  2 memory blocks:\n"
        "zrsystem:  first=100 bytes\n"
        "zrsystem:  noname=28 bytes\n"
        "zrsystem:  shutdown, 2 memory blocks left using 128 bytes\n",
    };
    size_t at = 0;
    for (const char* piece : ordered) {
        // Each search starts behind the previous find, so a piece that is present but too early
        // counts as missing. After a miss the position stays, and the remaining pieces are still
        // checked.
        size_t found = text.find(piece, at);
        EXPECT_NE(found, std::string::npos) << "missing after offset " << at << ": " << piece;
        if (found != std::string::npos) at = found + 1;
    }
    // Two passes, the mode list once.
    size_t first = text.find("zrsystem:  fullscreen modes=");
    EXPECT_EQ(text.find("zrsystem:  fullscreen modes=", first + 1), std::string::npos);
    EXPECT_EQ(count("oninit"), 2);
    // The engine reports blocks that are left but doesn't take them back, so the test releases
    // them itself after the report has been checked.
    zrsystem_release(&blocks[0]);
    zrsystem_release(&blocks[1]);
}
