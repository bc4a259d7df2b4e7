// Fonts, text, the cursor and the scissor stack on a real context, with the shipped font,
// icons and pointer, and with small fonts made here.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/gl/zrgl.h"
#include "engine/gl/zrgltext.h"
#include "engine/gl/zrgltexture.h"
#include "engine/system/zrsystem.h"
#include "support/zrtestgl.h"

namespace {

using bytes = std::vector<uint8_t>;

struct testglyph {
    uint8_t width, height;
    float left, top, right, bottom;
};

// A font file of a w x h image filled with image (cut to the file when short).
std::string fontfile(int32_t w, int32_t h, int32_t lineheight,
                     const std::map<int, testglyph>& glyphs, const bytes& image)
{
    std::string f(zrgl_fontheadersize, 0);
    int32_t head[5] = {w, h, w + 1, h + 1, lineheight};
    memcpy(&f[0], head, sizeof head);
    for (const auto& [code, g] : glyphs) {
        char* r = &f[28 + 20 * (code - 32)];
        r[0] = (char)g.width;
        r[1] = (char)g.height;
        memcpy(r + 4, &g.left, 16);
    }
    return f + std::string(image.begin(), image.end());
}

// Widths A 5, B 7, C 3, D 4, E 6 and byte 200 (record 168) 11; height 9.
std::string smallfont()
{
    std::map<int, testglyph> g;
    const int widths[] = {5, 7, 3, 4, 6};
    for (int i = 0; i < 5; i++)
        g['A' + i] = {(uint8_t)widths[i], 9, i / 8.0f, 0.25f, (i + 1) / 8.0f, 0.75f};
    g[200] = {11, 9, 0.5f, 0.0f, 1.0f, 1.0f};
    return fontfile(8, 4, 10, g, bytes(32, 255));
}

// Quads drawn by f, as GL feedback: polygons of vertices (x, y, s, t).
struct fbvertex {
    float x, y, s, t;
};
template <typename F>
std::vector<std::vector<fbvertex>> feedback(F f)
{
    std::vector<GLfloat> buffer(20000);
    glFeedbackBuffer((GLsizei)buffer.size(), GL_3D_COLOR_TEXTURE, buffer.data());
    glRenderMode(GL_FEEDBACK);
    f();
    GLint n = glRenderMode(GL_RENDER);
    std::vector<std::vector<fbvertex>> polys;
    for (GLint i = 0; i < n;) {
        GLint token = (GLint)buffer[i++];
        if (token != GL_POLYGON_TOKEN) break;
        GLint count = (GLint)buffer[i++];
        std::vector<fbvertex> p;
        for (GLint k = 0; k < count; k++, i += 11)
            p.push_back({buffer[i], buffer[i + 1], buffer[i + 7], buffer[i + 8]});
        polys.push_back(p);
    }
    return polys;
}

void copyshipped(const char* name)
{
    std::filesystem::create_directories("texture");
    std::filesystem::copy_file(zrtest_sourcedir() + "/data/texture/" + name,
                               std::string("texture/") + name);
}

using TextDrawing = ZrGlTest;

}   // namespace

