// The frontend mode: the tiled background under the GUI windows of the definition files, the
// actions those files name, the search for an input device, the log console and the cursor.
// A flight starts from here and comes back here on Esc.
#include <GL/gl.h>

#include <algorithm>
#include <cstdio>

#include "app/frontend/frontend.h"
#include "app/frontend/frontendstate.h"
#include "app/frontend/inputwindows.h"
#include "app/game.h"
#include "app/gamestate.h"
#include "app/render/render.h"
#include "engine/gl/zrgltext.h"
#include "engine/gl/zrgltexture.h"
#include "engine/input/zrinput.h"
#include "engine/system/zrsystem.h"
#include "gui/node/zrnode.h"
#include "gui/widgets/zrwidget.h"

// A null entry is a tile not held, after a failed load or a release; loadtiles fills just those.
zrgltexture* FrontEndTiles[FrontEndTileCount];

// Each row fills either the event or the function, and FrontEndSetup registers whichever is there.
// The null name ends its loop, so that row must stay last.
const FrontEndAction FrontEndActions[] = {
    {"FrontendDrawBars", nullptr, FrontendDrawBars},
    {"FrontendResolution", FrontendResolution, nullptr},
    {"FrontEndCalStart", FrontEndCalStart, nullptr},
    {"FrontEndSetZero", FrontEndSetZero, nullptr},
    {"FrontEndCalEnd", FrontEndCalEnd, nullptr},
    {"FrontEndCloseInput", FrontEndCloseInput, nullptr},
    {"FrontEndCancelInput", FrontEndCancelInput, nullptr},
    {"FrontEndOpenInput", FrontEndOpenInput, nullptr},
    {"FrontEndGo", FrontEndGo, nullptr},
    {"FrontEndInvert", FrontEndInvert, nullptr},
    {"FrontEndAssign", FrontEndAssign, nullptr},
    {"FrontEndSetPort", FrontEndSetPort, nullptr},
    {"FrontEndCalCancel", FrontEndCalCancel, nullptr},
    {"FrontendExit", FrontendExit, nullptr},
    {"FrontEndOpenLoad", FrontEndOpenLoad, nullptr},
    {"FrontEndOpenLoadScenery", FrontEndOpenLoadScenery, nullptr},
    {"FrontEndLoadOk", FrontEndLoadOk, nullptr},
    {"FrontEndLoadSceneryOk", FrontEndLoadSceneryOk, nullptr},
    {"FrontEndHelp", FrontEndHelp, nullptr},
    {"FrontEndOptionsOpen", FrontEndOptionsOpen, nullptr},
    {"FrontEndOptionsOk", FrontEndOptionsOk, nullptr},
    {"FrontEndOptionsCancel", FrontEndOptionsCancel, nullptr},
    {"FrontEndStoreResolution", FrontEndStoreResolution, nullptr},
    {nullptr, nullptr, nullptr},
};

namespace {

const char* const TilePaths[FrontEndTileCount] = {
    "texture/map00.zrt", "texture/map01.zrt", "texture/map02.zrt", "texture/map10.zrt",
    "texture/map11.zrt", "texture/map12.zrt", "texture/map20.zrt", "texture/map21.zrt",
    "texture/map22.zrt", "texture/map30.zrt", "texture/map31.zrt", "texture/map32.zrt",
};
// The position here is the index into TheGameState.hud_formats, so the order must not change on
// its own.
const char* const HudFormatWidgets[4] = {"TextVelocity", "TextHeight", "TextHeightMSL",
                                         "TextFPS"};
const char* const VersionText = "Version 1.7.8.2";
const int32_t TileColumns = 4, TileRows = 3;
const int32_t ConsoleLines = 30;
const int32_t ChannelSwitch = 8, ChannelKnob = 9;   // device channels the keys 7, 8, 9 move
const int32_t ChannelLimit = 1000, KnobStep = 100;

void installcallbacks()
{
    // Emptied first so that no callback of the flight stays behind: the flight sets onexit, for
    // instance, and the frontend does not.
    zrsystemcallbacks = {};
    zrsystemcallbacks.onkey = FrontEndKey;
    zrsystemcallbacks.onmouse = zrdisplay_mouseevent;
    zrsystemcallbacks.onframe = FrontEndFrame;
    zrsystemcallbacks.oninit = FrontEndRestore;
    zrsystemcallbacks.onshutdown = FrontEndShutdown;
    zrsystemstate.quitrequest = 0;
}

// The Text of a text widget found under the display, or null.
const char* widgettext(const char* name)
{
    // The result points into the widget's own buffer, so it is valid only as long as that widget
    // exists.
    zrnode* n = zrdisplay_instance ? zrnode_find(zrdisplay_instance, name) : nullptr;
    return n && zrwidget_istext(n) ? static_cast<zrtext*>(n)->Text : nullptr;
}

void drawtile(zrgltexture* tile, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    // A tile that failed to load leaves its part of the cleared window black.
    if (!tile) return;
    // Window y runs upwards here, and a t of 1 goes to the bottom edge y0, so t = 0 of the texture
    // lies at the top of the tile.
    glBindTexture(GL_TEXTURE_2D, tile->id);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 1);
    glVertex2i(x0, y0);
    glTexCoord2f(1, 1);
    glVertex2i(x1, y0);
    glTexCoord2f(1, 0);
    glVertex2i(x1, y1);
    glTexCoord2f(0, 0);
    glVertex2i(x0, y1);
    glEnd();
}

