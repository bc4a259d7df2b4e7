// SimulationStep in simulated seconds per wall-clock second: every shipped aircraft in free air
// and standing on a flat ground (engines idling), the same over the shipped isle's ground (its
// collision tree gathered every frame), and a large model of many wing panels and a fuselage in
// the air. Run from anywhere; the models are written to a temporary working directory.
#include "app/gamestate.h"
#include "app/world/scenery.h"
#include "bench/aircraftdir.h"
#include "dynamics/modelloader.h"
#include "dynamics/simulation.h"
#include "dynamics/vecmath.h"
#include "engine/collision/zrcollision.h"
#include "engine/system/zrsystem.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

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

// The shipped models and the panel model, in a temporary working directory.
struct benchdir : aircraftdir {
    benchdir() : aircraftdir({{"panels", panelmodel()}}) {}
};

// The isle's ground, loaded once; start is its first start position.
struct isle {
    isle()
    {
        std::snprintf(TheSceneryState.name, sizeof TheSceneryState.name, "isle");
        SceneryLoad(&TheGameState, &TheSceneryState);
        for (int k = 0; k < 3; k++) start[k] = TheSceneryState.start_positions[0][k];
    }
    float start[3];
};

// Gathers the ground around the aircraft, as the flight frame does before each frame.
void gather(const AircraftState& a)
{
    const float p[3] = {a.pose_rows[3], a.pose_rows[7], a.pose_rows[11]};
    zrcollision_gather(&zrcollision_world, p, 1.5f + std::hypot(a.velocity[0], a.velocity[1], a.velocity[2]) * a.dt);
}

// In the air at 200 m flying at speed, or (speed < 0) standing on the ground, idling; over the
// isle's start when there is an isle.
void place(AircraftState& a, float speed, const isle* ground)
{
    const float x = ground ? ground->start[0] : 0, y = ground ? ground->start[1] : 0;
    const float z = speed < 0 ? (ground ? ground->start[2] : 1.0f) : 200.0f;
    const float rows[16] = {1, 0, 0, x, 0, 1, 0, y, 0, 0, 1, z, 0, 0, 0, 1};
    for (int i = 0; i < 16; i++) a.pose_rows[i] = rows[i];
    a.velocity[0] = std::max(speed, 0.0f);
    a.velocity[1] = a.velocity[2] = 0;
    a.ground_normal[2] = 1;
    ContactProbe = ground ? zrcollision_probeworld : speed < 0 ? ContactProbeFlatGround : ContactProbeNone;
    if (ground) gather(a);
    if (speed < 0) {
        SimulationReset(&TheSimulation, &a);
        a.channels[0] = -1;
    } else {
        SimulationSetPose(&TheSimulation, &a);
    }
}

void BM_SimulationStep(benchmark::State& state, const char* model, float speed, bool overisle = false)
{
    static benchdir dir;
    const isle* ground = nullptr;
    if (overisle) {
        static isle loaded;
        ground = &loaded;
    }
    static AircraftState a;
    std::snprintf(a.name, sizeof a.name, "%s", model);
    if (!LoadAircraftModel(&TheSimulation, &a)) {
        state.SkipWithError("model did not load");
        return;
    }
    const float dt = float(state.range(0)) / 1000.0f;   // frame step, ms in the argument
    place(a, speed, ground);
    double simulated = 0;
    int64_t frames = 0, crashes = 0;
    for (auto _ : state) {
        a.dt = dt;
        if (ground) gather(a);
        SimulationStep(&TheSimulation, &a);
        simulated += a.dt;
        // Back to the start every 60 simulated seconds, before it reaches the ground or a crash
        // stops it.
        if (a.state & DynamicsCrashed) crashes++;
        if (++frames % int64_t(60 / dt) == 0 || a.state & DynamicsCrashed) place(a, speed, ground);
    }
    state.counters["sim_s_per_wall_s"] = benchmark::Counter(simulated, benchmark::Counter::kIsRate);
    state.counters["substeps"] = benchmark::Counter(simulated * 1000, benchmark::Counter::kIsRate);
    state.counters["crashes"] = double(crashes);   // 0: the timed flight is a real one
    FreeAircraftModel(&TheSimulation, &a);
}

