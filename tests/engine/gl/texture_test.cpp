// Texture table: files of every kind loaded, uploaded to a real context and read back;
// sharing, reference counts, re-upload after a new context, damaged files and the blur.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/gl/zrgl.h"
#include "engine/gl/zrgltexture.h"
#include "engine/system/zrsystem.h"
#include "support/zrtestgl.h"

#ifndef GL_TEXTURE_MAX_LEVEL
// OpenGL 1.1 headers, such as the one Windows ships, lack this token, which came with 1.2. The
// guard leaves a header's own definition in place.
#define GL_TEXTURE_MAX_LEVEL 0x813D
#endif

namespace {

using bytes = std::vector<uint8_t>;

// A slot whose id is 0 is free. A shared texture counts once here, whatever its reference count.
int usedslots()
{
    int n = 0;
    for (const zrgltexture& t : zrgltexturetable) n += t.id != 0;
    return n;
}

// The bytes OpenGL holds for level 0 of the texture, in the given pixel format.
bytes readback(const zrgltexture* t, GLenum format, int bpp)
{
    // The block is sized from the slot, so this holds as long as OpenGL's level 0 has the slot's
    // size. It would not fit a texture whose largest stored levels were stepped over at upload.
    // The cast makes the product size_t from the first factor on.
    bytes out((size_t)t->width * t->height * bpp);
    glBindTexture(GL_TEXTURE_2D, t->id);
    // OpenGL pads rows to 4 bytes by default. A row of three RGB texels is 9 bytes and would be
    // written as 12, which shifts the second row and runs past the end of out.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, format, GL_UNSIGNED_BYTE, out.data());
    return out;
}

// A 16-colour palette whose entry i is (R, G, B) = (16 i, 16 i + 1, 16 i + 2), stored B, G, R.
std::vector<uint32_t> palette16()
{
    std::vector<uint32_t> p;
    // The low byte comes first in the file. Entry 1 is the bytes 16, 17, 18, and the tests expect
    // it as R 18, G 17, B 16.
    for (uint32_t i = 0; i < 16; i++) p.push_back((16 * i) | (16 * i + 1) << 8 | (16 * i + 2) << 16);
    return p;
}

// Low byte first, entry i is blue i, green 255 - i, red i / 2. Entry 253 thus reads as R 126, G 2,
// B 253, so a wrong index or swapped channels change the result.
std::vector<uint32_t> palette256()
{
    std::vector<uint32_t> p;
    for (uint32_t i = 0; i < 256; i++) p.push_back(i | (255 - i) << 8 | (i / 2) << 16);
    return p;
}

using TextureFiles = ZrGlTest;

}   // namespace

