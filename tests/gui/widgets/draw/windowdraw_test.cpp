// Drawing of windows, menus, popups and the OpenGL area.
#include "gui/widgets/draw/drawtest.h"

#include <cmath>

namespace {

using WindowDrawing = ZrDrawTest;

const std::string white = "(1 1 1 1)";

// The colours at the left and the right edge of a smooth-shaded quad.
void expectgradient(const fbprim& p, const zrcolor& left, const zrcolor& right)
{
    // Feedback yields one colour per vertex, while the text from tdescribe shows one colour for a
    // whole rectangle, so the shading needs this separate check. A vertex exactly at the smallest
    // x must have the left colour; one at a larger x is held to the right colour.
    for (const fbvertex& q : p.v) {
        const zrcolor& c = q.x == p.minx() ? left : right;
        EXPECT_NEAR(q.r, c.r, 1e-4) << q.x;
        EXPECT_NEAR(q.g, c.g, 1e-4) << q.x;
        EXPECT_NEAR(q.b, c.b, 1e-4) << q.x;
        EXPECT_NEAR(q.a, c.a, 1e-4) << q.x;
    }
}

// The outline that windows and popups share, in drawing order: left and top in white, then bottom
// and right in black. Y grows upward and the ends sit on pixel centres: for 10, 20, 210, 120 the
// left line runs from (10.5, 20.5) to (10.5, 119.5) and the top one on to (209.5, 119.5).
std::string bevel(int x0, int y0, int x1, int y1)
{
    char s[300];
    snprintf(s, sizeof s,
             "L %g %g %g %g (1 1 1 1); L %g %g %g %g (1 1 1 1); L %g %g %g %g (0 0 0 1); "
             "L %g %g %g %g (0 0 0 1)",
             x0 + .5, y0 + .5, x0 + .5, y1 - .5, x0 + .5, y1 - .5, x1 - .5, y1 - .5, x0 + .5,
             y0 + .5, x1 - .5, y0 + .5, x1 - .5, y0 + .5, x1 - .5, y1 - .5);
    return s;
}

int areacalls;
// Holds what the latest call received, so a test can check the argument after drawing.
void* areaargument;
// Stands in as the area's Function. The points come before the quad so that they are the first
// three primitives in the feedback, where the test looks them up by index.
int32_t drawarea(void* argument)
{
    areacalls++;
    areaargument = argument;
    // The corners and the centre of the default volume, in front of the eye.
    glBegin(GL_POINTS);
    glVertex3f(-1, -1, -2);
    glVertex3f(0, 0, -2);
    glVertex3f(1, 1, -2);
    glEnd();
    // A red quad far larger than the volume: the area's scissor cuts it.
    glColor4f(1, 0, 0, 1);
    glBegin(GL_QUADS);
    glVertex3f(-5, -5, -2);
    glVertex3f(5, -5, -2);
    glVertex3f(5, 5, -2);
    glVertex3f(-5, 5, -2);
    glEnd();
    return 7;
}

} // namespace

TEST_F(WindowDrawing, WindowTitleBarFollowsTheFontAndTheActiveState)
{
    const zrcolor activeleft = {0.38166666f, 0.46273336f, 0.6304616f, 1};
    const zrcolor activeright = {0.6666f, 0.8078f, 0.9255f, 1};
    const zrcolor grey = {0.5f, 0.5f, 0.5f, 1}, light = {0.75f, 0.75f, 0.75f, 1};
    const struct {
        // The title is the line height plus 4, but at least 20: 16 gives 20, 20 gives 24, and 12
        // would give 16 and is raised to 20.
        int lineheight, title;
    } fonts[] = {{16, 20}, {20, 24}, {12, 20}};
    for (const auto& f : fonts) {
        std::string font = tfontfile();
        // Overwrites the four bytes at offset 16 with this round's line height. The file is
        // written before open() so that the window is drawn with the changed font.
        memcpy(&font[16], &f.lineheight, 4);
        zrtest_writefile("texture/arial8b.zrf", font);
        open();
        zrwindow* w = make<zrwindow>("zrwindow", "w", screen, 10, 20, 200, 100);
        strcpy(w->Title, "ab");
        w->Icon = 64;
        for (int active = 0; active < 2; active++) {
            w->active = active;
            const auto prims = tfeedback([&] { w->draw(0, 0); });
            // The window's top edge is 20 + 100 = 120. For a title of 24 the bar starts at y 96,
            // the text at 98 and both icons at 120 - 12 - 9 = 99.
            const int t = f.title, top = 120 - t;
            char want[400];
            snprintf(want, sizeof want,
                     "R 10 20 210 120 (0.8 0.8 0.8 1); R 12 %d 208 118 (%s); %s; "
                     "T 32 %d (1 1 1 1) 2; I 64 13 %d (1 1 1 1); I 0 191 %d (1 1 1 1)",
                     top, active ? "0.382 0.463 0.63 1" : "0.5 0.5 0.5 1",
                     bevel(10, 20, 210, 120).c_str(), top + 2, 120 - t / 2 - 9, 120 - t / 2 - 9);
            EXPECT_EQ(tdescribe(prims), want) << f.lineheight << " " << active;
            const auto polys = tpolygons(prims);
            ASSERT_GE(polys.size(), 2u);
            // The frame is polygon 0 and the title bar polygon 1; the size check above keeps this
            // index valid.
            expectgradient(polys[1], active ? activeleft : grey, active ? activeright : light);
        }
        zrnode_delete(w);
    }
}

