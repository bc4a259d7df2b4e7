// The frontend's share of the start-up (the object tree, the GUI files, the background tiles,
// the device search with no device and the first frame) and of a start (the model, its
// settings and the first flight frame, the isle already loaded as the program loads it at
// start), on the shipped data at 640 x 480. Run with SDL_VIDEODRIVER=offscreen on a machine
// without a display.
#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/flight/soundrunner.h"
#include "app/frontend/frontend.h"
#include "app/frontend/frontendstate.h"
#include "app/game.h"
#include "app/gamestate.h"
#include "app/world/aircraftprep.h"
#include "app/world/scenery.h"
#include "dynamics/modelloader.h"
#include "dynamics/simulation.h"
#include "engine/gl/zrgl.h"
#include "engine/gl/zrgltexture.h"
#include "engine/system/zrsystem.h"

namespace {

// A copy of the shipped data as the working directory, a 640 x 480 window, no serial ports.
struct Work {
    char path[32] = "/tmp/benchfrontXXXXXX";
    bool ok = false;
    Work()
    {
        if (!mkdtemp(path) || chdir(path) != 0) return;
        std::filesystem::copy(std::string(ZR_SOURCE_DIR) + "/data", ".",
                              std::filesystem::copy_options::recursive);
        for (int p = 1; p <= 8; p++)
            setenv(("ZELVANE_COM" + std::to_string(p)).c_str(), "/nonexistent", 1);
        zrsystem_setlogsink(zrlog_memory);
        zrsystemstate.appname = "zelvane";
        zrsystemstate.width = 640;
        zrsystemstate.height = 480;
        ok = zrgl_openplainwindow(640, 480, "bench") == nullptr;
        ModelLoaderSetHooks(AircraftLoadObj, RunLoadQueue);
    }
    ~Work()
    {
        if (chdir("/") == 0) std::filesystem::remove_all(path);
    }
};

void BM_FrontEndFirstFrame(benchmark::State& state)
{
    Work work;
    if (!work.ok) {
        state.SkipWithError("no window");
        return;
    }
    for (auto _ : state) {
        InputDevicesSearched = 0;
        FrontEndSetup();
        FrontEndRestore();
        FrontEndFrame();
        glFinish();
        state.PauseTiming();
        zrgl_freealltextures();
        state.ResumeTiming();
    }
}

void BM_FrontEndStartIsle(benchmark::State& state)
{
    Work work;
    if (!work.ok) {
        state.SkipWithError("no window");
        return;
    }
    FrontEndSetup();
    FrontEndRestore();
    snprintf(TheGameState.aircraft, sizeof TheGameState.aircraft, "cap232");
    snprintf(TheGameState.scenery, sizeof TheGameState.scenery, "isle");
    snprintf(TheSceneryState.name, sizeof TheSceneryState.name, "isle");
    SceneryLoad(&TheGameState, &TheSceneryState);
    for (auto _ : state) {
        FrontEndGo("");
        if (zrsystemcallbacks.onframe != GameFlightFrame) {
            state.SkipWithError("the flight did not start");
            break;
        }
        GameFlightFrame();
        glFinish();
        state.PauseTiming();
        GameLeaveFlight();
        if (TheAircraftState.dynamics) FreeAircraftModel(&TheSimulation, &TheAircraftState);
        FrontEndRestore();
        state.ResumeTiming();
    }
}

}   // namespace

BENCHMARK(BM_FrontEndFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FrontEndStartIsle)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
