// Fuzzes the RIFF/WAVE reader and the mono conversion behind it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/audio/zrwav.h"

// The engine's objects reach for the application's init; this program has none.
void GameInit(const char*) {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zrwav w;
    if (!zrsound_readwav(data, size, &w)) return 0;
    // What the reader accepts must lie inside the image and hold whole frames.
    if (w.data < data || w.data + w.bytes > data + size || w.bytes % w.blockalign) abort();
    if (zrsound_monosamples(w).size() != w.bytes / w.blockalign) abort();
    return 0;
}