TEST_F(TextDrawing, WidthIsTheWidestLine)
{
    zrtest_writefile("f.zrf", smallfont());
    zrfont font = {};
    EXPECT_EQ(zrgl_textwidth("AB"), 0u);   // no current font yet
    ASSERT_EQ(zrgl_loadfont("f.zrf", &font, zrgl_filternearest), 1);
    zrgl_setfont(&font);
    ASSERT_EQ(zrgl_currentfont(), &font);
    EXPECT_EQ(zrgl_fontlineheight(&font), 10);
    const struct {
        const char* text;
        uint32_t width;
    } cases[] = {
        {"AB", 12}, {"AB\nCDE", 13}, {"ABC\nD", 15}, {"A\nBCDE", 20}, {"AB\n", 12}, {"", 0},
        {"\xc8", 11},                 // byte 200 takes record 168
        {"A\tB\x01\x1f", 12},         // control bytes have no glyph and take no room
        {"\n\n", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(zrgl_textwidth(c.text), c.width) << c.text;
    EXPECT_EQ(zrgl_textwidth(nullptr), 0u);
    zrgl_setfont(nullptr);
    EXPECT_EQ(zrgl_textwidth("AB"), 0u);
    zrgl_releasetexture(font.texture);
    zrsystem_release(&font.pixels);
}

TEST_F(TextDrawing, GlyphQuadsStandSideBySide)
{
    zrtest_writefile("f.zrf", smallfont());
    zrfont font = {};
    ASSERT_EQ(zrgl_loadfont("f.zrf", &font, zrgl_filternearest), 1);
    zrgl_setfont(&font);
    zrgl_uploadtexture(font.texture);
    glEnable(GL_TEXTURE_2D);
    auto polys = feedback([] { zrgl_drawtext(10, 20, "A\x01" "B"); });
    glDisable(GL_TEXTURE_2D);
    // A from x 10 to 15, B from 15 to 22, both from y 20 to 29; corners carry their glyph's
    // texture coordinates, the bottom edge the bottom t.
    const struct {
        float x0, x1, left, right;
    } quads[] = {{10, 15, 0.0f, 0.125f}, {15, 22, 0.125f, 0.25f}};
    int seen[2] = {0, 0};
    for (const auto& p : polys) {
        float minx = 1e9f, maxx = -1e9f;
        for (const auto& v : p) minx = std::min(minx, v.x), maxx = std::max(maxx, v.x);
        for (int q = 0; q < 2; q++) {
            if (minx != quads[q].x0 || maxx != quads[q].x1) continue;
            seen[q]++;
            for (const auto& v : p) {
                EXPECT_FLOAT_EQ(v.s, v.x == quads[q].x0 ? quads[q].left : quads[q].right);
                EXPECT_TRUE(v.y == 20 || v.y == 29) << v.y;
                EXPECT_FLOAT_EQ(v.t, v.y == 20 ? 0.75f : 0.25f);
            }
        }
    }
    EXPECT_GT(seen[0], 0);
    EXPECT_GT(seen[1], 0);
    EXPECT_EQ(polys.size(), (size_t)(seen[0] + seen[1]));

    // Byte 200 draws record 168.
    polys = feedback([] { zrgl_drawtext(0, 0, "\xc8"); });
    ASSERT_FALSE(polys.empty());
    for (const auto& v : polys[0]) EXPECT_FLOAT_EQ(v.s, v.x == 0 ? 0.5f : 1.0f);
    zrgl_releasetexture(font.texture);
    zrsystem_release(&font.pixels);
}

TEST_F(TextDrawing, ShippedFontDrawsWhereItsWidthSays)
{
    copyshipped("arial8b.zrf");
    copyshipped("zricons.bmp");
    copyshipped("zricons_trans.bmp");
    zrsystem_resetlog();
    zrgl_loadguiresources();
    EXPECT_EQ(zrtest_readfile("zr.log"),
              "zrgl:  loading font v2 texture/arial8b.zrf=(256x128) (256x128) ok\n");
    ASSERT_EQ(zrgl_currentfont(), &zrgl_guifont);
    ASSERT_NE(zrgl_guiicons, nullptr);
    EXPECT_EQ(zrgl_guiicons->format, zrgl_formatrgba);   // its companion gives the alpha
    EXPECT_EQ(zrgl_guiicons->width, 256);
    EXPECT_EQ(zrgl_guiicons->filter, (uint32_t)GL_NEAREST);
    const int32_t h = zrgl_fontlineheight(&zrgl_guifont);
    EXPECT_GE(h, 10);
    EXPECT_LE(h, 16);

    // Every printable Latin-1 character has a glyph with ink in its cell.
    const uint8_t* image = zrgl_guifont.pixels;
    const int32_t W = zrgl_fontwidth(&zrgl_guifont), H = zrgl_fontheight(&zrgl_guifont);
    for (int c = 33; c < 256; c++) {
        if (c >= 127 && c <= 160) continue;   // control codes and the no-break space
        if (c == 173) continue;               // the soft hyphen shows nothing
        zrglyph g;
        ASSERT_TRUE(zrgl_fontglyph(&zrgl_guifont, (uint8_t)c, &g));
        EXPECT_GT(g.width, 0) << c;
        EXPECT_EQ(g.height, h) << c;
        int ink = 0;
        for (int y = (int)(g.top * H); y < (int)(g.bottom * H); y++)
            for (int x = (int)(g.left * W); x < (int)(g.right * W); x++) ink += image[y * W + x] > 128;
        EXPECT_GT(ink, 0) << c;
    }

    zrgl_uploadtexture(zrgl_guifont.texture);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(1, 1, 1, 1);
    const char* text = "Hello, World! Ag|";
    zrgl_drawtext(10, 20, text);
    glDisable(GL_TEXTURE_2D);
    const uint32_t width = zrgl_textwidth(text);
    EXPECT_GT(width, 60u);
    bytes px = readpixels(0, 0, size, size);
    int minx = size, maxx = -1, miny = size, maxy = -1;
    std::vector<int> columns(size, 0);
    for (int y = 0; y < size; y++) {
        for (int x = 0; x < size; x++) {
            if (px[(y * size + x) * 4] < 64) continue;
            minx = std::min(minx, x), maxx = std::max(maxx, x);
            miny = std::min(miny, y), maxy = std::max(maxy, y);
            columns[x]++;
        }
    }
    EXPECT_GE(minx, 10);
    EXPECT_LT(maxx, 10 + (int)width);
    EXPECT_GT(maxx, 10 + (int)width - 8);   // the last glyph inks near the measured end
    EXPECT_GE(miny, 20);
    EXPECT_LT(maxy, 20 + h);
    // "g" reaches below the line of "H", which stands above the bottom of the cell.
    // Each glyph but the spaces inks inside its own advance.
    int x = 10;
    for (const char* p = text; *p; p++) {
        zrglyph g;
        zrgl_fontglyph(&zrgl_guifont, (uint8_t)*p, &g);
        int ink = 0;
        for (int k = x; k < x + g.width; k++) ink += columns[k];
        if (*p != ' ') EXPECT_GT(ink, 0) << *p;
        else EXPECT_EQ(ink, 0);
        x += g.width;
    }
}

TEST_F(TextDrawing, DamagedAndMissingFontsLeaveTheRecord)
{
    bytes image(64, 7);
    struct {
        const char* name;
        std::string file;
        const char* result;
    } cases[] = {
        {"missing", "", "fail\n"},
        {"header cut", fontfile(8, 8, 10, {}, image).substr(0, 5000), "damaged, fail\n"},
        {"no width", fontfile(0, 8, 10, {}, image), "damaged, fail\n"},
        {"negative height", fontfile(8, -8, 10, {}, image), "damaged, fail\n"},
        {"huge", fontfile(1 << 20, 1 << 20, 10, {}, image), "damaged, fail\n"},
    };
    zrtest_writefile("good.zrf", smallfont());
    zrfont font = {};
    ASSERT_EQ(zrgl_loadfont("good.zrf", &font, zrgl_filternearest), 1);
    zrgl_setfont(&font);
    const zrfont before = font;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.file.empty()) zrtest_writefile("bad.zrf", c.file);
        zrsystem_resetlog();
        EXPECT_EQ(zrgl_loadfont("bad.zrf", &font, zrgl_filternearest), 0);
        EXPECT_EQ(zrtest_readfile("zr.log"), std::string("zrgl:  loading font v2 bad.zrf=") + c.result);
        EXPECT_EQ(memcmp(&before, &font, sizeof font), 0);
        EXPECT_EQ(zrgl_currentfont(), &font);
    }

    // A short image loads; the missing bytes are zero.
    zrtest_writefile("short.zrf", fontfile(8, 8, 10, {}, bytes(60, 9)));
    ASSERT_EQ(zrgl_loadfont("short.zrf", &font, zrgl_filternearest), 1);
    EXPECT_EQ(font.pixels[59], 9);
    EXPECT_EQ(font.pixels[60], 0);
    EXPECT_EQ(font.texture->pixels[59], 9);
    // Loading into the record again gave the old texture back.
    int used = 0;
    for (const zrgltexture& t : zrgltexturetable) used += t.id != 0;
    EXPECT_EQ(used, 1);
    EXPECT_EQ(font.texture->width, 8);
    EXPECT_EQ(zrgl_currentfont(), &font);
    zrgl_releasetexture(font.texture);
    zrsystem_release(&font.pixels);
}