// Each case goes the whole way: write the file, load it, compare the slot's own block, upload,
// read the texels back from OpenGL and release. Slot and OpenGL are compared apart because they
// differ for paletted textures and for chains of levels.
TEST_F(TextureFiles, EveryKindLoadsAndReadsBackAsExpected)
{
    // 24-bit 2 x 2, stored bottom row first as B, G, R.
    const bytes rgb24 = {1, 2, 3, 4, 5, 6, /* top: */ 7, 8, 9, 0, 0, 0};
    // A companion's alpha is the mean of its three bytes, rounded down. Top row: (9 + 9 + 9) / 3 =
    // 9 and (1 + 1 + 2) / 3 = 1. Bottom row: 0 and (1 + 0 + 0) / 3 = 0.
    const bytes rgb24alpha = {0, 0, 0, 1, 0, 0, 9, 9, 9, 1, 1, 2};
    // 8-bit 3 x 2 (rows of odd length in every format) and 4-bit 2 x 1.
    const bytes idx8 = {0, 1, 2, /* top: */ 253, 254, 255};
    // One byte holds two pixels, index 1 on the left and 15 on the right. The nibbles differ so
    // that reading them in the wrong order shows.
    const bytes idx4 = {0x1F};
    // 8 + 2 + 1 texels of one byte. The slot keeps the whole chain of 11 bytes, while the
    // read-back of level 0 gives the first 8.
    const bytes zrtlevels = {10, 11, 12, 13, 14, 15, 16, 17, /* 2x1: */ 20, 21, /* 1x1: */ 30};

    struct filecase {
        const char* name;
        std::string file;          // written as t/x.bmp unless name says otherwise
        std::string companion;     // written as t/x_trans.bmp when not empty
        int32_t format;            // asked for
        // What the slot ends up with, which can differ from the request: a companion turns format
        // 3 into 4, and a zrt file keeps the format it was stored in.
        int32_t width, height, storedformat;
        bytes pixels;              // the slot's block, top row first
        bytes palette;
        // One-channel textures are uploaded as alpha, so they are read back as GL_ALPHA. Paletted
        // ones are read as GL_RGBA, since OpenGL holds their colours looked up with alpha 255
        // while the slot keeps the indices.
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
        // The first four bytes tell the kind of file, so the table needs no field for it.
        const bool zrt = c.file.compare(0, 4, zrtest_i32(zrgl_zrtmagic)) == 0;
        // The pointer difference is the case's index, giving t/x0, t/x1 and so on. The files stay
        // on disk between cases, and under one shared name a companion or .zrt twin from an
        // earlier case would be picked up by a later one.
        const std::string name = "t/x" + std::to_string(&c - cases);
        zrtest_writefile(name + (zrt ? ".zrt" : ".bmp"), c.file);
        if (!c.companion.empty()) zrtest_writefile(name + "_trans.bmp", c.companion);
        // Stored levels are uploaded as a chain; the rest without one.
        const bool chain = strstr(c.name, "with levels") != nullptr;
        // Even a zrt file is asked for by its .bmp name. The path checked below shows which file
        // was really read.
        zrgltexture* t = zrgl_loadtexture((name + ".bmp").c_str(), c.format, zrgl_filternearest,
                                          zrgl_wrapclamp, zrgl_wraprepeat, chain, 0);
        ASSERT_NE(t, nullptr) << zrtest_readfile("zr.log");
        EXPECT_EQ(t->width, c.width);
        EXPECT_EQ(t->height, c.height);
        EXPECT_EQ(t->format, c.storedformat);
        EXPECT_EQ(t->path, name + (zrt ? ".zrt" : ".bmp"));
        // Compares as many bytes as the case lists, which for stored levels is the whole chain and
        // not just level 0.
        EXPECT_EQ(bytes(t->pixels, t->pixels + c.pixels.size()), c.pixels);
        EXPECT_EQ(t->wraps, (uint32_t)GL_CLAMP);
        EXPECT_EQ(t->wrapt, (uint32_t)GL_REPEAT);
        zrgl_uploadtexture(t);
        EXPECT_EQ(t->uploaded, 1);
        EXPECT_TRUE(glIsTexture(t->id));
        int bpp = c.readformat == GL_RGBA ? 4 : c.readformat == GL_RGB ? 3
                  : c.readformat == GL_LUMINANCE_ALPHA ? 2 : 1;
        EXPECT_EQ(readback(t, c.readformat, bpp), c.gl);
        // OpenGL keeps an error until it is asked, so this covers the upload as well as the
        // read-back.
        EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
        zrgl_releasetexture(t);
        // The load gave one reference, so one release must empty the slot.
        EXPECT_EQ(usedslots(), 0);
    }
}

TEST_F(TextureFiles, SharedByPathWithReferenceCounts)
{
    const std::string white = zrtest_bmp(24, 1, 1, {255, 255, 255});
    zrtest_writefile("texture/a.bmp", white);
    zrtest_writefile("texture/a.zrt", zrtest_zrt(3, 1, 1, 0, {1, 2, 3}));
    zrtest_writefile("texture/b.bmp", white);

    // The ".zrt" twin wins and becomes the key; either name then finds it.
    zrgltexture* a = zrgl_loadtexture("texture/a.bmp", 3, zrgl_filterlinear, 62, 62, 0, 0);
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(a->path, "texture/a.zrt");
    // The id is set at load, before any upload, and later serves as the texture's OpenGL name.
    EXPECT_EQ(a->id, 1u);
    // The other arguments differ from the first call on purpose: the path alone decides that the
    // slot is shared.
    EXPECT_EQ(zrgl_loadtexture("texture/a.zrt", 4, zrgl_filternearest, 63, 63, 1, 0), a);
    EXPECT_EQ(a->refcount, 2);
    // The second caller's format, filter and wraps play no part.
    EXPECT_EQ(a->format, 3);
    EXPECT_EQ(a->filter, (uint32_t)GL_LINEAR);
    EXPECT_EQ(a->wraps, (uint32_t)GL_CLAMP);
    EXPECT_EQ(a->mipmap, 0);

    zrgltexture* b = zrgl_loadtexture("texture/b.bmp", 3, 61, 62, 62, 0, 0);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->id, 2u);
    zrgl_uploadalltextures();
    EXPECT_TRUE(glIsTexture(1) && glIsTexture(2));

    zrgl_releasetexture(a);
    // The first release only lowers the count from 2 to 1. Slot and OpenGL texture stay until the
    // second.
    EXPECT_EQ(a->id, 1u);
    zrgl_releasetexture(a);
    // The slot is part of the table and outlives the texture, so it can still be read through a
    // after the last release.
    EXPECT_EQ(a->id, 0u);
    EXPECT_EQ(a->pixels, nullptr);
    EXPECT_FALSE(glIsTexture(1));
    // The lowest free slot is taken again.
    zrgltexture* c = zrgl_loadtexture("texture/b.zrt", 3, 61, 62, 62, 0, 0);
    // The twin is looked up from .bmp to .zrt and not the other way round, although texture/b.bmp
    // exists and is loaded.
    EXPECT_EQ(c, nullptr);   // no such file: b has no twin
    c = zrgl_loadtexture("texture/a.bmp", 3, 61, 62, 62, 0, 0);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->id, 1u);
    zrgl_releasetexture(nullptr);

    // Blank textures are shared by name, format and size.
    zrgltexture* s1 = zrgl_createtexture("Shadow", 1, 64, 64, 60, 62, 62, 0);
    zrgltexture* s2 = zrgl_createtexture("Shadow", 1, 64, 64, 60, 62, 62, 0);
    // Another width is enough for a slot of its own, though the name and format match.
    zrgltexture* s3 = zrgl_createtexture("Shadow", 1, 32, 64, 60, 62, 62, 0);
    ASSERT_TRUE(s1 && s3);
    EXPECT_EQ(s1, s2);
    EXPECT_EQ(s1->refcount, 2);
    EXPECT_NE(s3, s1);
    // Ids 1 and 2 are taken by c and b, so the two blank textures get the next free slots.
    EXPECT_EQ(s1->id, 3u);
    EXPECT_EQ(s3->id, 4u);

    const int64_t before = zrsystemstate.reservedbytes;
    // Empties slots whatever their reference count: s1 still has two holders here.
    zrgl_freealltextures();
    EXPECT_EQ(usedslots(), 0);
    EXPECT_LT(zrsystemstate.reservedbytes, before);
}

