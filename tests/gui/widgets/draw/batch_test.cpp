// The display draws its screen in batches of one state each: the picture must be the one the
// widgets' steps give when each is drawn at once, in order, however the widgets overlap.
#define GL_GLEXT_PROTOTYPES   // glBlendFuncSeparate
#include "gui/widgets/draw/drawtest.h"

#include "gui/widgets/zrdraw.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace {

class BatchedDrawing : public ZrDrawTest {
protected:
    // What the screen's children show when each widget's steps are drawn at once, in the
    // order the screen draws them (the last child first).
    std::vector<uint8_t> stepbystep()
    {
        glColor4f(1, 1, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        for (zrnode* c = screen->last; c; c = c->previous)
            if (zrgraphic* g = zrwidget(c)) g->draw(0, 0);
        return pixels(0, 0, width, height);
    }
};

// The first pixel where two pictures differ, as "x,y", or "" when they agree.
std::string firstdifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int w)
{
    for (size_t i = 0; i < a.size() && i < b.size(); i++)
        if (a[i] != b[i])
            return std::to_string(i / 4 % (size_t)w) + "," + std::to_string(i / 4 / (size_t)w);
    return a.size() == b.size() ? "" : "size";
}

} // namespace

// A pile of widgets of every kind, translucent and opaque, clipped and not, lying over each
// other: the batched screen shows exactly what drawing step by step shows.
TEST_F(BatchedDrawing, ScreenShowsWhatDrawingStepByStepShows)
{
    const int w = 320, h = 240;
    open(w, h, true);
    const char* classes[] = {"zrrectangle", "zrbutton", "zrtext", "zredit",  "zrcheckbox",
                             "zricon",      "zrframe",  "zrslider", "zrcombo", "zrradio",
                             "zrtext90",    "zrtextmultiline"};
    const zrcolor colors[] = {{1, 0, 0, 0.5f}, {0, 0, 1, 1}, {0, 0.6f, 0, 0.7f}, {1, 1, 0, 1},
                              {0.2f, 0.2f, 0.2f, 1}};
    const int ncls = sizeof classes / sizeof *classes, ncolors = sizeof colors / sizeof *colors;
    for (int seed : {1, 2, 3}) {
        uint32_t state = (uint32_t)seed * 2654435761u;
        auto next = [&](int n) {
            state = state * 1664525u + 1013904223u;
            return (int)((state >> 8) % (uint32_t)n);
        };
        for (int i = 0; i < 60; i++) {
            const char* cls = classes[next(ncls)];
            zrgraphic* g = make(cls, ("p" + std::to_string(i)).c_str(), screen, next(w) - 20,
                                next(h) - 10, 10 + next(120), 8 + next(60));
            if (auto* r = dynamic_cast<zrrectangle*>(g)) r->Color = colors[next(ncolors)];
            if (auto* t = dynamic_cast<zrtext*>(g)) {
                strcpy(t->Text, "Labels clip at their edges");
                t->Color = colors[next(ncolors)];
            }
            if (auto* b = dynamic_cast<zrbutton*>(g)) strcpy(b->Text, "A long caption");
            if (auto* e = dynamic_cast<zredit*>(g)) strcpy(e->Text, "an edit field's text");
            if (auto* c = dynamic_cast<zrcheckbox*>(g)) strcpy(c->Text, "Check");
            if (auto* r = dynamic_cast<zrradio*>(g)) strcpy(r->Text, "Radio");
            if (auto* n = dynamic_cast<zricon*>(g)) n->Icon = 4 + next(20);
        }
        // An icon draws in the colour left before it: the same for both pictures.
        glColor4f(1, 1, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        zrdisplay_drawscreen();
        const std::vector<uint8_t> batched = pixels(0, 0, w, h);
        const std::vector<uint8_t> reference = stepbystep();
        EXPECT_EQ(firstdifference(batched, reference, w), "") << "seed " << seed;
        while (screen->first) zrnode_delete(screen->first);
    }
}

// The cases where joining an earlier batch of the same state would show the wrong thing.
TEST_F(BatchedDrawing, LaterStepsStayOverEarlierOnes)
{
    open(160, 120);
    const zrcolor red = {1, 0, 0, 0.5f}, blue = {0, 0, 1, 1}, green = {0, 1, 0, 0.5f};
    const struct {
        const char* what;
        std::vector<std::pair<zrcolor, std::array<int, 4>>> rects;   // drawn in this order
        int x, y;
        uint32_t want;
    } cases[] = {
        {"opaque over translucent", {{red, {10, 10, 40, 40}}, {blue, {20, 20, 40, 40}}}, 30, 30,
         0x0000ff},
        {"translucent over opaque over translucent",
         {{red, {10, 10, 40, 40}}, {blue, {20, 20, 40, 40}}, {red, {30, 30, 40, 40}}}, 35, 35,
         0x80007f},
        {"translucent over translucent", {{red, {10, 10, 40, 40}}, {green, {20, 20, 40, 40}}}, 30,
         30, 0x408000},
        {"opaque over opaque over opaque",
         {{blue, {10, 10, 40, 40}}, {{1, 1, 1, 1}, {20, 20, 40, 40}}, {blue, {30, 30, 40, 40}}},
         35, 35, 0x0000ff},
    };
    for (const auto& c : cases) {
        // The screen draws its last child first.
        for (const auto& [color, r] : c.rects) {
            auto* g = make<zrrectangle>("zrrectangle", "r", nullptr, r[0], r[1], r[2], r[3]);
            g->Color = color;
            zrnode_insertfirst(screen, g);
        }
        glClear(GL_COLOR_BUFFER_BIT);
        zrdisplay_drawscreen();
        const uint32_t got = pixel(c.x, c.y);
        for (int shift : {16, 8, 0})
            EXPECT_NEAR((got >> shift) & 255, (c.want >> shift) & 255, 1) << c.what;
        while (screen->first) zrnode_delete(screen->first);
    }
}

// Drawing that OpenGL does itself in the middle of the screen (the OpenGL area's function)
// comes after the widgets before it and under those after it.
TEST_F(BatchedDrawing, OpenGlAreaDrawsBetweenTheWidgetsAroundIt)
{
    open(160, 120);
    auto* under = make<zrrectangle>("zrrectangle", "under", nullptr, 0, 0, 100, 100);
    under->Color = {1, 0, 0, 1};
    auto* area = make<zropenglarea>("zropenglarea", "area", nullptr, 20, 20, 60, 60);
    area->Left = area->Lower = 0;
    area->Right = area->Upper = 1;
    area->Near = -1;
    area->Far = 1;
    area->Function = [](void*) -> int32_t {
        glColor4f(0, 1, 0, 1);
        glRectf(0, 0, 1, 1);
        return 0;
    };
    auto* over = make<zrrectangle>("zrrectangle", "over", nullptr, 40, 40, 20, 20);
    over->Color = {0, 0, 1, 1};
    zrnode_insertfirst(screen, under);
    zrnode_insertfirst(screen, area);
    zrnode_insertfirst(screen, over);
    glClear(GL_COLOR_BUFFER_BIT);
    zrdisplay_drawscreen();
    EXPECT_EQ(pixel(10, 10), 0xff0000u);
    EXPECT_EQ(pixel(30, 30), 0x00ff00u);
    EXPECT_EQ(pixel(50, 50), 0x0000ffu);
    EXPECT_EQ(pixel(90, 90), 0xff0000u);
}

namespace {

// One drawing step of the hiding cases: 'r' a rectangle, 't' text from the box's corner, 'l' a line along the box's lower edge, 'i' the icon
// atlas (see-through in places) over the box; clipped to clip unless it is empty.
struct hidestep {
    char kind;
    zrcolor color;
    std::array<int, 4> box;
    std::array<int, 4> clip = {0, 0, 0, 0};
};

void drawstep(const hidestep& s)
{
    const auto& [x0, y0, x1, y1] = s.box;
    const bool clipped = s.clip[2] > s.clip[0];
    if (clipped) zrdraw_pushscissor(s.clip[0], s.clip[1], s.clip[2] - s.clip[0], s.clip[3] - s.clip[1]);
    zrdraw_color(s.color);
    switch (s.kind) {
    case 'r': zrdraw_rect(x0, y0, x1, y1); break;
    case 't': zrdraw_text(x0, y0, "Hidden"); break;
    case 'l': zrdraw_line(x0, y0, x1, y0); break;
    case 'i': zrdraw_texture(zrgl_guiicons, x0, y0, x1, y1); break;
    }
    if (clipped) zrdraw_popscissor();
}

// The pixels the red primitives span (whatever their alpha): polygons by their area, lines
// by their length.
double redspan(const std::vector<fbprim>& prims)
{
    double sum = 0;
    for (const fbprim& p : tmerge(prims)) {
        const fbvertex& q = p.v[0];
        if (q.r != 1 || q.g != 0 || q.b != 0) continue;
        if (p.kind == GL_POLYGON_TOKEN)
            sum += (p.maxx() - p.minx()) * (p.maxy() - p.miny());
        else
            sum += p.maxx() - p.minx() + p.maxy() - p.miny();
    }
    return sum;
}

} // namespace

// Pixels that a later opaque rectangle paints over are not drawn first: a plain rectangle is
// cut around it and a step wholly under it is left out. Whatever is left out, the picture is
// the one drawing step by step gives.
TEST_F(BatchedDrawing, OpaqueRectanglesLeaveOutWhatTheyHide)
{
    open(160, 120);
    const zrcolor red = {1, 0, 0, 1}, pink = {1, 0, 0, 0.5f}, blue = {0, 0, 1, 1},
                  seeblue = {0, 0, 1, 0.5f}, white = {1, 1, 1, 1};
    const std::array<int, 4> whole = {0, 0, 100, 100}, middle = {20, 20, 80, 80};
    const double all = -1;   // as much red as the steps draw with nothing over them
    const struct {
        const char* what;
        std::vector<hidestep> steps;   // drawn in this order
        double red;                    // red pixels drawn
    } cases[] = {
        {"opaque over plain", {{'r', red, whole}, {'r', blue, middle}}, 10000 - 3600},
        {"opaque over translucent", {{'r', pink, whole}, {'r', blue, middle}}, 10000 - 3600},
        {"translucent over plain", {{'r', red, whole}, {'r', seeblue, middle}}, all},
        {"see-through texture over plain", {{'r', red, whole}, {'i', white, middle}}, all},
        {"plain over opaque", {{'r', blue, middle}, {'r', red, whole}}, all},
        {"opaque over a cut opaque",
         {{'r', red, whole}, {'r', blue, middle}, {'r', white, {10, 10, 50, 50}}},
         10000 - 3600 - 1600 + 900},
        {"clipped opaque over plain",
         {{'r', red, whole}, {'r', blue, middle, {20, 0, 50, 120}}}, 10000 - 1800},
        {"opaque over text", {{'t', red, {30, 30, 0, 0}}, {'r', blue, middle}}, 0},
        // Glyphs of 8 x 16 pixels from x = 10: the first two stick out of the rectangle.
        {"opaque over part of text", {{'t', red, {10, 30, 0, 0}}, {'r', blue, middle}},
         2 * 8 * 16},
        {"opaque over a line", {{'l', red, {30, 30, 70, 30}}, {'r', blue, middle}}, 0},
        {"opaque over a line across its edge",
         {{'l', red, {10, 30, 70, 30}}, {'r', blue, middle}}, all},
    };
    for (const auto& c : cases) {
        glColor4f(1, 1, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        for (const hidestep& s : c.steps) drawstep(s);
        const std::vector<uint8_t> reference = pixels(0, 0, width, height);
        const double unhidden = redspan(tfeedback([&] {
            for (const hidestep& s : c.steps) drawstep(s);
        }));
        auto batched = [&] {
            zrdrawscope scope;
            for (const hidestep& s : c.steps) drawstep(s);
        };
        EXPECT_EQ(redspan(tfeedback(batched)), c.red == all ? unhidden : c.red) << c.what;
        glColor4f(1, 1, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        batched();
        EXPECT_EQ(firstdifference(pixels(0, 0, width, height), reference, width), "") << c.what;
    }
}

// Steps that share a cell of the overlap grid but no pixel may join earlier batches of their
// state; a single pixel in common keeps them in the order they came, however many batches
// have drawn into the cell since.
TEST_F(BatchedDrawing, StepsBesideEachOtherShareBatchesAndOverlappingOnesKeepTheirOrder)
{
    open(160, 120);
    const zrcolor red = {1, 0, 0, 1}, blue = {0, 0, 1, 1}, green = {0, 1, 0, 1};
    auto rect = [](const zrcolor& c, int x0, int y0, int x1, int y1) {
        zrdraw_color(c);
        zrdraw_rect(x0, y0, x1, y1);
    };
    // Red at the bottom, then text over rows 10 to 25 (three glyphs of 8 x 16).
    auto start = [&] {
        rect(red, 0, 0, 40, 10);
        zrdraw_color(zrdraw_black);
        zrdraw_text(0, 10, "abc");
    };
    const struct {
        const char* what;
        std::function<void()> then;
        std::string want;
    } cases[] = {
        {"beside", [&] { rect(blue, 0, 26, 40, 36); },
         "R 0 0 40 10 (1 0 0 1); R 0 26 40 36 (0 0 1 1); T 0 10 (0 0 0 1) 3"},
        {"one row over the text", [&] { rect(blue, 0, 25, 40, 35); },
         "R 0 0 40 10 (1 0 0 1); T 0 10 (0 0 0 1) 3; R 0 25 40 35 (0 0 1 1)"},
        {"over the text after an icon beside it",
         [&] {
             zrdraw_color(zrdraw_white);
             zrgui_drawicon(4, 24, 10);
             rect(green, 18, 14, 22, 20);
         },
         "R 0 0 40 10 (1 0 0 1); T 0 10 (0 0 0 1) 3; I 4 24 10 (1 1 1 1); "
         "R 18 14 22 20 (0 1 0 1)"},
    };
    for (const auto& c : cases) {
        const auto prims = tfeedback([&] {
            zrdrawscope scope;
            start();
            c.then();
        });
        EXPECT_EQ(tdescribe(prims), c.want) << c.what;
    }
}

// A step may go before an icon drawn earlier where it meets only the icon's clear texels,
// which change no pixel under the usual alpha blending; under any other blending, or none,
// the icon's whole cell keeps the order. The shipped radio cell 8 is clear above its lower
// 12 rows.
TEST_F(BatchedDrawing, StepsOverTheClearPartOfAnIconNeedNotWaitForIt)
{
    open(160, 120, true);
    const zrcolor red = {1, 0, 0, 1}, blue = {0, 0, 1, 1};
    const std::string early = "R 0 0 40 10 (1 0 0 1); R 0 22 40 26 (0 0 1 1); I 8 0 10 (1 1 1 1)";
    const std::string kept = "R 0 0 40 10 (1 0 0 1); I 8 0 10 (1 1 1 1); R 0 22 40 26 (0 0 1 1)";
    const struct {
        const char* what;
        std::function<void()> state;
        int overy0;   // the blue rectangle's lower edge
        std::string want;
    } cases[] = {
        {"over the clear rows", [] {}, 22, early},
        {"over the icon's top row", [] {}, 21,
         "R 0 0 40 10 (1 0 0 1); I 8 0 10 (1 1 1 1); R 0 21 40 26 (0 0 1 1)"},
        {"without blending", [] { glDisable(GL_BLEND); }, 22, kept},
        {"adding", [] { glBlendFunc(GL_ONE, GL_ONE); }, 22, kept},
        {"alpha added", [] { glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE); },
         22, kept},
        {"subtracting", [] { glBlendEquation(GL_FUNC_REVERSE_SUBTRACT); }, 22, kept},
        {"decal texturing", [] { glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL); }, 22,
         kept},
    };
    for (const auto& c : cases) {
        c.state();
        auto steps = [&] {
            zrdraw_color(red);
            zrdraw_rect(0, 0, 40, 10);
            zrdraw_color(zrdraw_white);
            zrgui_drawicon(8, 0, 10);
            zrdraw_color(blue);
            zrdraw_rect(0, c.overy0, 40, 26);
        };
        EXPECT_EQ(tdescribe(tfeedback([&] {
                      zrdrawscope scope;
                      steps();
                  })),
                  c.want)
            << c.what;
        glClear(GL_COLOR_BUFFER_BIT);
        steps();
        const std::vector<uint8_t> reference = pixels(0, 0, width, height);
        glClear(GL_COLOR_BUFFER_BIT);
        {
            zrdrawscope scope;
            steps();
        }
        EXPECT_EQ(firstdifference(pixels(0, 0, width, height), reference, width), "") << c.what;
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glBlendEquation(GL_FUNC_ADD);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    }
}

// Each cell of the overlap grid tells the latest batches that drew in it apart: a line drawn
// early across the cell holds back only a step that meets it, and such a step still joins
// the batch of its state drawn after the line, beside the batches drawn since.
TEST_F(BatchedDrawing, ALineDrawnEarlyHoldsBackOnlyTheStepsOnIt)
{
    open(160, 120);
    const zrcolor red = {1, 0, 0, 1}, pink = {1, 0, 0, 0.5f}, blue = {0, 0, 1, 1};
    const auto prims = tfeedback([&] {
        zrdrawscope scope;
        zrdraw_color(zrdraw_black);
        zrdraw_line(4, 0, 4, 15);
        zrdraw_color(red);
        zrdraw_rect(8, 0, 16, 4);
        zrdraw_color(pink);
        zrdraw_rect(8, 4, 16, 8);
        zrdraw_pushscissor(8, 8, 8, 4);
        zrdraw_color(red);
        zrdraw_rect(8, 8, 20, 12);
        zrdraw_popscissor();
        // Meets the line alone.
        zrdraw_color(blue);
        zrdraw_rect(0, 12, 6, 16);
    });
    EXPECT_EQ(tdescribe(prims), "L 4.5 0.5 4.5 15.5 (0 0 0 1); R 8 0 16 4 (1 0 0 1); "
                                "R 0 12 6 16 (0 0 1 1); R 8 4 16 8 (1 0 0 0.5); "
                                "R 8 8 20 12 (1 0 0 1)");
}
