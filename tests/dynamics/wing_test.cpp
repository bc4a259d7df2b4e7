// Force models of wing, fuselage, flap and brake on a hand-built dynamicsystem.
#include "dynamics/simulation.h"
#include "dynamics/vecmath.h"
#include "dynamics/wing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr float Rho = 1.22f;

class Surfaces : public ::testing::Test {
protected:
    void SetUp() override
    {
        d.density = Rho;
        for (float& c : ControlChannels) c = 0;
        // A plain wing, lift axis up (Z down), 1 m2, air from ahead at 10 m/s.
        w.X = {1, 0, 0};
        w.Y = {0, 1, 0};
        w.Z = {0, 0, -1};
        w.R = {-0.1f, 0.5f, 0};
        w.Rl = {-0.2f, 0.5f, 0};
        w.Area = 1;
        w.Ca00 = 0.5f;
        w.Ca1 = 5;
        w.Cw00 = 0.02f;
        d.body_air_velocity = {10, 0, 0};
    }
    void link(object* first)
    {
        d.parts = first;
        WingInit(&w, &d);
    }
    void advance()
    {
        d.body_force = d.body_torque = {};
        WingAdvance(&w, &d, 0.001f);
    }
    dynamicsystem d;
    wing w;
};

TEST_F(Surfaces, WingLiftsAcrossTheAirAtItsLiftPointAndDragsAlongIt)
{
    advance();
    // q A = 0.5 rho 100; lift Ca00 q A upward, drag Cw00 q A backward.
    EXPECT_NEAR(w.L.z, 0.5f * Rho * 100 * 0.5f, 1e-3f);
    EXPECT_NEAR(w.L.x, 0, 1e-6f);
    EXPECT_NEAR(w.D.x, -0.5f * Rho * 100 * 0.02f, 1e-4f);
    const vec3 torque = cross(w.Rl, w.L) + cross(w.R, w.D);
    EXPECT_NEAR(d.body_torque.x, torque.x, 1e-4f);
    EXPECT_NEAR(d.body_torque.y, torque.y, 1e-4f);
    EXPECT_NEAR(d.body_torque.z, torque.z, 1e-4f);
    EXPECT_NEAR(d.body_force.z, w.L.z, 1e-5f);

    // Nose up (air from below): more lift, and more again when the body turns (omega x R).
    d.body_air_velocity = {10, 0, -1};
    advance();
    const float nose_up = w.L.z;
    EXPECT_GT(nose_up, 0.5f * Rho * 101 * 0.5f);
    d.body_angular_velocity = {2, 0, 0};   // rolling right: this left wing goes up
    advance();
    EXPECT_LT(w.L.z, nose_up);
}

TEST_F(Surfaces, ControlDeflectionCambersTurnsAndDragsTheWing)
{
    w.Channel = 1;
    w.C1 = 1;
    w.Cca = 0.3f;
    w.Ccw = 0.1f;
    ControlChannels[1] = 0.5f;
    advance();
    EXPECT_FLOAT_EQ(w.Ca0, 0.5f + 0.15f);
    EXPECT_FLOAT_EQ(w.Cw0, 0.02f + 0.025f);
    // A channel number from a file beyond the 32 reads 0.
    w.Channel = 40;
    advance();
    EXPECT_FLOAT_EQ(w.Ca0, 0.5f);
    // Ccr turns the frame: theta stands for the sine, Z0 = theta X - c Z.
    w.Channel = 1;
    w.Ccr = 0.2f;
    advance();
    EXPECT_NEAR(w.Z0.x, 0.1f, 1e-6f);
    EXPECT_NEAR(w.Z0.z, 1 - 0.005f, 1e-6f);
}

