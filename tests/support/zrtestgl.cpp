/*
 * Gives each graphics test a window and a fresh OpenGL context, reads pixels back, and builds
 * small image files in memory. SetUp goes from temporary directory to window to context, and
 * TearDown undoes these in reverse. dropcontext and makecontext can be called as a pair in
 * mid-test to lose and rebuild the context. The file builders return byte strings, with zrtest_i32
 * supplying their 32-bit fields.
 */
#include "support/zrtestgl.h"

#include <cstring>

#include "engine/gl/zrgl.h"
#include "engine/gl/zrgltext.h"
#include "engine/gl/zrgltexture.h"
#include "engine/platform/zrplatform.h"
#include "engine/system/zrsystem.h"

bool zrtest_openglwindow(int width, int height)
{
    if (const char* failed = zrgl_openplainwindow(width, height, "gltest")) {
        ADD_FAILURE() << failed;
        return false;
    }
    return true;
}

// Textures go before the context, since OpenGL can delete them only while it exists. Clearing the
// window pointer keeps a second call from destroying the window twice.
void zrtest_closeglwindow()
{
    zrgl_deletegltextures();
    zrgl_deletecontext();
    zrgl_freealltextures();
    if (zrsystemstate.window) zrplatform_destroywindow(zrsystemstate.window);
    zrsystemstate.window = nullptr;
    zrplatform_quit();
}

void zrtest_writescreenshot(const std::string& path, const std::vector<uint8_t>& rgba, int w,
                            int h)
{
    // 14 bytes of file header plus 40 of info header give the pixel offset 54. The explicit length
    // 4 keeps the zero bytes of the literal.
    std::string f = "BM" + zrtest_i32(54 + w * h * 3) + zrtest_i32(0) + zrtest_i32(54) +
                    zrtest_i32(40) + zrtest_i32(w) + zrtest_i32(h) + std::string("\1\0\x18\0", 4) +
                    std::string(24, 0);
    for (int i = 0; i < w * h; i++) {
        f += (char)rgba[i * 4 + 2];
        f += (char)rgba[i * 4 + 1];
        f += (char)rgba[i * 4];
    }
    zrtest_writefile(path, f);
}

void ZrGlTest::SetUp()
{
    ZrTempDir::SetUp();
    ASSERT_TRUE(zrtest_openglwindow(size, size));
    zrgl_deletecontext();
    makecontext();
}

// OpenGL state dies with its context, so projection, viewport and clear colour are set again here
// after every creation.
void ZrGlTest::makecontext()
{
    ASSERT_EQ(zrgl_createcontext(), 1);
    // Anisotropic filtering makes the software rasteriser crawl; nothing here needs it.
    zrglcaps.anisotropic = 0;
    glViewport(0, 0, size, size);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, size, 0, size, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
}

void ZrGlTest::dropcontext()
{
    zrgl_deletegltextures();
    zrgl_deletecontext();
}

void ZrGlTest::TearDown()
{
    zrgl_setfont(nullptr);   // a font of the test, gone with it
    dropcontext();
    zrgl_freealltextures();
    if (zrsystemstate.window) zrplatform_destroywindow(zrsystemstate.window);
    zrsystemstate.window = nullptr;
    zrplatform_quit();
    ZrTempDir::TearDown();
}

std::vector<uint8_t> ZrGlTest::readpixels(int x, int y, int w, int h)
{
    std::vector<uint8_t> out((size_t)w * h * 4);
    glFinish();
    // Alignment 1 keeps rows packed whatever was set before: at 8, a row of 3 pixels would take 16
    // bytes instead of 12 and overrun the vector.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    return out;
}

std::string zrtest_i32(int32_t v)
{
    std::string s(4, 0);
    memcpy(&s[0], &v, 4);
    return s;
}

std::string zrtest_bmp(int bits, int32_t width, int32_t height, const std::vector<uint8_t>& rows,
                       const std::vector<uint32_t>& palette)
{
    std::string h = "BM";
    // Each palette entry takes 4 bytes, so 256 colours put the pixels at 54 + 1024 = 1078.
    int32_t offset = 54 + 4 * (int32_t)palette.size();
    h += zrtest_i32(offset + (int32_t)rows.size()) + zrtest_i32(0) + zrtest_i32(offset);
    h += zrtest_i32(40) + zrtest_i32(width) + zrtest_i32(height);
    h += std::string("\1\0", 2) + std::string(1, (char)bits) + std::string(1, 0);
    h += zrtest_i32(0) + zrtest_i32((int32_t)rows.size()) + zrtest_i32(2835) + zrtest_i32(2835);
    h += zrtest_i32(0) + zrtest_i32(0);
    for (uint32_t c : palette) h += zrtest_i32((int32_t)c);   // B, G, R, 0 as stored
    return h + std::string(rows.begin(), rows.end());
}

std::string zrtest_zrt(int32_t format, int32_t width, int32_t height, int32_t levels,
                       const std::vector<uint8_t>& data, int32_t offset)
{
    std::string h = zrtest_i32(zrgl_zrtmagic) + zrtest_i32(format) + zrtest_i32(width) +
                    zrtest_i32(height) + zrtest_i32(levels) + zrtest_i32(offset);
    // The six fields fill 24 bytes, and zeros pad the header up to offset. An offset below 24 is
    // still stored as given, but the header keeps its 24 bytes.
    h.resize(offset > 64 ? offset : 64, 0);
    h.resize(offset < 24 ? 24 : offset);
    return h + std::string(data.begin(), data.end());
}