TEST_F(TextDrawing, AFontWithoutTextureNeverBecomesCurrent)
{
    zrtest_writefile("f.zrf", smallfont());
    for (int i = 0; i < zrgl_maxtextures; i++)
        ASSERT_NE(zrgl_createtexture(std::to_string(i).c_str(), 1, 1, 1, 60, 62, 62, 0), nullptr);
    zrfont font = {};
    zrsystem_resetlog();
    EXPECT_EQ(zrgl_loadfont("f.zrf", &font, zrgl_filternearest), 1);
    EXPECT_EQ(zrtest_readfile("zr.log"),
              "zrgl:  loading font v2 f.zrf=(8x4) (9x5) "
              "zrgl:  error=maximum number of textures reached=2048\nok\n");
    EXPECT_EQ(font.texture, nullptr);
    zrgl_setfont(&font);
    EXPECT_EQ(zrgl_currentfont(), nullptr);
    EXPECT_TRUE(feedback([] { zrgl_drawtext(0, 0, "AB"); }).empty());
    zrsystem_release(&font.pixels);
}

TEST_F(TextDrawing, CursorHangsFromThePointer)
{
    copyshipped("mouse.zrt");
    zrsystem_resetlog();
    ASSERT_EQ(zrgl_loadmouse("texture/mouse.zrt"), 1);
    EXPECT_EQ(zrtest_readfile("zr.log"), "zrgl:  loading mouse texture/mouse.zrt=ok\n");
    EXPECT_EQ(zrmousestate.cursorwidth, 32);
    EXPECT_EQ(zrmousestate.cursorheight, 32);
    zrgl_uploadtexture(zrmousestate.cursortexture);

    zrmousestate.x = 100;
    zrmousestate.y = 200;
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glColor4f(1, 1, 1, 1);
    zrgl_drawmouse();
    auto polys = feedback([] { zrgl_drawmouse(); });
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    ASSERT_FALSE(polys.empty());
    for (const auto& p : polys) {
        for (const auto& v : p) {
            EXPECT_TRUE(v.x == 100 || v.x == 132);
            EXPECT_TRUE(v.y == 200 || v.y == 168);
            EXPECT_FLOAT_EQ(v.s, v.x == 100 ? 0.0f : 1.0f);
            EXPECT_FLOAT_EQ(v.t, v.y == 200 ? 0.0f : 1.0f);
        }
    }
    // The tip is the pixel just below and right of the pointer; the pointer's outline is
    // black, its inside white, and the rest of the square shows what lies beneath.
    auto pixel = [&](int x, int y) {
        bytes p = readpixels(x, y, 1, 1);
        return (uint32_t)p[0] << 16 | (uint32_t)p[1] << 8 | p[2];
    };
    EXPECT_EQ(pixel(100, 199), 0x000000u);
    EXPECT_EQ(pixel(102, 194), 0xffffffu);
    EXPECT_EQ(pixel(99, 199), 0x0000ffu);
    EXPECT_EQ(pixel(100, 200), 0x0000ffu);
    EXPECT_EQ(pixel(120, 199), 0x0000ffu);

    // No pointer file: no cursor.
    zrsystem_resetlog();
    EXPECT_EQ(zrgl_loadmouse("texture/none.zrt"), 0);
    EXPECT_EQ(zrtest_readfile("zr.log"),
              "zrgl:  loading mouse texture/none.zrt=zrgl:  failed to load texture "
              "texture/none.zrt\nfail\n");
    EXPECT_EQ(zrmousestate.cursortexture, nullptr);
    EXPECT_TRUE(feedback([] { zrgl_drawmouse(); }).empty());
}