TEST_F(WindowDrawing, ScreenWindowFramesWhereItIsToldAndChildrenWhereItIs)
{
    open();
    zrdisplay_instance->ColorTitleLeftActive = {0.2f, 0.3f, 0.4f, 1};
    zrscreenwindow* w = make<zrscreenwindow>("zrscreenwindow", "w", screen, 7, 9, 300, 200);
    zrrectangle* r = make<zrrectangle>("zrrectangle", "r", w, 1, 1, 2, 2);
    r->Color = {0, 1, 0, 1};
    // The arguments differ from X and Y to tell the two origins apart. The frame starts at the
    // given (5, 6), while the child starts at the window's own position plus its offset: 7 + 1 = 8
    // and 9 + 1 = 10.
    const auto prims = tfeedback([&] { w->draw(5, 6); });
    // Drawn in batches: the child's rectangle touches none of the title's pixels, so it joins
    // the frame's plain rectangles, and the two icons go together; the bevel, over the child,
    // still comes last.
    EXPECT_EQ(tdescribe(prims), "R 5 6 305 206 (0.8 0.8 0.8 1); R 7 186 303 204 (0.2 0.3 0.4 1); "
                                "R 8 10 10 12 (0 1 0 1); "
                                "I 64 8 187 (1 1 1 1); I 0 286 187 (1 1 1 1); T 28 189 (1 1 1 1) 6; " +
                                    bevel(5, 6, 305, 206));
    expectgradient(tpolygons(prims)[1], {0.2f, 0.3f, 0.4f, 1}, {0.6666f, 0.8078f, 0.9255f, 1});
}

TEST_F(WindowDrawing, MenusAndPopupsShowFocusIconsAndSeparators)
{
    open();
    zrmenuitem* m = make<zrmenuitem>("zrmenuitem", "m", screen, 10, 20, 50, 20);
    strcpy(m->Text, "ab");
    EXPECT_EQ(tdescribe(tfeedback([&] { m->draw(0, 0); })), "T 12 22 (0 0 0 1) 2");
    zrdisplay_focus = m;
    EXPECT_EQ(tdescribe(tfeedback([&] { m->draw(0, 0); })),
              "R 10 20 60 40 (0.6 0.6 0.6 1); T 12 22 (0 0 0 1) 2");

    // Without items the popup writes a seven-glyph "<empty>" twice, white first and then grey one
    // pixel to the left and above.
    zrpopup* p = make<zrpopup>("zrpopup", "p", screen, 10, 20, 100, 30);
    EXPECT_EQ(tdescribe(tfeedback([&] { p->draw(0, 0); })),
              "R 10 20 110 50 (0.8 0.8 0.8 1); " + bevel(10, 20, 110, 50) +
                  "; T 34 26 (1 1 1 1) 7; T 33 27 (0.5 0.5 0.5 1) 7");

    zrpopupitem* item = make<zrpopupitem>("zrpopupitem", "i", p, 0, 0, 80, 20);
    // An empty text is a separator, even while it has the focus.
    zrdisplay_focus = item;
    EXPECT_EQ(tdescribe(tfeedback([&] { item->draw(10, 20); })),
              "L 10.5 23.5 90.5 23.5 (1 1 1 1); L 10.5 24.5 90.5 24.5 (0 0 0 1)");
    // A popup with an item shows no "<empty>".
    EXPECT_EQ(tdescribe(tfeedback([&] { p->draw(0, 0); })).substr(0, 31),
              "R 10 20 110 50 (0.8 0.8 0.8 1);");
    // Both "<empty>" texts start at x 33 or 34, so "T 3" would find either of them.
    EXPECT_EQ(tdescribe(tfeedback([&] { p->draw(0, 0); })).find("T 3"), std::string::npos);

    strcpy(item->Text, "ab");
    item->Icon = 2;
    // Any popup will do to bring up the submenu arrow, cell 1, at the right end: 90 - 16 = 74.
    item->Popup = p;
    EXPECT_EQ(tdescribe(tfeedback([&] { item->draw(10, 20); })),
              "R 10 20 90 40 (0 0 1 1); I 2 10 22 (1 1 1 1); I 1 74 20 (1 1 1 1); "
              "I 2 10 22 (1 1 1 1); T 30 22 (1 1 1 1) 2");
    zrdisplay_focus = nullptr;
    // Without the focus the background goes, and the arrow, the second drawing of icon 2 and the
    // text turn from white to black.
    EXPECT_EQ(tdescribe(tfeedback([&] { item->draw(10, 20); })),
              "I 2 10 22 (1 1 1 1); I 1 74 20 (0 0 0 1); I 2 10 22 (0 0 0 1); "
              "T 30 22 (0 0 0 1) 2");
    item->Icon = 9;
    item->Popup = nullptr;
    EXPECT_EQ(tdescribe(tfeedback([&] { item->draw(10, 20); })),
              "I 9 10 22 (1 1 1 1); T 30 22 (0 0 0 1) 2");
    item->Icon = 0;
    // Icon 0 draws nothing, yet the text stays at x 30: the icon's column is kept free.
    EXPECT_EQ(tdescribe(tfeedback([&] { item->draw(10, 20); })), "T 30 22 (0 0 0 1) 2");
}

