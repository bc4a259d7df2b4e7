// Texture table: files of every kind loaded, uploaded to a real context and read back;
// sharing, reference counts, re-upload after a new context, damaged files and the blur.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/gl/zrgl.h"
#include "engine/gl/zrgltexture.h"
#include "engine/system/zrsystem.h"
#include "zrgltestgl.h"

#ifndef GL_TEXTURE_MAX_LEVEL
#define GL_TEXTURE_MAX_LEVEL 0x813D
#endif

namespace {

using bytes = std::vector<uint8_t>;

int usedslots()
{
    int n = 0;
    for (const zrgltexture& t : zrgltexturetable) n += t.id != 0;
    return n;
}

// The bytes OpenGL holds for level 0 of the texture, in the given pixel format.
bytes readback(const zrgltexture* t, GLenum format, int bpp)
{
    bytes out((size_t)t->width * t->height * bpp);
    glBindTexture(GL_TEXTURE_2D, t->id);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, format, GL_UNSIGNED_BYTE, out.data());
    return out;
}

// A 16-colour palette whose entry i is (R, G, B) = (16 i, 16 i + 1, 16 i + 2), stored B, G, R.
std::vector<uint32_t> palette16()
{
    std::vector<uint32_t> p;
    for (uint32_t i = 0; i < 16; i++) p.push_back((16 * i) | (16 * i + 1) << 8 | (16 * i + 2) << 16);
    return p;
}

std::vector<uint32_t> palette256()
{
    std::vector<uint32_t> p;
    for (uint32_t i = 0; i < 256; i++) p.push_back(i | (255 - i) << 8 | (i / 2) << 16);
    return p;
}

using TextureFiles = ZrGlTest;

}   // namespace

