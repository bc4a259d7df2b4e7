// What the shadow, the discs, the aircraft model and the head-up display draw, read back
// through GL feedback (positions and colours) and as pixels.
#include <GL/gl.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/gamestate.h"
#include "app/render/render.h"
#include "app/world/scenery.h"
#include "dynamics/parts.h"
#include "engine/collision/zrcollision.h"
#include "engine/geometry/zrgeometry.h"
#include "engine/gl/zrgltext.h"
#include "engine/gl/zrgltexture.h"
#include "engine/system/zrsystem.h"
#include "support/zrtestgl.h"

namespace {

struct Vertex {
    float x, y, z, r, g, b, a;
};
using Polygon = std::vector<Vertex>;

// Ortho of the window with depth -100..100: a vertex's z comes back as 0.5 - z/200.
class RenderDraw : public ZrGlTest {
protected:
    void SetUp() override
    {
        ZrGlTest::SetUp();
        zrsystemstate.width = size, zrsystemstate.height = size, zrsystemstate.aspect = 1;
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, size, 0, size, -100, 100);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_LIGHTING);
        glDisable(GL_CULL_FACE);
    }
    void TearDown() override
    {
        zrcollision_world.shadowareas[0] = nullptr;
        ZrGlTest::TearDown();
    }
    std::vector<Polygon> feedback(const std::function<void()>& draw)
    {
        static float buffer[1 << 16];
        glFeedbackBuffer(1 << 16, GL_3D_COLOR, buffer);
        glRenderMode(GL_FEEDBACK);
        draw();
        const int n = glRenderMode(GL_RENDER);
        std::vector<Polygon> out;
        for (int i = 0; i < n;) {
            const int token = int(buffer[i++]);
            int count = token == GL_POLYGON_TOKEN ? int(buffer[i++]) : token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN ? 2 : 1;
            Polygon p;
            for (int k = 0; k < count; k++, i += 7)
                p.push_back({buffer[i], buffer[i + 1], (0.5f - buffer[i + 2]) * 200, buffer[i + 3],
                             buffer[i + 4], buffer[i + 5], buffer[i + 6]});
            out.push_back(p);
        }
        return out;
    }
    // The rasteriser hands polygons back as fans of triangles: put each polygon of the given
    // vertex counts together again.
    static std::vector<Polygon> fans(const std::vector<Polygon>& triangles, std::vector<int> counts)
    {
        std::vector<Polygon> out;
        size_t t = 0;
        for (int n : counts) {
            if (t + (size_t)(n - 2) > triangles.size()) break;
            Polygon p = triangles[t];
            for (int k = 1; k < n - 2; k++) p.push_back(triangles[t + (size_t)k][2]);
            t += (size_t)(n - 2);
            out.push_back(p);
        }
        return out;
    }
    static float minx(const Polygon& p)
    {
        float m = 1e9f;
        for (const Vertex& v : p) m = std::min(m, v.x);
        return m;
    }
    static float maxx(const Polygon& p)
    {
        float m = -1e9f;
        for (const Vertex& v : p) m = std::max(m, v.x);
        return m;
    }
};

// A ground area: the plane n·p = d bounded by x0 <= x <= x1 and y0 <= y <= y1.
struct Area {
    zrcollisionarea area = {};
    zrcollisionplane edges[4] = {};
    Area(const float n[3], float d, float x0, float x1, float y0, float y1)
    {
        std::memcpy(area.normal, n, 12);
        area.distance = d;
        const float planes[4][4] = {{1, 0, 0, x0}, {-1, 0, 0, -x1}, {0, 1, 0, y0}, {0, -1, 0, -y1}};
        for (int i = 0; i < 4; i++) {
            std::memcpy(edges[i].normal, planes[i], 12);
            edges[i].distance = planes[i][3];
            edges[i].next = i < 3 ? &edges[i + 1] : nullptr;
        }
        area.edges = edges;
    }
};

void placeshadowquad(AircraftState* a, float x, float y, float z)
{
    const float quad[4][5] = {{0, 0, -10, -5, 0}, {1, 0, 10, -5, 0}, {1, 1, 10, 5, 0}, {0, 1, -10, 5, 0}};
    std::memcpy(a->shadow_quad, quad, sizeof quad);
    const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1};
    std::memcpy(a->model_matrix, m, sizeof m);
}