TEST_F(Surfaces, WingDrivesOnlyAFlapAndABrakeOfThoseClassesTheLastOneNamed)
{
    graphic g;
    std::strcpy(g.Name, "f");
    flap f1, f2;
    std::strcpy(f1.Name, "f");
    std::strcpy(f2.Name, "f");
    brake b;
    std::strcpy(b.Name, "b");
    object o;
    std::strcpy(o.Name, "b");
    f1.next = &g;
    g.next = &f2;
    f2.next = &o;
    o.next = &b;
    b.next = &w;
    std::strcpy(w.Flap, "f");
    std::strcpy(w.Brake, "b");
    link(&f1);
    EXPECT_EQ(w.flap_link, &f2.deflection);
    EXPECT_EQ(w.brake_link, &b.deflection);

    std::strcpy(w.Flap, "g");
    std::strcpy(w.Brake, "o");
    link(&f1);
    EXPECT_EQ(w.flap_link, nullptr);
    EXPECT_EQ(w.brake_link, nullptr);
}

TEST_F(Surfaces, SpoilerWorksAtOrBelowMinusPointTwo)
{
    brake b;
    std::strcpy(b.Name, "b");
    b.next = &w;
    std::strcpy(w.Brake, "b");
    w.ChannelB = 6;
    w.Bl = 0.5f;
    w.Bd = 0.3f;
    link(&b);
    advance();
    const vec3 L0 = w.L, D0 = w.D;

    const struct {
        float channel, stored;
    } cases[] = {{-0.1f, 0}, {0.5f, 0}, {-0.2f, -0.2f}, {-1, -1}};
    for (auto c : cases) {
        ControlChannels[6] = c.channel;
        advance();
        EXPECT_EQ(b.deflection, c.stored) << c.channel;
    }
    // At -1: lift scaled by 1 - Bl, drag plus 0.5 rho Bd (-1) |V| V.
    EXPECT_NEAR(w.L.z, L0.z * 0.5f, 1e-4f);
    EXPECT_NEAR(w.D.x, D0.x - 0.5f * Rho * 0.3f * 10 * 10, 1e-4f);

    // Brake: moved along its Z by deflection x Shift from where the file put it.
    b.R = {0, 0, 0.05f};
    b.Shift = 0.02f;
    BrakeInit(&b, &d);
    BrakeAdvance(&b, &d, 0.001f);
    EXPECT_FLOAT_EQ(b.R.z, 0.05f + 0.02f);
}

TEST_F(Surfaces, TinyWingWritesItsSurfacesButMakesNoForce)
{
    flap f;
    std::strcpy(f.Name, "f");
    f.next = &w;
    std::strcpy(w.Flap, "f");
    w.Channel = 2;
    w.C0 = 0.25f;
    w.Area = 0.002f;
    w.Ca0 = 7;
    link(&f);
    advance();
    EXPECT_EQ(f.deflection, 0.25f);
    EXPECT_EQ(w.Ca0, 7);
    EXPECT_EQ(d.body_force.z, 0);
    w.Area = 0.0021f;
    advance();
    EXPECT_GT(d.body_force.z, 0);
}

// A body along the model's axes with 0.01 square metres of area and a drag coefficient of 0.1.
fuselage axialbody()
{
    fuselage b;
    b.X = {1, 0, 0};
    b.Y = {0, 1, 0};
    b.Z = {0, 0, 1};
    b.Area = 0.01f;
    b.Cw0 = 0.1f;
    return b;
}

TEST_F(Surfaces, StillAirGivesNoForceAndNoNaN)
{
    d.body_air_velocity = {};
    advance();
    EXPECT_EQ(w.Vn.x, 0);
    EXPECT_EQ(length(d.body_force), 0);
    EXPECT_EQ(length(d.body_torque), 0);

    fuselage b = axialbody();
    b.Ca0 = 0.2f;
    b.Ca1 = 1;
    FuselageAdvance(&b, &d, 0.001f);
    EXPECT_EQ(length(d.body_force), 0);
}

TEST_F(Surfaces, StallCutsLiftAboveTheEdgeByAtMostTheLoss)
{
    w.Edge = 0.2f;
    w.Loss = 0.8f;
    d.body_air_velocity = {10, 0, -2.5f};   // a = -0.243
    w.Slope = 0;
    advance();
    const float unstalled = w.L.z;
    w.Slope = 1000;
    advance();
    const float u = dot(w.X0, w.Vn);
    EXPECT_NEAR(w.L.z, unstalled * (1 - 0.8f * u), 1e-3f);
}

