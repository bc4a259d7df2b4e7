// The main rotor on hand-computed values: inflow, coefficients, thrust factors, disc tilt and
// relaxation, hub moment, spin and sound; the inflow settling instead of flipping; damping that
// damps; the fixed-collective variant's gusts.
#include "dynamics/partbench.h"
#include "dynamics/rotor.h"
#include "engine/system/zrsystem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr float Step = 0.001f;   // s

// Rolled 10 degrees; engine at 1500 rad/s geared 0.1: w = 150, tip speed 90 m/s; air at
// (3, 1, -0.5) m/s in body axes; 1 m above the ground; the disc a little off the vertical.
struct Heli : ZrPartBench {
    engine* e = add<engine>("motor");
    flap* swash = add<flap>("swash");
    rotor* r = add<rotor>("main");
    Heli()
    {
        const float c = std::cos(0.1745329f), s = std::sin(0.1745329f);
        d.side = {0, c, s};
        d.up = {0, -s, c};
        DynamicSystemBuildMatrices(&d);
        RotorConstruct(r);
        std::strcpy(r->Engine, "motor");
        std::strcpy(r->Flap, "swash");
        r->R = {0.02f, -0.01f, 0.25f};
        r->X = {1, 0, 0}, r->Y = {0, 1, 0}, r->Z = {0, 0, 1};
        r->Trans = 0.1f, r->Radius = 0.6f, r->Area = 1.13f, r->Sigma = 0.05f, r->Inertia = 0.05f;
        r->Ct0 = 0.08f, r->Ct1 = 0.5f, r->Cq0 = 0.0015f, r->Cq2 = 1;
        r->ChannelP = 0, r->Cp0 = 0.1f, r->Cp1 = 0.5f, r->Cp2 = 0.05f, r->Cp3 = 0.02f;
        r->ChannelR = 1, r->Cr0 = 0.01f, r->Cr1 = 0.3f, r->Cr2 = 0.02f, r->Cr3 = 0.01f;
        r->ChannelN = 2, r->Cn0 = 0, r->Cn1 = -0.3f, r->Cn2 = 0.01f, r->Cn3 = 0.02f;
        r->Kx = 4, r->Ky = 3, r->Dx = -0.2f, r->Dy = 0.3f, r->DampingX = 25, r->DampingY = 20;
        r->Ground01 = 2, r->Ground02 = 8, r->Forward01 = 0.005f, r->Forward02 = 0.02f;
        r->LossR = 0.05f, r->LossN = 0.1f;
        r->Angle = 0.3f;
        e->Inertia = 0.001f;
        init();
        e->speed = 1500;
        d.body_air_velocity = {3, 1, -0.5f};
        d.height_above_ground = 1;
        r->Vv = 3;
        r->disc_normal = PartNormalise({0.05f, -0.03f, 1}, {});
        r->tilt_x = 0.01f, r->tilt_y = -0.02f;
        RotorRelaxRate = 2.5f;
    }
};

TEST(Rotor, InitLinksEngineAndFlapAndAddsTheGearedInertia)
{
    Heli b;
    EXPECT_EQ(b.e->rotor_link, b.r);
    EXPECT_EQ(b.r->speed_link, &b.e->speed);
    EXPECT_NEAR(b.e->Inertia, 0.001f + 0.01f * 0.05f, 1e-9f);
    b.r->Reset(&b.d);
    EXPECT_VEC_NEAR(b.r->disc_normal, b.d.up, 0);
    b.advance(Step, b.r);
    EXPECT_EQ(b.swash->deflection, 0.3f);
}

