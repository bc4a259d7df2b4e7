// Main window, window procedure, display modes and the system cursor.
#include <cstdlib>

#include "engine/gl/zrgl.h"
#include "engine/input/zrinput.h"
#include "engine/platform/zrplatform.h"
#include "engine/system/zrsystem.h"

// Opens the main window, records in zrsystemstate what the platform really delivered, and turns
// platform messages into key codes, mouse positions and requests. Opening comes before settling,
// and the frame widths read while settling place the next windowed window. The window procedure
// does not rebuild the window itself: it updates the state and leaves a quitrequest for the outer
// loop. Display modes pass a chain of filters before they enter the table.
zrmousestate_t zrmousestate;
// Holds zrkey_shift and zrkey_ctrl bits; key messages set and clear them, and each activation
// message resets them.
int32_t zrsystem_modifiers;
zrdisplaymode zrsystem_displaymodes[zrsystem_maxdisplaymodes];
int32_t zrsystem_displaymodecount;

// The scan steps two at a time and stops at a zero width, so add sizes as whole pairs before the
// final 0.
const int32_t zrsystem_acceptedsizes[] = {
    640, 480, 800, 600, 1024, 768, 1152, 864, 1280, 720, 1280, 768,
    1280, 960, 1280, 1024, 1400, 1050, 1360, 768, 1600, 900, 1600, 1024,
    1600, 1200, 1920, 1080, 1920, 1200, 1920, 1440, 1680, 1050, 0,
};

namespace {
bool desktoprefreshread;
// Frame of the last windowed main window (0 until one was mapped with a window manager).
int32_t frameleft, frametop, frameright, framebottom;
// A start value far outside usual client positions, so that the first real move is not taken for a
// repeat.
int32_t lastpointerx = -32768, lastpointery = -32768;
bool swapfailurelogged;

int32_t enginekey(int32_t vk)
{
    // The offset arithmetic needs both enums to list these keys in the same order. For example,
    // zrvk_f3 lies 2 after zrvk_f1 and becomes 271 + 2 = 273. A result of 0 means no engine code.
    if (vk >= zrvk_up && vk <= zrvk_return) return zrkey_up + (vk - zrvk_up);
    if (vk >= zrvk_f1 && vk <= zrvk_f12) return zrkey_f1 + (vk - zrvk_f1);
    if (vk >= zrvk_numpad0 && vk <= zrvk_numpad9) return zrkey_numpad0 + (vk - zrvk_numpad0);
    return 0;
}
}   // namespace

void zrsystem_beginrun()
{
    desktoprefreshread = false;
    frameleft = frametop = frameright = framebottom = 0;
    lastpointerx = lastpointery = -32768;
    zrgl_beginrun();
}

// The platform is called only on a change from shown to hidden, so repeated calls from mouse moves
// cost nothing; zrsystem_showcursor mirrors this.
void zrsystem_hidecursor()
{
    if (zrsystemstate.cursorshown == 1) {
        zrsystemstate.cursorshown = 0;
        zrplatform_showsystemcursor(0);
    }
}

void zrsystem_showcursor()
{
    if (zrsystemstate.cursorshown == 0) {
        zrsystemstate.cursorshown = 1;
        zrplatform_showsystemcursor(1);
    }
}

void zrsystem_restoredisplaymode()
{
    zrplatform_leavefullscreen(zrsystemstate.window);
}

// Only tests the mode and records the outcome. On refusal it clears fullscreen, which
// zrsystem_openwindow relies on to fall back to a window.
int32_t zrsystem_setfullscreenmode(int32_t width, int32_t height, int32_t refresh)
{
    if (!zrplatform_testdisplaymode(width, height, refresh)) {
        zrsystemstate.fullscreen = 0;
        zrsystem_log("(ERROR=couldn't set fullscreen mode, switching to window mode) ");
        return 0;
    }
    // The display is switched when the window is made (the platform needs the window).
    zrsystemstate.fullscreen = 1;
    return 1;
}