// Loads the tiles not held; a tile that fails stays empty and is tried again at the next restore.
void loadtiles()
{
    for (int32_t i = 0; i < FrontEndTileCount; i++)
        if (!FrontEndTiles[i])
            FrontEndTiles[i] = zrgl_loadtexture(TilePaths[i], zrgl_formatrgb, zrgl_filternearest,
                                                zrgl_wrapclamp, zrgl_wrapclamp, 0, 0);
}

void searchdevices()
{
    InputDevicesSearched = 1;
    zrinput_searchdevices();
    // A transmitter is preferred to whatever device heads the list, and the type decides which
    // calibration file is read. With no device at all the pointer stays null, and FrontEndRestore
    // searches again the next time.
    CurrentInputDevice = zrinput_finddevice(zrinput_typetransmitter);
    if (!CurrentInputDevice) CurrentInputDevice = zrinput_devicehead;
    if (CurrentInputDevice)
        zrinput_loadcalibration(CurrentInputDevice->type == zrinput_typetransmitter
                                    ? "radio/radio.zrc"
                                    : "radio/joystick.zrc",
                                CurrentInputDevice);
}

// The keys 7, 8 and 9 work the device's switch and knob channels as in flight.
bool devicekey(int32_t key)
{
    // True means the key was used up and FrontEndKey passes it no further; without a device the
    // digits go on to the GUI.
    zrinputdevice* d = CurrentInputDevice;
    if (!d || (key != '7' && key != '8' && key != '9')) return false;
    int32_t& sw = d->raw[ChannelSwitch];
    int32_t& knob = d->raw[ChannelKnob];
    // The switch has two ends: -1000 goes to 1000, and any other value, 0 included, goes to -1000.
    // The knob moves by 100 and is held within the limits, so 950 goes up to 1000, not 1050.
    if (key == '7') sw = sw == -ChannelLimit ? ChannelLimit : -ChannelLimit;
    if (key == '8') knob = std::max(knob - KnobStep, -ChannelLimit);
    if (key == '9') knob = std::min(knob + KnobStep, ChannelLimit);
    return true;
}

}   // namespace

void FrontEndCentredText(const char* text)
{
    if (!zrgl_currentfont()) return;   // no font: nothing to measure or draw
    const int32_t x = (zrsystemstate.width - int32_t(zrgl_textwidth(text))) / 2;
    const int32_t y = (zrsystemstate.height - zrdisplay_lineheight()) / 2;
    zrgl_drawtext(x, y, text);
}

void FrontEndWaitScreen(const char* text)
{
    // Sets its own drawing state, since it is called outside FrontEndFrame, and swaps at once so
    // that the message is shown before the caller's long work begins.
    glClear(GL_COLOR_BUFFER_BIT);
    glColor4f(1, 1, 1, 1);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    FrontEndCentredText(text);
    zrgl_swapbuffers();
}