void setframe(object* part, float x, float y, float z)
{
    part->X = {1, 0, 0}, part->Y = {0, 1, 0}, part->Z = {0, 0, 1}, part->R = {x, y, z};
    part->ww = 1;
}

zrmesh* triangle(const char* name, float size, int transparent)
{
    std::string t = std::string("g ") + name + "\nf v\ndiffuse 0.5 0.25 1 1\nv 0 0 0\nv " +
                    std::to_string(size) + " 0 0\nv 0 " + std::to_string(size) + " 0\nt 0 1 2\n";
    zrmesh* m = zrgeometry_readtext("m.obj", (const uint8_t*)t.data(), t.size());
    if (m) m->transparent = transparent;
    return m;
}

}   // namespace

TEST_F(RenderDraw, ShadowLiesOnTheAreasUnderTheAircraftAndIsSplitAtTheirEdges)
{
    const float up[3] = {0, 0, 1};
    Area left(up, 0, 0, 50, 0, 100), right(up, 0, 50, 100, 0, 100);
    // A slope rising along y: 0.6 y + 0.8 z = 8 (z 10 at y 0).
    const float slope[3] = {0, 0.6f, 0.8f};
    Area hill(slope, 8, 150, 250, 0, 100);
    zrcollision_world.shadowareas[0] = &left.area;
    zrcollision_world.shadowareas[1] = &right.area;
    zrcollision_world.shadowareas[2] = &hill.area;
    zrcollision_world.shadowareas[3] = nullptr;
    AircraftState a;
    placeshadowquad(&a, 45, 50, 7);   // 35..55: over both flat areas
    std::vector<Polygon> got = feedback([&] { RenderShadow(&a, a.model_matrix); });
    ASSERT_EQ(got.size(), 4u);
    got = fans(got, {4, 4});
    EXPECT_FLOAT_EQ(minx(got[0]), 35);
    EXPECT_FLOAT_EQ(maxx(got[0]), 50);
    EXPECT_FLOAT_EQ(minx(got[1]), 50);
    EXPECT_FLOAT_EQ(maxx(got[1]), 55);
    for (const Polygon& p : got)
        for (const Vertex& v : p) {
            EXPECT_NEAR(v.z, 0.02f, 1e-3);
            EXPECT_NEAR(v.r, 0.1f, 0.01f);
            EXPECT_NEAR(v.a, 0.65f, 0.01f);
        }

    placeshadowquad(&a, 200, 50, 30);   // wholly over the slope: one quadrangle on it
    got = feedback([&] { RenderShadow(&a, a.model_matrix); });
    ASSERT_EQ(got.size(), 2u);
    got = fans(got, {4});
    for (const Vertex& v : got[0]) EXPECT_NEAR(v.z, (8 - 0.6f * v.y) / 0.8f + 0.02f, 2e-3);

    placeshadowquad(&a, 120, 50, 5);    // between the areas: nothing
    EXPECT_TRUE(feedback([&] { RenderShadow(&a, a.model_matrix); }).empty());
    // The shadow does not write depth.
    GLboolean mask = 0;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
    EXPECT_TRUE(mask);
}

TEST_F(RenderDraw, DiscsForRotorsAndPropellersThenTheirBlades)
{
    rotor r;
    propeller p;
    wing w;
    r.Type = 10, r.Radius = 20;
    p.Type = 2, p.Radius = 5;
    w.Type = 0;
    setframe(&r, 100, 100, 0);
    setframe(&p, 30, 40, 0);
    setframe(&w, 0, 0, 0);
    w.mesh = triangle("w", 1, 0);      // not a spinning part: never drawn here
    p.mesh = triangle("blade", 8, 1);  // drawn even though marked transparent
    r.next = &w, w.next = &p;
    AircraftState a;
    a.part_list = &r;
    const std::vector<Polygon> got = fans(feedback([&] { RenderDiscs(&a); }), {4, 4, 4, 4, 3});
    ASSERT_EQ(got.size(), 5u);
    const struct {
        float cx, cy, radius, grey;
    } discs[4] = {{100, 100, 20, 0.1f}, {100, 100, 20, 0.2f}, {30, 40, 5, 0.3f}, {30, 40, 5, 0.3f}};
    for (int i = 0; i < 4; i++) {
        ASSERT_EQ(got[i].size(), 4u) << i;
        EXPECT_FLOAT_EQ(minx(got[i]), discs[i].cx - discs[i].radius) << i;
        EXPECT_FLOAT_EQ(maxx(got[i]), discs[i].cx + discs[i].radius) << i;
        EXPECT_NEAR(got[i][0].y, discs[i].cy - discs[i].radius, 1e-3) << i;
        EXPECT_NEAR(got[i][0].r, discs[i].grey, 0.01f) << i;
    }
    // Upper face counter-clockwise seen from above, lower face clockwise.
    EXPECT_GT(got[0][1].x, got[0][0].x);
    EXPECT_GT(got[1][1].y, got[1][0].y);
    // The blade at the propeller's frame, in its diffuse colour.
    ASSERT_EQ(got[4].size(), 3u);
    EXPECT_FLOAT_EQ(got[4][0].x, 30);
    EXPECT_FLOAT_EQ(got[4][1].x, 38);
    EXPECT_NEAR(got[4][0].b, 1, 0.01f);
    zrgeometry_free(&w.mesh);
    zrgeometry_free(&p.mesh);

    AircraftState none;   // no spinning part: nothing at all
    none.part_list = &w;
    w.next = nullptr;
    EXPECT_TRUE(feedback([&] { RenderDiscs(&none); }).empty());
}