TEST_F(TextDrawing, ScissorStackClipsNestedRectangles)
{
    auto box = [] {
        GLint b[4];
        glGetIntegerv(GL_SCISSOR_BOX, b);
        return std::vector<int>(b, b + 4);
    };
    using v = std::vector<int>;
    zrgl_pushscissor(0, 0, 100, 100);
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    EXPECT_EQ(box(), (v{0, 0, 100, 100}));
    zrgl_pushscissor(50, 50, 100, 100);
    EXPECT_EQ(box(), (v{50, 50, 50, 50}));
    zrgl_popscissor();
    EXPECT_EQ(box(), (v{0, 0, 100, 100}));
    // A corner moved up to the parent's edge keeps the rectangle's size from there.
    zrgl_pushscissor(-20, 10, 50, 50);
    EXPECT_EQ(box(), (v{0, 10, 50, 50}));
    zrgl_popscissor();
    zrgl_popscissor();
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
    zrgl_popscissor();   // more pops than pushes do nothing
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));

    // Deep nesting: each level one pixel smaller on every side.
    for (int i = 0; i < 40; i++) zrgl_pushscissor(i, i, size - 2 * i, size - 2 * i);
    EXPECT_EQ(box(), (v{39, 39, size - 78, size - 78}));
    for (int i = 0; i < 39; i++) zrgl_popscissor();
    EXPECT_EQ(box(), (v{0, 0, size, size}));
    zrgl_popscissor();

    // A child wholly outside its parent clips everything, also what lies inside the parent.
    glClear(GL_COLOR_BUFFER_BIT);
    zrgl_pushscissor(10, 10, 50, 50);
    zrgl_pushscissor(100, 100, 20, 20);
    EXPECT_EQ(box(), (v{100, 100, 0, 0}));
    glColor4f(1, 1, 1, 1);
    glRecti(0, 0, size, size);
    zrgl_popscissor();
    glColor4f(1, 0, 0, 1);
    glRecti(0, 0, size, size);
    zrgl_popscissor();
    bytes px = readpixels(0, 0, size, size);
    int red = 0, other = 0;
    for (int y = 0; y < size; y++) {
        for (int x = 0; x < size; x++) {
            const uint8_t* p = &px[(y * size + x) * 4];
            bool inside = x >= 10 && x < 60 && y >= 10 && y < 60;
            if (inside && p[0] == 255 && p[1] == 0) red++;
            else if (p[0] || p[1] || p[2]) other++;
        }
    }
    EXPECT_EQ(red, 50 * 50);
    EXPECT_EQ(other, 0);
}

