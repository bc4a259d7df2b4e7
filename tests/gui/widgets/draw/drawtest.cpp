/*
 * Runs drawing code in OpenGL feedback mode and turns the returned values into primitives that
 * tests can compare, measure or print as one line of text. tfeedback() parses the raw buffer,
 * tmerge() joins the triangle pairs of quads, and tdescribe() names what is left in drawing order.
 * The fixture half opens a GL window with the toolkit's resources loaded and reads back real
 * pixels. Both halves need the window that open() makes, since feedback and pixel reads work on
 * the current GL context.
 */
#include "gui/widgets/draw/drawtest.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

namespace {

// The least or greatest value of one vertex field; p must have at least one vertex, as v[0] seeds
// the search.
float pick(const fbprim& p, float fbvertex::*field, bool most)
{
    float v = p.v[0].*field;
    for (const fbvertex& q : p.v) v = most ? std::max(v, q.*field) : std::min(v, q.*field);
    return v;
}

} // namespace

float fbprim::minx() const { return pick(*this, &fbvertex::x, false); }
float fbprim::maxx() const { return pick(*this, &fbvertex::x, true); }
float fbprim::miny() const { return pick(*this, &fbvertex::y, false); }
float fbprim::maxy() const { return pick(*this, &fbvertex::y, true); }

std::string fbprim::box() const
{
    char s[96];
    snprintf(s, sizeof s, "%g %g %g %g", minx(), miny(), maxx(), maxy());
    return s;
}

// Takes the first vertex as the colour of the whole primitive and rounds to thousandths, so
// 128/255 prints as 0.502.
std::string fbprim::color() const
{
    char s[96];
    const fbvertex& q = v[0];
    snprintf(s, sizeof s, "%g %g %g %g", std::round(q.r * 1000) / 1000,
             std::round(q.g * 1000) / 1000, std::round(q.b * 1000) / 1000,
             std::round(q.a * 1000) / 1000);
    return s;
}

// While f runs, primitives go to the buffer instead of the screen, so no pixel changes. They are
// recorded before the scissor test: a clipped rectangle still comes back at its full size.
std::vector<fbprim> tfeedback(const std::function<void()>& f)
{
    std::vector<GLfloat> buffer(1 << 20);
    // The buffer has to be set before feedback mode is entered, or GL refuses the switch.
    glFeedbackBuffer((GLsizei)buffer.size(), GL_3D_COLOR_TEXTURE, buffer.data());
    glRenderMode(GL_FEEDBACK);
    f();
    // Leaving feedback mode gives the number of values written, or a negative number on overflow;
    // the loop below then does not run and the result is empty.
    GLint n = glRenderMode(GL_RENDER);
    EXPECT_GE(n, 0) << "feedback buffer too small";
    std::vector<fbprim> out;
    auto vertex = [&](GLint& i) {
        // The viewport transform leaves a few ulps on whole pixels.
        auto near = [](float v, float scale) { return std::round(v * scale) / scale; };
        // A vertex is 11 floats: x y z, r g b a, s t r q. Depth and the last two texture
        // coordinates are skipped. Rounding lets later code compare positions with ==.
        fbvertex q = {near(buffer[i], 1e3f),      near(buffer[i + 1], 1e3f),
                      buffer[i + 3],              buffer[i + 4],
                      buffer[i + 5],              buffer[i + 6],
                      near(buffer[i + 7], 1e6f),  near(buffer[i + 8], 1e6f)};
        i += 11;
        return q;
    };
    for (GLint i = 0; i < n;) {
        GLint token = (GLint)buffer[i++];
        fbprim p;
        if (token == GL_POLYGON_TOKEN) {
            p.kind = GL_POLYGON_TOKEN;
            GLint count = (GLint)buffer[i++];
            for (GLint k = 0; k < count; k++) p.v.push_back(vertex(i));
        } else if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) {
            p.kind = GL_LINE_TOKEN;
            p.v.push_back(vertex(i));
            p.v.push_back(vertex(i));
        } else if (token == GL_POINT_TOKEN) {
            p.kind = GL_POINT_TOKEN;
            p.v.push_back(vertex(i));
        } else if (token == GL_PASS_THROUGH_TOKEN) {
            i++;
            continue;
        } else {
            // The length of an unknown token's data is not known, so parsing cannot go on; what
            // was read so far is returned.
            ADD_FAILURE() << "feedback token " << token;
            break;
        }
        out.push_back(p);
    }
    return out;
}

