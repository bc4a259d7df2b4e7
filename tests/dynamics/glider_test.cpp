// The sample glider in free air: its glide against what its own coefficients predict, turning,
// wind and thermals, and energy.
#include "dynamics/flight.h"
#include "dynamics/wind.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr float Frame = 1.0f / 60;   // s

class Glider : public ZrTempDir {
protected:
    void SetUp() override
    {
        ZrTempDir::SetUp();
        ASSERT_TRUE(f.load("glider", zrtest_sampleglider()));
    }
    void TearDown() override
    {
        f.unload();
        ZrTempDir::TearDown();
    }
    void fly(float seconds)
    {
        for (int i = 0; i < int(seconds / Frame + 0.5f); i++) f.frame(Frame);
    }
    ZrFlight f;
};

// Lift over drag of the whole model for air arriving along the body direction vn, from the
// coefficients of its wings and fuselage (steady flight, controls neutral, below the stall).
double predictedglideratio(object* parts, vec3 vn)
{
    vec3 force = {};
    for (object* p = parts; p; p = p->next) {
        if (std::strcmp(p->TypeName(), "wing") == 0) {
            wing* w = static_cast<wing*>(p);
            const vec3 lifting = -w->Z;          // the wing's lift axis
            const float a = dot(vn, lifting);    // sine of the angle of attack
            const float cl = w->Ca00 - a * w->Ca1;
            const float cd = w->Cw00 + w->Cw3 * a * a + w->Cw5 * cl * cl;
            force += w->Area * cl * (lifting - a * vn);
            force -= w->Area * cd * vn;
        } else if (std::strcmp(p->TypeName(), "fuselage") == 0) {
            fuselage* b = static_cast<fuselage*>(p);
            const float ay = dot(b->Y, vn), az = dot(b->Z, vn);
            force -= b->Area * (b->Cw0 + b->Cw1 * ay * ay + b->Cw2 * az * az) * vn;
        }
    }
    const double drag = -dot(force, vn);
    return length(force - dot(force, vn) * vn) / drag;
}

TEST_F(Glider, HandLaunchedLevelItGlidesStablyAtTheRatioItsPolarPredicts)
{
    // Heading 90 flies towards -y, well clear of the thermals.
    f.place({0, 0, 150}, 90, 10);
    fly(20);   // the launch above trim speed settles into the glide
    ASSERT_EQ(f.a.state, DynamicsFlying);

    const vec3 start = f.position();
    vec3 airdirection = {};
    float maxroll = 0, minspeed = 1e9f, maxspeed = 0;
    for (int i = 0; i < int(30 / Frame); i++) {
        f.frame(Frame);
        const vec3 v = f.d()->body_air_velocity;
        airdirection += (1 / length(v)) * v;
        maxroll = std::max(maxroll, std::fabs(f.rolldeg()));
        minspeed = std::min(minspeed, length(f.velocity()));
        maxspeed = std::max(maxspeed, length(f.velocity()));
    }
    const vec3 end = f.position();
    ASSERT_EQ(f.a.state, DynamicsFlying);
    const float along = std::hypot(end.x - start.x, end.y - start.y);
    const float lost = start.z - end.z;
    ASSERT_GT(lost, 0);
    const double measured = along / lost;
    const double predicted = predictedglideratio(f.d()->parts, (1 / length(airdirection)) * airdirection);

    EXPECT_NEAR(measured, predicted, 0.1 * predicted);
    EXPECT_GT(measured, 8);   // a glider, not a brick
    EXPECT_LT(maxroll, 2);    // wings stay level
    EXPECT_NEAR(end.x, 0, 0.5);
    // The phugoid is damped: the speed stays near the trim speed.
    EXPECT_GT(minspeed, 5);
    EXPECT_LT(maxspeed, 10);
}

