// The shipped aircraft on the shipped sceneries' ground (the collision tree the scenery builds):
// the cap232 taking off from the isle's runway and rolling out on it, the pellora lifting off in
// the house with gusts that repeat with the seed, and every aircraft dropped, run at full
// throttle and fully deflected over the isle. A program of its own: the shipped sceneries'
// textures and settings stay out of the scenery file tests.
#include "app/gamestate.h"
#include "app/world/scenery.h"
#include "dynamics/pilot.h"
#include "engine/collision/zrcollision.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

class OnScenery : public Helicopter {
protected:
    void SetUp() override
    {
        Helicopter::SetUp();
        for (const char* sub : {"scenery", "texture"})
            std::filesystem::create_directory_symlink(zrtest_sourcedir() + "/data/" + sub, sub);
    }
    void TearDown() override
    {
        Helicopter::TearDown();
        SceneryFree(&TheGameState, &TheSceneryState);
        zrcollision_free(&zrcollision_world);
    }
    // Loads the scenery; home becomes its start position.
    void scenery(const std::string& name, int start)
    {
        std::snprintf(TheSceneryState.name, sizeof TheSceneryState.name, "%s", name.c_str());
        SceneryLoad(&TheGameState, &TheSceneryState);
        ASSERT_LT(start, TheSceneryState.start_count);
        const float* p = TheSceneryState.start_positions[start];
        home = {p[0], p[1], p[2]};
        home_heading = TheSceneryState.start_headings[start];
    }
    void useground() override { ContactProbe = zrcollision_probeworld; }
    void beforeframe() override
    {
        const vec3 p = f.position();
        const float at[3] = {p.x, p.y, p.z};
        zrcollision_gather(&zrcollision_world, at, reach + length(f.velocity()) * Frame);
    }
    // The gathering reaches from the centre of gravity past the aircraft's farthest contact by
    // less than the scenery's collision cells, whose corners it looks up.
    float reach = 1.5f;
    // Along the heading from home, metres.
    float along() const
    {
        const float h = home_heading * Degree;
        const vec3 d = f.position() - home;
        return d.x * std::cos(h) - d.y * std::sin(h);
    }
};

TEST_F(OnScenery, Cap232TakesOffFromTheIslesRunwayWithin200MetresAndClimbs)
{
    scenery("isle", 0);
    load("cap232");
    standing();
    ASSERT_TRUE(fly(1, [&] { f.a.channels[0] = -1; }));
    EXPECT_EQ(wheelsdown(), 3);
    const float ground = f.position().z;
    float liftoff = -1;
    ASSERT_TRUE(fly(12, [&] {
        f.a.channels[0] = 1;
        holdattitude(10 * Degree);
        if (liftoff < 0 && wheelsdown() == 0 && f.position().z > ground + 1) liftoff = along();
    }));
    EXPECT_GT(liftoff, 0);
    EXPECT_LT(liftoff, 200);
    EXPECT_GT(f.position().z, ground + 20);
    EXPECT_GT(f.velocity().z, 1);
}

TEST_F(OnScenery, Cap232RollsToAStopOnTheRunwayWithTheThrottleClosedAndStaysThere)
{
    scenery("isle", 0);
    load("cap232");
    standing();
    ASSERT_TRUE(fly(1, [&] { f.a.channels[0] = -1; }));
    f.d()->velocity = {8, 0, 0};
    ASSERT_TRUE(fly(20, [&] { f.a.channels[0] = -1; }));
    // Standing on the runway's slight slope: the wheels hold it without creeping or shaking.
    const vec3 rest = f.position();
    vec3 last = rest;
    float fastest = 0;
    ASSERT_TRUE(fly(5, [&] {
        f.a.channels[0] = -1;
        fastest = std::max(fastest, length(f.position() - last) / Frame);
        last = f.position();
    }));
    EXPECT_LT(fastest, 0.001f);
    EXPECT_LT(length(f.position() - rest), 0.001f);
    EXPECT_GT(along(), 5);
    EXPECT_EQ(f.a.state, DynamicsOnGround);
    EXPECT_EQ(wheelsdown(), 3);
}

TEST_F(OnScenery, PelloraLiftsOffInTheHouseAndItsGustsRepeatWithTheSeed)
{
    scenery("house", 0);
    reach = 0.3f;
    pelloraliftsoffandrepeatsitsgusts();
}

class IsleStability : public OnScenery, public ::testing::WithParamInterface<const char*> {};

TEST_P(IsleStability, DropsFullThrottleAndFullDeflectionsStayFiniteAndBounded)
{
    scenery("isle", 0);
    load(GetParam());
    stabilitymatrix(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Shipped, IsleStability, ::testing::Values("glider", "cap232", "aerion", "pellora", "jumpjet"));

}   // namespace
