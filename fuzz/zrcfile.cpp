// Fuzzes the calibration file reader: whatever the file, the record keeps at most 32 channels
// and assignments of device channels only, and writing it and reading it back gives it again.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "engine/input/zrinput.h"
#include "engine/system/zrsystem.h"

void GameInit(const char*) {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The files and the log go to a folder of our own, never where the fuzzer was started.
    static std::string folder;
    if (folder.empty()) {
        char name[] = "/tmp/zrcfuzzXXXXXX";
        if (!mkdtemp(name) || chdir(name) != 0) abort();
        folder = name;
        atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(folder, ec);
        });
    }
    FILE* f = fopen("in.zrc", "wb");
    if (!f) abort();
    if (size) fwrite(data, 1, size, f);
    fclose(f);

    zrsystem_resetlog();
    zrinputdevice d = {};
    d.type = zrinput_typejoystick;
    for (int32_t& a : d.assign) a = -1;
    if (!zrinput_loadcalibration("in.zrc", &d)) abort();
    if (d.channels < 0 || d.channels > zrinput_maxchannels) abort();
    for (int32_t a : d.assign) {
        if (a < -1 || a >= zrinput_maxchannels) abort();
    }
    if (!zrinput_savecalibration("out.zrc", &d)) abort();
    zrinputdevice back = d;
    if (!zrinput_loadcalibration("out.zrc", &back)) abort();
    if (memcmp(&back, &d, sizeof d) != 0) abort();
    return 0;
}
