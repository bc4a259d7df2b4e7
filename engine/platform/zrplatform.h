// Platform layer: windows, display modes, events, cursor and OpenGL contexts over SDL2.
// Nothing outside engine/platform sees SDL; the engine talks to this layer in its own terms.
#pragma once

#include <cstdint>

#include "engine/system/zrsystem.h"

// Starts the video and joystick subsystems; 0 on failure (zrplatform_error says why).
int zrplatform_init();
// 1 when the last start failed because there is no display to show a window on.
int32_t zrplatform_nodisplay();
void zrplatform_quit();
const char* zrplatform_error();

// The intro window showing the embedded splash picture; null when it cannot be shown.
void* zrplatform_createintro();
void zrplatform_destroyintro(void* window);

// Screen and display modes.
void zrplatform_screensize(int32_t* width, int32_t* height);
int32_t zrplatform_desktoprefresh();
int32_t zrplatform_displaymodecount();
int32_t zrplatform_displaymode(int32_t index, zrdisplaymode* mode);
// 1 when the display offers exactly this size (and this rate, unless refresh is 0).
int32_t zrplatform_testdisplaymode(int32_t width, int32_t height, int32_t refresh);
// Replaces the display's own mode list (null restores it); for tests of the mode filter.
void zrplatform_setdisplaymodes(const zrdisplaymode* modes, int32_t count);

// Main window. The OpenGL pixel format is fixed when the window is created: the layer asks
// for the best format first and falls back to smaller depth buffers. *pixelformat is set to
// 1 when the window supports OpenGL, 0 when only a plain window could be made.
struct zrplatformwindow {
    int32_t x, y, width, height;   // client area
    uint32_t style;                // zrwindowstyle_*
    int32_t fullscreen;            // 1: switch the display to width x height at refresh
    int32_t refresh;
    const char* title;
    int32_t icon;                  // 1: give the window the program's icon
};
void* zrplatform_createwindow(const zrplatformwindow& desc, int32_t* pixelformat);
void zrplatform_destroywindow(void* window);
void zrplatform_showwindow(void* window);
void zrplatform_hidewindow(void* window);
void zrplatform_raisewindow(void* window);
void zrplatform_clientsize(void* window, int32_t* width, int32_t* height);
void zrplatform_outerrect(void* window, zrwindowrect* rect);
void zrplatform_framesize(void* window, int32_t* left, int32_t* top, int32_t* right,
                          int32_t* bottom);
int32_t zrplatform_windowbitsperpixel(void* window);
// Vertical refresh rate, Hz, of the display mode the window shows in (0 when unknown).
int32_t zrplatform_windowrefresh(void* window);
void zrplatform_leavefullscreen(void* window);
int32_t zrplatform_isfullscreen(void* window);
// Waits briefly for the events that creating or showing a window produces and drops them,
// so they are not taken for the user's own moves, sizes and focus changes.
void zrplatform_settle(void* window);
// Waits, briefly, for the events a window shown a moment ago sends first, and drops them; the
// settling that follows counts its quiet from them.
void zrplatform_awaitshown(void* window);
void zrplatform_showsystemcursor(int32_t show);

// Events, turned into the engine's messages for the current main window.
int32_t zrplatform_peekmessage();          // 1 when a message waits (does not block)
int32_t zrplatform_getmessage(zrmsg* msg); // blocks; 0 for the quit message
void zrplatform_postmessage(const zrmsg& msg);
void zrplatform_flushmessages();           // drops what waits, except a quit
void zrplatform_setmessagewindow(void* window);

// OpenGL contexts.
void* zrplatform_glcreatecontext(void* window);
// Both return 0 on failure (zrplatform_error says why); a swap fails when the window's
// context is not the current one.
int32_t zrplatform_glmakecurrent(void* window, void* context);
void zrplatform_gldeletecontext(void* context);
int32_t zrplatform_glswap(void* window);
void* zrplatform_glgetprocaddress(const char* name);
int32_t zrplatform_glstencilbits();
