// Shared by the graphics tests: a real OpenGL context on the offscreen driver, and writers of
// small texture files.
#pragma once

#include <GL/gl.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/zrtest.h"

// A window of 256 x 256 pixels with its context, in a fresh working directory; the
// projection maps one unit to one pixel with y up, as the GUI draws.
class ZrGlTest : public ZrTempDir {
protected:
    void SetUp() override;
    void TearDown() override;
    void makecontext();
    void dropcontext();
    // RGBA bytes of the w x h pixels from (x, y), bottom row first.
    std::vector<uint8_t> readpixels(int x, int y, int w, int h);
    static const int size = 256;
};

// The window and context of a graphics test, width x height pixels; false after a test
// failure. The close call drops the textures, the context and the window.
bool zrtest_openglwindow(int width, int height);
void zrtest_closeglwindow();
// RGBA pixels, bottom row first, as a 24-bit bitmap for a person to look at.
void zrtest_writescreenshot(const std::string& path, const std::vector<uint8_t>& rgba, int w,
                            int h);

// Classic bitmaps: rows as stored (bottom row first), without padding.
std::string zrtest_bmp(int bits, int32_t width, int32_t height, const std::vector<uint8_t>& rows,
                       const std::vector<uint32_t>& palette = {});
// A ".zrt" file with a 64-byte header.
std::string zrtest_zrt(int32_t format, int32_t width, int32_t height, int32_t levels,
                       const std::vector<uint8_t>& data, int32_t offset = 64);
std::string zrtest_i32(int32_t v);