void FrontEndSetup()
{
    // The order matters. The tree and display are set up before anything is loaded into them, the
    // actions are registered before the definition files that name them are read, and the HUD
    // formats are taken after both files, from the widgets then in the tree.
    zrnode_inittree();
    zrdisplay_init(FrontendExit);
    installcallbacks();
    for (const FrontEndAction* a = FrontEndActions; a->name; a++) {
        if (a->function) zrnode_registerfunction(a->name, a->function);
        if (a->event) zrnode_registerevent(a->name, a->event);
    }
    for (zrgltexture*& tile : FrontEndTiles) tile = nullptr;   // a fresh texture table
    loadtiles();
    char path[FrontEndPathSize];
    snprintf(path, sizeof path, "%s.zrd", zrsystemstate.appname ? zrsystemstate.appname : "");
    zrnode_loadfile(path, zrdisplay_instance);
    zrnode_loadfile("language.zrd", zrdisplay_instance);
    for (int32_t i = 0; i < 4; i++) TheGameState.hud_formats[i] = widgettext(HudFormatWidgets[i]);
    // Makes the next FrontEndRestore search for devices even when InputDevicesSearched is already
    // 1.
    CurrentInputDevice = nullptr;
}

void FrontEndRestore()
{
    installcallbacks();
    if (zrdisplay_instance) {
        zrdisplay_instance->X = zrsystemstate.windowrect.left;
        zrdisplay_instance->Y = zrsystemstate.windowrect.top;
    }
    zrgl_loadguiicons();   // the flight lets them go
    zrdisplay_open();
    FrontEndWaitScreen("initializing, please wait...");
    loadtiles();
    // loadtiles passes over tiles already held, so the upload goes over the whole array to reach
    // those as well.
    for (zrgltexture* tile : FrontEndTiles) zrgl_uploadtexture(tile);
    zrgl_uploadtexture(zrmousestate.cursortexture);
    if (!InputDevicesSearched || !CurrentInputDevice) searchdevices();
    if (zrgraphic* screen = zrdisplay_screen()) screen->update();
}

void FrontEndReleaseTiles()
{
    for (zrgltexture*& tile : FrontEndTiles) {
        zrgl_releasetexture(tile);
        // The null is what makes loadtiles load the tile again and drawtile skip it meanwhile.
        tile = nullptr;
    }
}

void FrontEndFrame()
{
    const int32_t w = zrsystemstate.width, h = zrsystemstate.height;
    // Whole pixels only: a width of 1366 gives tiles of 341, and the 2 pixels left over at the
    // right stay black. Spare rows end up at the bottom, because tiles are placed downwards from
    // h.
    const int32_t tw = w / TileColumns, th = h / TileRows;
    glClear(GL_COLOR_BUFFER_BIT);
    glColor4f(1, 1, 1, 1);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);   // the GUI draws its text and see-through panels blended
    for (int32_t i = 0; i < FrontEndTileCount; i++) {
        // In a window of 1024 by 768, tile 5 falls in column 1, row 2: x from 256 to 512, y from 0
        // to 256.
        const int32_t column = i / TileRows, row = i % TileRows;
        const int32_t top = h - row * th;
        drawtile(FrontEndTiles[i], column * tw, top - th, (column + 1) * tw, top);
    }
    zrdisplay_drawscreen();
    glColor4f(1, 1, 1, 1);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    if (TheGameState.console) RenderTextLines(ConsoleLines);
    if (zrgl_currentfont())
        zrgl_drawtext((w - int32_t(zrgl_textwidth(VersionText))) / 2, 0, VersionText);
    // Drawn last so that the cursor lies over everything else.
    zrgl_drawmouse();
    zrgl_swapbuffers();
}

void FrontEndKey(int32_t key, int32_t modifiers)
{
    // The order sets the priority: the console switch works even under a modal window, then come
    // the device keys, and Return starts a flight only when no window is modal.
    if (key == zrkey_f1 && (modifiers & zrkey_ctrl)) {
        TheGameState.console = !TheGameState.console;
        return;
    }
    if (devicekey(key)) return;
    if (zrdisplay_modal) {
        zrdisplay_keyevent(key, modifiers);
        return;
    }
    if (key == zrkey_return) FrontEndGo("");
    zrdisplay_keyevent(key, modifiers);
}

void FrontEndShutdown() { GameShutdown(); }

// Only records the request; nothing is shut down here.
void FrontendExit(const char*) { zrsystemstate.quitrequest = zrsystem_requestexit; }

void FrontEndHelp(const char*) { zrsystemstate.quitrequest = zrsystem_requesthelp; }
