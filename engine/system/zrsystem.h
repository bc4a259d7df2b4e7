// Engine core: state record, callback slots, main loop, main window, log, memory reserves,
// text and file helpers, random numbers, clocks and the machine report.
#pragma once

#include <cstdint>
#include <cstdio>

// ---------------------------------------------------------------------------------------------
// Engine state and callback slots

// Requests to the outer loop (zrsystemstate.quitrequest).
enum {
    zrsystem_requestexit = 10,
    zrsystem_requestrecreate = 11,
    zrsystem_requesthelp = 12,
};

struct zrwindowrect {
    int32_t left, top, right, bottom;
};

struct zrsystemstate_t {
    const char* appname;
    int32_t fullscreen;
    int32_t width, height;       // client area in pixels
    int32_t refresh;             // Hz asked for by a fullscreen switch; 0 = the display's choice
    int32_t desktoprefresh;      // Hz of the desktop, read once per run
    uint32_t windowstyle;        // zrwindowstyle_* of the current main window
    zrwindowrect windowrect;     // outer rectangle in windowed mode; left -1000 = none yet
    float aspect;                // width / height
    int32_t borderless;
    int32_t hidecursor;
    int32_t cursorshown;
    void* instance;
    void* introwindow;           // platform window, null, or zrsystem_introdestroyed
    void* window;                // platform window of the current pass
    void* devicecontext;         // unused on this platform; kept null
    void* glcontext;             // OpenGL context of the current pass
    int32_t active;
    int32_t quitrequest;
    int32_t suspended, suspendedwidth, suspendedheight;
    int64_t perffrequency;
    int64_t perfcounter;
    int64_t reservedbytes;       // wider than the classic int32 so large texture sets cannot overflow it
    int32_t reservecount;
};
extern zrsystemstate_t zrsystemstate;

// Marker stored in introwindow once the intro window has been destroyed.
extern char zrsystem_introdestroyed_marker;
#define zrsystem_introdestroyed ((void*)&zrsystem_introdestroyed_marker)

// Window styles (our own flag word; the platform maps them onto its window flags).
enum : uint32_t {
    zrwindowstyle_fullscreen = 1,
    zrwindowstyle_windowed = 2,
    zrwindowstyle_borderless = 4,
};

struct zrsystemcallbacks_t {
    void (*onkey)(int32_t key, int32_t modifiers);
    void (*onkeyup)();
    void (*onmouse)(int32_t event, int32_t value);
    void (*onmessage)();
    void (*onframe)();
    void (*oninit)();
    void (*onexit)();
    void (*onidle)();
    void (*onpostinit)();
    void (*onshutdown)();
    void (*deferredcall)();
};
extern zrsystemcallbacks_t zrsystemcallbacks;

// The application's one-time init, called by zrsystem_main before the first window exists.
// It must set zrsystemstate.appname and install a callback set.
void GameInit(const char* commandline);

void zrsystem_showintro(void* instance);
int zrsystem_run(void* instance, const char* commandline);   // returns the process exit code
int zrsystem_main(const char* commandline);                  // returns the process exit code

// Ends the program at once after a fatal start failure: logs the line (when not null), closes
// the open serial ports, shuts the platform down and exits with code 1.
[[noreturn]] void zrsystem_fatal(const char* logline);

// ---------------------------------------------------------------------------------------------
// Main window, window procedure, key codes, mouse events and display modes

enum {
    zrkey_up = 256, zrkey_down, zrkey_left, zrkey_right, zrkey_escape, zrkey_pageup,
    zrkey_pagedown, zrkey_tab, zrkey_backspace, zrkey_insert, zrkey_delete, zrkey_home,
    zrkey_end, zrkey_return, zrkey_backtab,
    zrkey_f1 = 271, zrkey_f2, zrkey_f3, zrkey_f4, zrkey_f5, zrkey_f6, zrkey_f7, zrkey_f8,
    zrkey_f9, zrkey_f10, zrkey_f11, zrkey_f12,
    zrkey_numpad0 = 283, zrkey_numpad1, zrkey_numpad2, zrkey_numpad3, zrkey_numpad4,
    zrkey_numpad5, zrkey_numpad6, zrkey_numpad7, zrkey_numpad8, zrkey_numpad9,
};
enum { zrkey_shift = 0x200, zrkey_ctrl = 0x400 };