// One hour of simulated flight at 1 ms substeps over a flat ground, the sticks swept slowly
// through their whole travel at incommensurate rates and the throttle opened and closed, with
// a restart at 100 m after every crash as the program's flight frame would. Fails (as an
// error) on a non-finite state, on energy beyond what the aircraft could ever hold (460 m up at
// 100 m/s), or on a part leaving the place its model gave it.
void BM_HourOfFlight(benchmark::State& state, const char* model)
{
    static benchdir dir;
    static AircraftState a;
    std::snprintf(a.name, sizeof a.name, "%s", model);
    if (!LoadAircraftModel(&TheSimulation, &a)) {
        state.SkipWithError("model did not load");
        return;
    }
    std::vector<std::pair<object*, float>> reach;   // each part and its distance from the centre of gravity
    for (object* p = a.part_list; p; p = p->next) reach.push_back({p, std::hypot(p->R.x, p->R.y, p->R.z)});
    const double limit = a.dynamics->mass * (9.81 * 460 + 0.5 * 100 * 100);
    const float dt = 0.016f;   // 16 substeps of 1 ms
    int64_t crashes = 0;
    double worst = 0;
    const char* fault = nullptr;
    for (auto _ : state) {
        ContactProbe = ContactProbeFlatGround;
        place(a, 15, nullptr);
        a.pose_rows[11] = 100;
        SimulationSetPose(&TheSimulation, &a);
        for (int64_t k = 0; k < int64_t(3600 / dt) && !fault; k++) {
            const double t = double(k) * dt;
            a.channels[0] = std::sin(0.05 * t) > 0 ? 1.0f : -1.0f;
            for (int c = 1; c <= 3; c++) a.channels[c] = float(std::sin(t * (0.3 + 0.17 * c)));
            a.channels[6] = float(std::sin(0.02 * t));
            a.dt = dt;
            SimulationStep(&TheSimulation, &a);
            const dynamicsystem* d = a.dynamics;
            const vec3 v = d->velocity, w = d->body_angular_velocity;
            if (!vecfinite(d->position) || !vecfinite(v) || !vecfinite(w)) fault = "not finite";
            const double e = 0.5 * d->mass * dot(v, v) + 0.5 * dot(w, MatrixTurn(d->inertia, w)) +
                             d->mass * 9.81 * d->position.z;
            worst = std::max(worst, e);
            if (e > limit) fault = "runaway energy";
            for (auto [p, r] : reach)
                if (!vecfinite(p->X) || std::fabs(std::hypot(p->R.x, p->R.y, p->R.z) - r) > 1e-3f * (1 + r))
                    fault = "a part moved away";
            if (a.state & DynamicsCrashed) {
                crashes++;
                place(a, 15, nullptr);
                a.pose_rows[11] = 100;
                SimulationSetPose(&TheSimulation, &a);
            }
        }
    }
    if (fault) state.SkipWithError(fault);
    state.counters["crashes"] = double(crashes);
    state.counters["peak_energy_share"] = worst / limit;
    FreeAircraftModel(&TheSimulation, &a);
    ContactProbe = ContactProbeNone;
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
// Over the isle: in the air above it, and standing at its first start on the runway.
BENCHMARK_CAPTURE(BM_SimulationStep, glider_isle, "glider", 7.5f, true)->Arg(16);
BENCHMARK_CAPTURE(BM_SimulationStep, cap232_isle, "cap232", 19.0f, true)->Arg(16);
BENCHMARK_CAPTURE(BM_SimulationStep, aerion_isle, "aerion", 0.0f, true)->Arg(16);
BENCHMARK_CAPTURE(BM_SimulationStep, pellora_isle, "pellora", 0.0f, true)->Arg(16);
BENCHMARK_CAPTURE(BM_SimulationStep, jumpjet_isle, "jumpjet", 18.0f, true)->Arg(16);
BENCHMARK_CAPTURE(BM_SimulationStep, glider_isle_ground, "glider", -1.0f, true)->Arg(16);
BENCHMARK_CAPTURE(BM_SimulationStep, cap232_isle_ground, "cap232", -1.0f, true)->Arg(16);
BENCHMARK_CAPTURE(BM_SimulationStep, aerion_isle_ground, "aerion", -1.0f, true)->Arg(16);
BENCHMARK_CAPTURE(BM_SimulationStep, pellora_isle_ground, "pellora", -1.0f, true)->Arg(16);
BENCHMARK_CAPTURE(BM_SimulationStep, jumpjet_isle_ground, "jumpjet", -1.0f, true)->Arg(16);

// An hour in the air for every shipped aircraft: a stability check more than a speed figure.
BENCHMARK_CAPTURE(BM_HourOfFlight, glider, "glider")->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_HourOfFlight, cap232, "cap232")->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_HourOfFlight, aerion, "aerion")->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_HourOfFlight, pellora, "pellora")->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_HourOfFlight, jumpjet, "jumpjet")->Iterations(1)->Unit(benchmark::kSecond);

BENCHMARK_MAIN();
