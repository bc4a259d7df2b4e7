// The frontend mode on a real OpenGL context: the tiled background under the main screen, the
// keys, the device search and the two actions that end the program.
#include <SDL.h>

#include "app/frontend/frontendtest.h"

namespace {

// A solid tile of one colour per index, so that each tile's place can be told apart.
void solidtile(int i, uint8_t* rgb)
{
    rgb[0] = uint8_t(20 + 18 * i);
    rgb[1] = uint8_t(240 - 15 * i);
    rgb[2] = uint8_t(60 * (i % 4) + 10);
}

class FrontEndTiles801 : public FrontEndTest {
protected:
    int windowwidth() const override { return 801; }
    void prepare() override
    {
        for (int i = 0; i < FrontEndTileCount; i++) {
            uint8_t c[3];
            solidtile(i, c);
            std::vector<uint8_t> pixels;
            for (int p = 0; p < 16; p++) pixels.insert(pixels.end(), c, c + 3);
            char path[64];
            snprintf(path, sizeof path, "texture/map%d%d.zrt", i / 3, i % 3);
            zrtest_writefile(path, zrtest_zrt(3, 4, 4, 0, pixels));
        }
    }
};

const uint8_t* pixel(const std::vector<uint8_t>& rgba, int width, int x, int y)
{
    return &rgba[((size_t)y * width + x) * 4];
}

}   // namespace

// Tile i lies in column i / 3 and row i mod 3 counted from the top; in a window 801 pixels wide
// the tiles are 200 pixels wide and the last column of pixels stays uncovered.
TEST_F(FrontEndTiles801, TilesFillTheirCellsAndLeaveTheRemainderUncovered)
{
    zrdisplay_instance->Screen = nullptr;   // the background alone
    const std::vector<uint8_t> f = frame();
    const int w = 801, tw = 200, th = 160;
    for (int i = 0; i < FrontEndTileCount; i++) {
        uint8_t c[3];
        solidtile(i, c);
        const int column = i / 3, rowfromtop = i % 3;
        // The first and last pixel of the cell, in window coordinates with y up.
        const int x0 = column * tw, x1 = x0 + tw - 1;
        const int ytop = 480 - 1 - rowfromtop * th, ybottom = ytop - th + 1;
        for (auto [x, y] : {std::pair{x0, ybottom}, {x1, ytop}, {x0 + 100, ybottom + 80}}) {
            const uint8_t* p = pixel(f, w, x, y);
            EXPECT_EQ(p[0], c[0]) << "tile " << i << " at " << x << "," << y;
            EXPECT_EQ(p[1], c[1]) << "tile " << i << " at " << x << "," << y;
            EXPECT_EQ(p[2], c[2]) << "tile " << i << " at " << x << "," << y;
        }
    }
    for (int y : {0, 240, 479}) {
        const uint8_t* p = pixel(f, w, 800, y);
        EXPECT_EQ(p[0] + p[1] + p[2], 0) << "column 800 at " << y;
    }
}

// The shipped frontend at 640 x 480: the background picture in the corners, the main panel
// darkening it in the middle, the buttons, and the version line at the bottom.
TEST_F(FrontEndTest, ShowsTheBackgroundUnderTheMainScreen)
{
    const std::vector<uint8_t> f = frame();
    keep(f, "frontend-main");
    // Top-left window pixel (0, 479) shows texel (0, 0) of map00, the picture's top row first.
    const std::string map00 = zrtest_readfile("texture/map00.zrt");
    ASSERT_EQ(map00.size(), 64u + 256 * 256 * 3);
    const uint8_t* texel = reinterpret_cast<const uint8_t*>(map00.data()) + 64;
    const uint8_t* corner = pixel(f, 640, 0, 479);
    EXPECT_EQ(corner[0], texel[0]);
    EXPECT_EQ(corner[1], texel[1]);
    EXPECT_EQ(corner[2], texel[2]);
    // The bottom-right tile holds meadow: green leads.
    const uint8_t* meadow = pixel(f, 640, 630, 40);
    EXPECT_GT(meadow[1], meadow[0]);
    EXPECT_GT(meadow[1], meadow[2]);

    // The panel's edge: just outside it the picture, just inside the panel's colour blended
    // over it.
    zrgraphic* panel = zrwidget(find("MainPanel"));
    int px, py;
    ASSERT_TRUE(panel && position(panel, &px, &py));
    EXPECT_EQ(px, 320 - 130);
    const uint8_t* outside = pixel(f, 640, px - 2, py + 4);
    const uint8_t* inside = pixel(f, 640, px + 2, py + 4);
    const zrcolor tint = static_cast<zrrectangle*>(panel)->Color;
    const float shade[3] = {tint.r, tint.g, tint.b};
    EXPECT_GT(tint.a, 0.5f);
    for (int c = 0; c < 3; c++)
        EXPECT_NEAR(inside[c], outside[c] * (1 - tint.a) + 255 * shade[c] * tint.a, 6) << c;

    // The start button's face is the toolkit's light grey panel.
    zrgraphic* start = zrwidget(find("MainStart"));
    int sx, sy;
    ASSERT_TRUE(start && position(start, &sx, &sy));
    const uint8_t* face = pixel(f, 640, sx + 4, sy + 4);
    EXPECT_GT(face[0], 150);
    EXPECT_NEAR(face[0], face[2], 8);

    // The version line: white glyph pixels in the bottom rows near the middle only.
    int white = 0, whiteaside = 0;
    for (int y = 0; y < 14; y++)
        for (int x = 0; x < 640; x++) {
            const uint8_t* p = pixel(f, 640, x, y);
            if (p[0] > 230 && p[1] > 230 && p[2] > 230) (x > 250 && x < 390 ? white : whiteaside)++;
        }
    EXPECT_GT(white, 40);
    EXPECT_EQ(whiteaside, 0);
}

