// Platform layer over SDL2: windows, display modes, events and OpenGL contexts.
#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "engine/platform/zrplatform.h"
#include "engine/platform/zrplatform_events.h"
#include "engine/platform/zrplatform_preload.h"

extern const unsigned char zr_splash_bmp[];
extern const unsigned int zr_splash_bmp_size;
extern const unsigned char zr_icon_bmp[];
extern const unsigned int zr_icon_bmp_size;

namespace {

std::string lasterror;
bool nodisplay;
SDL_Surface* iconsurface;

bool modesoverridden;
std::vector<zrdisplaymode> overridemodes;

// Messages translated from SDL events, waiting for the message loop.
std::deque<zrmsg> pending;
SDL_Window* messagewindow;

// Window moves and sizes arrive many times while the user drags; they are delivered once the
// window has kept its place and size for a while.
const uint32_t geometrydelay_ms = 250;
bool geometrypending;
uint32_t geometrydeadline;
int32_t settledx, settledy, settledw, settledh;

// When the current window last changed at our request or reported a window event (SDL ticks):
// the settling counts its quiet from there.
uint32_t lastwindowactivity;

void windowactivity() { lastwindowactivity = SDL_GetTicks(); }

SDL_Surface* loadembedded(const unsigned char* bytes, unsigned int size)
{
    SDL_RWops* rw = SDL_RWFromConstMem(bytes, (int)size);
    return rw ? SDL_LoadBMP_RW(rw, 1) : nullptr;
}

void readsettled(SDL_Window* w)
{
    SDL_GetWindowPosition(w, &settledx, &settledy);
    SDL_GetWindowSize(w, &settledw, &settledh);
}

void checkgeometry()
{
    if (!geometrypending || !messagewindow) return;
    if ((int32_t)(SDL_GetTicks() - geometrydeadline) < 0) return;
    geometrypending = false;
    int x, y, w, h;
    SDL_GetWindowPosition(messagewindow, &x, &y);
    SDL_GetWindowSize(messagewindow, &w, &h);
    if (w != settledw || h != settledh) {
        pending.push_back({zrmsg_size, zrsize_restored, w, h});
    } else if (x != settledx || y != settledy) {
        pending.push_back({zrmsg_move, x, y, 0});
    }
    settledx = x, settledy = y, settledw = w, settledh = h;
}

void translate(const SDL_Event& ev)
{
    zrmsg out[8];
    int n = zrplatform_translate(ev, SDL_GetModState(), out, 8);
    for (int i = 0; i < n; i++) {
        if (out[i].kind == zrmsg_move || (out[i].kind == zrmsg_size && out[i].a == zrsize_restored)) {
            // Geometry changes wait until the window has stopped changing.
            geometrypending = true;
            geometrydeadline = SDL_GetTicks() + geometrydelay_ms;
            continue;
        }
        pending.push_back(out[i]);
    }
}

bool ourwindow(const SDL_Event& ev)
{
    uint32_t id = 0;
    switch (ev.type) {
    case SDL_WINDOWEVENT: id = ev.window.windowID; break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: id = ev.key.windowID; break;
    case SDL_TEXTINPUT: id = ev.text.windowID; break;
    case SDL_MOUSEMOTION: id = ev.motion.windowID; break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: id = ev.button.windowID; break;
    case SDL_MOUSEWHEEL: id = ev.wheel.windowID; break;
    default: return true;
    }
    // Events of the splash or of a window already destroyed are dropped; window events
    // need the current window, input events without a window (injected ones) are kept.
    uint32_t current = messagewindow ? SDL_GetWindowID(messagewindow) : 0;
    if (ev.type == SDL_WINDOWEVENT) return current && id == current;
    return id == 0 || id == current;
}

void pumpinto()
{
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
        if (!ourwindow(ev)) continue;
        if (ev.type == SDL_WINDOWEVENT) windowactivity();
        translate(ev);
    }
    checkgeometry();
}

}   // namespace

int zrplatform_init()
{
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "1");
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    // A double click is two presses on one spot, as on a desktop. SDL's default of 32 pixels
    // (meant for touch) made a quick click on the neighbouring radio button or check box a
    // double click, which the widgets ignore: the click was lost.
    SDL_SetHint(SDL_HINT_MOUSE_DOUBLE_CLICK_RADIUS, "2");
    nodisplay = false;
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK) != 0) {
        lasterror = SDL_GetError();
        return 0;
    }
    // Without a display SDL quietly falls back to drivers that show nothing; only a user who
    // asked for one of those by name gets it.
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    const char* driver = SDL_GetCurrentVideoDriver();
    if ((!asked || !*asked) && driver &&
        (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
        nodisplay = true;
        lasterror = "no display";
        SDL_Quit();
        return 0;
    }
    SDL_StartTextInput();
    if (!iconsurface) iconsurface = loadembedded(zr_icon_bmp, zr_icon_bmp_size);
    return 1;
}

