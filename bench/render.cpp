// Frames per second of the flight renderer: the isle with the stand-in glider over the runway,
// from the first start position's pilot, at two window sizes. Run with SDL_VIDEODRIVER=offscreen
// on a machine without a display; on Mesa's software rasteriser this is the number to hold
// against glxgears.
#include <benchmark/benchmark.h>

#include <ctime>

#include <filesystem>

#include "tests/app/render/isle.h"

namespace {

// Seconds of processor time of all the process's threads (the renderer's own included): on a
// busy machine a steadier measure of the work a frame takes than the time on the clock.
double processcpu()
{
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

void BM_RenderIsle(benchmark::State& state)
{
    char work[] = "/tmp/benchrenderXXXXXX";
    if (!mkdtemp(work) || chdir(work) != 0) {
        state.SkipWithError("no temporary directory");
        return;
    }
    IsleScene scene;
    std::string why;
    if (!scene.open(ZR_SOURCE_DIR, int(state.range(0)), int(state.range(1)), &why)) {
        state.SkipWithError(why.c_str());
    } else {
        const double cpu0 = processcpu();
        for (auto _ : state) {
            scene.frame();
            zrgl_swapbuffers();
            glFinish();
        }
        state.counters["cpu_ms"] = (processcpu() - cpu0) * 1e3 / double(state.iterations());
        state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    }
    scene.close();
    if (chdir("/") == 0) std::filesystem::remove_all(work);
}

}   // namespace

BENCHMARK(BM_RenderIsle)->Args({640, 480})->Args({1024, 768})->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