TEST_F(TextureFiles, BlankTexturesReserveTheirWholeBlock)
{
    struct {
        int32_t format, width, height, mipmap;
        // Bytes of the pixel block alone. The palette of format 5, 256 entries of 4 bytes, is
        // added in the check below.
        int64_t bytes;
        // The flag the slot keeps. A 1 x 1 texture has no smaller level and the paletted one is
        // held without a chain, so both turn the requested 1 into 0.
        int32_t storedmipmap;
    } cases[] = {
        {1, 64, 32, 0, 64 * 32, 0},
        {4, 4, 2, 1, 4 * (8 + 2 + 1), 1},   // 4x2, 2x1, 1x1
        {3, 1, 1, 1, 3, 0},
        {8, 3, 3, 0, 2 * 9, 0},
        {5, 16, 16, 1, 256, 0},
    };
    for (const auto& c : cases) {
        // Other memory may be reserved already, so the growth is measured and not the total.
        const int64_t before = zrsystemstate.reservedbytes;
        zrgltexture* t = zrgl_createtexture("blank", c.format, c.width, c.height, 60, 62, 62,
                                            c.mipmap);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(zrsystemstate.reservedbytes - before, c.bytes + (c.format == 5 ? 1024 : 0));
        EXPECT_EQ(t->mipmap, c.storedmipmap);
        zrgl_uploadtexture(t);
        EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
        zrgl_releasetexture(t);
    }
    EXPECT_EQ(usedslots(), 0);
}