void zrplatform_quit()
{
    zrplatform_joinpreload();
    if (iconsurface) SDL_FreeSurface(iconsurface);
    iconsurface = nullptr;
    pending.clear();
    messagewindow = nullptr;
    geometrypending = false;
    SDL_Quit();
}

int32_t zrplatform_nodisplay()
{
    return nodisplay ? 1 : 0;
}

const char* zrplatform_error()
{
    return lasterror.c_str();
}

void* zrplatform_createintro()
{
    SDL_Surface* picture = loadembedded(zr_splash_bmp, zr_splash_bmp_size);
    if (!picture) return nullptr;
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = {0, 0, picture->w, picture->h};
    int x = usable.x + (usable.w - picture->w) / 2;
    int y = usable.y + (usable.h - picture->h) / 2;
    SDL_Window* w = SDL_CreateWindow("Intro", x, y, picture->w, picture->h,
                                     SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALWAYS_ON_TOP |
                                         SDL_WINDOW_SKIP_TASKBAR);
    if (!w) {
        SDL_FreeSurface(picture);
        return nullptr;
    }
    // A plain picture needs no OpenGL renderer of its own beside the main window's context.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_Cursor* busy = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_WAITARROW);
    if (busy) SDL_SetCursor(busy);
    // Painted twice: once at once, once after the window manager has mapped it.
    for (int i = 0; i < 2; i++) {
        SDL_Surface* s = SDL_GetWindowSurface(w);
        if (s) {
            SDL_BlitSurface(picture, nullptr, s, nullptr);
            SDL_UpdateWindowSurface(w);
        }
        SDL_PumpEvents();
    }
    SDL_FreeSurface(picture);
    return w;
}

void zrplatform_destroyintro(void* window)
{
    // The main window may take the focus the intro leaves.
    windowactivity();
    if (window) SDL_DestroyWindow((SDL_Window*)window);
    SDL_Cursor* arrow = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
    if (arrow) SDL_SetCursor(arrow);
}

void zrplatform_screensize(int32_t* width, int32_t* height)
{
    SDL_DisplayMode m;
    if (SDL_GetDesktopDisplayMode(0, &m) != 0) m.w = m.h = 0;
    *width = m.w;
    *height = m.h;
}

int32_t zrplatform_desktoprefresh()
{
    SDL_DisplayMode m;
    if (SDL_GetDesktopDisplayMode(0, &m) != 0) return 0;
    return m.refresh_rate;
}

int32_t zrplatform_displaymodecount()
{
    if (modesoverridden) return (int32_t)overridemodes.size();
    int n = SDL_GetNumDisplayModes(0);
    return n < 0 ? 0 : n;
}

int32_t zrplatform_displaymode(int32_t index, zrdisplaymode* mode)
{
    if (index < 0 || index >= zrplatform_displaymodecount()) return 0;
    if (modesoverridden) {
        *mode = overridemodes[index];
        return 1;
    }
    SDL_DisplayMode m;
    if (SDL_GetDisplayMode(0, index, &m) != 0) return 0;
    *mode = {m.w, m.h, (int32_t)SDL_BITSPERPIXEL(m.format), m.refresh_rate};
    return 1;
}

int32_t zrplatform_testdisplaymode(int32_t width, int32_t height, int32_t refresh)
{
    // SDL would quietly pick the closest mode; only an exact one counts here.
    int32_t n = zrplatform_displaymodecount();
    for (int32_t i = 0; i < n; i++) {
        zrdisplaymode m;
        if (!zrplatform_displaymode(i, &m)) continue;
        if (m.width == width && m.height == height && (refresh == 0 || m.refresh == refresh))
            return 1;
    }
    return 0;
}

void zrplatform_setdisplaymodes(const zrdisplaymode* modes, int32_t count)
{
    modesoverridden = modes != nullptr;
    overridemodes.assign(modes, modes ? modes + count : modes);
}

