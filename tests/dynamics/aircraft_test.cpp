// The shipped aircraft on a flat ground: taking off, rolling out and standing still, hovering,
// holding heading, and the vectored-thrust transition, flown by small autopilots where a pilot
// would fly them.
#include "dynamics/engine.h"
#include "dynamics/gyro.h"
#include "dynamics/pilot.h"
#include "dynamics/rotor.h"
#include "engine/system/zrsystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>

namespace {

TEST_F(Aircraft, Cap232TakesOffWithin200MetresAndClimbs)
{
    load("cap232");
    standing();
    ASSERT_TRUE(fly(1, [&] { f.a.channels[0] = -1; }));
    EXPECT_EQ(wheelsdown(), 3);
    const vec3 start = f.position();
    float liftoff = -1;
    ASSERT_TRUE(fly(15, [&] {
        f.a.channels[0] = 1;
        holdattitude(10 * Degree);
        if (liftoff < 0 && wheelsdown() == 0 && f.position().z > start.z + 1) liftoff = f.position().x - start.x;
    }));
    EXPECT_GT(liftoff, 0);
    EXPECT_LT(liftoff, 200);
    EXPECT_GT(f.position().z, 20);
    EXPECT_GT(f.velocity().z, 1);
}

TEST_F(Aircraft, Cap232RollsToAStopWithTheThrottleClosedAndStaysThere)
{
    load("cap232");
    // At the origin, with a bump under its wheels, and far out where a float position moves in
    // steps of 0.1 mm to 2 mm.
    for (vec3 at : {vec3{0, 0, 1}, vec3{0.45f, 0.45f, 1}, vec3{100.45f, -300.3f, 1}, vec3{2000, 1000, 1},
                    vec3{-20000, 20000, 1}}) {
        home = at;
        standing();
        ASSERT_TRUE(fly(1, [&] { f.a.channels[0] = -1; }));
        // Rolling at 8 m/s, throttle closed, stick neutral.
        f.d()->velocity = {8, 0, 0};
        ASSERT_TRUE(fly(20, [&] { f.a.channels[0] = -1; }));
        const vec3 rest = f.position();
        float fastest = 0;
        ASSERT_TRUE(fly(5, [&] {
            f.a.channels[0] = -1;
            fastest = std::max(fastest, length(f.velocity()));
        }));
        EXPECT_LT(fastest, 0.001f) << at.x;
        EXPECT_LT(length(f.position() - rest), 0.001f) << at.x;
        EXPECT_GT(rest.x - at.x, 5) << at.x;
        EXPECT_EQ(f.a.state, DynamicsOnGround) << at.x;
        EXPECT_EQ(wheelsdown(), 3) << at.x;
    }
}

TEST_F(Aircraft, Cap232WingTipDrivenIntoTheGroundCrashesButATouchDoesNot)
{
    load("cap232");
    // Banked 80 degrees to the right, the right tip 5 cm above the ground, moving at 30 m/s
    // down into it; then the same tip brushing the ground at 1 m/s.
    for (float speed : {30.0f, 1.0f}) {
        const float bank = 80 * Degree;
        f.place({0, 0, 0.8f * std::sin(bank) + 0.05f}, 0, 0);
        const vec3 side = {0, std::cos(bank), std::sin(bank)}, up = {0, -std::sin(bank), std::cos(bank)};
        for (int r = 0; r < 3; r++) {
            f.a.pose_rows[r * 4 + 1] = (&side.x)[r];
            f.a.pose_rows[r * 4 + 2] = (&up.x)[r];
        }
        f.a.velocity[0] = 0, f.a.velocity[1] = 0, f.a.velocity[2] = -speed;
        SimulationSetPose(&TheSimulation, &f.a);
        fly(0.1f);
        if (speed > 10) EXPECT_TRUE(f.a.state & DynamicsCrashed) << speed;
        else EXPECT_FALSE(f.a.state & DynamicsCrashed) << speed;
    }
}

// Every tip of the glider in contact with the ground in this substep.
int tipsdown(ZrFlight& f, std::string* which = nullptr)
{
    int n = 0;
    for (object* p = f.a.part_list; p; p = p->next)
        if (std::strcmp(p->TypeName(), "tip") == 0 && static_cast<tip*>(p)->free == 0) {
            n++;
            if (which) *which += std::string(p->Name) + " ";
        }
    return n;
}

TEST_F(Aircraft, GliderDroppedOnItsSkidsBouncesAtMostTwiceAndComesToRest)
{
    load("glider");
    standing();
    const float rest = f.position().z;
    for (float drop : {1.0f, 0.3f}) {
        f.place(f.position() + vec3{0, 0, drop}, home_heading, 0);
        // A bounce is a flight of its own: off the ground, then up by more than 5 mm.
        int bounces = 0;
        bool touched = false, rising = false;
        float low = 1e9f;
        ASSERT_TRUE(fly(5, [&] {
            const float z = f.position().z;
            if (tipsdown(f) > 0) touched = true;
            if (!touched) return;
            low = std::min(low, z);
            if (!rising && z > low + 0.005f) rising = true, bounces++;
            if (rising && f.velocity().z < 0) rising = false, low = z;
        })) << drop;
        EXPECT_LE(bounces, 2) << drop;
        const vec3 at = f.position();
        float fastest = 0;
        ASSERT_TRUE(fly(2, [&] { fastest = std::max(fastest, length(f.velocity())); }));
        EXPECT_LT(fastest, 0.002f) << drop;
        EXPECT_LT(length(f.position() - at), 0.002f) << drop;
        EXPECT_NEAR(f.position().z, rest, 0.02f) << drop;
        // On its belly and nose skids, the wing tips clear of the ground.
        std::string down;
        tipsdown(f, &down);
        EXPECT_EQ(down.find("tip"), std::string::npos) << down;
        EXPECT_NE(down.find("belly"), std::string::npos) << down;
        EXPECT_LT(std::fabs(roll()), 1 * Degree);
    }
}

TEST_F(Aircraft, GliderLandsOnItsBellyFromAGlideAndSlidesToAStop)
{
    load("glider");
    // Gliding at its trim speed a metre above the ground, the pilot flaring a little.
    f.place({0, 0, 1.2f}, home_heading, 8.7f);
    ASSERT_TRUE(fly(8, [&] { holdattitude(-1 * Degree); }));
    ASSERT_TRUE(fly(6));
    EXPECT_LT(length(f.velocity()), 0.002f);
    EXPECT_GT(f.position().x, 10);
    EXPECT_LT(std::fabs(roll()), 1 * Degree);
    std::string down;
    tipsdown(f, &down);
    EXPECT_NE(down.find("belly"), std::string::npos) << down;
}

TEST_F(Aircraft, ANewModelStartsWithoutTheLastModelsEngineAndGyro)
{
    load("aerion");
    standing();
    ASSERT_TRUE(fly(2));
    ASSERT_EQ(HeadingLockActive, 1);
    ASSERT_GT(SharedEngineSpeed, 500);
    ASSERT_GT(RotorRelaxRate, 0);
    ASSERT_GT(ControlChannels[12], 0);
    f.unload();
    load("cap232");
    EXPECT_EQ(HeadingLockActive, 0);
    EXPECT_EQ(SharedEngineSpeed, 0);
    EXPECT_EQ(RotorRelaxRate, 0);
    EXPECT_EQ(ControlChannels[12], 0);
}

}   // namespace