TEST(Rotor, ThrustTorqueAndForcesOfMomentumAndBladeElementTheory)
{
    const struct {
        float collective, roll, pitch, climb, height;
        float Vv, ct, cq, thrust, torque;
        vec3 force, moment;
    } cases[] = {
        // Collective inside the inflow: the + form of cq.
        {0.4f, 0.2f, -0.1f, -0.5f, 1, 3.35911f, 0.002371374f, 0.0001874683f, 28.87679f, 1.256037f,
         {1.41806f, 4.041031f, 28.54004f}, {-49.21839f, 7.722209f, 0.09500121f}},
        // Negative collective: negative thrust and the other root of the inflow.
        {-0.6f, 0.2f, -0.1f, -0.5f, 1, -2.008343f, -0.0007479683f, 8.618913e-05f, -9.108189f, 0.5774668f,
         {-0.4472782f, -1.274604f, -9.001973f}, {-47.51406f, 8.006715f, -0.02996487f}},
        // More cyclic: more loss, more tilt.
        {0.4f, -0.5f, 0.5f, -0.5f, 1, 3.35911f, 0.002371374f, 0.0001874683f, 28.44774f, 1.256037f,
         {1.324149f, 4.067608f, 28.11599f}, {-50.13424f, 7.190033f, 0.09459364f}},
        // Climbing faster than the blades can push: the - form of cq.
        {0.4f, 0.2f, -0.1f, 20, 1, -1.921197f, -0.01039875f, -0.002087681f, -126.6281f, -13.98745f,
         {-6.218358f, -17.72039f, -125.1514f}, {-42.24112f, 8.886934f, -0.4165914f}},
        // Below the ground height the ground effect is that of the ground itself: 1.5.
        {0.4f, 0.2f, -0.1f, -0.5f, -5, 3.35911f, 0.002371374f, 0.0001874683f, 41.10442f, 1.256037f,
         {2.018525f, 5.752171f, 40.62508f}, {-49.76703f, 7.630625f, 0.1352287f}},
    };
    for (auto c : cases) {
        Heli b;
        ControlChannels[0] = c.collective;
        ControlChannels[1] = c.roll;
        ControlChannels[2] = c.pitch;
        b.d.body_air_velocity.z = c.climb;
        b.d.height_above_ground = c.height;
        b.advance(Step, b.r);
        EXPECT_EQ(b.r->speed, 150);
        EXPECT_NEAR(b.r->Vv, c.Vv, 2e-4f) << c.collective << " " << c.climb;
        EXPECT_NEAR(b.r->ct, c.ct, 2e-7f);
        EXPECT_NEAR(b.r->cq, c.cq, 2e-8f);
        EXPECT_NEAR(b.r->Thrust, c.thrust, 2e-5f * std::fabs(c.thrust));
        EXPECT_NEAR(b.r->torque, c.torque, 2e-5f * std::fabs(c.torque));
        EXPECT_VEC_NEAR(b.r->thrust_vector, c.force, 3e-3f);
        EXPECT_VEC_NEAR(b.d.body_force, c.force, 3e-3f);
        EXPECT_VEC_NEAR(b.d.body_torque, c.moment, 3e-3f);
    }
}

TEST(Rotor, CyclicTiltsTheDiscAgainstDampingAndItRelaxesTowardTheVertical)
{
    const struct {
        float roll, pitch;
        vec3 body_normal, world_normal;
        float tilt_x, tilt_y, rate_x, rate_y;
        vec3 hub;
    } cases[] = {
        {0.2f, -0.1f, {0.04910726f, 0.1399405f, 0.9883384f}, {0.04901386f, -0.03374442f, 0.9982279f},
         0.04910726f, 0.1399405f, 39.10726f, 159.9405f, {-47.92273f, 7.938495f, 0}},
        {-0.5f, 0.5f, {0.04654671f, 0.1429853f, 0.9883384f}, {0.04644386f, -0.03074209f, 0.9984477f},
         0.04654671f, 0.1429853f, 36.54671f, 162.9853f, {-48.83618f, 7.421316f, 0}},
    };
    for (auto c : cases) {
        Heli b;
        ControlChannels[1] = c.roll;
        ControlChannels[2] = c.pitch;
        b.advance(Step, b.r);
        EXPECT_VEC_NEAR(b.r->body_disc_normal, c.body_normal, 2e-6f);
        EXPECT_VEC_NEAR(b.r->disc_normal, c.world_normal, 2e-6f);
        EXPECT_NEAR(b.r->tilt_x, c.tilt_x, 2e-6f);
        EXPECT_NEAR(b.r->tilt_y, c.tilt_y, 2e-6f);
        EXPECT_NEAR(b.r->tilt_rate_x, c.rate_x, 3e-3f);
        EXPECT_NEAR(b.r->tilt_rate_y, c.rate_y, 3e-3f);
        EXPECT_VEC_NEAR(b.r->hub_moment, c.hub, 2e-3f);
    }
    // A fast relaxation: a fifth of the way to the vertical in this step.
    Heli b;
    RotorRelaxRate = 200;
    b.advance(Step, b.r);
    const vec3 tilted = MatrixTurn(b.d.body_to_world, b.r->body_disc_normal);
    EXPECT_VEC_NEAR(b.r->disc_normal, PartNormalise(0.8f * tilted + vec3{0, 0, 0.2f}, {}), 1e-6f);
}