TEST_F(RenderDraw, AircraftModelOpaqueFirstAtThePartFramesWithoutSpinningParts)
{
    dummy body;
    wing glass;
    propeller prop;
    body.Type = 6, glass.Type = 0, prop.Type = 2;
    setframe(&body, 10, 20, 0);
    setframe(&glass, 50, 60, 0);
    setframe(&prop, 90, 90, 0);
    glass.mesh = triangle("glass", 4, 1);
    body.mesh = triangle("body", 6, 0);
    prop.mesh = triangle("prop", 2, 0);
    glass.next = &body, body.next = &prop;   // the transparent part comes first in the list
    AircraftState a;
    a.part_list = &glass;
    GameState g;
    glTranslatef(100, 100, 0);   // the model matrix
    const std::vector<Polygon> got = feedback([&] { RenderAircraftModel(&g, &a); });
    ASSERT_EQ(got.size(), 2u);
    EXPECT_FLOAT_EQ(got[0][0].x, 110);
    EXPECT_FLOAT_EQ(got[0][0].y, 120);
    EXPECT_FLOAT_EQ(maxx(got[0]), 116);
    EXPECT_FLOAT_EQ(got[1][0].x, 150);
    EXPECT_FLOAT_EQ(maxx(got[1]), 154);
    // The modelview is left as it was.
    float m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    EXPECT_FLOAT_EQ(m[12], 100);
    zrgeometry_free(&glass.mesh);
    zrgeometry_free(&body.mesh);
    zrgeometry_free(&prop.mesh);
}

TEST_F(RenderDraw, WindIndicatorTurnsAndScalesAndVarioBarRises)
{
    HudWindArrow = zrgl_createtexture("warrow", zrgl_formatrgba, 4, 4, zrgl_filterlinear,
                                      zrgl_wrapclamp, zrgl_wrapclamp, 0);
    HudNoWind = zrgl_createtexture("woff", zrgl_formatrgba, 4, 4, zrgl_filterlinear,
                                   zrgl_wrapclamp, zrgl_wrapclamp, 0);
    GameState g;
    AircraftState a;
    a.model_matrix[0] = 1;   // heading along +x
    g.show_wind = 1;
    const float W = float(size);
    const struct {
        float direction, strength;
        float x0, y0;   // where the first corner lands
    } cases[] = {
        {0, 1, W - 96 - 50, 58 - 50},
        {0.5f, 1, W - 96 - 50, 58 + 50},   // turned by -90 degrees
        {0, 0.01f, W - 96 - 50 * 0.1585f, 58 - 50 * 0.1585f},
        {0, 0, W - 146, 8},                // calm: the other picture, unturned
    };
    for (const auto& c : cases) {
        a.channels[30] = c.direction, a.channels[31] = c.strength;
        const std::vector<Polygon> got = fans(feedback([&] { RenderHud(&g, &a); }), {4});
        ASSERT_EQ(got.size(), 1u);
        EXPECT_NEAR(got[0][0].x, c.x0, 1e-2) << c.direction << " " << c.strength;
        EXPECT_NEAR(got[0][0].y, c.y0, 1e-2) << c.direction << " " << c.strength;
    }
    zrgl_releasetexture(HudWindArrow);
    HudWindArrow = nullptr;
    EXPECT_TRUE(feedback([&] { a.channels[31] = 1; RenderHud(&g, &a); }).empty());
    zrgl_releasetexture(HudNoWind);
    HudNoWind = nullptr;

    g.show_wind = 0, g.show_vario = 1;
    a.vario = 0.5f;
    // Box and bar (two triangles each), then the outline and the middle line.
    const std::vector<Polygon> bar = fans(feedback([&] { RenderHud(&g, &a); }), {4, 4});
    ASSERT_EQ(bar.size(), 2u);
    EXPECT_FLOAT_EQ(bar[1][2].y, 58 + 25);
    EXPECT_FLOAT_EQ(bar[1][0].x, W - 32);
}

