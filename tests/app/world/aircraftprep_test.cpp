// Aircraft preparation on a real OpenGL context: the mesh file, the shadow rendered from above
// and read back, the propeller blur disc, moves by hand.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

#include "app/world/aircraftprep.h"
#include "dynamics/parts.h"
#include "engine/geometry/zrgeometry.h"
#include "engine/gl/zrgltexture.h"
#include "engine/system/zrsystem.h"
#include "support/zrtestgl.h"

namespace {

// A box from (0, -1, -zhalf) to (2, 1, zhalf): its top and bottom faces.
std::string boxobj(float zhalf)
{
    std::string text = "g body\nf nv\n";
    for (float z : {zhalf, -zhalf}) {
        for (auto xy : {std::pair{0, -1}, std::pair{2, -1}, std::pair{2, 1}, std::pair{0, 1}})
            text += "v " + std::to_string(xy.first) + " " + std::to_string(xy.second) + " " +
                    std::to_string(z) + " 0 0 1\n";
    }
    return text + "t 0 1 2\nt 0 2 3\nt 4 5 6\nt 4 6 7\n";
}

class AircraftPrep : public ZrGlTest {
protected:
    void SetUp() override
    {
        ZrGlTest::SetUp();
        zrsystemstate.width = size;
        zrsystemstate.height = size;
        zrsystem_resetlog();
        game.gl_procedural_texture_size = 64;
        snprintf(a.name, sizeof a.name, "box");
    }
    void TearDown() override
    {
        zrgeometry_free(&a.meshes);
        ZrGlTest::TearDown();
    }
    // The box's mesh on a part whose frame moves it by (x, y).
    void loadbox(float zhalf, float x = 0, float y = 0)
    {
        zrtest_writefile("aircraft/box.obj", boxobj(zhalf));
        ASSERT_EQ(AircraftLoadObj(&a), 1);
        body.X = {1, 0, 0};
        body.Y = {0, 1, 0};
        body.Z = {0, 0, 1};
        body.R = {x, y, 0};
        body.ww = 1;
        body.mesh = a.meshes;
        a.part_list = &body;
    }
    GameState game;
    AircraftState a;
    object body;
};

}   // namespace

TEST_F(AircraftPrep, MeshFileLoadsFromTheAircraftFolder)
{
    EXPECT_EQ(AircraftLoadObj(&a), 0);
    EXPECT_EQ(a.meshes, nullptr);
    zrtest_writefile("aircraft/box.obj", boxobj(0.25f));
    EXPECT_EQ(AircraftLoadObj(&a), 1);
    ASSERT_NE(a.meshes, nullptr);
    EXPECT_EQ(a.meshes->vertexcount, 8u);
    // A name that leaves the folder is not loaded.
    zrtest_writefile("outside.obj", boxobj(0.25f));
    AircraftState b;
    snprintf(b.name, sizeof b.name, "../outside");
    EXPECT_EQ(AircraftLoadObj(&b), 0);
    EXPECT_EQ(b.meshes, nullptr);
}

// The box sits at x -2.5 to -0.5, y -0.5 to 1.5 in the model: the bounds reach the origin
// all the same (max.x 0).
TEST_F(AircraftPrep, ShadowIsTheModelSeenFromAboveBlurred)
{
    loadbox(0.25f, -2.5f, 0.5f);
    ShadowGenerate(game, a);
    const float radius = std::sqrt(2.5f * 2.5f + 0.5f * 0.5f + 0.25f * 0.25f);   // the min corner
    EXPECT_NEAR(a.gather_radius, radius, 1e-5f);
    const float lo[3] = {-2.75f, -0.55f, -0.275f}, hi[3] = {0, 1.65f, 0.275f};
    for (int i = 0; i < 3; i++) {
        EXPECT_NEAR(a.bounds_min[i], lo[i], 1e-5f) << i;
        EXPECT_NEAR(a.bounds_max[i], hi[i], 1e-5f) << i;
    }
    const float quad[4][5] = {{0, 0, -2.75f, -0.55f, 0}, {1, 0, 0, -0.55f, 0},
                              {1, 1, 0, 1.65f, 0}, {0, 1, -2.75f, 1.65f, 0}};
    for (int v = 0; v < 4; v++)
        for (int k = 0; k < 5; k++) EXPECT_NEAR(a.shadow_quad[v][k], quad[v][k], 1e-5f) << v << k;
    std::string log = zrtest_readfile("zr.log");
    char line[64];
    snprintf(line, sizeof line, "generating shadow=%f max radius\n", radius);
    EXPECT_NE(log.find(line), std::string::npos) << log;

    zrgltexture* t = a.shadow_texture;
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t->path, "Shadow");
    EXPECT_EQ(t->width, 64);
    EXPECT_EQ(t->format, (int32_t)zrgl_formatalpha);
    auto alpha = [&](int col, int row) { return (int)t->pixels[row * 64 + col]; };
    // Of 64 texels over 2.75 m and 2.2 m, the box covers columns 5.8 to 52.4 and rows 1.5
    // to 59.6; the blur reaches 4 texels beyond.
    EXPECT_GE(alpha(29, 30), 190);
    EXPECT_LE(alpha(29, 30), 200);
    EXPECT_EQ(alpha(0, 30), 0);
    EXPECT_GT(alpha(3, 30), 0);
    EXPECT_LT(alpha(6, 30), alpha(29, 30));
    EXPECT_GT(alpha(50, 30), 0);
    EXPECT_EQ(alpha(63, 30), 0);      // between the model and the origin: no model
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
}