void zrsystem_adddisplaymode(const zrdisplaymode& m)
{
    if (zrsystem_displaymodecount >= zrsystem_maxdisplaymodes) return;
    for (int32_t i = 0; i < zrsystem_displaymodecount; i++) {
        const zrdisplaymode& e = zrsystem_displaymodes[i];
        // Rates within 4 Hz count as the same mode and the first one stored wins: with 60 Hz in
        // the table, 64 is dropped and 65 goes on to the next tests.
        if (e.width == m.width && e.height == m.height && std::abs(e.refresh - m.refresh) <= 4)
            return;
    }
    if (m.bitsperpixel < 16 || m.bitsperpixel > 32) return;
    if (m.width < 640 || m.width > 9999 || m.height < 480 || m.height > 9999) return;
    // The OpenGL limits must be known by now; while they are 0, every mode fails here.
    if (m.width > zrglcaps.maxviewportwidth || m.height > zrglcaps.maxviewportheight) return;
    if (!zrplatform_testdisplaymode(m.width, m.height, m.refresh)) return;
    zrsystem_log("(%dx%dx%dx%d) ", m.width, m.height, m.bitsperpixel, m.refresh);
    bool accepted = false;
    for (int i = 0; zrsystem_acceptedsizes[i]; i += 2)
        if (zrsystem_acceptedsizes[i] == m.width && zrsystem_acceptedsizes[i + 1] == m.height)
            accepted = true;
    // Modes refused from here on have already been logged, so the log can show more modes than the
    // table holds.
    if (!accepted || m.refresh < 60) return;
    // A desktop rate below 60, including an unknown 0, sets no upper limit.
    if (zrsystemstate.desktoprefresh >= 60 && m.refresh > zrsystemstate.desktoprefresh) return;
    zrsystem_displaymodes[zrsystem_displaymodecount++] = m;
}

void zrsystem_createwindow()
{
    if (zrsystemstate.window) return;
    zrsystem_openwindow();
    zrsystem_settlewindow();
}

void zrsystem_openwindow()
{
    zrsystemstate_t& s = zrsystemstate;
    if (s.window) return;
    if (!desktoprefreshread) {
        desktoprefreshread = true;
        s.desktoprefresh = zrplatform_desktoprefresh();
        zrsystem_log("zrsystem:  current monitor frequency=%d\n", s.desktoprefresh);
    }
    zrsystem_log("init window=");
    zrplatformwindow desc;
    int32_t pixelformat = 0;
    void* w = nullptr;
    // Runs at most twice: a fullscreen switch that fails clears fullscreen, and the windowed
    // second pass leaves at the first half of the break test.
    for (;;) {
        // Cleared on each pass so that the fullscreen flag and refresh of a failed attempt do not
        // reach the windowed one.
        desc = {};
        desc.title = s.appname;
        desc.icon = 1;
        if (s.fullscreen == 1) {
            s.windowstyle = zrwindowstyle_fullscreen;
            if (zrsystem_setfullscreenmode(s.width, s.height, s.refresh)) {
                desc.x = 0, desc.y = 0, desc.width = s.width, desc.height = s.height;
                desc.fullscreen = 1;
                desc.refresh = s.refresh;
            } else {
                s.width = 640, s.height = 480, s.refresh = s.desktoprefresh, s.fullscreen = 0;
            }
        }
        // Not an else branch: a refused mode has just set fullscreen to 0 and needs its windowed
        // description in this same pass.
        if (s.fullscreen == 0) {
            s.windowstyle = s.borderless ? zrwindowstyle_borderless : zrwindowstyle_windowed;
            zrsystem_restoredisplaymode();
            // Without a stored rectangle the outer size is client plus frame: 640 with borders of
            // 4 and 4 gives 648, and the subtraction below returns 640. A stored rectangle takes
            // precedence over s.width and s.height.
            if (s.windowrect.left == -1000)
                s.windowrect = {0, 0, s.width + frameleft + frameright,
                                s.height + frametop + framebottom};
            // The platform places the client area; windowrect is the outer rectangle.
            desc.x = s.windowrect.left + frameleft;
            desc.y = s.windowrect.top + frametop;
            desc.width = s.windowrect.right - s.windowrect.left - frameleft - frameright;
            desc.height = s.windowrect.bottom - s.windowrect.top - frametop - framebottom;
        }
        desc.style = s.windowstyle;
        w = zrplatform_createwindow(desc, &pixelformat);
        if (!w) {
            zrsystem_log("fail\n");
            zrsystem_log("zrsystem:  %s\n", zrplatform_error());
            // Does not return, so w is not null from here on.
            zrsystem_fatal(nullptr);
        }
        if (!desc.fullscreen || zrplatform_isfullscreen(w)) break;
        // The switch itself failed although the mode was offered: the same window of
        // 640 x 480 as for a refused mode, made again without the fullscreen style.
        zrsystem_log("(ERROR=couldn't set fullscreen mode, switching to window mode) ");
        zrplatform_destroywindow(w);
        s.width = 640, s.height = 480, s.refresh = s.desktoprefresh, s.fullscreen = 0;
    }
    s.window = w;
    zrgl_setpixelformatresult(pixelformat);
    if (s.hidecursor == 1) zrsystem_hidecursor();
    int32_t sw, sh;
    zrplatform_screensize(&sw, &sh);
    int32_t ow = desc.width, oh = desc.height;
    // In windowed mode desc holds the client size, while the log line reports the outer one.
    if (s.fullscreen == 0) {
        ow = s.windowrect.right - s.windowrect.left;
        oh = s.windowrect.bottom - s.windowrect.top;
    }
    zrsystem_log("(window=%dx%d) (screen=%dx%d) (%dbpp) (%dHz)\n", ow, oh, sw, sh,
                 zrplatform_windowbitsperpixel(w), zrplatform_windowrefresh(w));
    // The window may have come out at another size than asked for, so the real one replaces it; a
    // zero height gives aspect 1 instead of a division by zero.
    zrplatform_clientsize(w, &s.width, &s.height);
    s.aspect = s.height ? (float)s.width / (float)s.height : 1.0f;
    zrplatform_setmessagewindow(w);
    zrplatform_showwindow(w);
    zrplatform_raisewindow(w);
}