enum {
    zrmouse_move = 20,
    zrmouse_leftdouble = 22,
    zrmouse_leftup = 23,
    zrmouse_leftdown = 24,
    zrmouse_rightdouble = 26,
    zrmouse_rightup = 27,
    zrmouse_rightdown = 28,
    zrmouse_wheel = 33,
};
enum { zrmouse_ctrlvalue = 8 };   // value of button events while Ctrl is held

struct zrgltexture;
struct zrmousestate_t {
    int32_t x, y;                 // pixels from the left and from the bottom of the client area
    int32_t cursorwidth, cursorheight;
    zrgltexture* cursortexture;
};
extern zrmousestate_t zrmousestate;
extern int32_t zrsystem_modifiers;

struct zrdisplaymode {
    int32_t width, height, bitsperpixel, refresh;
};
enum { zrsystem_maxdisplaymodes = 256 };
extern zrdisplaymode zrsystem_displaymodes[zrsystem_maxdisplaymodes];
extern int32_t zrsystem_displaymodecount;
extern const int32_t zrsystem_acceptedsizes[];   // width, height pairs, ended by 0

// Messages the platform layer delivers to the window procedure (its own kinds, not SDL's).
enum zrmsgkind {
    zrmsg_none,
    zrmsg_keydown,      // a: zrvk_* key, b: 1 for an auto-repeat
    zrmsg_syskeydown,   // a: zrvk_* key pressed with Alt
    zrmsg_keyup,        // a: zrvk_* key
    zrmsg_char,         // a: character 0..255
    zrmsg_mousemove,    // a, b: x, y in client pixels from the top-left
    zrmsg_button,       // a: zrmouse_* button event, b: 1 while Ctrl is held
    zrmsg_wheel,        // a: wheel delta in 1/120 notches
    zrmsg_close,
    zrmsg_activate,     // a: 0 deactivates, 1 activates
    zrmsg_size,         // a: zrsize_* kind; b, c: client width, height
    zrmsg_move,         // a, b: client position
    zrmsg_paint,
    zrmsg_quit,         // the quit message: ends the message loop
};
enum { zrsize_restored = 0, zrsize_minimized = 1, zrsize_maximized = 2 };

// Keys as the platform names them (virtual keys of our own).
enum zrvk {
    zrvk_other = 0,
    zrvk_shift, zrvk_ctrl, zrvk_alt,
    zrvk_up, zrvk_down, zrvk_left, zrvk_right, zrvk_escape, zrvk_pageup, zrvk_pagedown,
    zrvk_tab, zrvk_backspace, zrvk_insert, zrvk_delete, zrvk_home, zrvk_end, zrvk_return,
    zrvk_f1, zrvk_f2, zrvk_f3, zrvk_f4, zrvk_f5, zrvk_f6, zrvk_f7, zrvk_f8, zrvk_f9,
    zrvk_f10, zrvk_f11, zrvk_f12,
    zrvk_numpad0, zrvk_numpad1, zrvk_numpad2, zrvk_numpad3, zrvk_numpad4, zrvk_numpad5,
    zrvk_numpad6, zrvk_numpad7, zrvk_numpad8, zrvk_numpad9,
    zrvk_printable,     // letters, digits, space, punctuation: they arrive as characters
};

struct zrmsg {
    int32_t kind;
    int32_t a, b, c;
};

// Makes and shows the main window and waits for it to settle (zrsystem_openwindow, then
// zrsystem_settlewindow). The engine's pass does the two apart, so that the sound device and
// the OpenGL context are made while the new window settles.
void zrsystem_createwindow();
void zrsystem_openwindow();
// Waits until the events of the window's making have passed, then reads its frame and size.
void zrsystem_settlewindow();
void zrsystem_windowproc(const zrmsg& msg);
int32_t zrsystem_setfullscreenmode(int32_t width, int32_t height, int32_t refresh);
void zrsystem_restoredisplaymode();
void zrsystem_adddisplaymode(const zrdisplaymode& mode);
void zrsystem_hidecursor();
void zrsystem_showcursor();

