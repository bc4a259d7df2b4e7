// Texture file readers: ".zrt" files and 4, 8 and 24-bit bitmaps into plain pixel blocks.
// Every size and count is checked against the bytes present before anything is read.
#include <cstring>

#include "engine/gl/zrgltexture.h"
#include "engine/system/zrsystem.h"

namespace {

// Builds the value byte by byte, lowest first, so neither the host's byte order nor the alignment
// of p matters. The caller must know that four bytes are there.
int32_t geti32(const uint8_t* p)
{
    // Each byte is widened to unsigned before its shift, because a top byte of 128 or more shifted
    // by 24 would overflow a signed int.
    return (int32_t)((uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 |
                     (uint32_t)p[3] << 24);
}

bool goodsize(int32_t w, int32_t h)
{
    return w >= 1 && h >= 1 && w <= zrgl_maxtexturedimension && h <= zrgl_maxtexturedimension;
}

bool poweroftwo(int32_t v)
{
    // v & (v - 1) clears the lowest set bit, so only a power of two gives 0: 64 & 63 is 0, but 96
    // & 95 is 64. The range test comes first and keeps out 0, which would pass the bit test.
    return v >= 1 && v <= zrgl_maxtexturedimension && (v & (v - 1)) == 0;
}

// Returns the readers' failure value, so a check can log and leave in one statement.
int32_t damaged(const char* path)
{
    zrsystem_log("zrgl:  texture %s is damaged\n", path);
    return 0;
}

// Grey of a B, G, R triple, rounded down.
uint8_t grey(int b, int g, int r)
{
    return (uint8_t)((b + g + r) / 3);
}

// Writes one pixel of colour (r, g, b) and alpha a in the layout of format.
void putpixel(uint8_t* out, int32_t format, uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    switch (format) {
    case zrgl_formatrgb: out[0] = r, out[1] = g, out[2] = b; break;
    case zrgl_formatrgba: out[0] = r, out[1] = g, out[2] = b, out[3] = a; break;
    case zrgl_formatluminancealpha: out[0] = grey(b, g, r), out[1] = a; break;
    // The one-byte formats keep only the grey value and drop the alpha.
    default: out[0] = grey(b, g, r); break;
    }
}

}   // namespace

// Both readers take the 0 for an unknown code as their sign to refuse the format, so a new format
// needs its size here as well as a layout in putpixel.
int32_t zrgl_bytesperpixel(int32_t format)
{
    switch (format) {
    case 1: return 1;
    case 3: return 3;
    case 4: return 4;
    case 5: case 6: return 1;
    case 7: return 1;
    case 8: return 2;
    case 9: return 1;
    }
    return 0;
}

// Nothing is written to out until the last check has passed, so a refused file leaves the caller's
// image as it was.
int32_t zrgl_readzrt(const uint8_t* data, size_t size, const char* path, zrglimage* out)
{
    // The header is 64 bytes; a shorter file still holds what lies before the data offset.
    uint8_t header[64] = {};
    // The last header field read below ends at byte 24.
    if (size < 24) return damaged(path);
    memcpy(header, data, size < sizeof header ? size : sizeof header);
    if (geti32(header) != zrgl_zrtmagic) return damaged(path);
    int32_t format = geti32(header + 4);
    int32_t width = geti32(header + 8);
    int32_t height = geti32(header + 12);
    int32_t levels = geti32(header + 16);
    int32_t offset = geti32(header + 20);
    // Paletted codes would need a palette the file does not carry.
    int32_t bpp = format == 5 || format == 6 ? 0 : zrgl_bytesperpixel(format);
    if (bpp == 0 || !goodsize(width, height) || offset < 0 || (size_t)offset > size)
        return damaged(path);
    if (levels < 0) levels = 0;
    // Length of a full mip chain, halving the longer side down to 1: 256 x 64 gives 9 levels, so a
    // file claiming 10 is refused.
    int32_t chain = 1;
    for (int32_t m = width > height ? width : height; m > 1; m >>= 1) chain++;
    if (levels > chain) return damaged(path);
    uint64_t needed = 0;
    int32_t w = width, h = height;
    // A level count of 0 still needs the base image. Each side halves on its own and stops at 1,
    // so 4 x 1 is followed by 2 x 1 and 1 x 1.
    for (int32_t k = 0; k < (levels > 0 ? levels : 1); k++) {
        needed += (uint64_t)bpp * (uint64_t)w * (uint64_t)h;
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
    }
    // The subtraction cannot wrap, since offset was found to be no larger than size.
    if (size - (size_t)offset < needed) return damaged(path);
    out->format = format;
    out->width = width;
    out->height = height;
    out->miplevels = levels;
    out->palettesize = 0;
    out->palette.clear();
    // Takes everything up to the end of the file, so the block may be longer than the levels need.
    out->pixels.assign(data + offset, data + size);
    return 1;
}

int32_t zrgl_readbmp(const uint8_t* data, size_t size, const char* path, int32_t format,
                     const uint8_t* alpha, size_t alphasize, zrglimage* out)
{
    if (size < 54) return damaged(path);
    int32_t width = geti32(data + 18);
    int32_t height = geti32(data + 22);
    // These four bytes hold the 16-bit depth and the low half of the compression field. A
    // compressed 8-bit bitmap with compression 1 reads as 65544 and is refused by the next test.
    int32_t bits = geti32(data + 28);
    if (bits != 4 && bits != 8 && bits != 24) {
        zrsystem_log("zrgl:  texture %s is no 4, 8 or 24bit BMP file\n", path);
        return 0;
    }
    if (bits == 24 && (!poweroftwo(width) || !poweroftwo(height))) {
        zrsystem_log("zrgl:  texture size of %s is no power of 2 (%d,%d)\n", path, width, height);
        return 0;
    }
    // For 24 bits the test above has already covered this range; here it stops palette bitmaps
    // with a zero, negative or oversized side.
    if (!goodsize(width, height)) return damaged(path);
    int32_t bpp = zrgl_bytesperpixel(format);
    const uint64_t count = (uint64_t)width * (uint64_t)height;

    if (bits == 4 || bits == 8) {
        if (bpp == 0) {
            zrsystem_log("zrgl:  texture %s cannot be converted to format %d\n", path, format);
            return 0;
        }
        int32_t entries = bits == 4 ? 16 : 256;
        size_t start = 54 + (size_t)entries * 4;
        // Two pixels share a byte and an odd count rounds up: 15 pixels take 8 bytes.
        uint64_t bytes = bits == 4 ? (count + 1) / 2 : count;
        if (size < start || size - start < bytes) return damaged(path);
        uint8_t palette[256][4];
        for (int32_t i = 0; i < entries; i++) {
            const uint8_t* e = data + 54 + 4 * i;
            // File entries are stored B, G, R and a fourth byte, which is ignored; every colour
            // becomes opaque.
            palette[i][0] = e[2], palette[i][1] = e[1], palette[i][2] = e[0], palette[i][3] = 255;
        }
        const bool indexed = format == 5 || format == 6;
        out->pixels.assign(count * (uint64_t)bpp, 0);
        for (int32_t y = 0; y < height; y++) {
            // The file's last row becomes the block's first.
            uint8_t* row = out->pixels.data() + (uint64_t)(height - 1 - y) * width * bpp;
            for (int32_t x = 0; x < width; x++) {
                uint64_t p = (uint64_t)y * width + x;
                // The even pixel of a pair sits in the high four bits: pixel 6 is the upper half
                // of byte 3, pixel 7 the lower half.
                uint8_t index = bits == 8 ? data[start + p]
                                          : (uint8_t)(p % 2 == 0 ? data[start + p / 2] >> 4
                                                                 : data[start + p / 2] & 15);
                uint8_t* o = row + (size_t)x * bpp;
                if (indexed) {
                    *o = index;
                } else {
                    const uint8_t* c = palette[index];
                    putpixel(o, format, c[0], c[1], c[2], 255);
                }
            }
        }
        // Only indexed output keeps the palette; otherwise the colours are already in the pixels.
        out->palettesize = indexed ? entries : 0;
        out->palette.clear();
        if (indexed) out->palette.assign(&palette[0][0], &palette[0][0] + entries * 4);
        out->format = format;
        out->width = width;
        out->height = height;
        out->miplevels = 0;
        return 1;
    }

    // 24 bits.
    if (size - 54 < count * 3) return damaged(path);
    // A companion that differs in size or depth, or is too short, does not fail the load; the
    // bitmap is then converted as if none had been given.
    if (alpha) {
        bool fits = alphasize >= 54 && geti32(alpha + 18) == width &&
                    geti32(alpha + 22) == height && geti32(alpha + 28) == 24 &&
                    alphasize - 54 >= count * 3;
        if (!fits) {
            zrsystem_log("zrgl:  alpha of texture %s does not match, ignored\n", path);
            alpha = nullptr;
        }
    }
    // A usable companion overrides the requested format, so the pixel size must be worked out
    // again and callers must read the result from out->format.
    if (alpha) format = zrgl_formatrgba;
    bpp = zrgl_bytesperpixel(format);
    if (bpp == 0 || format == 5 || format == 6) {
        zrsystem_log("zrgl:  texture %s cannot be converted to format %d\n", path, format);
        return 0;
    }
    out->pixels.assign(count * (uint64_t)bpp, 0);
    for (int32_t y = 0; y < height; y++) {
        uint8_t* row = out->pixels.data() + (uint64_t)(height - 1 - y) * width * bpp;
        for (int32_t x = 0; x < width; x++) {
            // The same byte offset serves both files, as their sizes were found equal; colour and
            // alpha therefore flip together.
            uint64_t p = ((uint64_t)y * width + x) * 3;
            const uint8_t* s = data + 54 + p;
            uint8_t a;
            if (alpha) {
                const uint8_t* t = alpha + 54 + p;
                a = grey(t[0], t[1], t[2]);
            } else if (format == zrgl_formatrgba) {
                // This colour key applies to RGBA without a companion only; luminance with alpha
                // stays opaque.
                a = s[0] == 0 && s[1] == 0 && s[2] == 0 ? 0 : 255;   // pure black is clear
            } else {
                a = 255;
            }
            putpixel(row + (size_t)x * bpp, format, s[2], s[1], s[0], a);
        }
    }
    out->format = format;
    out->width = width;
    out->height = height;
    out->miplevels = 0;
    out->palettesize = 0;
    out->palette.clear();
    return 1;
}
