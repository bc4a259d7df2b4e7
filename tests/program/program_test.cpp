// The whole program and a small application on the real engine, run as processes: under an
// X server (Xvfb) where a real window system is the point, and without one for the failures.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/zrtest.h"
#include "support/zrtestx.h"

namespace {

zrrun sh(const std::string& command)
{
    return zrtest_program(command);
}

std::string zelvane() { return zrtest_zelvane(); }
std::string zrcheck() { return zrtest_zrcheck(); }

zrrun underx(const std::string& scenario, const std::string& program)
{
    return zrtest_underx(scenario, program);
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

// Every COM port points at nothing: the device search must not wait on the machine's ports.
class Program : public ZrTempDir {
protected:
    void SetUp() override
    {
        ZrTempDir::SetUp();
        for (int p = 1; p <= 8; p++) setenv(("ZELVANE_COM" + std::to_string(p)).c_str(), "/nonexistent", 1);
    }
    void TearDown() override
    {
        for (int p = 1; p <= 8; p++) unsetenv(("ZELVANE_COM" + std::to_string(p)).c_str());
        ZrTempDir::TearDown();
    }
    // The shipped content as the working directory.
    void withcontent() { sh("cp -r " + zrtest_sourcedir() + "/data/. ."); }
};

}   // namespace

// The report of the start, the frontend, a flight started with Enter and left with Esc, and
// the end with nothing left over.
TEST_F(Program, StartsUnderXReportsFliesAndEnds)
{
    withcontent();
    zrrun r = underx("escape", zelvane());
    EXPECT_NE(r.output.find("exit=0"), std::string::npos) << r.output;
    std::string log = zrtest_readfile("zr.log");
    expectinorder(log, {"zrsystem:  init random with ", "zrsystem:  cpu type=(nlogical=",
                        "zrsystem:  cpu=", " Mhz\n", "zrsystem:  memory=(physical=",
                        "zrsystem:  operating system=", "Version ",
                        "loading main configfile main.zri=fail\n",
                        "loading scenery scenery/isle.geo=", "register sound sound/crash.wav=ok",
                        "register sound sound/splash.wav=ok", "total memory reserved=",
                        "zrsystem:  current monitor frequency=",
                        "init window=(window=640x480) (screen=1024x768) (24bpp)",
                        "init pixelformat=ok\n", "gl:  vendor=", "gl:  (viewport=",
                        "gl:  extensions=", "wgl:  extensions=none\n",
                        "zrsystem:  fullscreen modes=", "devices found\n",
                        "loading config file aircraft/cap232.cfg=ok\n", "generating shadow=",
                        " max radius\n", "positioning aircraft at (-140.00,0.00,",
                        "saving main configfile main.zri=ok\n",
                        "saving main configfile main.zri=ok\n", "zrsystem:  0 memory blocks:\n",
                        "zrsystem:  shutdown, 0 memory blocks left using 0 bytes\n"});
}

// The window must show what the application draws, as the X server has it: a flight in the
// follow view, sky above, ground below, the aircraft in the middle, the readings at the bottom
// left.
TEST_F(Program, WindowShowsTheFlightOnTheScreen)
{
    withcontent();
    zrrun r = underx("flightpicture", zelvane());
    EXPECT_NE(r.output.find("exit=0"), std::string::npos) << r.output;
    ASSERT_EQ(r.picture.width, 640) << r.output;
    ASSERT_EQ(r.picture.height, 480);
    auto bluish = [&](int x, int y) {
        const uint8_t* p = r.picture.at(x, y);
        return p[2] > p[0] + 40 && p[2] > p[1];
    };
    auto bluerow = [&](int y) {
        int n = 0;
        for (int x = 0; x < 640; x++) n += bluish(x, y);
        return n;
    };
    EXPECT_GT(bluerow(2), 600) << "the top row is sky\n" << r.output << zrtest_readfile("zr.log");
    EXPECT_LT(bluerow(420), 40) << "the bottom rows are ground";
    // Light neutral grey at least this bright: the readings; the runway's markings are a
    // warmer grey.
    auto greyamong = [&](int x0, int y0, int x1, int y1, int least) {
        int n = 0;
        for (int y = y0; y < y1; y++)
            for (int x = x0; x < x1; x++) {
                const uint8_t* p = r.picture.at(x, y);
                n += p[0] >= least && p[0] == p[1] && p[1] == p[2];
            }
        return n;
    };
    // The aircraft in the middle: its red wing tips and tail, a red nothing else here has.
    int red = 0;
    for (int y = 200; y < 290; y++)
        for (int x = 240; x < 400; x++) {
            const uint8_t* p = r.picture.at(x, y);
            red += p[0] >= 150 && p[1] < 70 && p[2] < 70;
        }
    EXPECT_GT(red, 150) << "the aircraft in the middle, in its colours";
    // Text: white strokes on the ground, neither nothing nor a block.
    const int text = greyamong(0, 462, 340, 478, 240);
    EXPECT_GT(text, 300) << "the readings at the bottom left";
    EXPECT_LT(text, 340 * 16 / 2);
    EXPECT_EQ(zrtest_readfile("zr.log").find("swap buffers failed"), std::string::npos);
}

TEST_F(Program, TerminationSignalEndsWithTheShutdownReport)
{
    zrrun r = underx("sigterm", zelvane());
    EXPECT_NE(r.output.find("exit=0"), std::string::npos) << r.output;
    EXPECT_NE(zrtest_readfile("zr.log").find("zrsystem:  shutdown, "), std::string::npos);
}

TEST_F(Program, RealKeysReachTheApplicationAsEngineCodes)
{
    zrrun r = underx("keys", zrcheck() + " keys");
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

// Two quick clicks on neighbouring widgets are two clicks; only two on one place make a double
// click (which the widgets ignore).
TEST_F(Program, QuickClicksApartAreNotADoubleClick)
{
    zrrun r = underx("clicks", zrcheck() + " keys");
    const std::string down = "mouse 24 0\n", up = "mouse 23 0\n", twice = "mouse 22 0\n";
    expectinorder(r.output, {"exit=0", down + up + down + up + down + up + twice + up, "key 260 0\n"});
}

TEST_F(Program, RecreationRequestMakesExactlyOneMorePass)
{
    zrrun r = underx("run", zrcheck() + " recreate");
    expectinorder(r.output, {"exit=0", "pass 1 640x480 fullscreen=0\n",
                             "pass 2 640x480 fullscreen=0\n", "shutdown after 2 passes\n"});
}

TEST_F(Program, ResizedWindowIsMadeAgainOnceInStepsOf16)
{
    zrrun r = underx("resize", zrcheck() + " idle");
    expectinorder(r.output, {"exit=0", "pass 1 640x480 fullscreen=0\n",
                             "pass 2 800x592 fullscreen=0\n", "shutdown after 2 passes\n"});
}

TEST_F(Program, FullscreenPassesDoNotRecreateThemselves)
{
    zrrun r = underx("run", zrcheck() + " fullscreen 1024 768");
    expectinorder(r.output, {"exit=0", "pass 1 1024x768 fullscreen=1\n", "shutdown after 1 passes\n"});
    EXPECT_EQ(zrtest_readfile("zr.log").find("ERROR"), std::string::npos);
}

TEST_F(Program, RefusedFullscreenModeFallsBackToAWindow)
{
    zrrun r = underx("run", zrcheck() + " fullscreen 800 600");
    expectinorder(r.output, {"exit=0", "pass 1 640x480 fullscreen=0\n", "shutdown after 1 passes\n"});
    EXPECT_NE(zrtest_readfile("zr.log").find(
                  "init window=(ERROR=couldn't set fullscreen mode, switching to window mode) "
                  "(window=640x480)"),
              std::string::npos);
}

// Without a display, and with no driver asked for, SDL would run the program invisibly on
// its offscreen driver.
TEST_F(Program, WithoutADisplayItSaysSoAndEnds)
{
    // (Bounded in time: a program that runs invisibly would never end.)
    zrrun r = sh("timeout 20 env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER " + zelvane());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("zrsystem:  no display\n"), std::string::npos) << r.output;
    std::string log = zrtest_readfile("zr.log");
    EXPECT_NE(log.find("zrsystem:  no display\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("init window="), std::string::npos);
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
        zrrun r = sh(std::string("SDL_VIDEODRIVER=") + c.driver + " " + zelvane());
        EXPECT_NE(r.status, 0);
        EXPECT_NE(zrtest_readfile("zr.log").find(c.logline), std::string::npos)
            << zrtest_readfile("zr.log");
    }
}

// Hidden, the program waits for events instead of drawing frames nobody sees.
TEST_F(Program, HiddenWindowTakesNoProcessorTime)
{
    withcontent();
    zrrun r = underx("hidden", zelvane());
    EXPECT_NE(r.output.find("exit=0"), std::string::npos) << r.output;
    int shown = -1, hidden = -1, again = -1, of = 0;
    const size_t at = r.output.find("shown ");
    ASSERT_NE(at, std::string::npos) << r.output;
    ASSERT_EQ(std::sscanf(r.output.c_str() + at, "shown %d of %d hidden %d of %*d shown again %d", &shown,
                          &of, &hidden, &again),
              4)
        << r.output;
    EXPECT_GT(shown, of / 4) << r.output;     // flying takes a good part of a processor
    EXPECT_LT(hidden, of / 10) << r.output;   // hidden, next to nothing
    EXPECT_GT(again, of / 4) << r.output;
}