TEST_F(AircraftPrep, ShadowFitsTheWindowAndAFlatModelCastsNone)
{
    game.gl_procedural_texture_size = 512;
    loadbox(0);
    ShadowGenerate(game, a);
    ASSERT_NE(a.shadow_texture, nullptr);
    EXPECT_EQ(a.shadow_texture->width, int(size));   // rendered in the window: at most its size
    EXPECT_EQ(a.bounds_min[2], 0.0f);
    EXPECT_EQ(a.bounds_max[2], 0.0f);
    for (int i = 0; i < size * size; i++) ASSERT_EQ(a.shadow_texture->pixels[i], 0) << i;

    // No meshes at all: a zero box.
    AircraftState empty;
    ShadowGenerate(game, empty);
    EXPECT_EQ(empty.gather_radius, 0.0f);
    EXPECT_EQ(empty.shadow_quad[2][2], 0.0f);
}

// n = 256: h = 128, u = (i - 127) / 128, v = (j - 127) / 128; alpha = 0.3 (1 - r) + 0.2 r +
// max(0, sin^2 - 0.85), times 255, truncated.
TEST_F(AircraftPrep, PropellerBlurDiscTable)
{
    game.gl_procedural_texture_size = 256;
    PropBlurrGenerate(game, a);
    zrgltexture* t = a.propblur_texture;
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t->path, "PropBlurr");
    EXPECT_EQ(t->format, (int32_t)zrgl_formatalpha);
    struct {
        int i, j, alpha;
    } texels[] = {
        {127, 127, 114},   // hub: 0.3 + the band at its full 0.15 = 0.45
        {191, 127, 63},    // u 0.5 across the band: 0.15 + 0.1 = 0.25
        {127, 191, 102},   // v 0.5 along the band: 0.25 + 0.15 = 0.4
        {255, 127, 51},    // u 1, the rim: 0.2
        {0, 127, 51},      // u -127/128: 0.3 x 0.0078 + 0.2 x 0.9922 = 0.2008
        {127, 0, 89},      // v -127/128 along the band: 0.2008 + 0.15
        {159, 223, 69},    // (0.25, 0.75): sin^2 0.9, r 0.7906: 0.2209 + 0.05
        {95, 223, 69},     // (-0.25, 0.75): the same
        {0, 0, 0},         // outside the disc
        {255, 200, 0},
    };
    for (auto x : texels) EXPECT_EQ((int)t->pixels[x.j * 256 + x.i], x.alpha) << x.i << "," << x.j;
}

TEST_F(AircraftPrep, SetPoseMovesAndTurnsAboutTheVertical)
{
    game.current_aircraft = &a;
    for (int i = 0; i < 16; i++) a.model_matrix[i] = i % 5 == 0 ? 1.0f : 0.0f;
    a.velocity[0] = 7;
    AircraftSetPose(game, 1, 2, 3, 0);
    EXPECT_EQ(a.model_matrix[0], 1.0f);
    EXPECT_EQ(a.model_matrix[1], 0.0f);
    const float deg5 = 5 * 3.14159265f / 180;
    AircraftSetPose(game, 4, 5, 6, deg5);
    EXPECT_NEAR(a.model_matrix[0], std::cos(deg5), 1e-6f);
    EXPECT_NEAR(a.model_matrix[1], -std::sin(deg5), 1e-6f);
    EXPECT_NEAR(a.model_matrix[4], std::sin(deg5), 1e-6f);
    EXPECT_NEAR(a.model_matrix[5], std::cos(deg5), 1e-6f);
    EXPECT_EQ(a.model_matrix[10], 1.0f);
    EXPECT_EQ(a.model_matrix[12], 4.0f);
    EXPECT_EQ(a.model_matrix[14], 6.0f);
    EXPECT_EQ(a.pose_rows[0 * 4 + 3], 4.0f);
    EXPECT_EQ(a.pose_rows[1 * 4 + 0], a.model_matrix[1]);
    EXPECT_EQ(a.velocity[0], 7.0f);
}

// Propeller and rotor meshes count in the bounds but are drawn with their discs, not in the
// shadow picture.
TEST_F(AircraftPrep, PropellersAndRotorsAreNotInTheShadowPicture)
{
    loadbox(0.25f, -1, 0);
    for (int32_t type : {2, 10, 0}) {
        body.Type = type;
        ShadowGenerate(game, a);
        EXPECT_NEAR(a.bounds_min[0], -1.1f, 1e-5f);
        int strongest = 0;
        for (int i = 0; i < 64 * 64; i++) strongest = std::max(strongest, (int)a.shadow_texture->pixels[i]);
        EXPECT_EQ(strongest > 0, type == 0) << type;
        zrgl_releasetexture(a.shadow_texture);
    }
}