// Loads broken files one by one beside a healthy texture. Each must give null, log exactly one
// line, and leave the used slots and the number of reservations as they were.
TEST_F(TextureFiles, DamagedFilesFailAndLeaveTheTableAsItWas)
{
    const std::string good24 = zrtest_bmp(24, 2, 2, bytes(12, 7));
    std::string cut24 = good24.substr(0, good24.size() - 1);
    // The header claims 16384 x 16384 = 2^28 pixels where four bytes follow. The power-of-2 rule
    // does not catch this size, so the length of the file has to.
    std::string huge8 = zrtest_bmp(8, 16384, 16384, bytes(4, 1), palette256());
    std::string wide8 = zrtest_bmp(8, 1 << 20, 1, bytes(4, 1), palette256());
    // In a BMP file a negative height means that the top row comes first. The loader refuses such
    // files.
    std::string negative = zrtest_bmp(8, 4, -4, bytes(16, 1), palette256());
    // The two BMP headers take 54 bytes, which leaves 6 where a full palette would need 256 x 4 =
    // 1024.
    std::string nopalette = zrtest_bmp(8, 2, 2, bytes(4, 1)).substr(0, 60);
    // Nine pixels of 4 bits need at least 5 bytes, even without padding, and there are 4.
    std::string nopixels4 = zrtest_bmp(4, 3, 3, {0x11, 0x11, 0x11, 0x11}, palette16());

    // The order of the cases matters: the entry at index 16 gets its file by hand after the table.
    // A new case put before it must move that index too.
    struct {
        const char* name;
        std::string file;
        const char* logline;
    } cases[] = {
        {"1-bit bitmap", zrtest_bmp(1, 8, 8, bytes(8, 0)),
         "zrgl:  texture t/x.bmp is no 4, 8 or 24bit BMP file\n"},
        {"compressed", [] { std::string f = zrtest_bmp(8, 2, 2, bytes(4, 0), palette256()); f[30] = 1; return f; }(),
         "zrgl:  texture t/x.bmp is no 4, 8 or 24bit BMP file\n"},
        {"24-bit 256 x 100", zrtest_bmp(24, 256, 100, bytes(256 * 100 * 3, 1)),
         "zrgl:  texture size of t/x.bmp is no power of 2 (256,100)\n"},
        {"24-bit 0 x 4", zrtest_bmp(24, 0, 4, {}), "zrgl:  texture size of t/x.bmp is no power of 2 (0,4)\n"},
        {"24-bit 32768 wide", zrtest_bmp(24, 32768, 1, bytes(30, 1)),
         "zrgl:  texture size of t/x.bmp is no power of 2 (32768,1)\n"},
        {"24-bit cut short", cut24, "zrgl:  texture t/x.bmp is damaged\n"},
        {"8-bit of huge size", huge8, "zrgl:  texture t/x.bmp is damaged\n"},
        {"8-bit too wide", wide8, "zrgl:  texture t/x.bmp is damaged\n"},
        {"8-bit upside down", negative, "zrgl:  texture t/x.bmp is damaged\n"},
        {"8-bit without its palette", nopalette, "zrgl:  texture t/x.bmp is damaged\n"},
        {"4-bit short of pixels", nopixels4, "zrgl:  texture t/x.bmp is damaged\n"},
        {"header only", good24.substr(0, 40), "zrgl:  texture t/x.bmp is damaged\n"},
        {"zrt header cut", zrtest_zrt(3, 1, 1, 0, {}).substr(0, 20), "zrgl:  texture t/x.zrt is damaged\n"},
        {"zrt short of pixels", zrtest_zrt(3, 2, 2, 0, bytes(11, 0)), "zrgl:  texture t/x.zrt is damaged\n"},
        {"zrt short of levels", zrtest_zrt(1, 4, 4, 3, bytes(16 + 4, 0)), "zrgl:  texture t/x.zrt is damaged\n"},
        {"zrt with too many levels", zrtest_zrt(1, 2, 2, 3, bytes(16, 0)), "zrgl:  texture t/x.zrt is damaged\n"},
        {"zrt offset past the end", zrtest_zrt(1, 1, 1, 0, bytes(1, 0), 64) + "", "zrgl:  texture t/x.zrt is damaged\n"},
        {"zrt of huge size", zrtest_zrt(4, 16384, 16384, 0, bytes(64, 0)), "zrgl:  texture t/x.zrt is damaged\n"},
        {"zrt of negative size", zrtest_zrt(4, -2, 2, 0, bytes(64, 0)), "zrgl:  texture t/x.zrt is damaged\n"},
        {"zrt paletted", zrtest_zrt(5, 2, 2, 0, bytes(4, 0)), "zrgl:  texture t/x.zrt is damaged\n"},
        {"zrt of unknown format", zrtest_zrt(2, 2, 2, 0, bytes(16, 0)), "zrgl:  texture t/x.zrt is damaged\n"},
    };
    // Offsets past the end are written by hand.
    cases[16].file = zrtest_i32(zrgl_zrtmagic) + zrtest_i32(1) + zrtest_i32(1) + zrtest_i32(1) +
                     zrtest_i32(0) + zrtest_i32(1000) + std::string(40, 0);

    // Stays in the table through all cases, so a count of 1 shows that a failed load neither kept
    // a slot nor freed someone else's.
    zrgltexture* held = zrgl_createtexture("held", 1, 2, 2, 60, 62, 62, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case loads t/x.bmp, and a t/x.zrt left from another case would win over it.
        std::filesystem::remove_all("t");
        // The expected log line names the file, so its extension decides where the case is
        // written.
        const bool zrt = std::string(c.logline).find(".zrt") != std::string::npos;
        zrtest_writefile(zrt ? "t/x.zrt" : "t/x.bmp", c.file);
        // Comes after the file is written and just before the load, so that the whole log can be
        // compared with one line.
        zrsystem_resetlog();
        const int32_t reserves = zrsystemstate.reservecount;
        EXPECT_EQ(zrgl_loadtexture("t/x.bmp", 4, 60, 62, 62, 1, 0), nullptr);
        EXPECT_EQ(zrtest_readfile("zr.log"), c.logline);
        EXPECT_EQ(usedslots(), 1);
        EXPECT_EQ(zrsystemstate.reservecount, reserves);
    }
    EXPECT_EQ(held->refcount, 1);

    // Missing and empty files, and files that cannot give the format asked for.
    std::filesystem::remove_all("t");
    zrtest_writefile("t/empty.bmp", "");
    zrtest_writefile("t/g.bmp", good24);
    zrtest_writefile("t/p.bmp", zrtest_bmp(8, 2, 2, bytes(4, 0), palette256()));
    zrsystem_resetlog();
    EXPECT_EQ(zrgl_loadtexture("t/none.bmp", 4, 60, 62, 62, 0, 0), nullptr);
    EXPECT_EQ(zrgl_loadtexture("t/empty.bmp", 4, 60, 62, 62, 0, 0), nullptr);
    // A null path gives null without a word: the log below has five lines for the six failing
    // calls.
    EXPECT_EQ(zrgl_loadtexture(nullptr, 4, 60, 62, 62, 0, 0), nullptr);
    EXPECT_EQ(zrgl_loadtexture("t/g.bmp", 5, 60, 62, 62, 0, 0), nullptr);
    EXPECT_EQ(zrgl_loadtexture("t/p.bmp", 2, 60, 62, 62, 0, 0), nullptr);
    // A path of 136 characters fails like a missing file, and the log names it in full instead of
    // cutting it.
    EXPECT_EQ(zrgl_loadtexture(("t/" + std::string(130, 'n') + ".bmp").c_str(), 4, 60, 62, 62, 0, 0),
              nullptr);
    EXPECT_EQ(zrtest_readfile("zr.log"),
              "zrgl:  failed to load texture t/none.bmp\n"
              "zrgl:  failed to load texture t/empty.bmp\n"
              "zrgl:  texture t/g.bmp cannot be converted to format 5\n"
              "zrgl:  texture t/p.bmp cannot be converted to format 2\n"
              "zrgl:  failed to load texture t/" + std::string(130, 'n') + ".bmp\n");
    EXPECT_EQ(usedslots(), 1);

    // A companion of another size is no companion.
    zrtest_writefile("t/g_trans.bmp", zrtest_bmp(24, 1, 1, {1, 1, 1}));
    zrsystem_resetlog();
    zrgltexture* g = zrgl_loadtexture("t/g.bmp", 3, 60, 62, 62, 0, 0);
    ASSERT_NE(g, nullptr);
    // A companion that does not fit costs the alpha and not the picture. A fitting one would have
    // made this format 4.
    EXPECT_EQ(g->format, 3);
    EXPECT_EQ(zrtest_readfile("zr.log"), "zrgl:  alpha of texture t/g.bmp does not match, ignored\n");
}