void* zrplatform_createwindow(const zrplatformwindow& desc, int32_t* pixelformat)
{
    struct format {
        int colour, depth, stencil, doublebuffer;
    };
    // The best format first; Mesa offers no 32-bit depth buffer, and some displays only
    // 16-bit colour or single buffering.
    static const format formats[] = {
        {8, 24, 8, 1}, {8, 24, 8, 0}, {5, 16, 0, 1}, {5, 16, 0, 0},
    };
    zrplatform_joinpreload();
    uint32_t flags = SDL_WINDOW_HIDDEN;
    if (desc.style & zrwindowstyle_windowed) flags |= SDL_WINDOW_RESIZABLE;
    if (desc.style & (zrwindowstyle_borderless | zrwindowstyle_fullscreen))
        flags |= SDL_WINDOW_BORDERLESS;
    SDL_Window* w = nullptr;
    *pixelformat = 0;
    for (const format& f : formats) {
        SDL_GL_ResetAttributes();
        SDL_GL_SetAttribute(SDL_GL_RED_SIZE, f.colour);
        SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, f.colour);
        SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, f.colour);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, f.depth);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, f.stencil);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, f.doublebuffer);
        w = SDL_CreateWindow(desc.title, desc.x, desc.y, desc.width, desc.height,
                             flags | SDL_WINDOW_OPENGL);
        if (w) {
            *pixelformat = 1;
            break;
        }
        lasterror = SDL_GetError();
    }
    if (!w) {
        w = SDL_CreateWindow(desc.title, desc.x, desc.y, desc.width, desc.height, flags);
        if (!w) {
            lasterror = SDL_GetError();
            return nullptr;
        }
    }
    if (desc.icon && iconsurface) SDL_SetWindowIcon(w, iconsurface);
    if (desc.style & zrwindowstyle_windowed) SDL_SetWindowMinimumSize(w, 640, 480);
    if (desc.fullscreen) {
        // Only the exact mode: SDL would switch to the closest one, of another size.
        bool found = false;
        SDL_DisplayMode want = {};
        int n = SDL_GetNumDisplayModes(0);
        for (int i = 0; i < n && !found; i++) {
            SDL_DisplayMode m;
            if (SDL_GetDisplayMode(0, i, &m) == 0 && m.w == desc.width && m.h == desc.height &&
                (desc.refresh == 0 || m.refresh_rate == desc.refresh)) {
                want = m;
                found = true;
            }
        }
        if (!found) {
            lasterror = "the display has no such mode";
        } else if (SDL_SetWindowDisplayMode(w, &want) != 0 ||
                   SDL_SetWindowFullscreen(w, SDL_WINDOW_FULLSCREEN) != 0) {
            lasterror = SDL_GetError();
        }
    }
    windowactivity();
    return w;
}

int32_t zrplatform_windowrefresh(void* window)
{
    if (!window) return 0;
    SDL_Window* w = (SDL_Window*)window;
    SDL_DisplayMode m;
    // A fullscreen window has its own mode; any other shows in its display's present one.
    int result = (SDL_GetWindowFlags(w) & SDL_WINDOW_FULLSCREEN)
                     ? SDL_GetWindowDisplayMode(w, &m)
                     : SDL_GetCurrentDisplayMode(std::max(SDL_GetWindowDisplayIndex(w), 0), &m);
    return result == 0 ? m.refresh_rate : 0;
}

int32_t zrplatform_isfullscreen(void* window)
{
    return window && (SDL_GetWindowFlags((SDL_Window*)window) & SDL_WINDOW_FULLSCREEN) ? 1 : 0;
}

void zrplatform_destroywindow(void* window)
{
    if (!window) return;
    if (messagewindow == window) zrplatform_setmessagewindow(nullptr);
    SDL_DestroyWindow((SDL_Window*)window);
}

void zrplatform_showwindow(void* window)
{
    if (!window) return;
    SDL_ShowWindow((SDL_Window*)window);
    windowactivity();
}

void zrplatform_hidewindow(void* window)
{
    if (!window) return;
    SDL_HideWindow((SDL_Window*)window);
    windowactivity();
}

void zrplatform_raisewindow(void* window)
{
    if (!window) return;
    SDL_RaiseWindow((SDL_Window*)window);
    windowactivity();
}

void zrplatform_clientsize(void* window, int32_t* width, int32_t* height)
{
    int w = 0, h = 0;
    if (window) SDL_GetWindowSize((SDL_Window*)window, &w, &h);
    *width = w;
    *height = h;
}

void zrplatform_framesize(void* window, int32_t* left, int32_t* top, int32_t* right,
                          int32_t* bottom)
{
    int t = 0, l = 0, b = 0, r = 0;
    if (window && SDL_GetWindowBordersSize((SDL_Window*)window, &t, &l, &b, &r) != 0)
        t = l = b = r = 0;
    *left = l, *top = t, *right = r, *bottom = b;
}

void zrplatform_outerrect(void* window, zrwindowrect* rect)
{
    int x = 0, y = 0, w = 0, h = 0;
    if (window) {
        SDL_GetWindowPosition((SDL_Window*)window, &x, &y);
        SDL_GetWindowSize((SDL_Window*)window, &w, &h);
    }
    int32_t l, t, r, b;
    zrplatform_framesize(window, &l, &t, &r, &b);
    *rect = {x - l, y - t, x + w + r, y + h + b};
}

int32_t zrplatform_windowbitsperpixel(void* window)
{
    if (!window) return 0;
    uint32_t f = SDL_GetWindowPixelFormat((SDL_Window*)window);
    if (f == SDL_PIXELFORMAT_UNKNOWN) {
        SDL_DisplayMode m;
        if (SDL_GetDesktopDisplayMode(0, &m) != 0) return 0;
        f = m.format;
    }
    return (int32_t)SDL_BITSPERPIXEL(f);
}

