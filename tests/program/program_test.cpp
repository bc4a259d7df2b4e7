// The whole program and a small application on the real engine, run as processes: under an
// X server (Xvfb) where a real window system is the point, and without one for the failures.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/zrtest.h"

namespace {

struct result {
    int status;
    std::string output;
};

// The programs run with the sanitizers of the build, without the leak check at their exit:
// the drivers they load are unloaded before it and leave unnamed blocks behind. The tests
// that run the engine in-process keep the leak check.
result sh(const std::string& command)
{
    result r;
    r.output = zrtest_run("ASAN_OPTIONS=detect_leaks=0 " + command + " 2>&1", &r.status);
    return r;
}

std::string zelvane() { return zrtest_binarydir() + "/zelvane"; }
std::string zrcheck() { return zrtest_binarydir() + "/tests/zrcheck"; }

result underx(const std::string& scenario, const std::string& program)
{
    return sh("SDL_VIDEODRIVER=x11 xvfb-run -a -s '-screen 0 1024x768x24' " + zrtest_sourcedir() +
              "/tests/program/xvfb_scenario.sh " + scenario + " " + program);
}

// Checks that the pieces stand in the text in this order.
void expectinorder(const std::string& text, const std::vector<std::string>& pieces)
{
    size_t at = 0;
    for (const auto& piece : pieces) {
        size_t found = text.find(piece, at);
        EXPECT_NE(found, std::string::npos) << "missing (in order): " << piece << "\n" << text;
        if (found != std::string::npos) at = found + piece.size();
    }
}

class Program : public ZrTempDir {};

}   // namespace

TEST_F(Program, StartsUnderXReportsAndEndsOnEscape)
{
    result r = underx("escape", zelvane());
    EXPECT_NE(r.output.find("exit=0"), std::string::npos) << r.output;
    std::string log = zrtest_readfile("zr.log");
    expectinorder(log, {"zrsystem:  init random with ", "zrsystem:  cpu type=(nlogical=",
                        "zrsystem:  cpu=", " Mhz\n", "zrsystem:  memory=(physical=",
                        "zrsystem:  operating system=", "Version ",
                        "zrsystem:  current monitor frequency=",
                        "init window=(window=640x480) (screen=1024x768) (24bpp)",
                        "init pixelformat=ok\n", "gl:  vendor=", "gl:  (viewport=",
                        "gl:  extensions=", "wgl:  extensions=none\n",
                        "zrsystem:  fullscreen modes=", "zrsystem:  0 memory blocks:\n",
                        "zrsystem:  shutdown, 0 memory blocks left using 0 bytes\n"});
}

TEST_F(Program, TerminationSignalEndsWithTheShutdownReport)
{
    result r = underx("sigterm", zelvane());
    EXPECT_NE(r.output.find("exit=0"), std::string::npos) << r.output;
    EXPECT_NE(zrtest_readfile("zr.log").find("zrsystem:  shutdown, "), std::string::npos);
}

TEST_F(Program, RealKeysReachTheApplicationAsEngineCodes)
{
    result r = underx("keys", zrcheck() + " keys");
    expectinorder(r.output, {"exit=0",
                             "key 65 1024\n",                       // ctrl+a
                             "key 269 0\nkey 13 0\n",                // Enter
                             "key 269 1024\nkey 74 1024\n",          // ctrl+Enter
                             "key 66 512\n",                         // shift+b
                             "key 280 0\n", "key 280 0\n",           // F10, alt+F10
                             "key 269 0\nkey 13 0\n",                // keypad Enter
                             "key 264 0\nkey 8 0\n",                 // Backspace
                             "key 260 0\n"});                       // Esc ends it
}

TEST_F(Program, RecreationRequestMakesExactlyOneMorePass)
{
    result r = underx("run", zrcheck() + " recreate");
    expectinorder(r.output, {"exit=0", "pass 1 640x480 fullscreen=0\n",
                             "pass 2 640x480 fullscreen=0\n", "shutdown after 2 passes\n"});
}

TEST_F(Program, ResizedWindowIsMadeAgainOnceInStepsOf16)
{
    result r = underx("resize", zrcheck() + " idle");
    expectinorder(r.output, {"exit=0", "pass 1 640x480 fullscreen=0\n",
                             "pass 2 800x592 fullscreen=0\n", "shutdown after 2 passes\n"});
}

TEST_F(Program, FullscreenPassesDoNotRecreateThemselves)
{
    result r = underx("run", zrcheck() + " fullscreen 1024 768");
    expectinorder(r.output, {"exit=0", "pass 1 1024x768 fullscreen=1\n", "shutdown after 1 passes\n"});
    EXPECT_EQ(zrtest_readfile("zr.log").find("ERROR"), std::string::npos);
}

TEST_F(Program, RefusedFullscreenModeFallsBackToAWindow)
{
    result r = underx("run", zrcheck() + " fullscreen 800 600");
    expectinorder(r.output, {"exit=0", "pass 1 640x480 fullscreen=0\n", "shutdown after 1 passes\n"});
    EXPECT_NE(zrtest_readfile("zr.log").find(
                  "init window=(ERROR=couldn't set fullscreen mode, switching to window mode) "
                  "(window=640x480)"),
              std::string::npos);
}

TEST_F(Program, StartFailuresEndWithALogLineAndNonZeroStatus)
{
    struct failcase {
        const char* driver;
        const char* logline;
    };
    const failcase cases[] = {
        // No video system at all: the window class cannot be had.
        {"nosuchdriver", "zrsystem:  unable to register window class"},
        // A video system without OpenGL: windows, but no pixel format.
        {"dummy", "init pixelformat=choosepixelformat failed\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.driver);
        result r = sh(std::string("SDL_VIDEODRIVER=") + c.driver + " " + zelvane());
        EXPECT_NE(r.status, 0);
        EXPECT_NE(zrtest_readfile("zr.log").find(c.logline), std::string::npos)
            << zrtest_readfile("zr.log");
    }
}
