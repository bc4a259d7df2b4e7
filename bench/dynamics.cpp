// SimulationStep in simulated seconds per wall-clock second: every shipped aircraft in free air
// and standing on a flat ground (engines idling), and a large model of many wing panels and a
// fuselage in the air. Run from anywhere; the models are written to a temporary working
// directory.
#include "dynamics/modelloader.h"
#include "dynamics/simulation.h"
#include "engine/system/zrsystem.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

// The engine calls back into the application; the benchmarks never start it.
void GameInit(const char*) {}

namespace {

std::string readfile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A 3 m sailplane of 3 kg: 12 panels a side with washout and dihedral growing outwards, a
// tail, a fin and a fuselage.
std::string panelmodel()
{
    std::string t = "// DNS FILE\n"
                    "dummy body;\nbody.Type = 6;\nbody.M = 3;\n"
                    "body.X = ( 0.6 0 0 );\nbody.Y = ( 0 0.3 0 );\nbody.Z = ( 0 0 0.9 );\n"
                    "body.XT = ( 1.6667 0 0 );\nbody.YT = ( 0 3.3333 0 );\nbody.ZT = ( 0 0 1.1111 );\n";
    char buf[1024];
    const int perside = 12;
    for (int side = -1; side <= 1; side += 2) {
        for (int i = 0; i < perside; i++) {
            const float y = side * (0.0625f + 0.125f * float(i)) * 1.2f;
            const float dihedral = 0.03f + 0.01f * float(i);
            std::snprintf(buf, sizeof buf,
                          "wing p%c%d;\np%c%d.X = ( 1 0 0 );\np%c%d.Y = ( 0 1 0 );\n"
                          "p%c%d.Z = ( 0 %g %g );\np%c%d.R = ( -0.03 %g 0.02 );\np%c%d.Rl = ( -0.03 %g 0.02 );\n"
                          "p%c%d.Area = 0.025;\np%c%d.Ca00 = %g;\np%c%d.Ca1 = 5.2;\np%c%d.Cw00 = 0.012;\n"
                          "p%c%d.Cw3 = 1.0;\np%c%d.Cw5 = 0.03;\np%c%d.Edge = 0.2;\np%c%d.Slope = 5;\n"
                          "p%c%d.Loss = 0.8;\np%c%d.Channel = 1;\np%c%d.C1 = %d;\np%c%d.Cca = 0.2;\n"
                          "p%c%d.ChannelB = 20;\n",
                          side < 0 ? 'R' : 'L', i, side < 0 ? 'R' : 'L', i, side < 0 ? 'R' : 'L', i,
                          side < 0 ? 'R' : 'L', i, side * dihedral, -std::sqrt(1 - dihedral * dihedral),
                          side < 0 ? 'R' : 'L', i, y, side < 0 ? 'R' : 'L', i, y, side < 0 ? 'R' : 'L', i,
                          side < 0 ? 'R' : 'L', i, 0.3f - 0.01f * float(i), side < 0 ? 'R' : 'L', i,
                          side < 0 ? 'R' : 'L', i, side < 0 ? 'R' : 'L', i, side < 0 ? 'R' : 'L', i,
                          side < 0 ? 'R' : 'L', i, side < 0 ? 'R' : 'L', i, side < 0 ? 'R' : 'L', i,
                          side < 0 ? 'R' : 'L', i, side < 0 ? 'R' : 'L', i, i < perside / 3 ? 0 : -side,
                          side < 0 ? 'R' : 'L', i, side < 0 ? 'R' : 'L', i);
            t += buf;
        }
    }
    t += "wing tail;\ntail.X = ( 1 0 0 );\ntail.Y = ( 0 1 0 );\ntail.Z = ( 0 0 -1 );\n"
         "tail.R = ( -1.2 0 0.05 );\ntail.Rl = ( -1.2 0 0.05 );\ntail.Area = 0.08;\ntail.Ca00 = -0.2;\n"
         "tail.Ca1 = 3.5;\ntail.Cw00 = 0.02;\ntail.Cw5 = 0.08;\ntail.Channel = 2;\ntail.C1 = 1;\n"
         "tail.Cca = -0.5;\ntail.ChannelB = 20;\n"
         "wing fin;\nfin.X = ( 1 0 0 );\nfin.Y = ( 0 0 1 );\nfin.Z = ( 0 -1 0 );\nfin.R = ( -1.25 0 0.15 );\n"
         "fin.Rl = ( -1.25 0 0.15 );\nfin.Area = 0.04;\nfin.Ca1 = 3;\nfin.Cw00 = 0.02;\nfin.Channel = 3;\n"
         "fin.C1 = 1;\nfin.Cca = 0.3;\nfin.ChannelB = 20;\n"
         "fuselage fus;\nfus.X = ( 1 0 0 );\nfus.Y = ( 0 1 0 );\nfus.Z = ( 0 0 1 );\nfus.Cw0 = 0.1;\n"
         "fus.Cw1 = 0.6;\nfus.Cw2 = 0.6;\nfus.Ca0 = 0.1;\nfus.Ca1 = 1;\nfus.Area = 0.02;\n";
    return t;
}

const char* const Shipped[] = {"glider", "cap232", "aerion", "pellora", "jumpjet"};

struct benchdir {
    benchdir()
    {
        dir = std::filesystem::temp_directory_path() / ("zrbench." + std::to_string(getpid()));
        std::filesystem::create_directories(dir / "aircraft");
        for (const char* name : Shipped)
            std::ofstream(dir / "aircraft" / (std::string(name) + ".dns"), std::ios::binary)
                << readfile(std::string(ZR_SOURCE_DIR) + "/data/aircraft/" + name + ".dns");
        std::ofstream(dir / "aircraft/panels.dns", std::ios::binary) << panelmodel();
        std::filesystem::current_path(dir);
    }
    ~benchdir() { std::filesystem::remove_all(dir); }
    std::filesystem::path dir;
};

// In the air at 200 m flying at speed, or (speed < 0) standing on the ground, idling.
void place(AircraftState& a, float speed)
{
    const float rows[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, speed < 0 ? 1.0f : 200.0f, 0, 0, 0, 1};
    for (int i = 0; i < 16; i++) a.pose_rows[i] = rows[i];
    a.velocity[0] = std::max(speed, 0.0f);
    a.velocity[1] = a.velocity[2] = 0;
    a.ground_normal[2] = 1;
    ContactProbe = speed < 0 ? ContactProbeFlatGround : ContactProbeNone;
    if (speed < 0) {
        SimulationReset(&TheSimulation, &a);
        a.channels[0] = -1;
    } else {
        SimulationSetPose(&TheSimulation, &a);
    }
}

void BM_SimulationStep(benchmark::State& state, const char* model, float speed)
{
    static benchdir dir;
    static AircraftState a;
    std::snprintf(a.name, sizeof a.name, "%s", model);
    if (!LoadAircraftModel(&TheSimulation, &a)) {
        state.SkipWithError("model did not load");
        return;
    }
    const float dt = float(state.range(0)) / 1000.0f;   // frame step, ms in the argument
    place(a, speed);
    double simulated = 0;
    int64_t frames = 0, crashes = 0;
    for (auto _ : state) {
        a.dt = dt;
        SimulationStep(&TheSimulation, &a);
        simulated += a.dt;
        // Back to the start every 60 simulated seconds, before it reaches the ground or a crash
        // stops it.
        if (a.state & DynamicsCrashed) crashes++;
        if (++frames % int64_t(60 / dt) == 0 || a.state & DynamicsCrashed) place(a, speed);
    }
    state.counters["sim_s_per_wall_s"] = benchmark::Counter(simulated, benchmark::Counter::kIsRate);
    state.counters["substeps"] = benchmark::Counter(simulated * 1000, benchmark::Counter::kIsRate);
    state.counters["crashes"] = double(crashes);   // 0: the timed flight is a real one
    FreeAircraftModel(&TheSimulation, &a);
}

}   // namespace

