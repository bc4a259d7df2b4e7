// The application's start and the flight mode's callbacks: entering a flight, restoring it after
// the window is made anew, suspending it and the program's end.
#include <GL/gl.h>

#include <cstdio>
#include <cstring>

#include "app/config/config.h"
#include "app/flight/flight.h"
#include "app/flight/soundrunner.h"
#include "app/flight/views.h"
#include "app/game.h"
#include "app/render/render.h"
#include "app/world/aircraftprep.h"
#include "app/world/scenery.h"
#include "dynamics/modelloader.h"
#include "dynamics/simulation.h"
#include "engine/audio/zrsound.h"
#include "engine/collision/zrcollision.h"
#include "engine/geometry/zrgeometry.h"
#include "engine/gl/zrgl.h"
#include "engine/gl/zrgltext.h"
#include "engine/gl/zrgltexture.h"
#include "engine/system/zrsystem.h"

zrsoundslot* CrashSound = nullptr;
zrsoundslot* SplashSound = nullptr;

namespace {

constexpr int32_t WindowedWidth = 640, WindowedHeight = 480;   // pixels
constexpr float CrashFrequency = 24000.0f, SplashFrequency = 28000.0f;   // Hz

zrsoundslot* registersound(const char* path, float frequency)
{
    zrsoundslot* slot = zrsound_register(path);
    if (slot) {
        slot->volume = 1.0f;
        slot->basefrequency = frequency;
    }
    return slot;
}

void listenerfromviewer(const AircraftState& a)
{
    const float front[3] = {0, 0, 0};
    zrsound_setlistener(a.viewer_position, a.viewer_velocity, front, a.viewer_up);
}

void resumeorkeep(const GameState& g)
{
    if (g.use_sound)
        zrsound_resumeall();
    else
        zrsound_stopall(0);   // keeps the looping sounds for a later Q
}

}   // namespace

void GameInit(const char*)
{
    GameState& g = TheGameState;
    AircraftState& a = TheAircraftState;
    SceneryState& s = TheSceneryState;

    zrsystemstate.hidecursor = 1;
    zrsystemstate.borderless = 0;
    zrsystemstate.appname = "zelvane";
    zrsystemstate.fullscreen = 0;
    zrsystemstate.width = WindowedWidth;
    zrsystemstate.height = WindowedHeight;
    zrsystemstate.windowrect.left = -1000;

    s.objects = nullptr;
    a.meshes = nullptr;
    a.name[0] = 0;
    g.run_state = 0;
    g.crash_delay = 2.0f;
    const float light[4] = {0, 0, 1, 0};
    memcpy(s.light_direction, light, sizeof light);
    g.current_aircraft = g.aircraft_list = &a;
    a.next = nullptr;
    // Models load their meshes and register their parts' sounds through these.
    ModelLoaderSetHooks(AircraftLoadObj, RunLoadQueue);

    MainConfigLoad();
    snprintf(s.name, sizeof s.name, "%s", g.scenery);
    if (zrsystemstate.fullscreen == 0) {
        zrsystemstate.width = WindowedWidth;
        zrsystemstate.height = WindowedHeight;
    }

    zrglcaps.maxtexturesize = g.gl_max_texture_size;
    zrgl_inittextures();
    HudWindArrow = zrgl_loadtexture("texture/warrow.zrt", zrgl_formatrgba, zrgl_filterlinear,
                                    zrgl_wrapclamp, zrgl_wrapclamp, 0, 0);
    HudNoWind = zrgl_loadtexture("texture/woff.zrt", zrgl_formatrgba, zrgl_filterlinear,
                                 zrgl_wrapclamp, zrgl_wrapclamp, 0, 0);
    zrgl_loadmouse("texture/mouse.zrt");

    if (zrsystem_filesize("texture/menuscenery.zrt") < 0) {
        snprintf(s.name, sizeof s.name, "%s", "isle");
        SceneryLoad(&g, &s);
    }
    CrashSound = registersound("sound/crash.wav", CrashFrequency);
    SplashSound = registersound("sound/splash.wav", SplashFrequency);

    FrontEndSetup();
    zrsystem_log("total memory reserved=%lld bytes\n", (long long)zrsystemstate.reservedbytes);
}

void GameStartFlight()
{
    GameState& g = TheGameState;
    AircraftState& a = TheAircraftState;

    EngineSound = nullptr;
    zrsystemcallbacks = {};
    zrsystemcallbacks.onkey = GameFlightKeyDown;
    zrsystemcallbacks.onframe = GameFlightFrame;
    zrsystemcallbacks.oninit = GameFlightRestore;
    zrsystemcallbacks.onexit = GameFlightSuspend;
    zrsystemcallbacks.onshutdown = GameShutdown;
    zrsystemstate.quitrequest = 0;

    glViewport(0, 0, zrsystemstate.width, zrsystemstate.height);
    GlDefaultState();
    g.aircraft_list = g.current_aircraft = &a;
    AircraftPrepare(g, a, AircraftPrepareTextures);
    zrsound_loadall();
    AircraftPlaceAtStart(g, a);
    a.next = nullptr;
    ViewSetMode(g, a, a.VIEW_MODE);
    zrgl_uploadalltextures();
    SkyBuildLists(&g, &TheSceneryState);
    g.message_timer = 0;
    listenerfromviewer(a);
    resumeorkeep(g);
}

void GameFlightRestore()
{
    GameState& g = TheGameState;
    AircraftState& a = TheAircraftState;
    glViewport(0, 0, zrsystemstate.width, zrsystemstate.height);
    GlDefaultState();
    zrgl_uploadalltextures();
    SkyBuildLists(&g, &TheSceneryState);
    zrsound_loadall();
    AircraftPlaceAtStart(g, a);
    listenerfromviewer(a);
    // A flight paused with P stays silent in the new window, as P left it; P resumes it.
    if (g.run_state == 1)
        zrsound_stopall(zrsound_stoppause);
    else
        resumeorkeep(g);
}

void GameFlightSuspend()
{
    zrsound_stopall(zrsound_stopclear);
}

void GameShutdown()
{
    MainConfigSave();
    // A program closed during a flight still holds the aircraft: its model and meshes go too,
    // or the shutdown report would list them as lost.
    AircraftState& a = TheAircraftState;
    FreeAircraftModel(&TheSimulation, &a);
    zrgeometry_free(&a.meshes);
    zrcollision_free(&zrcollision_world);
    SceneryFree(&TheGameState, &TheSceneryState);
    // The font of the GUI and the head-up display goes with the program.
    zrgl_setfont(nullptr);
    zrsystem_release(&zrgl_guifont.pixels);
    zrgl_guifont.texture = nullptr;
    zrgl_freealltextures();
    HudWindArrow = HudNoWind = nullptr;
    zrmousestate.cursortexture = nullptr;
    TheAircraftState.shadow_texture = TheAircraftState.propblur_texture = nullptr;
}