TEST_F(Surfaces, FuselageDragsAndTurnsCrossFlowIntoLift)
{
    fuselage b = axialbody();
    b.R = {0.1f, 0, 0};
    b.Cw1 = 0.6f;
    b.Ca0 = 0.2f;
    b.Ca1 = 1;
    d.body_air_velocity = {10, 0, 0};
    FuselageAdvance(&b, &d, 0.001f);
    EXPECT_NEAR(d.body_force.x, -0.5f * Rho * 0.01f * 0.1f * 100, 1e-5f);

    // Pure side slip: |az| = 0 makes r huge and the factor r / (r + 1) almost 1.
    d.body_force = {};
    d.body_air_velocity = {10, 3, 0};
    FuselageAdvance(&b, &d, 0.001f);
    EXPECT_TRUE(vecfinite(d.body_force));
    EXPECT_NEAR(b.Ca, 2 * 0.2f * dot(b.X, b.Vn), 1e-4f);
    EXPECT_LT(b.lift.y, 0);   // across the flow, along X's part normal to it
}

// Every coefficient of the wing at work at once, against values worked out by hand (in double)
// from the force formula: a wrong sign or a dropped term moves at least one of them by more
// than 0.3 per cent. Rows: slipping below the stall edge with slipstream and rotation; air
// from behind (u < 0), fully stalled; forward, partly stalled.
TEST_F(Surfaces, WingForcesMatchHandComputedValues)
{
    // The fixture's frame; another size and other points.
    w.R = {-0.1f, 0.5f, 0.02f};
    w.Rl = {-0.2f, 0.5f, 0.03f};
    w.Area = 0.4f;
    w.Channel = 1;
    w.C0 = 0.05f, w.C1 = 0.8f, w.C2 = 0.1f, w.C3 = -0.2f;
    w.Cca = 0.3f, w.Ccw = 0.1f, w.Ccr = 0.2f;
    w.Ca00 = 0.3f, w.Ca1 = 4, w.Ca2 = 1.5f, w.Ca3 = -2, w.Ca4 = 3, w.Ca5 = 0.4f, w.Ca6 = -0.8f;
    w.Cw00 = 0.02f, w.Cw1 = 0.03f, w.Cw2 = 0.5f, w.Cw3 = 0.7f, w.Cw4 = 0.6f, w.Cw5 = 0.05f;
    w.Edge = 0.15f, w.Slope = 4, w.Loss = 0.5f, w.Factor = 0.7f;
    const struct {
        float channel;
        vec3 air, omega, slipstream;
        vec3 lift, drag, torque;
    } cases[] = {
        {0.4f, {12, 1.5f, -1}, {0.3f, -0.4f, 0.2f}, {3, 0.5f, -0.5f},
         {2.771f, 0.0549878f, 31.3485f}, {-4.5142f, -0.588473f, 0.400058f}, {15.8844f, 6.30254f, 0.919453f}},
        {-0.3f, {-6, 1, -2.5f}, {0.1f, 0.2f, -0.3f}, {1, 0, 0},
         {-2.17693f, 0.394792f, 4.7771f}, {1.60325f, -0.320277f, 0.757074f}, {2.76165f, 0.997884f, 0.23991f}},
        {0, {9, -2, -2.2f}, {-0.2f, 0.1f, 0.4f}, {2, -0.3f, 0.2f},
         {7.44068f, -1.55351f, 36.9298f}, {-5.88026f, 1.29456f, 1.23922f}, {19.1052f, 7.61549f, -0.598963f}},
    };
    auto near = [](vec3 got, vec3 want, const char* what) {
        const float tol = 3e-4f * std::max(1.0f, length(want));
        EXPECT_NEAR(got.x, want.x, tol) << what;
        EXPECT_NEAR(got.y, want.y, tol) << what;
        EXPECT_NEAR(got.z, want.z, tol) << what;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.channel);
        ControlChannels[1] = c.channel;
        d.body_air_velocity = c.air;
        d.body_angular_velocity = c.omega;
        d.slipstream = c.slipstream;
        advance();
        near(w.L, c.lift, "lift");
        near(w.D, c.drag, "drag");
        near(d.body_torque, c.torque, "torque");
        near(d.body_force, c.lift + c.drag, "force");
    }
}