// The alphas 3 and 6 tell which companion was used: x has both and takes _trans, y has just the
// "op" file and falls back to it.
TEST_F(TextureFiles, CompanionsArePickedInOrder)
{
    const std::string picture = zrtest_bmp(24, 1, 1, {10, 20, 30});
    zrtest_writefile("t/x.bmp", picture);
    zrtest_writefile("t/x_trans.bmp", zrtest_bmp(24, 1, 1, {3, 3, 3}));
    zrtest_writefile("t/xop.bmp", zrtest_bmp(24, 1, 1, {6, 6, 6}));
    zrtest_writefile("t/y.bmp", picture);
    zrtest_writefile("t/yop.bmp", zrtest_bmp(24, 1, 1, {6, 6, 6}));
    zrgltexture* x = zrgl_loadtexture("t/x.bmp", 3, 60, 62, 62, 0, 0);
    // One channel is asked for, yet the slot holds four bytes per texel, because a companion
    // brings colour and alpha along.
    zrgltexture* y = zrgl_loadtexture("t/y.bmp", 1, 60, 62, 62, 0, 0);
    ASSERT_TRUE(x && y);
    EXPECT_EQ(bytes(x->pixels, x->pixels + 4), (bytes{30, 20, 10, 3}));
    EXPECT_EQ(bytes(y->pixels, y->pixels + 4), (bytes{30, 20, 10, 6}));
}

TEST_F(TextureFiles, FullTable)
{
    // The file has to exist and be sound, or the load below would fail for that reason before the
    // full table matters.
    zrtest_writefile("t/x.bmp", zrtest_bmp(24, 1, 1, {1, 1, 1}));
    // The names must differ. Equal name, format and size would share a slot and the table would
    // not fill up.
    for (int i = 0; i < zrgl_maxtextures; i++)
        ASSERT_NE(zrgl_createtexture(std::to_string(i).c_str(), 1, 1, 1, 60, 62, 62, 0), nullptr);
    zrsystem_resetlog();
    EXPECT_EQ(zrgl_createtexture("one more", 1, 1, 1, 60, 62, 62, 0), nullptr);
    EXPECT_EQ(zrgl_loadtexture("t/x.bmp", 3, 60, 62, 62, 0, 0), nullptr);
    EXPECT_EQ(zrtest_readfile("zr.log"),
              "zrgl:  error=maximum number of textures reached=2048\n"
              "zrgl:  too many textures loaded\n");
    // Sharing still works on a full table.
    EXPECT_NE(zrgl_createtexture("7", 1, 1, 1, 60, 62, 62, 0), nullptr);
}

