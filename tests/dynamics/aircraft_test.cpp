// The shipped aircraft on a flat ground: taking off, rolling out and standing still, hovering,
// holding heading, and the vectored-thrust transition, flown by small autopilots where a pilot
// would fly them.
#include "dynamics/contact.h"
#include "dynamics/engine.h"
#include "dynamics/flight.h"
#include "dynamics/gyro.h"
#include "dynamics/rotor.h"
#include "engine/system/zrsystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>

namespace {

constexpr float Frame = 1.0f / 60;   // s
constexpr float Degree = 3.14159265f / 180;

class Aircraft : public ZrTempDir {
protected:
    void TearDown() override
    {
        ContactProbe = ContactProbeNone;
        ModelIsPellora = 0;
        if (f.a.dynamics) f.unload();
        ZrTempDir::TearDown();
    }
    void load(const std::string& name)
    {
        ContactProbe = ContactProbeFlatGround;
        ASSERT_TRUE(f.load(name, zrtest_readfile(zrtest_sourcedir() + "/data/aircraft/" + name + ".dns")));
    }
    // Standing on the ground at the origin, heading +x.
    void standing()
    {
        f.place({0, 0, 1}, 0, 0);
        SimulationReset(&TheSimulation, &f.a);
    }
    // Frames for a time, the pilot setting the channels before each; false on a crash.
    bool fly(float seconds, const std::function<void()>& pilot = [] {})
    {
        for (int i = 0; i < int(seconds / Frame + 0.5f); i++) {
            pilot();
            f.frame(Frame);
            if (f.a.state & DynamicsCrashed) return false;
        }
        return true;
    }
    float pitch() const { return std::asin(std::clamp(f.forward().z, -1.0f, 1.0f)); }
    float roll() const { return f.rolldeg() * Degree; }
    vec3 rate() { return f.d()->body_angular_velocity; }
    float heading() const { return std::atan2(f.forward().y, f.forward().x); }
    // Elevator and ailerons holding a pitch attitude with the wings level.
    void holdattitude(float pitchtarget, float rolltarget = 0)
    {
        f.a.channels[2] = std::clamp(2.0f * (pitchtarget - pitch()) + 0.3f * rate().y, -1.0f, 1.0f);
        f.a.channels[1] = std::clamp(2.0f * (rolltarget - roll()) - 0.3f * rate().x, -1.0f, 1.0f);
    }
    int wheelsdown()
    {
        int n = 0;
        for (object* p = f.a.part_list; p; p = p->next)
            if (std::strcmp(p->TypeName(), "wheel") == 0 && static_cast<wheel*>(p)->friction_state) n++;
        return n;
    }
    ZrFlight f;
};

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
    EXPECT_LT(fastest, 0.001f);
    EXPECT_LT(length(f.position() - rest), 0.001f);
    EXPECT_GT(rest.x, 5);
    EXPECT_EQ(f.a.state, DynamicsOnGround);
    EXPECT_EQ(wheelsdown(), 3);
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

class Helicopter : public Aircraft {
protected:
    // Cyclic holding the disc level, the collective (or, for the fixed-pitch model, the
    // throttle) holding a height.
    void level()
    {
        f.a.channels[2] = std::clamp(1.5f * (0 - pitch()) + 0.3f * rate().y, -1.0f, 1.0f);
        f.a.channels[1] = std::clamp(1.5f * (0 - roll()) - 0.3f * rate().x, -1.0f, 1.0f);
    }
    void holdheight(float z, float base, float k = 0.15f, float damping = 0.1f)
    {
        f.a.channels[0] = std::clamp(base + k * (z - f.position().z) - damping * f.velocity().z, -1.0f, 1.0f);
    }
};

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
    auto flight = [&](std::vector<vec3>* track) {
        load("pellora");
        EXPECT_EQ(ModelIsPellora, 1);
        RotorGustState = {};
        zrsystem_seedrandom(1234);
        standing();
        const float course = heading();
        bool ok = fly(10, [&] {
            holdheight(1.0f, 0.5f, 0.5f, 0.4f);
            level();
            track->push_back(f.position());
        });
        EXPECT_TRUE(ok);
        EXPECT_NEAR(f.position().z, 1.5f, 1.0f);   // off the ground, under the ceiling
        EXPECT_LT(std::fabs(heading() - course), 5 * Degree);
        f.unload();
    };
    std::vector<vec3> first, second;
    flight(&first);
    flight(&second);
    ASSERT_EQ(first.size(), second.size());
    for (size_t i = 0; i < first.size(); i++) ASSERT_EQ(length(first[i] - second[i]), 0) << i;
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

class Stability : public Aircraft, public ::testing::WithParamInterface<const char*> {
protected:
    // Frames with fixed channels until a crash ends the flight; the motion stays finite and
    // bounded throughout.
    void hold(float seconds, float channels, float speedlimit, float* highest)
    {
        for (int i = 0; i < int(seconds / Frame); i++) {
            for (int c = 0; c <= 6; c++) f.a.channels[c] = channels;
            f.frame(Frame);
            if (f.a.state & DynamicsCrashed) return;
            const vec3 p = f.position(), v = f.velocity();
            ASSERT_TRUE(vecfinite(p) && vecfinite(v) && vecfinite(f.d()->body_angular_velocity)) << i;
            ASSERT_LT(length(v), speedlimit) << i;
            ASSERT_LT(std::hypot(p.x, p.y), 1000) << i;
            *highest = std::max(*highest, p.z);
            for (object* part = f.a.part_list; part; part = part->next)
                ASSERT_TRUE(vecfinite(part->R) && vecfinite(part->X)) << part->Name;
        }
    }
};

TEST_P(Stability, DropsFullThrottleAndFullDeflectionsStayFiniteAndBounded)
{
    load(GetParam());
    // Dropped level with everything closed: it never comes back above where it fell from.
    for (float drop : {0.5f, 2.0f, 10.0f}) {
        standing();
        f.place(f.position() + vec3{0, 0, drop}, 0, 0);
        float highest = f.position().z;
        const float start = highest;
        hold(5, -1, 30, &highest);
        EXPECT_LT(highest, start + 0.05f) << drop;
        // Half a metre onto wheels or skids is a landing, not a crash.
        if (drop < 1 && std::string(GetParam()) != "glider") {
            EXPECT_FALSE(f.a.state & DynamicsCrashed) << drop;
        }
    }
    // Full throttle from the ground, and every channel at either end in the air.
    standing();
    float highest = 0;
    hold(10, 1, 80, &highest);
    for (float end : {1.0f, -1.0f}) {
        f.place({0, 0, 60}, 0, 15);
        hold(5, end, 80, &highest);
    }
}

TEST_P(Stability, EveryMeshNamesAPartOfItsModel)
{
    const std::string name = GetParam();
    if (name == "glider") return;   // drawn without a mesh so far
    load(name);
    const std::string obj = zrtest_readfile(zrtest_sourcedir() + "/data/aircraft/" + name + ".obj");
    int meshes = 0;
    for (size_t at = 0; (at = obj.find("\ng ", at)) != std::string::npos; at++) {
        const std::string mesh = obj.substr(at + 3, obj.find('\n', at + 1) - at - 3);
        bool found = false;
        for (object* p = f.a.part_list; p; p = p->next) found |= mesh == p->Name;
        EXPECT_TRUE(found) << name << ": " << mesh;
        meshes++;
    }
    EXPECT_GE(meshes, 3);
}

INSTANTIATE_TEST_SUITE_P(Shipped, Stability, ::testing::Values("glider", "cap232", "aerion", "pellora", "jumpjet"));

}   // namespace