namespace {

// The shipped font on a grey background, for the drawings of text.
class RenderText : public RenderDraw {
protected:
    zrfont font = {};
    void SetUp() override
    {
        RenderDraw::SetUp();
        ASSERT_EQ(zrgl_loadfont((zrtest_sourcedir() + "/data/texture/arial8b.zrf").c_str(), &font,
                                zrgl_filternearest), 1);
        zrgl_uploadtexture(font.texture);
        zrgl_setfont(&font);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glEnable(GL_TEXTURE_2D);
        glClearColor(0.5f, 0.5f, 0.5f, 1);
    }
    void TearDown() override
    {
        zrgl_setfont(nullptr);
        RenderHudForgetRefusals();
        RenderDraw::TearDown();
    }
    std::vector<uint8_t> draw(const std::function<void()>& f)
    {
        glClear(GL_COLOR_BUFFER_BIT);
        f();
        return readpixels(0, 0, size, size);
    }
    int grey(const std::vector<uint8_t>& px, int x, int y) { return px[((size_t)y * size + x) * 4]; }
};

}   // namespace

TEST_F(RenderText, ReadingsFollowPauseAndHostileFormatsAreDrawnAsText)
{
    GameState g;
    AircraftState a;
    g.run_state = 1;
    g.show_fps = 1, g.show_velocity = 1, g.show_altitude = 1;
    g.fps = 60;
    a.velocity[0] = 10;
    const char* formats[4] = {"%.1f km/h", nullptr, "%s%s%n", "%.0f fps"};
    std::memcpy(g.hud_formats, formats, sizeof formats);
    zrsystem_resetlog();
    const std::vector<uint8_t> hud = draw([&] { RenderHud(&g, &a); });
    // The same line written out by hand: the altitude's format refused and shown as it is.
    const std::vector<uint8_t> expected = draw([&] {
        glColor4f(1, 1, 1, 1);
        int x = 3;
        for (const char* text : {"Pause", "36.0 km/h", "%s%s%n", "60 fps"}) {
            zrgl_drawtext(x, 1, text);
            x += (int)zrgl_textwidth(text) + 10;
        }
    });
    EXPECT_EQ(hud, expected);
    // Logged once, not at every frame.
    draw([&] { RenderHud(&g, &a); });
    int refusals = 0;
    for (const char* line = zrlogtext; line < zrlogtext + zrsystem_logtextlength; line += std::strlen(line) + 1)
        refusals += std::strstr(line, "hud: format '%s%s%n' refused") != nullptr;
    EXPECT_EQ(refusals, 1);
    // Running: no "Pause", the readings start at the left.
    g.run_state = 0;
    g.show_velocity = g.show_altitude = 0;
    const std::vector<uint8_t> running = draw([&] { RenderHud(&g, &a); });
    EXPECT_EQ(running, draw([&] { glColor4f(1, 1, 1, 1); zrgl_drawtext(3, 1, "60 fps"); }));
}

TEST_F(RenderText, MessageStaysUntilItsTimeIsUp)
{
    GameState g;
    AircraftState a;
    std::strcpy(g.message_text, "Wind 3 m/s");
    g.message_timer = 0.03f;
    g.dt = 0.02f;
    const int h = zrgl_fontlineheight(&font);
    const int inside = size / 5 - h + 1;   // a row of the box under the text
    std::vector<uint8_t> px = draw([&] { RenderHud(&g, &a); });
    EXPECT_LT(grey(px, size / 2, inside), 40);   // black at 0.8 over the grey
    EXPECT_GT(grey(px, 2, inside), 120);
    EXPECT_NEAR(g.message_timer, 0.01f, 1e-6);
    px = draw([&] { RenderHud(&g, &a); });       // the frame that ends it still shows it
    EXPECT_LT(grey(px, size / 2, inside), 40);
    px = draw([&] { RenderHud(&g, &a); });
    EXPECT_GT(grey(px, size / 2, inside), 120);
}