void zrplatform_leavefullscreen(void* window)
{
    if (!zrplatform_isfullscreen(window)) return;
    SDL_SetWindowFullscreen((SDL_Window*)window, 0);
    windowactivity();
}

void zrplatform_settle(void* window)
{
    SDL_Window* w = (SDL_Window*)window;
    if (!w) return;
    // Creating, showing and switching a window produce window events some time later
    // (shown, exposed, focus, size and move); they are ours, not the user's. They are over once
    // the window has been quiet for a while since its last request or event; work done since
    // then counts towards that quiet, so a second settling after it need not wait again.
    // Events of other windows (the intro's) are dropped without counting.
    const uint32_t quiet_ms = 60, longest_ms = 400;
    const uint32_t id = SDL_GetWindowID(w);
    const uint32_t start = SDL_GetTicks();
    for (;;) {
        SDL_PumpEvents();
        SDL_Event ev;
        while (SDL_PeepEvents(&ev, 1, SDL_GETEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT) > 0)
            if (ev.window.windowID == id) windowactivity();
        const uint32_t now = SDL_GetTicks();
        if (now - start >= longest_ms || now - lastwindowactivity >= quiet_ms) break;
        SDL_Delay(5);
    }
    pending.erase(std::remove_if(pending.begin(), pending.end(),
                                 [](const zrmsg& m) {
                                     return m.kind == zrmsg_activate || m.kind == zrmsg_size ||
                                            m.kind == zrmsg_move || m.kind == zrmsg_paint;
                                 }),
                  pending.end());
    geometrypending = false;
    readsettled(w);
}

void zrplatform_showsystemcursor(int32_t show)
{
    SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

int32_t zrplatform_peekmessage()
{
    if (!pending.empty()) return 1;
    pumpinto();
    return pending.empty() ? 0 : 1;
}

int32_t zrplatform_getmessage(zrmsg* msg)
{
    for (;;) {
        pumpinto();
        if (!pending.empty()) {
            *msg = pending.front();
            pending.pop_front();
            return msg->kind == zrmsg_quit ? 0 : 1;
        }
        SDL_Event ev;
        int got;
        if (geometrypending) {
            int32_t wait = (int32_t)(geometrydeadline - SDL_GetTicks());
            got = SDL_WaitEventTimeout(&ev, wait > 0 ? wait : 1);
        } else {
            got = SDL_WaitEvent(&ev);
        }
        if (got && ourwindow(ev)) {
            if (ev.type == SDL_WINDOWEVENT) windowactivity();
            translate(ev);
        }
    }
}

void zrplatform_postmessage(const zrmsg& msg)
{
    pending.push_back(msg);
}

void zrplatform_flushmessages()
{
    SDL_PumpEvents();
    bool quit = SDL_HasEvent(SDL_QUIT) == SDL_TRUE;
    for (const zrmsg& m : pending)
        if (m.kind == zrmsg_quit) quit = true;
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    pending.clear();
    geometrypending = false;
    if (quit) pending.push_back({zrmsg_quit, 0, 0, 0});
}

void zrplatform_setmessagewindow(void* window)
{
    messagewindow = (SDL_Window*)window;
    geometrypending = false;
    if (messagewindow) readsettled(messagewindow);
}

void* zrplatform_glcreatecontext(void* window)
{
    if (!window) return nullptr;
    SDL_GLContext c = SDL_GL_CreateContext((SDL_Window*)window);
    if (!c) lasterror = SDL_GetError();
    return c;
}

int32_t zrplatform_glmakecurrent(void* window, void* context)
{
    if (!window) return 0;
    if (SDL_GL_MakeCurrent((SDL_Window*)window, context) != 0) {
        lasterror = SDL_GetError();
        return 0;
    }
    return 1;
}

void zrplatform_gldeletecontext(void* context)
{
    if (context) SDL_GL_DeleteContext(context);
}

int32_t zrplatform_glswap(void* window)
{
    // SDL only swaps the window whose context is current, and says so nowhere but in its
    // error text.
    if (!window) return 0;
    if (SDL_GL_GetCurrentWindow() != window || !SDL_GL_GetCurrentContext()) {
        lasterror = "the window's OpenGL context is not current";
        return 0;
    }
    SDL_GL_SwapWindow((SDL_Window*)window);
    return 1;
}

void* zrplatform_glgetprocaddress(const char* name)
{
    return SDL_GL_GetProcAddress(name);
}

int32_t zrplatform_glstencilbits()
{
    int bits = 0;
    if (SDL_GL_GetAttribute(SDL_GL_STENCIL_SIZE, &bits) != 0) return 0;
    return bits;
}