namespace {

TEST_F(Helicopter, AerionHoversOnAFixedCollectiveAndItsGyroHoldsTheHeading)
{
    load("aerion");
    standing();
    // Spool up on the ground with the collective low, then find the hover collective.
    ASSERT_TRUE(fly(4, [&] {
        f.a.channels[0] = -0.5f;
        level();
    }));
    double sum = 0;
    int n = 0;
    ASSERT_TRUE(fly(12, [&] {
        holdheight(5, 0.2f);
        level();
        if (f.d()->position.z > 4) sum += f.a.channels[0], n++;
    }));
    ASSERT_GT(n, 60);
    const float hover = float(sum / n);
    EXPECT_NEAR(hover, 0.22f, 0.05f);
    const vec3 start = f.position();
    const float course = heading();
    float low = start.z, high = start.z, drift = 0;
    ASSERT_TRUE(fly(10, [&] {
        f.a.channels[0] = hover;
        level();
        low = std::min(low, f.position().z);
        high = std::max(high, f.position().z);
        drift = std::max(drift, std::fabs(heading() - course));
    }));
    EXPECT_GT(low, start.z - 0.5f);
    EXPECT_LT(high, start.z + 0.5f);
    EXPECT_LT(drift, 2 * Degree);
    EXPECT_EQ(HeadingLockActive, 1);

    // A blow on the tail: the gyro brings the nose back to where it was.
    f.d()->angular_velocity.z += 1.5f;
    f.d()->body_angular_velocity = MatrixTurn(f.d()->world_to_body, f.d()->angular_velocity);
    ASSERT_TRUE(fly(0.5f, [&] { level(); }));
    EXPECT_GT(std::fabs(heading() - course), 3 * Degree);
    ASSERT_TRUE(fly(4, [&] { level(); }));
    EXPECT_LT(std::fabs(heading() - course), 1 * Degree);

    // Less collective sinks, more climbs: the inflow follows the thrust instead of swinging.
    for (float change : {-0.05f, 0.1f}) {
        const float z = f.position().z;
        ASSERT_TRUE(fly(1.5f, [&] {
            f.a.channels[0] = hover + change;
            level();
        }));
        if (change < 0) EXPECT_LT(f.velocity().z, -0.3f);
        else EXPECT_GT(f.position().z, z + 0.5f);
        ASSERT_TRUE(fly(3, [&] {
            holdheight(z, hover);
            level();
        }));
    }
}

}   // namespace

