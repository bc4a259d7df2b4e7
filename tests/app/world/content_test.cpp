// The shipped sceneries as the program loads them: every object file present, start positions
// on their ground, the runway, the pond's water, the house's floor and table.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "app/gamestate.h"
#include "app/world/scenery.h"
#include "dynamics/parts.h"
#include "engine/collision/zrcollision.h"
#include "engine/gl/zrgltexture.h"
#include "engine/system/zrsystem.h"
#include "support/zrtest.h"
#include "worldstate.h"

namespace {

SceneryState& S = TheSceneryState;
zrcollisionworld& W = zrcollision_world;

class Content : public ZrTempDir {
protected:
    ZrWorldState found;
    void SetUp() override
    {
        ZrTempDir::SetUp();
        found.save();
    }
    void load(const char* name)
    {
        for (const char* sub : {"scenery", "texture"})
            std::filesystem::create_directory_symlink(zrtest_sourcedir() + "/data/" + sub, sub);
        std::strcpy(S.name, name);
        SceneryLoad(&TheGameState, &S);
    }
    void TearDown() override
    {
        found.restore();
        ZrTempDir::TearDown();
    }
    float ground(float x, float y, float z)
    {
        const float p[3] = {x, y, z};
        return zrcollision_groundheight(&W, p, nullptr);
    }
    // The first surface a vertical segment from z0 down to z1 at (x, y) goes through.
    int32_t surfacebelow(float x, float y, float z0, float z1)
    {
        const float p[3] = {x, y, (z0 + z1) / 2};
        zrcollision_gather(&W, p, (z0 - z1) / 2 + 1);
        ContactRecord r;
        r.point_a = {x, y, z0};
        r.point_b = {x, y, z1};
        zrcollision_probe(&W, &r);
        return r.hits ? r.hit_surface[0] : 0;
    }
};

bool poweroftwo(int32_t n) { return n > 0 && (n & (n - 1)) == 0; }

void expectcomplete(const SceneryState& s)
{
    for (SceneryObject* o = s.objects; o; o = o->next) EXPECT_NE(o->geometry, nullptr) << o->path;
    EXPECT_GE(s.start_count, 1);
    EXPECT_GT(s.cube[0], 0);
    EXPECT_GT(TheGameState.viewer_limits[4], TheGameState.viewer_limits[3]);
    ASSERT_NE(s.cloud_texture, nullptr);
    EXPECT_TRUE(poweroftwo(s.cloud_texture->width) && poweroftwo(s.cloud_texture->height));
    EXPECT_GT(W.trianglecount, 0);
    EXPECT_LT(W.nodecount, (int32_t)zrcollision_maxnodes);
}

TEST_F(Content, TheIsleIsAnIslandAirfieldWithAPond)
{
    load("isle");
    expectcomplete(S);
    EXPECT_EQ(S.ground_type, (int32_t)SceneryGroundPlane);
    ASSERT_NE(S.ground_texture, nullptr);
    EXPECT_TRUE(poweroftwo(S.ground_texture->width) && poweroftwo(S.ground_texture->height));
    EXPECT_EQ(S.start_count, 3);
    EXPECT_EQ(S.transparent_count, 1);
    int turning = 0;
    for (SceneryObject* o = S.objects; o; o = o->next) turning += o->speed != 0;
    EXPECT_EQ(turning, 1);

    // Each start: the aircraft a little above its ground, the pilot standing on his.
    for (int k = 0; k < S.start_count; k++) {
        SCOPED_TRACE(k);
        const float* p = S.start_positions[k];
        const float* v = S.start_viewers[k];
        EXPECT_NEAR(p[2] - ground(p[0], p[1], p[2]), 0.4f, 0.05f);
        EXPECT_NEAR(v[2] - ground(v[0], v[1], v[2]), 1.75f, 0.05f);
        EXPECT_GT(ground(p[0], p[1], p[2]), 1);
    }
    // The runway along x, 2.03 m up; the sea and the pond's water at 0.
    EXPECT_NEAR(ground(0, 0, 10), 2.03f, 1e-3f);
    EXPECT_NEAR(ground(-190, 10, 40), 2.03f, 1e-3f);
    EXPECT_EQ(surfacebelow(0, 0, 10, 1), zrcollision_surfacescenery);
    EXPECT_EQ(surfacebelow(-230, -170, 5, -0.5f), zrcollision_surfaceground);
    EXPECT_EQ(surfacebelow(900, 900, 5, -0.5f), zrcollision_surfaceground);
}

TEST_F(Content, TheHouseIsARoomWithASolidFloor)
{
    load("house");
    expectcomplete(S);
    EXPECT_EQ(S.ground_type, (int32_t)SceneryGroundSolid);
    EXPECT_NEAR(ground(0, -2.5f, 1), 0.05f, 1e-4f);
    EXPECT_NEAR(ground(1, 0, 1.2f), 0.77f, 1e-4f);   // the table
    for (int k = 0; k < S.start_count; k++) {
        const float* p = S.start_positions[k];
        EXPECT_NEAR(p[2] - ground(p[0], p[1], p[2]), 0.3f, 0.05f) << k;
    }
    // Walls and ceiling close the room: a helicopter meets them, not the sky.
    EXPECT_EQ(surfacebelow(0, 0, 2.5f, 3.5f), zrcollision_surfacescenery);
    const float p[3] = {4.5f, 2.5f, 1.5f};
    zrcollision_gather(&W, p, 1.5f);
    ContactRecord r;
    r.point_a = {4.5f, 2.5f, 1.5f};   // beside the window
    r.point_b = {5.5f, 2.5f, 1.5f};
    zrcollision_probe(&W, &r);
    EXPECT_EQ(r.hits, 1);
}

}   // namespace