std::vector<fbprim> tmerge(const std::vector<fbprim>& prims)
{
    std::vector<fbprim> out;
    for (size_t i = 0; i < prims.size(); i++) {
        fbprim p = prims[i];
        // A quad comes as two triangles: the second shares two vertices with the first.
        if (p.kind == GL_POLYGON_TOKEN && p.v.size() == 3 && i + 1 < prims.size() &&
            prims[i + 1].kind == GL_POLYGON_TOKEN && prims[i + 1].v.size() == 3) {
            // Vertices match by position alone. Triangles (0,0) (10,0) (10,10) and (0,0) (10,10)
            // (0,10) share two, so they become one primitive.
            int shared = 0;
            for (const fbvertex& a : prims[i + 1].v)
                for (const fbvertex& b : p.v) shared += a.x == b.x && a.y == b.y;
            if (shared == 2) {
                // The merged quad keeps all six vertices, shared ones twice; its extents are those
                // of the quad.
                for (const fbvertex& a : prims[i + 1].v) p.v.push_back(a);
                i++;
            }
        }
        out.push_back(p);
    }
    return out;
}

std::vector<fbprim> tpolygons(const std::vector<fbprim>& prims)
{
    std::vector<fbprim> out;
    for (const fbprim& p : tmerge(prims))
        if (p.kind == GL_POLYGON_TOKEN) out.push_back(p);
    return out;
}

std::vector<fbprim> tlines(const std::vector<fbprim>& prims)
{
    std::vector<fbprim> out;
    for (const fbprim& p : prims)
        if (p.kind == GL_LINE_TOKEN) out.push_back(p);
    return out;
}

// The cell number in an atlas of 16 by 16 cells, counted from the top left, or -1 if the primitive
// is not exactly 16 pixels each way.
int ticoncell(const fbprim& p)
{
    if (p.maxx() - p.minx() != 16 || p.maxy() - p.miny() != 16) return -1;
    // Values outside the atlas, kept if no vertex lies on the lower left corner.
    float s0 = 2, t0 = -1;
    for (const fbvertex& q : p.v) {
        if (q.x == p.minx() && q.y == p.miny()) {
            s0 = q.s;
            t0 = q.t;
        }
    }
    // t falls from row to row, so s = 0.5 and t = 0.9375 give column 8, row 1: cell 24.
    const int column = (int)std::lround(s0 * 16), row = (int)std::lround((1 - t0) * 16);
    return row * 16 + column;
}

// May be called again within a test: the earlier window is closed first. Shipped files are copied
// into the working directory's texture folder, which must exist, before the resources are loaded.
void ZrDrawTest::open(int w, int h, bool shipped)
{
    if (opened) zrtest_closeglwindow();
    width = w;
    height = h;
    if (shipped) {
        for (const char* name : {"arial8b.zrf", "zricons.bmp", "zricons_trans.bmp", "mouse.zrt"})
            std::filesystem::copy_file(zrtest_sourcedir() + "/data/texture/" + name,
                                       std::string("texture/") + name,
                                       std::filesystem::copy_options::overwrite_existing);
    }
    // The window starts a fresh texture table: the toolkit loads its font and icons again.
    zrgl_freealltextures();
    opened = zrtest_openglwindow(w, h);
    // A failure returns from here, so the GL calls below never run without a window.
    ASSERT_TRUE(opened);
    zrgl_loadguiresources();
    zrsystemstate.width = w;
    zrsystemstate.height = h;
    zrdisplay_open();
    glClear(GL_COLOR_BUFFER_BIT);
}

void ZrDrawTest::TearDown()
{
    if (opened) zrtest_closeglwindow();
    ZrGuiTest::TearDown();
}

