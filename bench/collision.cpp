// The collision tree: building it from generated scenes (a terrain of small triangles with
// boxes on it), with the prefilter and, for the smaller scenes, without it; and the dynamics
// of the sample glider when 500 areas stand near it, gathered every frame as the flight does.
#include "dynamics/modelloader.h"
#include "dynamics/simulation.h"
#include "engine/collision/zrcollision.h"
#include "engine/system/zrsystem.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <vector>

// The engine calls back into the application; the benchmarks never start it.
void GameInit(const char*) {}

namespace {

using tri = std::array<float, 9>;

void each(void* context, zrcollisiontrianglesink sink, void* user)
{
    for (const tri& t : *(std::vector<tri>*)context) sink(user, &t[0], &t[3], &t[6]);
}

std::string readfile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

struct benchdir {
    benchdir()
    {
        dir = std::filesystem::temp_directory_path() / ("zrbenchcollision." + std::to_string(getpid()));
        std::filesystem::create_directories(dir / "aircraft");
        std::ofstream(dir / "aircraft/glider.dns", std::ios::binary)
            << readfile(std::string(ZR_SOURCE_DIR) + "/data/aircraft/glider.dns");
        std::filesystem::current_path(dir);
    }
    ~benchdir() { std::filesystem::remove_all(dir); }
    std::filesystem::path dir;
};

benchdir& workdir()
{
    static benchdir dir;
    return dir;
}

// A rolling terrain of n x n cells over 1 km, two triangles a cell, with 200 boxes on it.
std::vector<tri> terrain(int n)
{
    std::vector<tri> out;
    const float cell = 1000.0f / float(n);
    auto h = [](float x, float y) { return 20 + 8 * std::sin(x / 70) * std::cos(y / 90) + 3 * std::sin(x / 13 + y / 17); };
    for (int j = 0; j < n; j++) {
        for (int i = 0; i < n; i++) {
            const float x0 = -500 + cell * float(i), y0 = -500 + cell * float(j);
            const float x1 = x0 + cell, y1 = y0 + cell;
            out.push_back({x0, y0, h(x0, y0), x1, y0, h(x1, y0), x1, y1, h(x1, y1)});
            out.push_back({x0, y0, h(x0, y0), x1, y1, h(x1, y1), x0, y1, h(x0, y1)});
        }
    }
    std::mt19937 random(3);
    std::uniform_real_distribution<float> place(-450, 450), size(3, 20);
    for (int b = 0; b < 200; b++) {
        const float x = place(random), y = place(random), s = size(random), z = h(x, y) - 1;
        const float c[8][3] = {{x, y, z}, {x + s, y, z}, {x + s, y + s, z}, {x, y + s, z},
                               {x, y, z + s}, {x + s, y, z + s}, {x + s, y + s, z + s}, {x, y + s, z + s}};
        const int faces[6][4] = {{0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}, {4, 5, 6, 7}, {0, 3, 2, 1}};
        for (const auto& f : faces) {
            const float* p[4] = {c[f[0]], c[f[1]], c[f[2]], c[f[3]]};
            out.push_back({p[0][0], p[0][1], p[0][2], p[1][0], p[1][1], p[1][2], p[2][0], p[2][1], p[2][2]});
            out.push_back({p[0][0], p[0][1], p[0][2], p[2][0], p[2][1], p[2][2], p[3][0], p[3][1], p[3][2]});
        }
    }
    return out;
}

void BM_CollisionBuild(benchmark::State& state)
{
    workdir();   // the log goes there
    const int cells = int(state.range(0));
    const float cube = float(state.range(1));
    zrcollision_prefilter = int32_t(state.range(2));
    std::vector<tri> scene = terrain(cells);
    const zrcollisionsource source{&scene, each};
    const float c[3] = {cube, cube, cube};
    static zrcollisionworld w;
    for (auto _ : state) {
        zrcollision_build(&w, &source, c);
        benchmark::DoNotOptimize(w.areacount);
        state.PauseTiming();
        zrcollision_free(&w);
        zrsystem_resetlog();
        state.ResumeTiming();
    }
    zrcollision_build(&w, &source, c);
    state.counters["triangles"] = double(w.trianglecount);
    state.counters["nodes"] = double(w.nodecount);
    state.counters["areas"] = double(w.areacount);
    state.counters["maxareas"] = double(w.maxareas);
    zrcollision_free(&w);
    zrcollision_prefilter = 1;
}

void place(AircraftState& a)
{
    const float rows[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 100, 0, 0, 0, 1};
    for (int i = 0; i < 16; i++) a.pose_rows[i] = rows[i];
    a.velocity[0] = 7.5f;
    a.velocity[1] = a.velocity[2] = 0;
    a.ground_normal[2] = 1;
    SimulationSetPose(&TheSimulation, &a);
}

// 500 tall walls beside the glider's path, all within the gather radius and never crossed.
void BM_DynamicsNearAreas(benchmark::State& state)
{
    workdir();
    static AircraftState a;
    std::snprintf(a.name, sizeof a.name, "glider");
    if (!LoadAircraftModel(&TheSimulation, &a)) {
        state.SkipWithError("model did not load");
        return;
    }
    std::vector<tri> walls;
    for (int k = 0; k < 250; k++) {
        const float y = (k % 2 ? 1.0f : -1.0f) * (1.0f + 3.9f * float(k / 2) / 125.0f);
        walls.push_back({-600, y, -100, 600, y, -100, 600, y, 300});
        walls.push_back({-600, y, -100, 600, y, 300, -600, y, 300});
    }
    // Far walls that widen the world beyond the gather box.
    walls.push_back({-600, 20, -100, 600, 20, -100, 600, 20, 300});
    walls.push_back({-600, -20, -100, 600, -20, 300, 600, -20, -100});
    const zrcollisionsource source{&walls, each};
    const float cube[3] = {5000, 5000, 5000};   // one leaf: every wall is a candidate
    zrcollision_build(&zrcollision_world, &source, cube);
    ContactProbe = zrcollision_probeworld;

    const float dt = float(state.range(0)) / 1000.0f;
    const float radius = 5;   // m
    place(a);
    double simulated = 0;
    int64_t frames = 0, crashes = 0, candidates = 0;
    for (auto _ : state) {
        const float p[3] = {a.pose_rows[3], a.pose_rows[7], a.pose_rows[11]};
        zrcollision_gather(&zrcollision_world, p, radius);
        a.dt = dt;
        SimulationStep(&TheSimulation, &a);
        simulated += a.dt;
        if (a.state & DynamicsCrashed) crashes++;
        if (++frames % int64_t(60 / dt) == 0 || a.state & DynamicsCrashed) place(a);
    }
    for (zrcollisionarea** c = zrcollision_world.candidates; *c; c++) candidates++;
    state.counters["sim_s_per_wall_s"] = benchmark::Counter(simulated, benchmark::Counter::kIsRate);
    state.counters["candidates"] = double(candidates);
    state.counters["crashes"] = double(crashes);
    ContactProbe = ContactProbeNone;
    zrcollision_free(&zrcollision_world);
    FreeAircraftModel(&TheSimulation, &a);
}

}   // namespace

// Cells per side, cell size (m), prefilter: 100 000 triangles with the prefilter; 10 000 and
// 33 000 both ways, to show what it saves.
BENCHMARK(BM_CollisionBuild)->Args({222, 10, 1})->Args({222, 2, 1})->Args({70, 10, 1})->Args({70, 10, 0})
    ->Args({128, 10, 1})->Args({128, 10, 0})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DynamicsNearAreas)->Arg(16)->Arg(50);

BENCHMARK_MAIN();