TEST_F(TextureFiles, UploadedAgainAfterANewContext)
{
    zrtest_writefile("t/a.bmp", zrtest_bmp(8, 3, 1, {0, 1, 2}, palette256()));
    zrtest_writefile("t/b.zrt", zrtest_zrt(4, 2, 1, 0, {1, 2, 3, 4, 5, 6, 7, 8}));
    zrgltexture* a = zrgl_loadtexture("t/a.bmp", 3, 61, 62, 62, 0, 0);
    zrgltexture* b = zrgl_loadtexture("t/b.zrt", 4, 61, 62, 62, 1, 0);
    zrgltexture* hidden = zrgl_loadtexture("t/b.bmp", 4, 61, 63, 63, 0, 1);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(hidden, b);   // shared: the no-upload flag of the second caller plays no part
    zrgl_uploadalltextures();
    // Kept to compare with after the new context. For a these are the palette colours as RGB, not
    // the indices in the file.
    const bytes abytes = readback(a, GL_RGB, 3), bbytes = readback(b, GL_RGBA, 4);
    EXPECT_EQ(bbytes, (bytes{1, 2, 3, 4, 5, 6, 7, 8}));

    // The OpenGL textures go with the context and the uploaded marks are cleared, but the slots
    // keep ids and pixels. Those pixels are what the second upload is made from.
    dropcontext();
    EXPECT_EQ(a->uploaded + b->uploaded, 0);
    EXPECT_NE(a->pixels, nullptr);
    // Without a context nothing is uploaded, and nothing is marked so.
    zrgl_uploadalltextures();
    // Were a marked here, the upload in the new context would take it as done and leave it out.
    EXPECT_EQ(a->uploaded, 0);

    makecontext();
    EXPECT_FALSE(glIsTexture(a->id));
    zrgl_uploadalltextures();
    EXPECT_TRUE(glIsTexture(a->id) && glIsTexture(b->id));
    EXPECT_EQ(readback(a, GL_RGB, 3), abytes);
    EXPECT_EQ(readback(b, GL_RGBA, 4), bbytes);

    // A texture that must never be uploaded stays out.
    zrgltexture* c = zrgl_createtexture("c", 1, 2, 2, 60, 62, 62, 0);
    // Set by hand, because zrgl_createtexture takes no such flag, unlike zrgl_loadtexture with its
    // last argument.
    c->noupload = 1;
    zrgl_uploadalltextures();
    EXPECT_EQ(c->uploaded, 0);
    EXPECT_FALSE(glIsTexture(c->id));
}

TEST_F(TextureFiles, StoredLevelsAboveTheLimitAreSteppedOver)
{
    // 64 x 32 down to 1 x 1: seven levels, each a grey of its level number.
    bytes chain;
    int levels = 0;
    // Each side is halved but stays at least 1: 64 x 32, 32 x 16, 16 x 8, 8 x 4, 4 x 2, 2 x 1, 1 x
    // 1. The test for the end follows the insert, so the 1 x 1 level is included.
    for (int w = 64, h = 32;; w = w > 1 ? w / 2 : 1, h = h > 1 ? h / 2 : 1) {
        chain.insert(chain.end(), (size_t)w * h, (uint8_t)(levels++ * 10));
        if (w == 1 && h == 1) break;
    }
    ASSERT_EQ(levels, 7);
    zrtest_writefile("t/full.zrt", zrtest_zrt(1, 64, 32, levels, chain));
    // The first two levels only: the chain stops short of 1 x 1.
    zrtest_writefile("t/short.zrt", zrtest_zrt(1, 64, 32, 2, bytes(chain.begin(), chain.begin() + 64 * 32 + 32 * 16)));

    struct {
        const char* path;
        int32_t limit;
        // Width of OpenGL's level 0, index of its last level, and grey of the stored level that
        // became level 0. With limit 16, stored level 2 (16 x 8, grey 20) comes first and levels 2
        // to 6 become 0 to 4.
        int32_t width, maxlevel, firstgrey;
    } cases[] = {
        {"t/full.zrt", 16, 16, 4, 20},   // 64 and 32 are too wide: 16 x 8 becomes level 0
        {"t/full.zrt", 2048, 64, 6, 0},
        {"t/short.zrt", 2048, 64, 1, 0},
        {"t/short.zrt", 8, 32, 0, 10},    // nothing fits: the smallest stored level stands
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + std::to_string(c.limit));
        // Plays a card with a smaller limit. The upload goes by this field, so the real card's
        // limit does not matter to the test.
        zrglcaps.maxtexturesize = c.limit;
        zrgltexture* t = zrgl_loadtexture(c.path, 1, 60, 62, 62, 1, 0);
        ASSERT_NE(t, nullptr);
        t->uploaded = 0;
        zrgl_uploadtexture(t);
        glBindTexture(GL_TEXTURE_2D, t->id);
        // Starts at -1, since 0 is a valid answer in the last case and an unanswered query must
        // not pass for it.
        GLint width = 0, maxlevel = -1, min = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        // The default is 1000, with which OpenGL expects levels down to 1 x 1 and treats a shorter
        // chain as incomplete. The upload has to set the real last level.
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, &maxlevel);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(maxlevel, c.maxlevel);
        // Levels 10 apart are sampled from the nearest one.
        EXPECT_EQ(min, GL_LINEAR_MIPMAP_NEAREST);
        // The texture is complete: a white quad drawn with it shows the level's alpha.
        glClear(GL_COLOR_BUFFER_BIT);
        glEnable(GL_TEXTURE_2D);
        glEnable(GL_BLEND);
        // The texture has alpha but no colour. Source times alpha plus nothing turns white into
        // the alpha itself, so grey 20 can be read as red 20.
        glBlendFunc(GL_SRC_ALPHA, GL_ZERO);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glColor4f(1, 1, 1, 1);
        glBegin(GL_QUADS);
        glTexCoord2f(0, 0), glVertex2i(0, 0);
        // The quad is as large as OpenGL's level 0, one texel to a pixel, so that level is the one
        // sampled.
        glTexCoord2f(1, 0), glVertex2i(c.width, 0);
        glTexCoord2f(1, 1), glVertex2i(c.width, c.width / 2);
        glTexCoord2f(0, 1), glVertex2i(0, c.width / 2);
        glEnd();
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_BLEND);
        bytes px = readpixels(2, 2, 1, 1);
        // With an incomplete texture the quad would be drawn as if untextured, and red would be
        // 255.
        EXPECT_EQ(px[0], c.firstgrey);
        // The next case can load the same path. With the slot still in use it would get this
        // texture back, uploaded under the old limit.
        zrgl_releasetexture(t);
    }
    zrglcaps.maxtexturesize = 2048;
}