void zrsystem_settlewindow()
{
    zrsystemstate_t& s = zrsystemstate;
    void* w = s.window;
    if (!w) return;
    zrplatform_settle(w);
    // Fullscreen leaves the frame values alone, so a later return to windowed mode can still use
    // those of the last window.
    if (s.fullscreen == 0)
        zrplatform_framesize(w, &frameleft, &frametop, &frameright, &framebottom);
    // Read again because settling can change the size recorded when the window was opened.
    zrplatform_clientsize(w, &s.width, &s.height);
    s.aspect = s.height ? (float)s.width / (float)s.height : 1.0f;
}

// A geometry change of the window: the new outer rectangle, cut to the size rules.
static void storewindowrect()
{
    zrwindowrect r;
    zrplatform_outerrect(zrsystemstate.window, &r);
    // The frame has to be fresh before the next call, which uses it to enforce the minimum client
    // size.
    zrplatform_framesize(zrsystemstate.window, &frameleft, &frametop, &frameright, &framebottom);
    // Left and top stay fixed while right and bottom give way: an outer width of 1000 starting at
    // 100 becomes 992, so right moves to 1092.
    zrsystemstate.windowrect = zrsystem_sizingrect(r, zrsizing_right | zrsizing_bottom,
                                                   frameleft + frameright, frametop + framebottom);
}