// RGBA bytes, rows from the bottom up: the pixel i across and j up starts at (j * w + i) * 4.
std::vector<uint8_t> ZrDrawTest::pixels(int x, int y, int w, int h)
{
    std::vector<uint8_t> out((size_t)w * h * 4);
    glFinish();
    // Rows are packed without padding, whatever alignment was set before; padding would overrun
    // the vector.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    return out;
}

// The colour as 0xRRGGBB without alpha: pure red is 0xff0000.
uint32_t ZrDrawTest::pixel(int x, int y)
{
    const std::vector<uint8_t> p = pixels(x, y, 1, 1);
    return (uint32_t)p[0] << 16 | (uint32_t)p[1] << 8 | p[2];
}

namespace {

// The texture coordinates at the vertex nearest to the corner (x, y).
const fbvertex& corner(const fbprim& p, float x, float y)
{
    const fbvertex* best = &p.v[0];
    for (const fbvertex& q : p.v)
        if (std::fabs(q.x - x) + std::fabs(q.y - y) < std::fabs(best->x - x) + std::fabs(best->y - y))
            best = &q;
    return *best;
}

} // namespace

std::string tdescribe(const std::vector<fbprim>& prims)
{
    std::vector<std::string> items;
    std::string text;   // the run of glyph quads in progress
    int glyphs = 0;
    float nextx = 0;
    std::string runkey;
    // Ends the glyph run, if there is one. It has to come before any other item is added, and once
    // after the loop, to keep the drawing order and not lose the last run.
    auto flush = [&] {
        if (glyphs) items.push_back(text + " " + std::to_string(glyphs));
        glyphs = 0;
    };
    char s[200];
    for (const fbprim& p : tmerge(prims)) {
        if (p.kind == GL_LINE_TOKEN) {
            flush();
            snprintf(s, sizeof s, "L %g %g %g %g (%s)", p.v[0].x, p.v[0].y, p.v[1].x, p.v[1].y,
                     p.color().c_str());
            items.push_back(s);
            continue;
        }
        if (p.kind != GL_POLYGON_TOKEN) {
            flush();
            items.push_back("?");
            continue;
        }
        const fbvertex& ll = corner(p, p.minx(), p.miny());
        const fbvertex& ur = corner(p, p.maxx(), p.maxy());
        bool untextured = true;
        for (const fbvertex& q : p.v) untextured = untextured && q.s == 0 && q.t == 0;
        const float w = p.maxx() - p.minx(), h = p.maxy() - p.miny();
        // An untextured rectangle of exactly one glyph's size is reported as text too.
        if (untextured && w == float(tglyphwidth) && h == float(tlineheight)) {
            // Glyphs of the test font stand side by side in one colour.
            const std::string key = std::to_string(p.miny()) + p.color();
            // A run goes on only where the last glyph ended, on the same line and in the same
            // colour: quads from x = 0, 8 and 16, each 8 wide, give one T with count 3.
            if (!glyphs || p.minx() != nextx || key != runkey) {
                flush();
                snprintf(s, sizeof s, "T %g %g (%s)", p.minx(), p.miny(), p.color().c_str());
                text = s;
                runkey = key;
                glyphs = 1;
            } else {
                glyphs++;
            }
            nextx = p.maxx();
            continue;
        }
        flush();
        // Tested before the icon case, so a 16 x 16 quad with the whole texture on it is a Q.
        if (ll.s == 0 && ll.t == 1 && ur.s == 1 && ur.t == 0)
            snprintf(s, sizeof s, "Q %s (%s)", p.box().c_str(), p.color().c_str());
        else if (w == 16 && h == 16 && !untextured)
            snprintf(s, sizeof s, "I %d %g %g (%s)", ticoncell(p), p.minx(), p.miny(),
                     p.color().c_str());
        else
            snprintf(s, sizeof s, "R %s (%s)", p.box().c_str(), p.color().c_str());
        items.push_back(s);
    }
    flush();
    std::string out;
    for (const std::string& i : items) out += (out.empty() ? "" : "; ") + i;
    return out;
}
