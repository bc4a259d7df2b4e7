// The drawing tests' fixture: the toolkit on a real OpenGL context of the display's size, in a
// working directory with either the test font (every glyph 8 pixels wide, lines 16 high) and a
// synthetic icon atlas, or the shipped font and icons; the primitives a draw emits, read back
// through GL feedback (window coordinates, y up).
#pragma once

#include <GL/gl.h>

#include "engine/gl/zrgltext.h"
#include "gui/widgets/widgettest.h"

#include <functional>
#include <string>
#include <vector>

struct fbvertex {
    float x, y, r, g, b, a, s, t;
};
struct fbprim {
    int kind;   // GL_POLYGON_TOKEN or GL_LINE_TOKEN
    std::vector<fbvertex> v;
    float minx() const;
    float maxx() const;
    float miny() const;
    float maxy() const;
    // The box "x0 y0 x1 y1" of the vertices.
    std::string box() const;
    // The colour of the first vertex as "r g b a".
    std::string color() const;
};

// Everything f draws, in order. Feedback reports texture coordinates whether texturing is on
// or not; the scissor and depth test do not apply to it.
std::vector<fbprim> tfeedback(const std::function<void()>& f);
// The polygons of prims, quads merged.
std::vector<fbprim> tpolygons(const std::vector<fbprim>& prims);
// prims with each pair of triangles that makes a quad merged into one primitive.
std::vector<fbprim> tmerge(const std::vector<fbprim>& prims);
std::vector<fbprim> tlines(const std::vector<fbprim>& prims);
// What prims draw, in order, separated by "; ": "R x0 y0 x1 y1 (r g b a)" a plain polygon,
// "Q x0 y0 x1 y1 (colour)" a whole texture upright, "I cell x y (colour)" an icon cell,
// "T x y (colour) n" n glyphs of the test font from (x, y), "L x0 y0 x1 y1 (colour)" a line.
std::string tdescribe(const std::vector<fbprim>& prims);
// The icon cell a textured 16 x 16 quad shows, from its texture coordinates; -1 for another.
int ticoncell(const fbprim& p);

class ZrDrawTest : public ZrGuiTest {
protected:
    void SetUp() override { ZrGuiTest::SetUp(); }
    void TearDown() override;
    // Makes the window and context, (re)loads the GUI resources and opens the display.
    void open(int width = 640, int height = 480, bool shipped = false);
    std::vector<uint8_t> pixels(int x, int y, int w, int h);
    // Pixel (x, y) as 0xRRGGBB.
    uint32_t pixel(int x, int y);
    int width = 0, height = 0;
    bool opened = false;
};