namespace {

// The icon cell as the toolkit draws it: cell row 0 at the bottom of the picture, upright.
void drawicon(int cell, int x, int y)
{
    const float c = (float)(cell % 16), r = (float)(cell / 16);
    glBegin(GL_QUADS);
    glTexCoord2f(c / 16, 1 - r / 16), glVertex2i(x, y);
    glTexCoord2f((c + 1) / 16, 1 - r / 16), glVertex2i(x + 16, y);
    glTexCoord2f((c + 1) / 16, 1 - (r + 1) / 16), glVertex2i(x + 16, y + 16);
    glTexCoord2f(c / 16, 1 - (r + 1) / 16), glVertex2i(x, y + 16);
    glEnd();
}

}   // namespace

TEST_F(TextDrawing, ScreenshotOfTextAndIcons)
{
    copyshipped("arial8b.zrf");
    copyshipped("zricons.bmp");
    copyshipped("zricons_trans.bmp");
    zrgl_loadguiresources();
    zrgl_uploadtexture(zrgl_guifont.texture);
    zrgl_uploadtexture(zrgl_guiicons);

    // The GUI's state: panel grey, blending, modulated textures.
    glClearColor(0.8f, 0.8f, 0.8f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glEnable(GL_TEXTURE_2D);
    const int h = zrgl_fontlineheight(&zrgl_guifont);
    glColor4f(0, 0, 0, 1);
    std::string line;
    int y = size - h - 4;
    for (int c = 32; c < 256; c++) {
        if (c >= 127 && c < 160) continue;
        line += (char)c;
        if (zrgl_textwidth((line + "W").c_str()) > (uint32_t)size - 8 || c == 255) {
            zrgl_drawtext(4, y, line.c_str());
            line.clear();
            y -= h;
        }
    }
    zrgl_drawtext(4, 62, "Icon cells:");
    // Every cell the toolkit uses, in white as check boxes are drawn.
    glColor4f(1, 1, 1, 1);
    glBindTexture(GL_TEXTURE_2D, zrgl_guiicons->id);
    const int cells[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20,
                         21, 22, 64, 138};
    // Two rows: cells 0 to 11 above, the rest below.
    for (int i = 0; i < 25; i++) {
        const bool upper = i < 12;
        drawicon(cells[i], 4 + (upper ? i : i - 12) * 18, upper ? 40 : 20);
    }
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    const std::vector<uint8_t> px = readpixels(0, 0, size, size);
    std::filesystem::create_directories(zrtest_binarydir() + "/screenshots");
    zrtest_writescreenshot(zrtest_binarydir() + "/screenshots/text_and_icons.bmp", px, size, size);

    auto at = [&](int x, int y) {
        const uint8_t* p = &px[(y * size + x) * 4];
        return (uint32_t)p[0] << 16 | (uint32_t)p[1] << 8 | p[2];
    };
    // Check boxes 4 and 5 (at x 76 and 94): white inside, dark frame, a mark only when
    // checked; the clear corner of the cell shows the panel.
    const int box4 = 4 + 4 * 18, box5 = box4 + 18;
    EXPECT_EQ(at(box4 + 7, 40 + 6), 0xffffffu);
    EXPECT_EQ(at(box4 + 1, 40 + 6), 0x606060u);
    EXPECT_EQ(at(box4 + 15, 40 + 15), 0xccccccu);
    int mark = 0;
    for (int dy = 2; dy < 10; dy++)
        for (int dx = 3; dx < 11; dx++) mark += at(box5 + dx, 40 + dy) < 0x404040u;
    EXPECT_GT(mark, 6);
    // Some text was drawn in black near the top.
    int dark = 0;
    for (int k = 4; k < size - 4; k++) dark += at(k, size - 4 - h / 2) < 0x303030u;
    EXPECT_GT(dark, 10);
}