TEST_F(TextureFiles, FiltersFollowTheSoftwareFlag)
{
    struct {
        // A checker of 1 fills the texture with a pattern that is far from its own average, so its
        // levels differ. With 0 it stays blank and the levels are alike.
        int32_t filter, mipmap, software, checker;
        GLint mag, min;
    } cases[] = {
        {60, 0, 0, 0, GL_LINEAR, GL_LINEAR},
        {61, 0, 0, 0, GL_NEAREST, GL_NEAREST},
        {60, 0, 1, 0, GL_NEAREST, GL_NEAREST},
        {61, 1, 0, 1, GL_NEAREST, GL_LINEAR_MIPMAP_LINEAR},
        {61, 1, 0, 0, GL_NEAREST, GL_LINEAR_MIPMAP_NEAREST},   // blank: every level alike
        {60, 1, 1, 1, GL_NEAREST, GL_NEAREST_MIPMAP_NEAREST},
    };
    for (const auto& c : cases) {
        // With the flag set, nearest filters are expected throughout, even where 60 asks for
        // linear and the levels differ.
        zrglcaps.softwarerenderer = c.software;
        zrgltexture* t = zrgl_createtexture("f", 9, 4, 4, c.filter, 62, 63, c.mipmap);
        ASSERT_NE(t, nullptr);
        // i + i / 4 is odd just where x + y is, which gives a chessboard of 0 and 255. Each 2 x 2
        // block averages to about 127, far from both.
        for (int i = 0; i < 16; i++) t->pixels[i] = c.checker && (i + i / 4) % 2 ? 255 : 0;
        zrgl_uploadtexture(t);
        EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
        GLint mag = 0, min = 0, wraps = 0, wrapt = 0;
        // No bind is needed: the upload leaves its texture bound, and these queries depend on
        // that.
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &mag);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wraps);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrapt);
        EXPECT_EQ(mag, c.mag);
        EXPECT_EQ(min, c.min);
        EXPECT_EQ(wraps, GL_CLAMP);
        // The two wraps are asked for as 62 and 63, so exchanging s and t would show.
        EXPECT_EQ(wrapt, GL_REPEAT);
        zrgl_releasetexture(t);
    }
}