// Ctrl+F1 toggles the console; 7, 8 and 9 work the device's switch and knob channels while a
// device is current, and go to the GUI otherwise.
TEST_F(FrontEndTest, KeysWorkTheConsoleAndTheDeviceChannels)
{
    FrontEndKey(zrkey_f1, zrkey_ctrl);
    EXPECT_EQ(TheGameState.console, 1);
    FrontEndKey(zrkey_f1, 0);
    EXPECT_EQ(TheGameState.console, 1) << "F1 without Ctrl";
    FrontEndKey(zrkey_f1, zrkey_ctrl);
    EXPECT_EQ(TheGameState.console, 0);

    zrinputdevice device = {};
    CurrentInputDevice = &device;
    const struct {
        int key;
        int switch8, knob9;       // before
        int wantswitch, wantknob;   // after
    } cases[] = {
        {'7', -1000, 0, 1000, 0},  {'7', 1000, 0, -1000, 0}, {'7', 0, 0, -1000, 0},
        {'8', 0, 0, 0, -100},      {'8', 0, -950, 0, -1000}, {'8', 0, -1000, 0, -1000},
        {'9', 0, 0, 0, 100},       {'9', 0, 950, 0, 1000},   {'9', 0, 1000, 0, 1000},
    };
    for (const auto& c : cases) {
        device.raw[8] = c.switch8;
        device.raw[9] = c.knob9;
        FrontEndKey(c.key, 0);
        EXPECT_EQ(device.raw[8], c.wantswitch) << char(c.key) << " from " << c.switch8;
        EXPECT_EQ(device.raw[9], c.wantknob) << char(c.key) << " from " << c.knob9;
    }

    // With no device the digits reach the GUI: typed into an edit field that has the focus.
    CurrentInputDevice = nullptr;
    zredit* edit = static_cast<zredit*>(zrwidget_create("zredit", "TypingTest"));
    ASSERT_NE(edit, nullptr);
    edit->W = 100;
    edit->H = 20;
    zrnode_append(zrdisplay_screen(), edit);
    zrdisplay_focus = edit;
    for (int k : {'7', '8', '9'}) FrontEndKey(k, 0);
    EXPECT_STREQ(edit->Text, "789");
    zrdisplay_focus = nullptr;
}

// Enter starts the flight when no modal window is open, and goes only to the GUI while one is.
TEST_F(FrontEndTest, EnterStartsTheFlightOnlyWithoutAModalWindow)
{
    snprintf(TheGameState.aircraft, sizeof TheGameState.aircraft, "cap232");
    snprintf(TheGameState.scenery, sizeof TheGameState.scenery, "isle");
    DisplayShowCentered("WindowOptions");
    ASSERT_NE(zrdisplay_modal, nullptr);
    FrontEndKey(zrkey_return, 0);
    EXPECT_FALSE(inflight());
    EXPECT_EQ(logcount("loading config file"), 0);
    DisplayHide("WindowOptions");
    ASSERT_EQ(zrdisplay_modal, nullptr);
    FrontEndKey(zrkey_return, 0);
    EXPECT_TRUE(inflight());
    EXPECT_EQ(logcount("loading config file aircraft/cap232.cfg=ok"), 1);
}

// The main screen's Exit and Help end the program at the end of the pass.
TEST_F(FrontEndTest, ExitAndHelpEndTheProgram)
{
    click("MainExit");
    EXPECT_EQ(zrsystemstate.quitrequest, zrsystem_requestexit);
    zrsystemstate.quitrequest = 0;
    click("MainHelp");
    EXPECT_EQ(zrsystemstate.quitrequest, zrsystem_requesthelp);
}

// The first restore searches for devices; a restore after a flight searches again only when
// none was found. A joystick found gets its calibration file.
TEST_F(FrontEndTest, SearchesDevicesUntilOneIsFound)
{
    EXPECT_EQ(logcount("zrinput:  searching devices"), 1);
    EXPECT_EQ(CurrentInputDevice, nullptr);
    FrontEndRestore();
    EXPECT_EQ(logcount("zrinput:  searching devices"), 2);

    zrtest_writefile("radio/joystick.zrc", "j\nk 0 0 -1000 1000 1\nf 0 0\n");
    zrinput_init();
    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 4, 4, 0);
    ASSERT_GE(index, 0) << SDL_GetError();
    ASSERT_EQ(zrinput_findjoystick(), 1);   // as the engine does at the start of a pass
    FrontEndRestore();
    EXPECT_EQ(logcount("zrinput:  searching devices"), 3);
    ASSERT_NE(CurrentInputDevice, nullptr);
    EXPECT_EQ(CurrentInputDevice->type, zrinput_typejoystick);
    EXPECT_EQ(logcount("radio/joystick.zrc=ok"), 1) << zrlogtext;
    EXPECT_EQ(CurrentInputDevice->invert[0], 1);
    FrontEndRestore();
    EXPECT_EQ(logcount("zrinput:  searching devices"), 3) << "searched again with a device";
    zrinput_releasejoystick();
    zrinput_shutdowndirectinput();
    SDL_JoystickDetachVirtual(index);
}