// What a model pilot expects of a sample glider: thrown hard or let go level at any speed
// from 5 to 20 m/s, it is gliding steadily within 15 s, nose within 10 degrees of level and
// speed within 15 per cent of its trim speed, at a glide ratio of a sport glider.
TEST_F(Glider, SettlesIntoASteadyGlideFromALaunchAndFromLevelStarts)
{
    auto pitchdeg = [this] { return std::asin(std::clamp(f.forward().z, -1.0f, 1.0f)) * 180 / 3.14159265f; };

    // Trim: long after a start at about the trim speed.
    f.place({0, 0, 300}, 90, 8.5f);
    fly(30);
    const vec3 start = f.position();
    float trim = 0;
    const int frames = int(10 / Frame);
    for (int i = 0; i < frames; i++) {
        f.frame(Frame);
        trim += length(f.velocity()) / frames;
    }
    const vec3 end = f.position();
    const float ratio = std::hypot(end.x - start.x, end.y - start.y) / (start.z - end.z);
    EXPECT_GT(ratio, 10);
    EXPECT_LT(ratio, 16);
    EXPECT_GT(trim, 6);
    EXPECT_LT(trim, 11);

    const struct {
        const char* what;
        float speed;   // m/s level; 0: the hand launch
    } starts[] = {{"launch", 0}, {"level 5", 5}, {"level 8", 8}, {"level 11", 11}, {"level 14", 14},
                  {"level 17", 17}, {"level 20", 20}};
    for (const auto& s : starts) {
        f.place({0, 0, 300}, 90, s.speed);
        if (s.speed == 0) SimulationLaunch(&TheSimulation, &f.a);
        // The last moment it was out of the steady glide, over 30 s.
        float unsettled = 0;
        for (int i = 1; i <= int(30 / Frame); i++) {
            f.frame(Frame);
            if (std::fabs(pitchdeg()) >= 10 || std::fabs(length(f.velocity()) / trim - 1) >= 0.15f)
                unsettled = float(i) * Frame;
        }
        EXPECT_EQ(f.a.state, DynamicsFlying) << s.what;
        EXPECT_LT(unsettled, 15) << s.what << ", trim " << trim << " m/s";
    }
}

TEST_F(Glider, TurnsWhileTheRollChannelIsHeldAndEitherWay)
{
    for (float roll : {0.15f, -0.15f}) {
        f.place({0, 0, 150}, 90, 7.5f);
        vec3 before = f.forward();
        for (int i = 0; i < int(3 / Frame); i++) {
            f.a.channels[1] = roll;
            f.frame(Frame);
        }
        ASSERT_EQ(f.a.state, DynamicsFlying);
        // Positive roll banks right (right wing down) and turns right, clockwise from above.
        EXPECT_GT(f.rolldeg() * roll, 0);
        const float turn = std::asin(cross(before, f.forward()).z) * 180 / 3.14159265f;
        EXPECT_LT(roll > 0 ? turn : -turn, -20) << "roll " << roll << " turned " << turn << " degrees";
    }
}

TEST_F(Glider, WindOfChannel31CarriesItOverTheGround)
{
    // Across the wind from direction 0, which blows the air towards -y.
    f.place({0, 0, 150}, 0, 7.5f);
    fly(10);
    const float calm = f.position().y;

    f.place({0, 0, 150}, 0, 7.5f);
    for (int i = 0; i < int(10 / Frame); i++) {
        f.a.channels[30] = 0;
        f.a.channels[31] = 1;   // 7 m/s
        f.frame(Frame);
    }
    EXPECT_NEAR(TheWind.speed, 7.0f, 1e-5f);
    EXPECT_EQ(f.a.state, DynamicsFlying);
    EXPECT_NEAR(calm, 0, 0.5);
    EXPECT_LT(f.position().y, -30);
}

TEST_F(Glider, AThermalLiftsIt)
{
    // Right over the centre at (400, 1025), and once far from every thermal.
    f.place({400, 1025, 100}, 90, 7.5f);
    fly(8);
    EXPECT_GT(f.position().z, 105);
    f.place({0, 0, 100}, 90, 7.5f);
    fly(8);
    EXPECT_LT(f.position().z, 98);
}

TEST_F(Glider, TotalEnergyNeverRisesOverALongGlide)
{
    // Dropped from rest and at a fast launch, without wind, thermals or power.
    for (float speed : {0.0f, 10.0f, 18.0f}) {
        f.place({0, 0, 200}, 90, speed);
        double peak = f.energy();
        for (int i = 0; i < int(90 / Frame); i++) {
            f.frame(Frame);
            const double e = f.energy();
            ASSERT_LE(e, peak + 1e-3) << "speed " << speed << " at " << i * Frame << " s";
            peak = std::max(peak, e);
        }
        EXPECT_EQ(f.a.state, DynamicsFlying);
        EXPECT_LT(f.energy(), peak - 100);
    }
}

}   // namespace
