// The per-frame sound work of a flight: every sounding part's update and the listener move
// that applies their positions, on the OpenAL device (the null driver when no other is set).
#include "engine/audio/zrsound.h"
#include "engine/system/zrsystem.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

void GameInit(const char*) {}

namespace {

// A temporary working folder for one run: the tone and the sound log go there.
struct benchfolder {
    std::string path;
    std::filesystem::path previous = std::filesystem::current_path();
    benchfolder()
    {
        char name[] = "/tmp/zrbenchsoundXXXXXX";
        if (mkdtemp(name)) path = name;
        if (!path.empty()) std::filesystem::current_path(path);
    }
    ~benchfolder()
    {
        if (path.empty()) return;
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(path);
    }
};

// A second of a 22050 Hz sine.
std::string writetone()
{
    const std::string path = "tone.wav";
    const uint32_t n = 22050, bytes = 2 * n;
    std::ofstream f(path, std::ios::binary);
    auto put = [&](uint32_t v, int size) { f.write(reinterpret_cast<const char*>(&v), size); };
    f.write("RIFF", 4);
    put(36 + bytes, 4);
    f.write("WAVEfmt ", 8);
    put(16, 4), put(1, 2), put(1, 2), put(n, 4), put(2 * n, 4), put(2, 2), put(16, 2);
    f.write("data", 4);
    put(bytes, 4);
    for (uint32_t i = 0; i < n; i++) put(uint16_t(int16_t(8000 * std::sin(0.1 * i))), 2);
    return path;
}

void BM_SoundFrame(benchmark::State& state)
{
    setenv("ALSOFT_DRIVERS", "null", 0);
    benchfolder folder;
    if (folder.path.empty()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    zrsound_clearslots();
    const std::string path = writetone();
    const int sounds = int(state.range(0));
    zrsoundslot* slots[zrsound_slotcount];
    for (int i = 0; i < sounds; i++) slots[i] = zrsound_register(path.c_str());
    zrsound_init();
    zrsound_loadall();
    float origin[3] = {}, front[3] = {1, 0, 0}, top[3] = {0, 0, -1};
    for (int i = 0; i < sounds; i++) {
        slots[i]->basefrequency = 22050;
        zrsound_play(slots[i], zrsound_playloop, origin, origin, 1);
    }
    float t = 0;
    for (auto _ : state) {
        t += 0.016f;
        const float p[3] = {30 * std::cos(t), 30 * std::sin(t), 10};
        for (int i = 0; i < sounds; i++) {
            slots[i]->volume = 0.9f;
            zrsound_update(slots[i], p, origin, 0.016f);
        }
        zrsound_setlistener(origin, origin, front, top);
    }
    zrsound_shutdown();
}

}   // namespace

// A glow plane (engine and propeller), and the full table.
BENCHMARK(BM_SoundFrame)->Arg(2)->Arg(zrsound_slotcount);

BENCHMARK_MAIN();
