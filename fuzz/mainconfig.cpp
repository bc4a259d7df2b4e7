// Fuzzes the main settings reader: whatever the file, every setting ends within its range, and
// the file written from it reads back to the same settings and the same file.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/config/config.h"
#include "engine/input/zrinput.h"
#include "engine/system/zrsystem.h"
#include "fuzz/configfuzz.h"


extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    configfuzz_enterfolder("/tmp/zrmainfuzzXXXXXX");
    configfuzz_writefile("main.zri", data, size);
    zrsystem_resetlog();
    MainConfigLoad();
    configfuzz_checktable(MainConfigTable);
    if (!MainConfigSave()) abort();
    std::string first = configfuzz_readfile("main.zri");
    GameState game = TheGameState;
    int32_t width = zrsystemstate.width, height = zrsystemstate.height;
    std::string calibration = zrinput_calibrationpath;
    if (MainConfigLoad() != 1) abort();
    configfuzz_checktable(MainConfigTable);
    if (width != zrsystemstate.width || height != zrsystemstate.height) abort();
    if (calibration != zrinput_calibrationpath) abort();
    if (strcmp(game.scenery, TheGameState.scenery) || strcmp(game.aircraft, TheGameState.aircraft))
        abort();
    if (!MainConfigSave() || configfuzz_readfile("main.zri") != first) abort();
    return 0;
}