// The user drags an edge or corner: the proposed outer rectangle is cut to steps of 16 pixels
// and to at least 640 x 480 client pixels, moving only the dragged edges.
enum {
    zrsizing_left = 1, zrsizing_right = 2, zrsizing_top = 4, zrsizing_bottom = 8,
};
zrwindowrect zrsystem_sizingrect(zrwindowrect proposed, int32_t edges, int32_t framewidth,
                                 int32_t frameheight);

// ---------------------------------------------------------------------------------------------
// Log

enum { zrsystem_logtextsize = 20000, zrsystem_loglinesize = 8448 };
// One guard byte beyond the text keeps the last line terminated when the text is full.
extern char zrlogtext[zrsystem_logtextsize + 1];
extern int32_t zrsystem_logtextlength;

void zrsystem_log(const char* format, ...) __attribute__((format(printf, 1, 2)));
void zrsystem_resetlog();
// Where messages go besides the log text: "zr.log" (the program), stderr or nowhere (tools).
enum { zrlog_file, zrlog_stderr, zrlog_memory };
void zrsystem_setlogsink(int32_t sink);
const char* zrsystem_loglinefromend(int32_t n);

// ---------------------------------------------------------------------------------------------
// Memory reserves

enum { zrsystem_maxreserves = 32000 };

void zrsystem_reserve(void* slot, int32_t size, const char* tag);
void zrsystem_release(void* slot);
// Writes the shutdown memory report (count, one line per block held, total).
void zrsystem_reportreserves();

// ---------------------------------------------------------------------------------------------
// Text compare, files, random numbers and clocks

int32_t zrsystem_strequal(const char* a, const char* b);
int32_t zrsystem_startswith(const char* text, const char* prefix);

enum { zrsystem_openread = 30, zrsystem_openwrite = 31, zrsystem_openwritetext = 32 };
enum { zrsystem_linebuffersize = 64000 };

FILE* zrsystem_fopen(const char* name, int32_t code);
void zrsystem_fclose(FILE* file);
char* zrsystem_freadline(FILE* file);
int32_t zrsystem_feof(FILE* file);
int32_t zrsystem_fread(FILE* file, void* buffer, int32_t size);
// The caller's buffer holds capacity bytes; nothing is written beyond it.
int32_t zrsystem_readfilepart(const char* name, void* buffer, int32_t offset, int32_t max,
                              int32_t capacity);
int32_t zrsystem_readfilefrom(const char* name, void* buffer, int32_t offset, int32_t capacity);
int32_t zrsystem_readfile(const char* name, void* buffer, int32_t capacity);
int32_t zrsystem_filesize(const char* name);
// Lists the files matching pattern ("aircraft/*.dns") into out as NUL-ended names followed by
// an empty name; capacity is the size of out. Returns 1, or 0 when nothing matches.
int32_t zrsystem_listfiles(const char* pattern, char* out, int32_t capacity,
                           int32_t keepextension, int32_t sort);
void zrsystem_deletefile(const char* name);
// Writes text to path through a temporary file beside it (written, flushed to the disk,
// renamed over the old file): the file on disk is always the old or the new one, whole.
// false when any step failed; the temporary file is then removed.
bool zrsystem_writefileatomic(const char* path, const char* text, size_t length);

void zrsystem_initrandom();
void zrsystem_seedrandom(int32_t seed);
float zrsystem_random();

void zrsystem_inittimer();
uint32_t zrsystem_microseconds();
void zrsystem_timestampstart(uint64_t* start);
uint32_t zrsystem_timestampelapsed(const uint64_t* start);
uint32_t zrsystem_timestamplow();
// Shows the frame drawn; a failing swap is logged once a pass (zrsystem_beginswaps starts one).
void zrsystem_swapbuffers();
// Forgets what is done once a run (the desktop rate, the mode list, the last window's frame);
// the engine main starts with it.
void zrsystem_beginrun();
void zrsystem_beginswaps();

// ---------------------------------------------------------------------------------------------
// Processor and operating-system report

enum {
    zrsystem_htnone = 0,
    zrsystem_htenabled = 1,
    zrsystem_htdisabled = 2,
    zrsystem_htnotenabled = 3,
    zrsystem_htundetectable = 4,
};
void zrsystem_reportsystem();
uint8_t zrsystem_cpucount(uint8_t* logical, uint8_t* physical);
uint8_t zrsystem_logicalperpackage();
uint32_t zrsystem_htsupported();
void zrsystem_logosversion();