// Frames of 16 ms (60 frames a second: 16 substeps) and of 50 ms (the longest step: 50).
BENCHMARK_CAPTURE(BM_SimulationStep, glider, "glider", 7.5f)->Arg(16)->Arg(50);
BENCHMARK_CAPTURE(BM_SimulationStep, panels, "panels", 12.0f)->Arg(16)->Arg(50);
BENCHMARK_CAPTURE(BM_SimulationStep, cap232, "cap232", 19.0f)->Arg(16)->Arg(50);
BENCHMARK_CAPTURE(BM_SimulationStep, aerion, "aerion", 0.0f)->Arg(16)->Arg(50);
BENCHMARK_CAPTURE(BM_SimulationStep, pellora, "pellora", 0.0f)->Arg(16)->Arg(50);
BENCHMARK_CAPTURE(BM_SimulationStep, jumpjet, "jumpjet", 18.0f)->Arg(16)->Arg(50);
// On the ground: contacts with hits every substep.
BENCHMARK_CAPTURE(BM_SimulationStep, glider_ground, "glider", -1.0f)->Arg(16);
BENCHMARK_CAPTURE(BM_SimulationStep, cap232_ground, "cap232", -1.0f)->Arg(16);
BENCHMARK_CAPTURE(BM_SimulationStep, aerion_ground, "aerion", -1.0f)->Arg(16);
BENCHMARK_CAPTURE(BM_SimulationStep, pellora_ground, "pellora", -1.0f)->Arg(16);
BENCHMARK_CAPTURE(BM_SimulationStep, jumpjet_ground, "jumpjet", -1.0f)->Arg(16);

BENCHMARK_MAIN();