void zrsystem_windowproc(const zrmsg& m)
{
    zrsystemstate_t& s = zrsystemstate;
    zrsystemcallbacks_t& cb = zrsystemcallbacks;
    switch (m.kind) {
    case zrmsg_close:
        s.quitrequest = zrsystem_requestexit;
        break;
    case zrmsg_syskeydown:
        if (m.a == zrvk_f10 && cb.onkey) cb.onkey(zrkey_f10, zrsystem_modifiers);
        break;
    case zrmsg_keydown: {
        if (m.a == zrvk_ctrl) {
            // Modifier keys only change the bits; they are not passed to onkey.
            zrsystem_modifiers |= zrkey_ctrl;
            break;
        }
        if (m.a == zrvk_shift) {
            zrsystem_modifiers |= zrkey_shift;
            break;
        }
        int32_t code = enginekey(m.a);
        // Printable keys arrive as characters; keys without an engine code are dropped.
        if (code && cb.onkey) cb.onkey(code, zrsystem_modifiers);
        break;
    }
    case zrmsg_keyup:
        if (m.a == zrvk_ctrl) zrsystem_modifiers &= ~zrkey_ctrl;
        if (m.a == zrvk_shift) zrsystem_modifiers &= ~zrkey_shift;
        // Runs after the bits are cleared and for every released key, and is not told which one.
        if (cb.onkeyup) cb.onkeyup();
        break;
    case zrmsg_char: {
        int32_t code;
        // Ctrl with a letter arrives as 1 to 26 and is turned back into a capital: 3 becomes 67,
        // 'C'. Other characters are passed as signed bytes, so 228 arrives as -28.
        if ((zrsystem_modifiers & zrkey_ctrl) && m.a >= 1 && m.a <= 26)
            code = m.a + 64;
        else
            code = (int8_t)(uint8_t)m.a;
        if (cb.onkey) cb.onkey(code, zrsystem_modifiers);
        break;
    }
    case zrmsg_mousemove: {
        // A repeated position is no movement and must not bring a hidden cursor back.
        if (m.a == lastpointerx && m.b == lastpointery) break;
        lastpointerx = m.a, lastpointery = m.b;
        if (s.hidecursor == 1)
            zrsystem_hidecursor();
        else
            zrsystem_showcursor();
        if (cb.onmouse) {
            // Messages count y from the top, zrmousestate from the bottom: in a 480 pixel high
            // window, 100 becomes 380. The position is stored before the callback, which receives
            // no coordinates.
            int32_t y = s.height - m.b;
            zrmousestate.y = y < 0 ? 0 : y;
            int32_t x = m.a;
            zrmousestate.x = x < 0 ? 0 : x > s.width ? s.width : x;
            cb.onmouse(zrmouse_move, 0);
        }
        break;
    }
    case zrmsg_button:
        if (cb.onmouse) cb.onmouse(m.a, m.b ? zrmouse_ctrlvalue : 0);
        break;
    case zrmsg_wheel:
        // The delta is cut to 16 bits and divided toward zero: 240 gives 2, -120 gives -1, and 60
        // gives 0.
        if (cb.onmouse) cb.onmouse(zrmouse_wheel, (int16_t)m.a / 120);
        break;
    case zrmsg_size:
        // Size messages from making the window arrive before a context exists; acting on them
        // would ask for yet another window.
        if (!s.glcontext) break;
        // Maximizing becomes a switch to fullscreen at screen size. Minimizing matches neither
        // branch and changes nothing.
        if (m.a == zrsize_maximized) {
            s.fullscreen = 1;
            zrplatform_screensize(&s.width, &s.height);
            s.quitrequest = zrsystem_requestrecreate;
        } else if (m.a == zrsize_restored && s.fullscreen == 0) {
            storewindowrect();
            s.quitrequest = zrsystem_requestrecreate;
        }
        break;
    case zrmsg_move:
        if (!s.glcontext || s.fullscreen != 0) break;
        storewindowrect();
        s.quitrequest = zrsystem_requestrecreate;
        break;
    case zrmsg_activate:
        // A key released while another window has the focus sends no message here, so Shift or
        // Ctrl would otherwise stay stuck.
        zrsystem_modifiers = 0;
        // A pending exit must not be overwritten by the recreate request below.
        if (s.quitrequest == zrsystem_requestexit || s.quitrequest == zrsystem_requestrecreate)
            break;
        if (m.a == 0) {
            s.active = 0;
            if (s.fullscreen == 1) {
                zrsystem_restoredisplaymode();
                // The size is kept so that the next activation can ask for the same fullscreen
                // window again; windowed mode needs no such step.
                s.suspendedwidth = s.width;
                s.suspendedheight = s.height;
                s.suspended = 1;
            }
        } else {
            s.active = 1;
            if (s.suspended == 1) {
                s.suspended = 0;
                s.fullscreen = 1;
                s.width = s.suspendedwidth;
                s.height = s.suspendedheight;
                s.quitrequest = zrsystem_requestrecreate;
            }
            zrinput_acquirejoystick();
        }
        break;
    default:
        break;
    }
}

void zrsystem_beginswaps()
{
    swapfailurelogged = false;
}

// The swap is the left operand of the test, so it still runs on every frame after a failure has
// been logged. Reversing the operands would stop the display.
void zrsystem_swapbuffers()
{
    // A failing swap leaves the window as it was: say so once a pass, not every frame.
    if (!zrplatform_glswap(zrsystemstate.window) && !swapfailurelogged) {
        swapfailurelogged = true;
        zrsystem_log("zrsystem:  swap buffers failed (%s)\n", zrplatform_error());
    }
}
