// Fuzzes the font file reader.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/gl/zrgltext.h"
#include "engine/system/zrsystem.h"

// The engine's objects reach for the application's init; this program has none.
void GameInit(const char*) {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static uint8_t header[zrgl_fontheadersize];
    std::vector<uint8_t> pixels;
    if (zrgl_readfont(data, size, header, &pixels)) {
        zrfont font = {};
        memcpy(font.header, header, sizeof header);
        if (pixels.size() != (size_t)zrgl_fontwidth(&font) * (size_t)zrgl_fontheight(&font)) abort();
        // Every byte of a text finds its glyph record inside the header, or none.
        for (int c = 0; c < 256; c++) {
            zrglyph g;
            if (zrgl_fontglyph(&font, (uint8_t)c, &g) != (c >= 32)) abort();
        }
    }
    return 0;
}