TEST(Rotor, HubDampingOpposesTheBodysRollWhateverItsSign)
{
    // The body rolls right by 0.01 rad in one step; stiffness 0 leaves the damping alone.
    for (float damping : {0.5f, -0.5f}) {
        Heli b;
        b.r->Kx = b.r->Ky = 0;
        b.r->Dx = b.r->Dy = damping;
        b.r->DampingX = b.r->DampingY = 0;
        RotorRelaxRate = 0;
        b.d.side = {0, 1, 0}, b.d.up = {0, 0, 1};
        DynamicSystemBuildMatrices(&b.d);
        b.r->disc_normal = {0, 0, 1};
        b.r->tilt_x = b.r->tilt_y = 0;
        b.advance(Step, b.r);
        const float a = 0.01f;
        b.d.side = {0, std::cos(a), std::sin(a)}, b.d.up = {0, -std::sin(a), std::cos(a)};
        DynamicSystemBuildMatrices(&b.d);
        b.advance(Step, b.r);
        EXPECT_LT(b.r->hub_moment.x, -0.4f) << damping;   // 0.5 x 10 rad/s x 150 / 151.5

        // And the nose dropping by as much.
        b.r->tilt_x = b.r->tilt_y = 0;
        b.d.forward = {std::cos(a), 0, -std::sin(a)}, b.d.side = {0, 1, 0}, b.d.up = {std::sin(a), 0, std::cos(a)};
        DynamicSystemBuildMatrices(&b.d);
        b.r->disc_normal = {0, 0, 1};
        b.advance(Step, b.r);
        EXPECT_LT(b.r->hub_moment.y, -0.4f) << damping;
    }
}

TEST(Rotor, InflowSettlesInsteadOfFlippingEverySubstep)
{
    // A light disc loading at a low collective, from rest, where taking the inflow from the
    // last step's thrust alone swings between two thrusts of opposite sign.
    Heli b;
    b.r->Ct1 = 0, b.r->Ground01 = 1e6f, b.r->Forward01 = 0, b.r->LossR = b.r->LossN = 0;
    b.d.body_air_velocity = {};
    b.r->Vv = 0;
    b.r->Thrust = 0;
    ControlChannels[0] = -0.1f;
    std::vector<float> thrust;
    for (int i = 0; i < 20; i++) {
        b.advance(Step, b.r);
        thrust.push_back(b.r->Thrust);
    }
    for (size_t i = 1; i < thrust.size(); i++) EXPECT_NEAR(thrust[i], thrust[0], 1e-3f * thrust[0]) << i;
    // Momentum theory holds at the thrust it found.
    const float vh2 = 0.5f * thrust.back() / (1.22f * 1.13f);
    EXPECT_NEAR(b.r->Vv * b.r->Vv, vh2, 1e-3f * vh2);
}

TEST(Rotor, AtRestItGivesNothingAndADegenerateModelStaysFinite)
{
    Heli b;
    b.e->speed = 0;
    b.r->Thrust = 5;
    b.r->DampingX = b.r->DampingY = 0;
    const float upright = b.r->disc_normal.z;
    b.advance(Step, b.r);
    EXPECT_EQ(b.r->Thrust, 0);
    EXPECT_EQ(b.r->torque, 0);
    EXPECT_EQ(b.r->Vv, 0);
    EXPECT_EQ(b.r->disc_alpha, 0);
    EXPECT_VEC_NEAR(b.d.body_force, (vec3{}), 0);
    // It still relaxes toward the vertical.
    EXPECT_GT(b.r->disc_normal.z, upright);

    // No ground effect terms, no radius, no area: nothing divides by zero.
    for (int which = 0; which < 3; which++) {
        Heli c;
        c.r->Ground01 = c.r->Ground02 = 0;
        if (which == 1) c.r->Radius = 0;
        if (which == 2) c.r->Area = 0;
        for (int i = 0; i < 3; i++) c.advance(Step, c.r);
        EXPECT_TRUE(std::isfinite(c.r->Thrust)) << which;
        EXPECT_TRUE(vecfinite(c.d.body_force)) << which;
        EXPECT_TRUE(vecfinite(c.d.body_torque)) << which;
    }
}

