// Minimal application until the frontend lands: a window cleared every frame, Esc ends.
#include <GL/gl.h>

#include "app/flight/soundrunner.h"
#include "app/world/aircraftprep.h"
#include "dynamics/modelloader.h"
#include "engine/system/zrsystem.h"

namespace {

void bootframe()
{
    glClearColor(0.35f, 0.55f, 0.8f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    zrsystem_swapbuffers();
}

void bootkey(int32_t key, int32_t)
{
    if (key == zrkey_escape) zrsystemstate.quitrequest = zrsystem_requestexit;
}

}   // namespace

void GameInit(const char*)
{
    zrsystemstate.appname = "zelvane";
    zrsystemstate.fullscreen = 0;
    zrsystemstate.width = 640;
    zrsystemstate.height = 480;
    zrsystemstate.windowrect.left = -1000;
    zrsystemstate.borderless = 0;
    zrsystemstate.hidecursor = 0;
    zrsystemcallbacks = {};
    zrsystemcallbacks.onframe = bootframe;
    zrsystemcallbacks.onkey = bootkey;
    // Models load their meshes and register their parts' sounds through these.
    ModelLoaderSetHooks(AircraftLoadObj, RunLoadQueue);
}
