// Fuzzes the cable's frame assembly and decoding: the first 64 bytes are a key set of any
// values, the rest is the byte stream. Channel values stay 0..255 and the frame in bounds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "engine/input/zrinput.h"

void GameInit(const char*) {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static zrcablekeys keys;
    static auto port = std::make_unique<zrcomport>();
    keys = zrinput_defaultcablekeys[0];
    if (size >= 64) {
        memcpy(keys.key, data, 32);
        memcpy(keys.rotation, data + 32, 32);
        data += 64;
        size -= 64;
    }
    port->framepos = zrinput_comframesize;
    port->cablekeys = &keys;
    // Fed in reads of up to 4095 bytes, as the reader does.
    while (size > 0) {
        int32_t n = size > 4095 ? 4095 : (int32_t)size;
        zrinput_scancomport(port.get(), data, n);
        data += n;
        size -= (size_t)n;
        if (port->framepos < 0 || port->framepos > zrinput_comframesize) abort();
        for (const auto& c : port->channel) {
            if (c.load() < 0 || c.load() > 255) abort();
        }
    }
    return 0;
}