TEST_F(WindowDrawing, OpenGlAreaMapsItsVolumeOntoItsRectangle)
{
    open();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    zropenglarea* a = make<zropenglarea>("zropenglarea", "a", screen, 100, 50, 200, 100);
    a->Function = drawarea;
    areacalls = 0;
    // Preset to a non-null address, so the null found afterwards must have come from the call.
    areaargument = &areacalls;
    GLfloat before[16], after[16];
    glGetFloatv(GL_PROJECTION_MATRIX, before);
    const auto prims = tfeedback([&] { zrdisplay_drawscreen(); });
    EXPECT_EQ(areacalls, 1);
    EXPECT_EQ(areaargument, nullptr);
    ASSERT_GE(prims.size(), 3u);
    // The volume from -1 to 1 spans the rectangle, so x -1, 0 and 1 land at 100, 200 and 300, and
    // y at 50, 100 and 150.
    const char* points[] = {"100 50 100 50", "200 100 200 100", "300 150 300 150"};
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(prims[i].kind, GL_POINT_TOKEN);
        EXPECT_EQ(prims[i].box(), points[i]);
    }
    // Another volume over another rectangle.
    a->X = 40;
    a->Y = 30;
    a->W = 100;
    a->H = 300;
    a->Left = 0;
    a->Right = 180;
    a->Lower = 0;
    a->Upper = 200;
    a->Near = -5;
    a->Far = 5;
    const auto moved = tfeedback([&] { a->draw(0, 0); });
    ASSERT_GE(moved.size(), 3u);
    // (0, 0) at the corner; (1, 1) a 180th of the width and a 200th of the height inside.
    EXPECT_EQ(moved[0].box(), "39.444 28.5 39.444 28.5");
    EXPECT_EQ(moved[1].box(), "40 30 40 30");
    EXPECT_NEAR(moved[2].minx(), 40 + 100 / 180.0, 1e-3);
    EXPECT_NEAR(moved[2].miny(), 30 + 300 / 200.0, 1e-3);
    // Back to the first rectangle and volume, which the pixel checks below rely on.
    a->X = 100, a->Y = 50, a->W = 200, a->H = 100;
    a->Left = a->Lower = -1, a->Right = a->Upper = 1, a->Near = 1, a->Far = 3;

    // The state around it is restored.
    glGetFloatv(GL_PROJECTION_MATRIX, after);
    // Compared without tolerance: the matrix must come back exactly as it was.
    for (int i = 0; i < 16; i++) EXPECT_EQ(before[i], after[i]) << i;
    GLint mode;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));

    // What it draws stays inside its rectangle.
    zrdisplay_drawscreen();
    // The rectangle covers x 100 to 299 and y 50 to 149; the points at 99, 300, 49 and 150 are the
    // first ones outside.
    const struct {
        int x, y;
        bool red;
    } cases[] = {{100, 50, true}, {299, 149, true}, {200, 100, true}, {99, 100, false},
                 {300, 100, false}, {200, 49, false}, {200, 150, false}};
    for (const auto& c : cases)
        EXPECT_EQ(pixel(c.x, c.y) == 0xff0000u, c.red) << c.x << "," << c.y;

    // An empty area has no volume: nothing is called or drawn, and no GL error.
    while (glGetError() != GL_NO_ERROR) {}
    areacalls = 0;
    // Zero and a negative size are tried for the width and the height separately, with the other
    // one valid, so each must stop the drawing by itself.
    for (int w : {0, -3}) {
        a->W = w;
        EXPECT_TRUE(tfeedback([&] { a->draw(0, 0); }).empty());
        a->W = 200;
        a->H = w;
        EXPECT_TRUE(tfeedback([&] { a->draw(0, 0); }).empty());
        a->H = 100;
    }
    EXPECT_EQ(areacalls, 0);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}