TEST_F(RenderText, ConsoleShowsTheLastLogLinesFromTheTop)
{
    zrsystem_resetlog();
    zrsystem_log("first line\n");
    zrsystem_log("second line\n");
    zrsystem_log("third line\n");
    const int h = zrgl_fontlineheight(&font);
    const int lines = size / h - 2;   // the band fits the test window with room under it
    const std::vector<uint8_t> px = draw([&] { RenderTextLines(lines); });
    auto whites = [&](int y0, int y1) {
        int n = 0;
        for (int y = y0; y < y1; y++)
            for (int x = 0; x < 100; x++) n += grey(px, x, y) > 200;
        return n;
    };
    // The band of lines is darkened, the window under it is not.
    const int band = size - lines * h;
    EXPECT_NEAR(grey(px, size - 1, band + 1), 64, 3);
    EXPECT_NEAR(grey(px, size - 1, band - 2), 128, 2);
    // Three lines of text at the top, nothing below them.
    for (int line = 1; line <= 3; line++) EXPECT_GT(whites(size - h * line, size - h * (line - 1)), 10) << line;
    EXPECT_EQ(whites(band, size - 3 * h), 0);
}

TEST_F(RenderDraw, ModelViewShowsOnlyTheModel)
{
    SceneryState& s = TheSceneryState;
    s = SceneryState{};
    s.world_size = 8000, s.fov_base = 0.2f, s.fov_factor = 5, s.ground_type = 81, s.cloud_height = 350;
    dummy body;
    rotor r;
    body.Type = 6, r.Type = 10, r.Radius = 1;
    setframe(&body, 0, 0, 0);
    setframe(&r, 0, 0, 0.3f);
    body.mesh = triangle("body", 0.5f, 0);
    r.mesh = triangle("blades", 1, 0);
    body.next = &r;
    AircraftState a;
    a.part_list = &body;
    const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 5, 1};
    std::memcpy(a.model_matrix, m, sizeof m);
    a.viewer_position[0] = -20, a.viewer_position[2] = 6;
    a.viewer_up[2] = 1;
    a.VIEW_MODE = 30;
    float fov = 0;
    a.fov = &fov;
    a.gather_radius = 5;
    GameState g;
    g.aircraft_list = g.current_aircraft = &a;
    // The world view draws the ground, the model, its disc and blades; the model views only
    // the model.
    g.run_state = 0;
    const size_t world = feedback([&] { RenderFrame(&g, &a); }).size();
    EXPECT_GE(world, 1u + 4u + 1u);
    for (int state : {2, 4}) {
        g.run_state = state;
        const std::vector<Polygon> got = feedback([&] { RenderFrame(&g, &a); });
        EXPECT_EQ(got.size(), 1u) << state;
    }

    // The cloud layer (list 2, here one green triangle in sight) comes before everything else
    // while the viewer is below it, and last when the viewer is at its height.
    glNewList(SkyListClouds, GL_COMPILE);
    glColor4f(0, 1, 0, 1);
    glBegin(GL_TRIANGLES);
    glVertex3f(-10, -1, 5.5f), glVertex3f(-10, 1, 5.5f), glVertex3f(-10, 0, 6);
    glEnd();
    glEndList();
    g.run_state = 0;
    for (int height : {7, 6}) {
        s.cloud_height = height;
        const std::vector<Polygon> got = feedback([&] { RenderFrame(&g, &a); });
        std::vector<size_t> green;
        for (size_t i = 0; i < got.size(); i++)
            if (got[i][0].g > 0.9f && got[i][0].r < 0.1f) green.push_back(i);
        ASSERT_EQ(green.size(), 1u) << height;
        if (height == 7) {
            EXPECT_LT(green[0], got.size() - 5) << "before the model, disc and blades";
        } else {
            EXPECT_EQ(green[0], got.size() - 1);
        }
    }
    glDeleteLists(SkyListClouds, 1);
    zrgeometry_free(&body.mesh);
    zrgeometry_free(&r.mesh);
    s = SceneryState{};
}
