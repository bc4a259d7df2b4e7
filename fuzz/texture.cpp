// Fuzzes the texture file readers. Byte 0 picks the format asked for; when byte 1 is odd the
// rest is split in two: a picture and its alpha companion.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/gl/zrgltexture.h"
#include "engine/system/zrsystem.h"

// The engine's objects reach for the application's init; this program has none.
void GameInit(const char*) {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) return 0;
    zrsystem_resetlog();
    const int32_t format = data[0] % 10;
    const bool companion = data[1] & 1;
    data += 2;
    size -= 2;
    size_t first = companion ? size / 2 : size;
    zrglimage image;
    int32_t ok = size >= 4 && data[0] == 0x39 && data[1] == 0x30 && data[2] == 0 && data[3] == 0
                     ? zrgl_readzrt(data, size, "fuzz.zrt", &image)
                     : zrgl_readbmp(data, first, "fuzz.bmp", format,
                                    companion ? data + first : nullptr, size - first, &image);
    if (ok) {
        // What a reader accepts must fit what the upload and the blur will walk.
        const uint64_t pixels = (uint64_t)image.width * image.height;
        const int32_t bpp = zrgl_bytesperpixel(image.format);
        if (bpp == 0 || image.pixels.size() < pixels * bpp) abort();
        if (image.palettesize && image.palette.size() != (size_t)image.palettesize * 4) abort();
    }
    return 0;
}