// The body's drag and cross-flow lift with every coefficient at work, a tilted frame, rotation
// and flow from all three axes; values worked out by hand (in double).
TEST_F(Surfaces, FuselageForcesMatchHandComputedValues)
{
    fuselage b;
    b.X = {0.995f, 0, 0.0998f};
    b.Y = {0, 1, 0};
    b.Z = {-0.0998f, 0, 0.995f};
    b.R = {0.15f, 0.02f, -0.03f};
    b.Area = 0.012f;
    b.Cw0 = 0.1f, b.Cw1 = 0.6f, b.Cw2 = 0.9f, b.Ca0 = 0.2f, b.Ca1 = 1.5f;
    const struct {
        vec3 air, omega, force, torque;
    } cases[] = {
        {{15, -3, 2}, {0.5f, -0.3f, 0.8f}, {-0.175877f, 0.18007f, -0.0522832f},
         {0.00435643f, 0.0131188f, 0.030528f}},
        {{-5, 1, -4}, {0, 0.6f, 0}, {0.0667016f, -0.0269347f, 0.103297f},
         {0.00125789f, -0.0174956f, -0.00537424f}},
    };
    for (const auto& c : cases) {
        d.body_force = d.body_torque = {};
        d.body_air_velocity = c.air;
        d.body_angular_velocity = c.omega;
        FuselageAdvance(&b, &d, 0.001f);
        for (int i = 0; i < 3; i++) {
            EXPECT_NEAR((&d.body_force.x)[i], (&c.force.x)[i], 2e-4f * length(c.force)) << c.air.x << " " << i;
            EXPECT_NEAR((&d.body_torque.x)[i], (&c.torque.x)[i], 2e-4f * length(c.torque)) << c.air.x << " " << i;
        }
    }
}

// A body whose Ca0 is zero lifts with a zero, of the sign the formula (1 + Ca1 r / (r + 1)) Ca0
// ax gives it: Ca0's sign, turned by a flow from behind (ax < 0) and by a factor below zero,
// which takes a Ca1 below -1 and much cross flow (r / (r + 1) near 1).
TEST_F(Surfaces, FuselageWithoutLiftGivesTheFormulasSignedZero)
{
    fuselage b = axialbody();
    const struct {
        float Ca0, Ca1;
        vec3 air;
        bool negative;
    } cases[] = {
        {0.0f, 0, {10, 2, 1}, false},   {0.0f, 0, {-10, 2, 1}, true},  {-0.0f, 2, {10, 2, 1}, true},
        {-0.0f, -1, {-10, 8, 0.1f}, false}, {0.0f, -3, {10, 8, 0.1f}, true}, {0.0f, -3, {10, 0.1f, 8}, false},
    };
    for (const auto& c : cases) {
        b.Ca0 = c.Ca0;
        b.Ca1 = c.Ca1;
        d.body_air_velocity = c.air;
        FuselageAdvance(&b, &d, 0.001f);
        EXPECT_EQ(b.Ca, 0) << c.Ca1 << " " << c.air.x;
        EXPECT_EQ(std::signbit(b.Ca), c.negative) << c.Ca1 << " " << c.air.x << " " << c.air.y;
    }
}

