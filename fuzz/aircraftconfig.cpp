// Fuzzes the aircraft file reader: whatever the file, the pose is a finite rotation and every
// setting ends within its range, and the file written from it reads back to the same file.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/config/config.h"
#include "engine/system/zrsystem.h"
#include "fuzz/configfuzz.h"

namespace {

const ConfigStart start = {{10, 20, 0.5f}, 30, {-5, 0, 1.7f}};

// Every number of the table for the record (and the game's zoom settings as they are now).
std::vector<double> tablevalues(const AircraftState& a)
{
    AircraftConfigSnapshot = a;
    std::vector<double> values = configfuzz_checktable(AircraftConfigTable);
    // The axes: unit length, at right angles, right-handed; the start pose is the pose.
    const float* m = a.model_matrix;
    for (int i = 0; i < 3; i++) {
        const float* x = &m[i * 4];
        if (std::fabs(x[0] * x[0] + x[1] * x[1] + x[2] * x[2] - 1) > 1e-4f) abort();
    }
    if (std::fabs(m[0] * m[4] + m[1] * m[5] + m[2] * m[6]) > 1e-4f) abort();
    if (std::fabs(m[0] * m[5] - m[1] * m[4] - m[10]) > 1e-4f) abort();
    if (std::memcmp(a.start_matrix, a.model_matrix, sizeof a.model_matrix) != 0) abort();
    return values;
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    configfuzz_enterfolder("/tmp/zrcfgfuzzXXXXXX");
    std::filesystem::create_directory("aircraft");
    configfuzz_writefile("aircraft/fuzz.cfg", data, size);
    zrsystem_resetlog();
    snprintf(TheGameState.scenery, sizeof TheGameState.scenery, "isle");
    AircraftState a = {};
    snprintf(a.name, sizeof a.name, "fuzz");
    if (!AircraftConfigLoad(&a, start)) return 0;   // empty: no flight
    std::vector<double> first = tablevalues(a);
    if (!AircraftConfigSave(&a)) abort();
    AircraftState b = {};
    snprintf(b.name, sizeof b.name, "fuzz");
    if (AircraftConfigLoad(&b, start) != 1) abort();
    std::vector<double> second = tablevalues(b);
    // Written with five decimals: the same record to that precision.
    for (size_t i = 0; i < first.size(); i++) {
        if (std::fabs(first[i] - second[i]) > 1e-4 + 1e-6 * std::fabs(first[i])) abort();
    }
    return 0;
}
