// Fingerprints of flights: the shipped aircraft fly 80 s of 16 ms frames over a flat ground,
// once from 60 m up with the sticks swept through their travel and once from standing with the
// throttle opened and closed, and every frame's pose and velocity go into one hash per flight.
// A change that must leave the dynamics' results bit for bit as they were leaves every hash as
// it was. With --save FILE the frames are kept; with --compare FILE (frames kept by another
// build) the tool reports how far each flight's positions and velocities moved from them.
#include "bench/aircraftdir.h"
#include "dynamics/modelloader.h"
#include "dynamics/rotor.h"
#include "dynamics/simulation.h"
#include "engine/system/zrsystem.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

inline constexpr float Frame = 0.016f;         // s
inline constexpr int Frames = 5000;            // 80 s
inline constexpr int FrameFloats = 15;         // pose rows 0 to 2, velocity

struct flight {
    const char* model;
    bool standing;   // from standing on the ground; else from 60 m up at speed
    float speed;     // m/s along the nose when in the air
};

const flight Flights[] = {
    {"glider", false, 9},  {"glider", true, 0},  {"cap232", false, 19}, {"cap232", true, 0},
    {"pellora", false, 0}, {"pellora", true, 0}, {"aerion", false, 0},  {"jumpjet", false, 18},
};

uint64_t fnv(uint64_t h, const void* data, size_t size)
{
    const unsigned char* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; i++) h = (h ^ p[i]) * 0x100000001b3ull;
    return h;
}

void place(AircraftState& a, const flight& f)
{
    const float z = f.standing ? 1.0f : 60.0f;
    const float rows[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, z, 0, 0, 0, 1};
    std::memcpy(a.pose_rows, rows, sizeof rows);
    a.velocity[0] = f.speed;
    a.velocity[1] = a.velocity[2] = 0;
    a.ground_height = 0;
    a.ground_normal[0] = a.ground_normal[1] = 0;
    a.ground_normal[2] = 1;
    if (f.standing) SimulationReset(&TheSimulation, &a);
    else SimulationSetPose(&TheSimulation, &a);
}

// The frames of one flight, FrameFloats per frame; empty when the model did not load.
std::vector<float> fly(const flight& f, int& crashes)
{
    std::vector<float> frames;
    AircraftState a;
    std::snprintf(a.name, sizeof a.name, "%s", f.model);
    if (!LoadAircraftModel(&TheSimulation, &a)) return frames;
    ContactProbe = ContactProbeFlatGround;
    RotorGustState = {};
    zrsystem_seedrandom(1234);
    for (float& c : a.channels) c = 0;
    place(a, f);
    frames.reserve(size_t(Frames) * FrameFloats);
    for (int k = 0; k < Frames; k++) {
        const double t = double(k) * Frame;
        a.channels[0] = f.standing ? (t < 40 ? 1.0f : -1.0f) : std::sin(0.1 * t) > 0 ? 1.0f : -0.3f;
        for (int c = 1; c <= 3; c++) a.channels[c] = float(0.6 * std::sin(t * (0.3 + 0.17 * c)));
        a.channels[5] = std::sin(0.07 * t) > 0 ? 1.0f : -1.0f;
        a.channels[6] = float(std::sin(0.02 * t));
        a.channels[31] = 0.3f;
        a.dt = Frame;
        SimulationStep(&TheSimulation, &a);
        frames.insert(frames.end(), a.pose_rows, a.pose_rows + 12);
        frames.insert(frames.end(), a.velocity, a.velocity + 3);
        if (a.state & DynamicsCrashed) {
            crashes++;
            place(a, f);
        }
    }
    FreeAircraftModel(&TheSimulation, &a);
    ContactProbe = ContactProbeNone;
    return frames;
}

// Largest distance between the positions, and between the velocities, of two flights' frames.
void distances(const std::vector<float>& a, const std::vector<float>& b, double& position, double& velocity)
{
    position = velocity = 0;
    for (size_t i = 0; i + FrameFloats <= std::min(a.size(), b.size()); i += FrameFloats) {
        const double dx = a[i + 3] - b[i + 3], dy = a[i + 7] - b[i + 7], dz = a[i + 11] - b[i + 11];
        const double vx = a[i + 12] - b[i + 12], vy = a[i + 13] - b[i + 13], vz = a[i + 14] - b[i + 14];
        position = std::max(position, std::sqrt(dx * dx + dy * dy + dz * dz));
        velocity = std::max(velocity, std::sqrt(vx * vx + vy * vy + vz * vz));
    }
}

}   // namespace

int main(int argc, char** argv)
{
    std::string save, compare;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--save") == 0) save = argv[i + 1];
        else if (std::strcmp(argv[i], "--compare") == 0) compare = argv[i + 1];
    }
    // Paths given relative to where the tool was started.
    const std::string here = std::filesystem::current_path().string() + "/";
    if (!save.empty() && save[0] != '/') save = here + save;
    if (!compare.empty() && compare[0] != '/') compare = here + compare;

    std::vector<std::vector<float>> flown;
    {
        aircraftdir dir;
        for (const flight& f : Flights) {
            int crashes = 0;
            flown.push_back(fly(f, crashes));
            const std::vector<float>& frames = flown.back();
            std::printf("%-8s %-8s %016" PRIx64 "  crashes %d  end (%.3f %.3f %.3f)\n", f.model,
                        f.standing ? "standing" : "air", fnv(0xcbf29ce484222325ull, frames.data(), frames.size() * sizeof(float)),
                        crashes, frames.empty() ? 0.0 : frames[frames.size() - 12],
                        frames.empty() ? 0.0 : frames[frames.size() - 8], frames.empty() ? 0.0 : frames[frames.size() - 4]);
        }
    }
    if (!save.empty()) {
        FILE* out = std::fopen(save.c_str(), "wb");
        for (const auto& frames : flown) {
            const uint64_t n = frames.size();
            if (!out || std::fwrite(&n, sizeof n, 1, out) != 1 ||
                std::fwrite(frames.data(), sizeof(float), frames.size(), out) != frames.size()) {
                std::fprintf(stderr, "could not write %s\n", save.c_str());
                if (out) std::fclose(out);
                return 1;
            }
        }
        if (!out || std::fclose(out) != 0) return 1;
    }
    if (!compare.empty()) {
        FILE* in = std::fopen(compare.c_str(), "rb");
        if (!in) {
            std::fprintf(stderr, "could not read %s\n", compare.c_str());
            return 1;
        }
        for (size_t k = 0; k < flown.size(); k++) {
            uint64_t n = 0;
            std::vector<float> before;
            if (std::fread(&n, sizeof n, 1, in) == 1 && n <= size_t(Frames) * FrameFloats) {
                before.resize(n);
                if (std::fread(before.data(), sizeof(float), n, in) != n) before.clear();
            }
            double dp = 0, dv = 0;
            distances(flown[k], before, dp, dv);
            std::printf("%-8s %-8s moved at most %.6g m, velocity %.6g m/s\n", Flights[k].model,
                        Flights[k].standing ? "standing" : "air", dp, dv);
        }
        std::fclose(in);
    }
    return 0;
}