// A run of wings is computed several at a time: each wing of the run must end with exactly the
// fields, and the body with exactly the force and torque, of the wings advanced one by one.
// Seven wings fill more than one batch; a tiny one and one with a spoiler sit among them.
TEST(WingRun, GivesEachWingExactlyWhatItGetsAlone)
{
    for (float& c : ControlChannels) c = 0;
    ControlChannels[1] = 0.35f;
    ControlChannels[2] = -0.6f;
    ControlChannels[6] = -0.7f;
    brake spoiler;
    std::strcpy(spoiler.Name, "b");
    constexpr int Count = 7;
    wing wings[Count];
    for (int i = 0; i < Count; i++) {
        wing& w = wings[i];
        const float k = float(i);
        w.X = {1, 0, 0.05f * k};
        w.Y = {0, 1, 0};
        w.Z = {0.05f * k, 0.1f - 0.03f * k, -1};
        w.R = {-0.1f * k, 0.4f - 0.15f * k, 0.02f};
        w.Rl = {-0.1f * k - 0.02f, 0.4f - 0.15f * k, 0.03f};
        w.Area = i == 3 ? 0.001f : 0.1f + 0.02f * k;
        w.Channel = 1 + i % 2;
        w.C0 = 0.01f * k, w.C1 = 1 - 0.1f * k, w.C2 = 0.05f, w.C3 = -0.1f;
        w.Cca = 0.3f, w.Ccw = 0.05f * k, w.Ccr = 0.1f;
        w.Ca00 = 0.2f + 0.01f * k, w.Ca1 = 4 + 0.1f * k, w.Ca2 = 0.5f, w.Ca3 = -0.3f, w.Ca4 = 0.2f * k;
        w.Ca5 = 0.1f, w.Ca6 = -0.2f;
        w.Cw00 = 0.02f, w.Cw1 = 0.01f * k, w.Cw2 = 0.3f, w.Cw3 = 0.7f, w.Cw4 = 0.1f, w.Cw5 = 0.04f;
        w.Edge = 0.1f + 0.02f * k, w.Slope = 5, w.Loss = 0.5f, w.Factor = 0.1f * k;
        w.next = i + 1 < Count ? &wings[i + 1] : nullptr;
    }
    std::strcpy(wings[5].Brake, "b");
    wings[5].ChannelB = 6;
    wings[5].Bl = 0.4f, wings[5].Bd = 0.3f;
    spoiler.next = &wings[0];
    dynamicsystem d;
    d.density = Rho;
    d.parts = &spoiler;
    for (wing& w : wings) WingInit(&w, &d);
    d.body_air_velocity = {11, -1.5f, -2};
    d.body_angular_velocity = {0.4f, -0.3f, 0.2f};
    d.slipstream = {2, 0.2f, -0.1f};

    wing alone[Count];
    vec3 force = {}, torque = {};
    for (int i = 0; i < Count; i++) {
        alone[i] = wings[i];
        WingAdvance(&alone[i], &d, 0.001f);
    }
    force = d.body_force, torque = d.body_torque;
    d.body_force = d.body_torque = {};
    wing* run[Count];
    for (int i = 0; i < Count; i++) run[i] = &wings[i];
    WingAdvanceRun(run, Count, &d, 0.001f);

    auto same = [](vec3 a, vec3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; };
    for (int i = 0; i < Count; i++) {
        const wing &w = wings[i], &a = alone[i];
        EXPECT_TRUE(same(w.L, a.L) && same(w.D, a.D) && same(w.V, a.V) && same(w.Vn, a.Vn)) << i;
        EXPECT_TRUE(same(w.X0, a.X0) && same(w.Z0, a.Z0) && w.Ca0 == a.Ca0 && w.Cw0 == a.Cw0) << i;
    }
    EXPECT_TRUE(same(d.body_force, force) && same(d.body_torque, torque));
    EXPECT_GT(length(wings[6].L), 0);
    EXPECT_EQ(length(wings[3].L), 0);   // too small to lift
    EXPECT_EQ(spoiler.deflection, -0.7f);
}

TEST(Flap, TurnsAboutItsZByPointFourOfItsDeflection)
{
    flap f;
    f.X = {1, 0, 0};
    f.Y = {0, 1, 0};
    f.Z = {0, 0, 1};
    dynamicsystem d;
    FlapInit(&f, &d);
    f.deflection = 1;
    FlapAdvance(&f, &d, 0.001f);
    EXPECT_NEAR(f.X.x, std::cos(0.4f), 1e-6f);
    EXPECT_NEAR(f.X.y, -std::sin(0.4f), 1e-6f);
    EXPECT_NEAR(f.Y.x, std::sin(0.4f), 1e-6f);
    f.deflection = 0;
    FlapAdvance(&f, &d, 0.001f);
    EXPECT_EQ(f.X.x, 1);
    f.deflection = INFINITY;
    FlapAdvance(&f, &d, 0.001f);
    EXPECT_TRUE(vecfinite(f.X) && vecfinite(f.Y));
}

}   // namespace