// The blur works on the slot's pixels alone, so this test runs without the fixture and its
// context. It has to set up the table and free it by itself.
TEST(TextureBlur, SoftensAndScales)
{
    zrgl_inittextures();
    // One channel: the centre 100 spreads to its neighbours by 1 - (d^2 / 2r^2)^2.
    zrgltexture* a = zrgl_createtexture("a", 1, 3, 1, 60, 62, 62, 0);
    ASSERT_NE(a, nullptr);
    a->pixels[1] = 100;
    // The brightest texel of the last channel comes out at the third argument: 100 becomes 200
    // here, and 50 becomes 100 in the radius 0 case below.
    zrgl_blurtexture(a, 1, 200.0f);
    EXPECT_EQ(bytes(a->pixels, a->pixels + 3), (bytes{25, 200, 25}));

    // Several channels: all but the last keep their source maximum; a scale beyond a byte stops
    // at 255; an empty channel stays empty.
    zrgltexture* b = zrgl_createtexture("b", 4, 5, 5, 60, 62, 62, 0);
    // The index is (y * width + x) * 4 + channel, so this is the centre of the 5 x 5 texture. A
    // radius of 2 just reaches the edges from there.
    b->pixels[(2 * 5 + 2) * 4 + 0] = 80;
    b->pixels[(2 * 5 + 2) * 4 + 3] = 10;
    zrgl_blurtexture(b, 2, 1000.0f);
    EXPECT_EQ(b->pixels[(2 * 5 + 2) * 4 + 0], 80);
    EXPECT_EQ(b->pixels[(2 * 5 + 2) * 4 + 3], 255);
    EXPECT_EQ(b->pixels[(2 * 5 + 2) * 4 + 1], 0);
    // Symmetric about the dot.
    for (int c : {0, 3}) {
        EXPECT_EQ(b->pixels[(2 * 5 + 1) * 4 + c], b->pixels[(2 * 5 + 3) * 4 + c]);
        EXPECT_EQ(b->pixels[(1 * 5 + 2) * 4 + c], b->pixels[(3 * 5 + 2) * 4 + c]);
        // Without this the symmetry checks would also pass if the dot had not spread at all.
        EXPECT_GT(b->pixels[(2 * 5 + 1) * 4 + c], 0);
    }
    // The corners of the kernel weigh nothing.
    EXPECT_EQ(b->pixels[0], 0);

    // Radius 0 keeps each pixel's own weight; paletted blocks are walked as one channel.
    zrgltexture* c = zrgl_createtexture("c", 5, 4, 4, 60, 62, 62, 0);
    c->pixels[5] = 50;
    zrgl_blurtexture(c, 0, 100.0f);
    EXPECT_EQ(c->pixels[5], 100);
    EXPECT_EQ(c->pixels[4], 0);
    zrgl_blurtexture(nullptr, 4, 200.0f);
    zrgl_freealltextures();
}

// A mipmapped texture whose levels step by at most 12 of 255 from each texel to the one covering
// it in the next level looks the same from its nearest level: it is sampled from that level
// alone. Levels built from level 0 (a box filter) and stored levels alike; every channel counts.
TEST_F(TextureFiles, SmoothMipChainsSampleTheirNearestLevel)
{
    // The software renderer gets nearest filters whether the levels are smooth or not, so the flag
    // must be off for the difference to show.
    zrglcaps.softwarerenderer = 0;
    struct {
        const char* name;
        int32_t format;
        int raised, channel;   // one texel of level 0 raised by this much in this channel
        GLint min;
    } built[] = {
        {"flat", 1, 0, 0, GL_LINEAR_MIPMAP_NEAREST},
        {"step 12", 1, 16, 0, GL_LINEAR_MIPMAP_NEAREST},   // level 1 holds 100 + 4: 12 apart
        {"step 13", 1, 17, 0, GL_LINEAR_MIPMAP_LINEAR},
        {"blue", 3, 17, 2, GL_LINEAR_MIPMAP_LINEAR},
        {"red", 3, 16, 0, GL_LINEAR_MIPMAP_NEAREST},
    };
    for (const auto& c : built) {
        SCOPED_TRACE(c.name);
        zrgltexture* t = zrgl_createtexture(c.name, c.format, 8, 8, 60, 63, 63, 1);
        ASSERT_NE(t, nullptr);
        const int bpp = c.format == 3 ? 3 : 1;
        for (int i = 0; i < 64 * bpp; i++) t->pixels[i] = 100;
        // One raised texel adds a quarter of its rise to level 1. With 17 that level holds 104,
        // and 117 is 13 away, one more than is allowed. The blue case does the same in the third
        // channel, where a test of the first alone would miss it.
        t->pixels[(3 * 8 + 5) * bpp + c.channel] += (uint8_t)c.raised;
        zrgl_uploadtexture(t);
        GLint min = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min);
        EXPECT_EQ(min, c.min);
        zrgl_releasetexture(t);
    }

    // Stored levels as they are: 8 x 8 of grey 0, then 4 x 4 of the second grey.
    const struct {
        // Stored levels are not averaged, so this grey is itself the step from level 0.
        int second;
        GLint min;
    } stored[] = {{12, GL_LINEAR_MIPMAP_NEAREST}, {13, GL_LINEAR_MIPMAP_LINEAR}};
    for (const auto& c : stored) {
        // 64 texels for 8 x 8 and 16 for 4 x 4. The chain ends there and does not go on to 1 x 1.
        bytes chain(64, 0);
        chain.insert(chain.end(), 16, (uint8_t)c.second);
        zrtest_writefile("t/two.zrt", zrtest_zrt(1, 8, 8, 2, chain));
        zrgltexture* t = zrgl_loadtexture("t/two.zrt", 1, 60, 62, 62, 1, 0);
        ASSERT_NE(t, nullptr);
        zrgl_uploadtexture(t);
        GLint min = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min);
        EXPECT_EQ(min, c.min) << c.second;
        // Both rounds write the same path. A slot still in use would be shared, and the second
        // round would test the first file's levels.
        zrgl_releasetexture(t);
    }
}