TEST(Rotor, SpinDiscOpacityAndSound)
{
    Heli b;
    b.r->sound.slot = &b.slot;
    b.r->sound.SoundFrequencyBase = 1000;
    b.r->sound.SoundFrequencyShift = 2000;
    b.advance(Step, b.r);
    // Turned by w dt = 0.15 the other way round from a propeller.
    EXPECT_VEC_NEAR(b.r->X, (vec3{0.9889363f, -0.1483404f, 0}), 1e-6f);
    EXPECT_VEC_NEAR(b.r->Y, (vec3{0.1483404f, 0.9889363f, 0}), 1e-6f);
    EXPECT_EQ(b.r->disc_alpha, 0.5f);
    EXPECT_NEAR(b.slot.volume, 0.9f, 1e-7f);
    EXPECT_EQ(b.slot.basefrequency, 2000);
    EXPECT_EQ(b.applied(), 1);

    b.r->Direction = 7272;
    b.e->speed = 500;   // w = 50
    b.advance(Step, b.r);
    EXPECT_VEC_NEAR(b.r->Y, cross(b.r->X, b.r->Z), 0);
    EXPECT_NEAR(b.r->disc_alpha, 0.25f, 1e-6f);

    // Under heading lock the sound follows the speed: full at 80 rad/s, 4.2 s below 16.
    HeadingLockActive = 1;
    const struct {
        float engine, volume, pitch;
    } lock[] = {{800, 1.0f, 0.4f}, {80, 0.42f, 0.31f}};
    for (auto c : lock) {
        b.e->speed = c.engine;
        b.advance(Step, b.r);
        EXPECT_NEAR(b.slot.volume, c.volume, 1e-6f);
        EXPECT_NEAR(b.slot.basefrequency, 1000 + 2000 * c.pitch, 1e-3f);
    }
}

TEST(Rotor, FixedCollectiveGustsDrawInOrderAndRepeatWithTheSeed)
{
    Heli b;
    ModelIsPellora = 1;
    b.r->Cp2 = 0.5f, b.r->Cp3 = 0.25f;
    RotorGustState = {1.72f, 0.66f, 0.5f, 0, 0, 0, 0.02f};
    zrsystem_seedrandom(77);
    b.d.height_above_ground = 0.5f;   // kg = 0.4
    b.advance(Step, b.r);
    zrsystem_seedrandom(77);
    float rnd[6];
    for (float& x : rnd) x = zrsystem_random();
    const rotorgust& g = RotorGustState;
    EXPECT_FLOAT_EQ(g.tA, 0.42f * rnd[0]);
    EXPECT_FLOAT_EQ(g.gA, -0.1f * rnd[1]);
    EXPECT_FLOAT_EQ(g.tB, 0.1f * rnd[2]);
    EXPECT_FLOAT_EQ(g.gR, (2 * rnd[3] - 1) * 0.2f * 0.5f * 0.4f);
    EXPECT_FLOAT_EQ(g.tC, 0.1f * rnd[4]);
    EXPECT_FLOAT_EQ(g.gN, (2 * rnd[5] - 1) * 0.1f * 0.25f * 0.4f);
    EXPECT_FLOAT_EQ(g.drift, 0.99f * 0.02f + 0.01f * g.gA);

    // The collective channel is not read; at 1 m the gusts are a fifth.
    auto run = [&](float collective) {
        RotorGustState = {};
        b.r->Vv = 0;
        zrsystem_seedrandom(5);
        ControlChannels[0] = collective;
        b.d.height_above_ground = 1;
        std::vector<float> thrust;
        float biggest = 0;
        for (int i = 0; i < 3000; i++) {
            b.advance(Step, b.r);
            thrust.push_back(b.r->Thrust);
            biggest = std::max(biggest, std::fabs(RotorGustState.gR));
        }
        EXPECT_LE(biggest, 0.2f * 0.5f * 0.2f + 1e-7f);
        EXPECT_GT(biggest, 0.0f);
        return thrust;
    };
    b.r->Reset(&b.d);
    const std::vector<float> first = run(0.9f);
    b.r->Reset(&b.d);
    EXPECT_EQ(run(-0.9f), first);
}

}   // namespace
