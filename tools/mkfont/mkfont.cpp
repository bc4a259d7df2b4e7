// Renders a TrueType font into a ".zrf" bitmap font: a one-byte alpha image holding every
// printable character of the codes 32 to 255 (Latin-1), and a glyph record per code.
//
//     mkfont [output.zrf] [font.ttf] [pixel size]
//
// Defaults: data/texture/arial8b.zrf, DejaVu Sans Bold, 11 pixels. The output is the same on
// every run for the same font file.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

const int imagewidth = 256;

struct glyph {
    int advance = 0;
    int x = 0, y = 0;   // cell position in the image
};

void putint(std::vector<uint8_t>& out, size_t at, int32_t v)
{
    memcpy(&out[at], &v, 4);
}

void putfloat(std::vector<uint8_t>& out, size_t at, float v)
{
    memcpy(&out[at], &v, 4);
}

}   // namespace

int main(int argc, char** argv)
{
    const char* output = argc > 1 ? argv[1] : "data/texture/arial8b.zrf";
    const char* fontfile = argc > 2 ? argv[2] : "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
    const int pixels = argc > 3 ? atoi(argv[3]) : 11;

    FT_Library library;
    FT_Face face;
    if (FT_Init_FreeType(&library) || FT_New_Face(library, fontfile, 0, &face) ||
        FT_Set_Pixel_Sizes(face, 0, (FT_UInt)pixels)) {
        fprintf(stderr, "mkfont: cannot open %s\n", fontfile);
        return 1;
    }
    const int ascent = (int)((face->size->metrics.ascender + 63) >> 6);
    const int descent = (int)((-face->size->metrics.descender + 63) >> 6);
    // Every glyph stands on the line's bottom edge, so its cell holds the descent as well.
    const int lineheight = ascent + descent;

    // Codes 127 to 159 are control codes in Latin-1: they get no glyph.
    auto printable = [](int c) { return (c >= 32 && c < 127) || c >= 160; };

    glyph glyphs[256];
    int x = 0, y = 0;
    for (int c = 32; c < 256; c++) {
        if (!printable(c)) continue;
        if (FT_Load_Char(face, (FT_ULong)c, FT_LOAD_DEFAULT)) continue;
        int advance = (int)((face->glyph->advance.x + 32) >> 6);
        if (advance < 1) advance = 1;
        if (x + advance > imagewidth) {
            x = 0;
            y += lineheight + 1;
        }
        glyphs[c].advance = advance;
        glyphs[c].x = x;
        glyphs[c].y = y;
        x += advance + 1;
    }
    int height = 1;
    while (height < y + lineheight) height *= 2;

    std::vector<uint8_t> image((size_t)imagewidth * height, 0);
    for (int c = 32; c < 256; c++) {
        if (!glyphs[c].advance) continue;
        if (FT_Load_Char(face, (FT_ULong)c, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT)) continue;
        const FT_Bitmap& b = face->glyph->bitmap;
        const int left = face->glyph->bitmap_left, top = face->glyph->bitmap_top;
        for (unsigned row = 0; row < b.rows; row++) {
            for (unsigned col = 0; col < b.width; col++) {
                int gx = left + (int)col, gy = ascent - top + (int)row;
                // Ink beyond the cell is cut: cells touch their neighbours' gaps only.
                if (gx < 0 || gx >= glyphs[c].advance || gy < 0 || gy >= lineheight) continue;
                uint8_t v = b.buffer[row * (unsigned)b.pitch + col];
                // A little more weight on thin edges keeps small text legible over any
                // background.
                double a = std::pow(v / 255.0, 0.8) * 255.0 + 0.5;
                image[(size_t)(glyphs[c].y + gy) * imagewidth + glyphs[c].x + gx] =
                    (uint8_t)(a > 255 ? 255 : a);
            }
        }
    }

    std::vector<uint8_t> out(5148 + image.size(), 0);
    putint(out, 0, imagewidth);
    putint(out, 4, height);
    putint(out, 8, imagewidth);
    putint(out, 12, height);
    putint(out, 16, lineheight);
    for (int c = 32; c < 256; c++) {
        const glyph& g = glyphs[c];
        if (!g.advance) continue;
        size_t r = 28 + 20 * (size_t)(c - 32);
        out[r] = (uint8_t)g.advance;
        out[r + 1] = (uint8_t)lineheight;
        // The image's first row is texture row t = 0: the glyph's top is the smaller t.
        putfloat(out, r + 4, (float)g.x / imagewidth);
        putfloat(out, r + 8, (float)g.y / height);
        putfloat(out, r + 12, (float)(g.x + g.advance) / imagewidth);
        putfloat(out, r + 16, (float)(g.y + lineheight) / height);
    }
    memcpy(&out[5148], image.data(), image.size());

    FILE* f = fopen(output, "wb");
    if (!f || fwrite(out.data(), 1, out.size(), f) != out.size() || fclose(f) != 0) {
        fprintf(stderr, "mkfont: cannot write %s\n", output);
        return 1;
    }
    printf("mkfont: %s %dx%d, line height %d\n", output, imagewidth, height, lineheight);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return 0;
}
