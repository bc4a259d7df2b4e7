// Start-up straight into a flight, standing in for the frontend until it exists: GameInit calls
// DirectStart where the frontend's set-up belongs; the first window's init searches the input
// devices, loads the aircraft and scenery that "main.zri" names and starts the flight, and Esc
// (which returns to the frontend, FrontEndRestore) ends the program. Nothing else depends on
// this file.
#include <GL/gl.h>

#include <cstdio>
#include <cstring>

#include "app/config/config.h"
#include "app/flight/flight.h"
#include "app/frontend/frontendstate.h"
#include "app/game.h"
#include "app/render/render.h"
#include "app/world/aircraftprep.h"
#include "app/world/scenery.h"
#include "dynamics/modelloader.h"
#include "dynamics/simulation.h"
#include "engine/geometry/zrgeometry.h"
#include "engine/gl/zrgltext.h"
#include "engine/input/zrinput.h"
#include "engine/system/zrsystem.h"

void DirectStart();

namespace {

// The readings of the head-up display: speed, height over the ground and the ground's height,
// altitude, frames per second.
const char* const ReadingFormats[4] = {"%.0f km/h", "height %.1f m (ground %.0f m)",
                                       "altitude %.0f m", "%.0f fps"};

// Shown when no flight could start: the log says why; Esc ends the program.
void standinframe()
{
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, zrsystemstate.width, 0, zrsystemstate.height, 0, 2000);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    RenderTextLines(RenderConsoleLines);
    zrsystem_swapbuffers();
}

void standinkey(int32_t key, int32_t)
{
    if (key == zrkey_escape) zrsystemstate.quitrequest = zrsystem_requestexit;
}

void directrestore();

void standinset()
{
    zrsystemcallbacks = {};
    zrsystemcallbacks.onframe = standinframe;
    zrsystemcallbacks.onkey = standinkey;
    zrsystemcallbacks.oninit = directrestore;
    zrsystemcallbacks.onshutdown = GameShutdown;
}

// The frontend's device search: the transmitter cable first, then any device.
void searchdevices()
{
    if (InputDevicesSearched && CurrentInputDevice) return;
    InputDevicesSearched = 1;
    zrinput_searchdevices();
    CurrentInputDevice = zrinput_finddevice(zrinput_typetransmitter);
    if (!CurrentInputDevice) CurrentInputDevice = zrinput_devicehead;
    if (CurrentInputDevice)
        zrinput_loadcalibration(CurrentInputDevice->type == zrinput_typetransmitter
                                    ? "radio/radio.zrc" : "radio/joystick.zrc",
                                CurrentInputDevice);
}

bool refuse(AircraftState& a, const char* why)
{
    zrsystem_log("no flight: %s\n", why);
    FreeAircraftModel(&TheSimulation, &a);
    zrgeometry_free(&a.meshes);
    return false;
}

// The frontend's start sequence for the aircraft and scenery of "main.zri".
bool startflight()
{
    GameState& g = TheGameState;
    AircraftState& a = TheAircraftState;
    SceneryState& s = TheSceneryState;
    snprintf(a.name, sizeof a.name, "%.127s", g.aircraft);
    a.input_device = CurrentInputDevice;
    AircraftPrepare(g, a, AircraftPrepareModel);
    if (!a.dynamics || !DynamicSystemFlyable(a.dynamics)) return refuse(a, "the aircraft cannot fly");
    if (!s.objects || strcmp(s.name, g.scenery) != 0) {
        snprintf(s.name, sizeof s.name, "%.127s", g.scenery);
        SceneryLoad(&g, &s);
    }
    if (!ModelIsPellora && zrsystem_strequal(s.name, "house"))
        return refuse(a, "this aircraft does not fly in the house");
    ConfigStart start = {};
    memcpy(start.position, s.start_positions[0], sizeof start.position);
    start.heading = s.start_headings[0];
    memcpy(start.viewer, s.start_viewers[0], sizeof start.viewer);
    if (!AircraftConfigLoad(&a, start)) return refuse(a, "no aircraft settings");
    GameStartFlight();
    return true;
}

void directrestore()
{
    standinset();
    searchdevices();
    startflight();
}

}   // namespace

void DirectStart()
{
    zrgl_loadguiresources();
    for (int i = 0; i < 4; i++) TheGameState.hud_formats[i] = ReadingFormats[i];
    CurrentInputDevice = nullptr;
    standinset();
}

// Leaving the flight ends the program until there is a frontend to return to.
void FrontEndRestore()
{
    standinset();
    zrsystemstate.quitrequest = zrsystem_requestexit;
}
