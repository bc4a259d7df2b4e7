// Frames per second of the flight renderer: the isle with cap232 over the runway, from the
// first start position's pilot, at two window sizes, uncapped and without anti-aliasing. With
// SDL_VIDEODRIVER=offscreen it runs without a display; bench/render_vs_glxgears.py runs it on an
// Xvfb display beside glxgears, the number to hold it against. Besides the rate it reports the
// median and 99th-percentile frame times and the processor time a frame takes in all threads
// (the software rasteriser's included), steadier than the clock on a busy machine, and how a
// frame's time divides: issuing the drawing (submit_ms, the vertex work and binning on this
// thread), the swap (swap_ms: the rasteriser's threads draw the frame, then it goes to the
// window) and what glFinish still waits for (finish_ms).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <vector>

#include "tests/app/render/isle.h"

namespace {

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
    scene.aircraft = "cap232";
    std::string why;
    if (!scene.open(ZR_SOURCE_DIR, int(state.range(0)), int(state.range(1)), &why)) {
        state.SkipWithError(why.c_str());
    } else {
        state.SetLabel((const char*)glGetString(GL_RENDERER));
        // On the screen, as the flight's window is: the swap then copies the frame to it.
        zrplatform_showwindow(zrsystemstate.window);
        zrplatform_settle(zrsystemstate.window);
        // The first frames compile the rasteriser's shader variants.
        for (int i = 0; i < 10; i++) {
            scene.frame();
            zrgl_swapbuffers();
        }
        glFinish();
        std::vector<double> times;   // milliseconds per frame, kept outside the timing
        times.reserve(1 << 16);
        using clock = std::chrono::steady_clock;
        const double cpu0 = processcpu();
        double submit = 0, swap = 0, finish = 0;
        for (auto _ : state) {
            const clock::time_point t0 = clock::now();
            scene.frame();
            const clock::time_point t1 = clock::now();
            zrgl_swapbuffers();
            const clock::time_point t2 = clock::now();
            glFinish();
            const clock::time_point t3 = clock::now();
            submit += std::chrono::duration<double, std::milli>(t1 - t0).count();
            swap += std::chrono::duration<double, std::milli>(t2 - t1).count();
            finish += std::chrono::duration<double, std::milli>(t3 - t2).count();
            if (times.size() < times.capacity())
                times.push_back(std::chrono::duration<double, std::milli>(t3 - t0).count());
        }
        const double n = double(state.iterations());
        state.counters["submit_ms"] = submit / n;
        state.counters["swap_ms"] = swap / n;
        state.counters["finish_ms"] = finish / n;
        state.counters["cpu_ms"] = (processcpu() - cpu0) * 1e3 / double(state.iterations());
        state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
        if (!times.empty()) {
            std::sort(times.begin(), times.end());
            const double median = times[times.size() / 2];
            const double p99 = times[std::min(times.size() - 1, times.size() * 99 / 100)];
            state.counters["p50_ms"] = median;
            state.counters["p99_ms"] = p99;
            state.counters["p99_over_p50"] = p99 / median;
        }
    }
    scene.close();
    if (chdir("/") == 0) std::filesystem::remove_all(work);
}

}   // namespace

BENCHMARK(BM_RenderIsle)
    ->Args({640, 480})
    ->Args({1024, 768})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(3);

BENCHMARK_MAIN();
