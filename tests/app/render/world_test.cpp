// The world pass seen from straight above: which of the scenery's opaque meshes shows where they
// overlap, where the ground plane shows through, and where a turning object stands; the same
// whether the meshes fit the renderer's table or not.
#include <GL/gl.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "app/gamestate.h"
#include "app/render/render.h"
#include "app/world/scenery.h"
#include "engine/geometry/zrgeometry.h"
#include "engine/system/zrsystem.h"
#include "support/zrtestgl.h"

namespace {

// Camera height above the ground plane, m; at fov 0 the window spans the same distance each way.
constexpr float Eye = 50;

std::string quadtext(const char* name, float x0, float y0, float x1, float y1, float z,
                     const float rgb[3])
{
    char t[512];
    std::snprintf(t, sizeof t,
                  "g %s\nf v\ndiffuse %g %g %g 1\nv %g %g %g\nv %g %g %g\nv %g %g %g\nv %g %g %g\n"
                  "t 0 1 2\nt 0 2 3\n",
                  name, rgb[0], rgb[1], rgb[2], x0, y0, z, x1, y0, z, x1, y1, z, x0, y1, z);
    return t;
}

zrmesh* meshes(const std::string& text)
{
    return zrgeometry_readtext("w.obj", (const uint8_t*)text.data(), text.size());
}

const float Red[3] = {1, 0, 0}, Green[3] = {0, 1, 0}, Blue[3] = {0, 0, 1}, Yellow[3] = {1, 1, 0},
            Magenta[3] = {1, 0, 1}, Cyan[3] = {0, 1, 1};

class RenderWorldOrder : public ZrGlTest {
protected:
    SceneryObject objects[6] = {};
    GameState g;
    AircraftState a;
    float fov = 0;

    void SetUp() override
    {
        ZrGlTest::SetUp();
        zrsystemstate.width = size, zrsystemstate.height = size, zrsystemstate.aspect = 1;
        glViewport(0, 0, size, size);
        GlDefaultState();
        SceneryState& s = TheSceneryState;
        s = SceneryState{};
        s.world_size = 1000, s.fov_base = 0.2f, s.fov_factor = 5, s.ground_repeat = 1;
        s.ground_type = 81, s.cloud_height = 900;
        // The sky leaves the state the world expects and draws nothing: the ground is the
        // background, white without a texture.
        glNewList(SkyListSky, GL_COMPILE);
        glEnable(GL_CULL_FACE);
        glEnable(GL_DEPTH_TEST);
        glEndList();
        glNewList(SkyListClouds, GL_COMPILE);
        glEndList();

        // Under the ground plane, first in the list, yet over the ground.
        objects[0].geometry = meshes(quadtext("below", -30, 20, -20, 30, -1, Red));
        // Exactly the same square twice: the one listed later shows.
        objects[1].geometry = meshes(quadtext("first", 20, 20, 30, 30, 0.5f, Green) +
                                     quadtext("second", 20, 20, 30, 30, 0.5f, Blue));
        // The nearer square listed before the farther one still covers it.
        objects[2].geometry = meshes(quadtext("near", -30, -30, -20, -20, 2, Yellow));
        objects[3].geometry = meshes(quadtext("far", -32, -32, -18, -18, 1, Magenta));
        // An arm along x from a hub at (25, -25), turned a quarter about z: it points along y.
        objects[4].geometry = meshes(quadtext("arm", 2, -1, 8, 1, 0.5f, Cyan));
        objects[4].speed = 40, objects[4].angle = 90;
        objects[4].axis[2] = 1;
        objects[4].centre[0] = 25, objects[4].centre[1] = -25;
        for (int i = 0; i < 4; i++) objects[i].next = &objects[i + 1];
        s.objects = objects;

        const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        std::memcpy(a.model_matrix, m, sizeof m);
        a.viewer_position[2] = Eye;
        a.viewer_up[1] = 1;
        a.VIEW_MODE = 30;
        a.fov = &fov;
        g.aircraft_list = g.current_aircraft = &a;
        g.run_state = 0;
    }
    void TearDown() override
    {
        for (SceneryObject& o : objects) zrgeometry_free(&o.geometry);
        TheSceneryState = SceneryState{};
        glDeleteLists(SkyListSky, 2);
        ZrGlTest::TearDown();
    }
    // The colour at a point of the world, each channel 0 or 1.
    std::string colourat(const std::vector<uint8_t>& px, float x, float y, float z)
    {
        const float k = Eye / (Eye - z);
        const int wx = int((x * k / Eye + 1) * 0.5f * size), wy = int((y * k / Eye + 1) * 0.5f * size);
        const uint8_t* p = &px[((size_t)wy * size + wx) * 4];
        std::string out;
        for (int c = 0; c < 3; c++) out += p[c] > 200 ? '1' : p[c] < 55 ? '0' : '?';
        return out;
    }
};

TEST_F(RenderWorldOrder, NearestMeshShowsTiesGoToTheLaterAndTheGroundFillsTheRest)
{
    // A sixth object of many tiny meshes, far out of sight, takes the scenery past the table
    // that orders the drawing.
    std::string many;
    for (int i = 0; i < 4100; i++) many += quadtext("speck", 400, 400, 400.01f, 400.01f, 0, Red);
    for (bool crowded : {false, true}) {
        SCOPED_TRACE(crowded ? "more meshes than the table holds" : "meshes in the table");
        if (crowded) {
            objects[5].geometry = meshes(many);
            ASSERT_TRUE(objects[5].geometry);
            objects[4].next = &objects[5];
        }
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        RenderFrame(&g, &a);
        const std::vector<uint8_t> px = readpixels(0, 0, size, size);
        const struct {
            float x, y, z;
            const char* rgb;
        } cases[] = {
            {-25, 25, -1, "100"},    // below the ground plane, still over it
            {25, 25, 0.5f, "001"},   // the later of two equal squares
            {-25, -25, 2, "110"},    // the nearer over the farther
            {-19, -19, 1, "101"},    // the farther one's rim outside the nearer
            {25, -20, 0.5f, "011"},  // the turned arm
            {30, -25, 0.5f, "111"},  // where it pointed before turning: ground
            {0, 0, 0, "111"},        // ground between the squares
        };
        for (const auto& c : cases)
            EXPECT_EQ(colourat(px, c.x, c.y, c.z), c.rgb) << c.x << " " << c.y;
        // The pass leaves the depth test as the rest of the frame expects it.
        GLint func = 0;
        glGetIntegerv(GL_DEPTH_FUNC, &func);
        EXPECT_EQ(func, GL_LEQUAL);
    }
}

}   // namespace