namespace {

TEST_F(Helicopter, PelloraLiftsOffOnItsThrottleAndItsGustsRepeatWithTheSeed)
{
    pelloraliftsoffandrepeatsitsgusts();
}

}   // namespace

namespace {

TEST_F(Helicopter, JumpjetHoversOnItsNozzlesAndTransitionsToWingBorneFlight)
{
    load("jumpjet");
    standing();
    // Nozzles turned down while idling.
    ASSERT_TRUE(fly(5, [&] {
        f.a.channels[0] = -1;
        f.a.channels[6] = 1;
    }));
    // Hovering on the spot: leaning against the drift as a pilot would.
    ASSERT_TRUE(fly(8, [&] {
        holdheight(3, 0.1f, 0.3f, 0.3f);
        holdattitude(std::clamp(0.05f * f.velocity().x, -0.1f, 0.1f), std::clamp(0.05f * f.velocity().y, -0.1f, 0.1f));
    }));
    const vec3 hover = f.position();
    EXPECT_NEAR(hover.z, 3, 0.5f);
    EXPECT_LT(std::hypot(hover.x, hover.y), 2);
    EXPECT_LT(length(f.velocity()), 0.3f);

    // Nozzles aft over six seconds, holding a few degrees of pitch and the height.
    float nozzle = 1, lowest = hover.z;
    ASSERT_TRUE(fly(12, [&] {
        nozzle = std::max(-1.0f, nozzle - Frame / 3);
        f.a.channels[6] = nozzle;
        holdheight(3, 0.1f, 0.3f, 0.3f);
        holdattitude(5 * Degree);
        lowest = std::min(lowest, f.position().z);
    }));
    EXPECT_GT(lowest, 1.5f);
    EXPECT_GT(f.velocity().x, 15);
    EXPECT_GT(f.position().z, 2);
}

}   // namespace

namespace {

class Stability : public Aircraft, public ::testing::WithParamInterface<const char*> {};

TEST_P(Stability, DropsFullThrottleAndFullDeflectionsStayFiniteAndBounded)
{
    load(GetParam());
    stabilitymatrix(GetParam());
}

TEST_P(Stability, EveryMeshNamesAPartOfItsModel)
{
    const std::string name = GetParam();
    load(name);
    const std::string obj = zrtest_readfile(zrtest_sourcedir() + "/data/aircraft/" + name + ".obj");
    int meshes = 0;
    for (size_t at = 0; (at = obj.find("\ng ", at)) != std::string::npos; at++) {
        std::string mesh = obj.substr(at + 3, obj.find('\n', at + 1) - at - 3);
        // Trim in another colour is a mesh of its own, named after the part it belongs to.
        const size_t trim = mesh.find("_trim");
        if (trim != std::string::npos && trim + 5 < mesh.size() &&
            mesh.find_first_not_of("0123456789", trim + 5) == std::string::npos)
            mesh.resize(trim);
        bool found = false;
        for (object* p = f.a.part_list; p; p = p->next) found |= mesh == p->Name;
        EXPECT_TRUE(found) << name << ": " << mesh;
        meshes++;
    }
    EXPECT_GE(meshes, 3);
}

INSTANTIATE_TEST_SUITE_P(Shipped, Stability, ::testing::Values("glider", "cap232", "aerion", "pellora", "jumpjet"));

}   // namespace