TEST_F(TextureFiles, EveryKindLoadsAndReadsBackAsExpected)
{
    // 24-bit 2 x 2, stored bottom row first as B, G, R.
    const bytes rgb24 = {1, 2, 3, 4, 5, 6, /* top: */ 7, 8, 9, 0, 0, 0};
    const bytes rgb24alpha = {0, 0, 0, 1, 0, 0, 9, 9, 9, 1, 1, 2};
    // 8-bit 3 x 2 (rows of odd length in every format) and 4-bit 2 x 1.
    const bytes idx8 = {0, 1, 2, /* top: */ 253, 254, 255};
    const bytes idx4 = {0x1F};
    const bytes zrtlevels = {10, 11, 12, 13, 14, 15, 16, 17, /* 2x1: */ 20, 21, /* 1x1: */ 30};

    struct filecase {
        const char* name;
        std::string file;          // written as t/x.bmp unless name says otherwise
        std::string companion;     // written as t/x_trans.bmp when not empty
        int32_t format;            // asked for
        int32_t width, height, storedformat;
        bytes pixels;              // the slot's block, top row first
        bytes palette;
        GLenum readformat;
        bytes gl;                  // what OpenGL holds, read back in readformat
    } cases[] = {
        {"24-bit rgb", zrtest_bmp(24, 2, 2, rgb24), "", 3, 2, 2, 3,
         {9, 8, 7, 0, 0, 0, 3, 2, 1, 6, 5, 4}, {}, GL_RGB, {9, 8, 7, 0, 0, 0, 3, 2, 1, 6, 5, 4}},
        {"24-bit rgba, black is clear", zrtest_bmp(24, 2, 2, {0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0}),
         "", 4, 2, 2, 4, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 255}, {}, GL_RGBA,
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 255}},
        {"24-bit with companion", zrtest_bmp(24, 2, 2, rgb24), zrtest_bmp(24, 2, 2, rgb24alpha), 3,
         2, 2, 4, {9, 8, 7, 9, 0, 0, 0, 1, 3, 2, 1, 0, 6, 5, 4, 0}, {}, GL_RGBA,
         {9, 8, 7, 9, 0, 0, 0, 1, 3, 2, 1, 0, 6, 5, 4, 0}},
        {"24-bit grey", zrtest_bmp(24, 2, 2, rgb24), "", 1, 2, 2, 1, {8, 0, 2, 5}, {}, GL_ALPHA,
         {8, 0, 2, 5}},
        {"8-bit rgb", zrtest_bmp(8, 3, 2, idx8, palette256()), "", 3, 3, 2, 3,
         {126, 2, 253, 127, 1, 254, 127, 0, 255, 0, 255, 0, 0, 254, 1, 1, 253, 2}, {}, GL_RGB,
         {126, 2, 253, 127, 1, 254, 127, 0, 255, 0, 255, 0, 0, 254, 1, 1, 253, 2}},
        {"8-bit rgba", zrtest_bmp(8, 3, 2, idx8, palette256()), "", 4, 3, 2, 4,
         {126, 2, 253, 255, 127, 1, 254, 255, 127, 0, 255, 255,
          0, 255, 0, 255, 0, 254, 1, 255, 1, 253, 2, 255}, {}, GL_RGBA,
         {126, 2, 253, 255, 127, 1, 254, 255, 127, 0, 255, 255,
          0, 255, 0, 255, 0, 254, 1, 255, 1, 253, 2, 255}},
        {"8-bit indexed", zrtest_bmp(8, 3, 2, idx8, palette256()), "", 5, 3, 2, 5,
         {253, 254, 255, 0, 1, 2}, {}, GL_RGBA,
         {126, 2, 253, 255, 127, 1, 254, 255, 127, 0, 255, 255,
          0, 255, 0, 255, 0, 254, 1, 255, 1, 253, 2, 255}},
        {"4-bit, high nibble first", zrtest_bmp(4, 2, 1, idx4, palette16()), "", 3, 2, 1, 3,
         {18, 17, 16, 242, 241, 240}, {}, GL_RGB, {18, 17, 16, 242, 241, 240}},
        {"4-bit indexed", zrtest_bmp(4, 2, 1, idx4, palette16()), "", 6, 2, 1, 6, {1, 15}, {},
         GL_RGBA, {18, 17, 16, 255, 242, 241, 240, 255}},
        {"8-bit as luminance and alpha", zrtest_bmp(8, 3, 1, {0, 1, 2}, palette256()), "", 8, 3, 1,
         8, {85, 255, 85, 255, 85, 255}, {}, GL_LUMINANCE_ALPHA, {85, 255, 85, 255, 85, 255}},
        {"zrt without levels", zrtest_zrt(4, 1, 2, 0, {1, 2, 3, 4, 5, 6, 7, 8}), "", 3, 1, 2, 4,
         {1, 2, 3, 4, 5, 6, 7, 8}, {}, GL_RGBA, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"zrt with levels", zrtest_zrt(1, 4, 2, 3, zrtlevels), "", 3, 4, 2, 1, zrtlevels, {},
         GL_ALPHA, {10, 11, 12, 13, 14, 15, 16, 17}},
    };
    for (const filecase& c : cases) {
        SCOPED_TRACE(c.name);
        zrgl_inittextures();
        const bool zrt = c.file.compare(0, 4, zrtest_i32(zrgl_zrtmagic)) == 0;
        const std::string name = "t/x" + std::to_string(&c - cases);
        zrtest_writefile(name + (zrt ? ".zrt" : ".bmp"), c.file);
        if (!c.companion.empty()) zrtest_writefile(name + "_trans.bmp", c.companion);
        // Stored levels are uploaded as a chain; the rest without one.
        const bool chain = strstr(c.name, "with levels") != nullptr;
        zrgltexture* t = zrgl_loadtexture((name + ".bmp").c_str(), c.format, zrgl_filternearest,
                                          zrgl_wrapclamp, zrgl_wraprepeat, chain, 0);
        ASSERT_NE(t, nullptr) << zrtest_readfile("zr.log");
        EXPECT_EQ(t->width, c.width);
        EXPECT_EQ(t->height, c.height);
        EXPECT_EQ(t->format, c.storedformat);
        EXPECT_EQ(t->path, name + (zrt ? ".zrt" : ".bmp"));
        EXPECT_EQ(bytes(t->pixels, t->pixels + c.pixels.size()), c.pixels);
        EXPECT_EQ(t->wraps, (uint32_t)GL_CLAMP);
        EXPECT_EQ(t->wrapt, (uint32_t)GL_REPEAT);
        zrgl_uploadtexture(t);
        EXPECT_EQ(t->uploaded, 1);
        EXPECT_TRUE(glIsTexture(t->id));
        int bpp = c.readformat == GL_RGBA ? 4 : c.readformat == GL_RGB ? 3
                  : c.readformat == GL_LUMINANCE_ALPHA ? 2 : 1;
        EXPECT_EQ(readback(t, c.readformat, bpp), c.gl);
        EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
        zrgl_releasetexture(t);
        EXPECT_EQ(usedslots(), 0);
    }
}
