// Engine main: start-up report, the outer loop of passes, the message loop and shutdown.
#include <cstdio>
#include <cstdlib>

#include "engine/audio/zrsound.h"
#include "engine/gl/zrgl.h"
#include "engine/input/zrinput.h"
#include "engine/platform/zrplatform.h"
#include "engine/platform/zrplatform_preload.h"
#include "engine/system/zrsystem.h"

zrsystemstate_t zrsystemstate = [] {
    zrsystemstate_t s = {};
    s.cursorshown = 1;
    s.windowrect.left = -1000;
    return s;
}();
zrsystemcallbacks_t zrsystemcallbacks;
char zrsystem_introdestroyed_marker;

namespace {
bool platformup;
const char* gamecommandline = "";

void teardownpass();

// Message loop of one pass; returns when a quit request stands or the quit message came.
void messageloop()
{
    zrsystemstate_t& s = zrsystemstate;
    zrsystemcallbacks_t& cb = zrsystemcallbacks;
    for (;;) {
        if (s.active == 1 && s.quitrequest == 0) {
            while (!zrplatform_peekmessage()) {
                if (cb.onframe) cb.onframe();
                if (zrsystemcallbacks.onidle) zrsystemcallbacks.onidle();
                if (zrsystemcallbacks.deferredcall || s.active == 0 || s.quitrequest != 0) break;
            }
        }
        if (s.quitrequest == 0) {
            zrmsg m;
            if (!zrplatform_getmessage(&m)) return;
            zrsystem_windowproc(m);
            if (zrsystemcallbacks.onmessage) zrsystemcallbacks.onmessage();
            if (s.active == 0 && zrsystemcallbacks.onidle) zrsystemcallbacks.onidle();
        }
        if (zrsystemcallbacks.deferredcall) {
            while (zrsystemcallbacks.deferredcall) {
                s.active = 0;
                void (*f)() = zrsystemcallbacks.deferredcall;
                zrsystemcallbacks.deferredcall = nullptr;
                f();
            }
            s.active = 1;
        }
        if (s.quitrequest != 0) return;
    }
}

void teardownpass()
{
    zrsystemstate_t& s = zrsystemstate;
    s.active = 0;
    if (zrsystemcallbacks.onexit) zrsystemcallbacks.onexit();
    zrgl_deletegltextures();
    zrgl_deletecontext();
    zrinput_releasejoystick();
    zrsound_shutdown();
    if (s.window) {
        zrplatform_hidewindow(s.window);
        zrplatform_destroywindow(s.window);
        s.devicecontext = nullptr;
        s.window = nullptr;
    }
    // What the destroyed window still had queued is not the next window's business.
    zrplatform_flushmessages();
}

void shutdown()
{
    zrinput_shutdowndirectinput();
    zrinput_closeallports();
    if (zrsystemcallbacks.onshutdown) zrsystemcallbacks.onshutdown();
    zrsystem_reportreserves();
    zrsystem_restoredisplaymode();
    zrsystem_showcursor();
}
}   // namespace

void zrsystem_showintro(void* instance)
{
    zrsystemstate.instance = instance;
    if (!platformup) platformup = zrplatform_init() != 0;
    if (platformup) zrsystemstate.introwindow = zrplatform_createintro();
}

int zrsystem_run(void* instance, const char* commandline)
{
    zrsystemstate.instance = instance;
    return zrsystem_main(commandline);
}

[[noreturn]] void zrsystem_fatal(const char* logline)
{
    if (logline) zrsystem_log("%s", logline);
    zrinput_closeallports();
    if (zrsystemstate.introwindow && zrsystemstate.introwindow != zrsystem_introdestroyed)
        zrplatform_destroyintro(zrsystemstate.introwindow);
    if (zrsystemstate.window) zrplatform_destroywindow(zrsystemstate.window);
    if (platformup) zrplatform_quit();
    std::exit(1);
}

int zrsystem_main(const char* commandline)
{
    zrsystemstate_t& s = zrsystemstate;
    gamecommandline = commandline ? commandline : "";

    // Start-up.
    s.reservedbytes = 0;
    s.reservecount = 0;
    zrsystem_beginrun();
    zrsound_clearslots();
    // With the display already up (the intro shows), the OpenGL driver loads while the
    // application reads its files.
    if (platformup) zrplatform_preloadgl();
    zrsystem_resetlog();
    zrsystem_inittimer();
    zrsystem_initrandom();
    zrsystem_reportsystem();
    GameInit(gamecommandline);
    // The platform's start stands for registering the window class.
    if (!platformup) platformup = zrplatform_init() != 0;
    if (!platformup && zrplatform_nodisplay()) {
        static const char nodisplay[] = "zrsystem:  no display\n";
        std::fputs(nodisplay, stderr);
        zrsystem_fatal(nodisplay);
    }
    if (!platformup) {
        zrsystem_log("zrsystem:  unable to register window class (%s)\n", zrplatform_error());
        zrsystem_fatal(nullptr);
    }
    zrinput_init();

    // Passes.
    for (;;) {
        // The sound device and the OpenGL context are made while the new window settles.
        zrsystem_openwindow();
        zrsound_init();
        zrgl_createcontext();
        zrinput_findjoystick();
        zrsystem_settlewindow();
        if (s.introwindow != zrsystem_introdestroyed) {
            if (s.introwindow) zrplatform_destroyintro(s.introwindow);
            s.introwindow = zrsystem_introdestroyed;
            zrplatform_showwindow(s.window);
            zrplatform_raisewindow(s.window);
        }
        // Taking the splash down leaves no context current under X11 (SDL paints the splash
        // through an OpenGL renderer of its own): every pass begins with the window's current.
        if (s.glcontext && !zrplatform_glmakecurrent(s.window, s.glcontext))
            zrsystem_log("zrsystem:  unable to make the OpenGL context current (%s)\n",
                         zrplatform_error());
        zrsystem_beginswaps();
        if (zrsystemcallbacks.oninit) zrsystemcallbacks.oninit();
        if (zrsystemcallbacks.onpostinit) zrsystemcallbacks.onpostinit();
        // Whatever the init asked for, and the events the new window produced meanwhile,
        // do not end the pass that has just begun.
        zrplatform_settle(s.window);
        s.quitrequest = 0;
        s.active = 1;
        messageloop();
        teardownpass();
        if (s.quitrequest != zrsystem_requestrecreate) break;
    }

    shutdown();
    zrplatform_quit();
    platformup = false;
    return 0;
}
