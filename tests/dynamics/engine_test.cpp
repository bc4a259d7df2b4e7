// The drive train on hand-computed values: the throttled engine's torque and speed, the
// fixed-speed engine, and the propeller's inflow, coefficients, thrust, torque and spin.
#include "dynamics/engine.h"
#include "dynamics/partbench.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

constexpr float Step = 0.001f;   // s

struct Drive : ZrPartBench {
    engine* e = add<engine>("motor");
    propeller* load = add<propeller>("load");
    rotor* rload = add<rotor>("rload");
    Drive()
    {
        e->Channel = 4;
        e->C0 = 0.1f, e->C1 = 0.8f, e->C2 = 0.2f, e->C3 = -0.1f;
        e->Cm0 = 2, e->Cm1 = -0.001f, e->Cm2 = -1e-6f, e->Cm3 = 0.3f;
        e->Inertia = 0.01f, e->Min = 50, e->Max = 1000;
        // Loads as the propeller and rotor left them in their last step.
        e->propeller_link = load;
        load->torque = 0.5f, load->Trans = 1.2f;
        e->rotor_link = rload;
        rload->torque = 2, rload->Trans = 0.1f;
    }
};

TEST(Engine, ThrottledTorqueAndSpeedFollowThrottleHeightLockAndLoads)
{
    // Throttle cubic at 0.5: 0.5375, t = 0.76875. Loads: 0.5 x 1.2 + 2 x 0.1 = 0.8.
    const struct {
        float x, z, w;
        int lock;
        float torque;
    } cases[] = {
        {0.5f, 100, 300, 0, 1.5375f + 0.069375f - 0.3f - 0.09f - 0.8f},
        // Above 400 m the throttle fades: at 430 m it is halved.
        {0.5f, 430, 300, 0, 0.76875f + 0.1846875f - 0.3f - 0.09f - 0.8f},
        // Heading lock below 500 rad/s takes a fifth of the engine's torque, not of the load.
        {0.5f, 100, 300, 1, 0.2f * (1.5375f + 0.069375f - 0.3f - 0.09f) - 0.8f},
        {0.5f, 100, 600, 1, 1.5375f + 0.069375f - 0.6f - 0.36f - 0.8f},
        // From 460 m the throttle is gone: the engine is cut.
        {0.5f, 460, 300, 0, -2 - 0.8f},
        {0.5f, 460, 300, 1, -0.04f - 0.8f},
        {0.5f, 460, 600, 1, -2 - 0.8f},
        // Stick at -1: cubic -0.4, t = 0.3.
        {-1, 100, 300, 0, 0.6f + 0.21f - 0.3f - 0.09f - 0.8f},
    };
    for (auto c : cases) {
        Drive b;
        ControlChannels[4] = c.x;
        b.d.position.z = c.z;
        b.e->speed = c.w;
        HeadingLockActive = c.lock;
        EngineAdvance(b.e, &b.d, Step);
        EXPECT_NEAR(b.e->torque, c.torque, 2e-5f) << c.x << " " << c.z << " " << c.w << " " << c.lock;
        EXPECT_NEAR(b.e->speed, c.w + c.torque / 0.01f * Step, 1e-4f) << c.x << " " << c.z;
        EXPECT_EQ(SharedEngineSpeed, b.e->speed);
    }
}

TEST(Engine, LowThrottleIsCutAndSpeedIsLimitedMaxFirst)
{
    Drive b;
    b.e->C0 = 0, b.e->C1 = 1, b.e->C2 = b.e->C3 = 0;
    b.e->Cm1 = b.e->Cm2 = 0;
    b.e->propeller_link = nullptr;
    b.e->rotor_link = nullptr;
    b.e->speed = 300;
    ControlChannels[4] = -0.82f;   // t = 0.09, below 0.1: taken as 0.04, which is cut
    EngineAdvance(b.e, &b.d, Step);
    EXPECT_NEAR(b.e->torque, -2, 1e-6f);

    // Overshooting Max gives Max exactly; with Min above Max, anything not above Max is Min.
    ControlChannels[4] = 1;
    b.e->Inertia = 1e-5f;
    b.e->speed = 990;
    EngineAdvance(b.e, &b.d, Step);
    EXPECT_EQ(b.e->speed, 1000);
    b.e->Min = 2000;
    b.e->speed = 990;
    EngineAdvance(b.e, &b.d, Step);
    EXPECT_EQ(b.e->speed, 1000);
    b.e->speed = 100;
    b.e->Inertia = 1;
    EngineAdvance(b.e, &b.d, Step);
    EXPECT_EQ(b.e->speed, 2000);
}

TEST(Engine, FixedSpeedAboveTwoAndItsSoundFollowTheThrottle)
{
    Drive b;
    b.e->sound.slot = &b.slot;
    b.e->sound.SoundFrequencyBase = 1000;
    b.e->sound.SoundFrequencyShift = 4000;
    b.e->torque = 7;
    // Constant 2 is not a fixed speed: the throttle model runs, with its fixed sound.
    b.e->Constant = 2;
    b.e->speed = 300;
    ControlChannels[4] = 0.5f;
    ControlChannels[0] = 0.25f;
    b.advance(Step);
    EXPECT_NE(b.e->speed, 2);
    EXPECT_EQ(b.slot.volume, 1);
    EXPECT_EQ(b.slot.basefrequency, 5000);
    EXPECT_EQ(b.applied(), 1);

    // Above 2 the speed is set; channel 0's cubic (0.1 + 0.2 + 0.0125 - 0.0015625) is heard.
    b.e->Constant = 2.5f;
    b.e->torque = 7;
    b.advance(Step);
    EXPECT_EQ(b.e->speed, 2.5f);
    EXPECT_EQ(b.e->torque, 7);
    // The heading-lock gyro reads this engine's speed too.
    EXPECT_EQ(SharedEngineSpeed, 2.5f);
    const float q = std::sqrt(0.3109375f);
    EXPECT_NEAR(b.slot.volume, 0.1f * q + 0.9f, 1e-6f);
    EXPECT_NEAR(b.slot.basefrequency, 1000 + 4000 * q, 1e-2f);
    EXPECT_EQ(b.applied(), 1);
}

TEST(Engine, WithoutInertiaTheSpeedHoldsInsteadOfDividingByZero)
{
    Drive b;
    b.e->Inertia = 0;
    b.e->speed = 300;
    ControlChannels[4] = 0.5f;
    EngineAdvance(b.e, &b.d, Step);
    EXPECT_EQ(b.e->speed, 300);
}

// A propeller on an engine at 1000 rad/s geared 0.5: w = 500, tip speed 50 m/s; disc 0.03 m2,
// so rho A = 0.0366; at R = (0.3, 0.1, 0.05) pointing along x; body turning at (0.1, 0.2, 0.3)
// rad/s in air of (10, 1, 0) m/s: axial speed 9.98 m/s.
struct Prop : ZrPartBench {
    engine* e = add<engine>("motor");
    propeller* p = add<propeller>("prop");
    Prop()
    {
        std::strcpy(p->Engine, "motor");
        p->Channel = 2;
        p->C0 = 0.1f, p->C1 = 0.5f, p->C2 = 0.2f, p->C3 = 0.3f;
        p->Theta = 0.3f, p->Trans = 0.5f, p->Radius = 0.1f, p->Area = 0.03f;
        p->Ct0 = 0.12f, p->Ct1 = 0.5f, p->Cp0 = 0.01f, p->Cp1 = 0.5f, p->Sigma = 0.1f, p->Max = 1000;
        p->R = {0.3f, 0.1f, 0.05f};
        p->X = {0, 1, 0}, p->Y = {0, 0, 1}, p->Z = {1, 0, 0};
        p->Inertia = 0.002f;
        e->Inertia = 0.01f, e->Cm0 = 0.15f, e->Max = 2000;
        init();
        e->speed = 1000;
        d.body_angular_velocity = {0.1f, 0.2f, 0.3f};
        d.body_air_velocity = {10, 1, 0};
        p->inflow = 1;
    }
};

TEST(Propeller, InitLinksOnlyAnEngineOfThatNameAndAddsItsGearedInertia)
{
    Prop b;
    EXPECT_EQ(b.e->propeller_link, b.p);
    EXPECT_EQ(b.p->speed_link, &b.e->speed);
    EXPECT_NEAR(b.e->Inertia, 0.01f + 0.002f * 0.25f, 1e-9f);

    // A part of another class by the engine's name is left alone.
    ZrPartBench c;
    fuselage* f = c.add<fuselage>("motor");
    propeller* p = c.add<propeller>("prop");
    std::strcpy(p->Engine, "motor");
    c.init();
    EXPECT_EQ(p->speed_link, nullptr);
    p->Radius = 0.1f, p->Area = 0.03f, p->Sigma = 0.1f, p->Trans = 1;
    c.advance(Step);
    EXPECT_EQ(p->speed, 0);
    EXPECT_EQ(f->Area, 0);
}

TEST(Propeller, InflowCoefficientsThrustAndTorqueByMomentumTheory)
{
    const struct {
        float previous_thrust, x, airx;
        int channel;
        float pitch, inflow, ct, cp, thrust, torque;
    } cases[] = {
        // Positive thrust; inflow ratio between 0 and the pitch: the + form of cp.
        {2, 0.4f, 10, 2, 0.4756f, 1.012365f, 0.02721072f, 0.004702115f, 2.489781f, 0.04302436f},
        // Negative thrust of the last step takes the other root of the inflow.
        {-2, 0.4f, 10, 2, 0.4756f, 0.9676349f, 0.02729507f, 0.004725105f, 2.497499f, 0.04323471f},
        // Faster than the pitch: the - form of cp, and negative thrust.
        {2, 0.4f, 25, 2, 0.4756f, 1.000497f, -0.005167482f, 0.0008664857f, -0.4728246f, 0.007928344f},
        // Negative pitch with a positive inflow ratio: also the - form.
        {2, -1.6f, 10, 2, -0.4084f, 1.012365f, -0.05736878f, -0.01545589f, -5.249244f, -0.1414214f},
        // Air from behind: a negative inflow ratio above a negative pitch is between them.
        {2, -1.6f, -20, 2, -0.4084f, 1.203026f, -0.003786562f, 0.00107169f, -0.3464705f, 0.009805966f},
        // The tail rotor channel: the same thrust, as a moment only.
        {2, 0, 10, 11, 0.35f, 1.012365f, 0, 0, 0, 0},
    };
    for (auto c : cases) {
        Prop b;
        b.p->thrust_value = c.previous_thrust;
        b.p->Channel = c.channel;
        ControlChannels[c.channel] = c.x;
        b.d.body_air_velocity.x = c.airx;
        b.advance(Step, b.p);
        EXPECT_NEAR(b.p->Pitch, c.pitch, 1e-6f);
        EXPECT_EQ(b.p->speed, 500);
        EXPECT_NEAR(b.p->inflow, c.inflow, 2e-6f);
        EXPECT_VEC_NEAR(b.d.slipstream, (vec3{b.p->inflow, 0, 0}), 1e-7f);
        const vec3 F = {b.p->thrust_value, 0, 0};
        EXPECT_VEC_NEAR(b.p->force, F, 1e-6f);
        const vec3 moment = cross(b.p->R, F);
        EXPECT_VEC_NEAR(b.d.body_torque, moment, 1e-6f);
        if (c.channel == 11) {
            EXPECT_VEC_NEAR(b.d.body_force, (vec3{}), 0);
            EXPECT_GT(b.p->thrust_value, 1);
            continue;
        }
        EXPECT_NEAR(b.p->ct, c.ct, 2e-7f) << c.x << " " << c.airx;
        EXPECT_NEAR(b.p->cp, c.cp, 2e-8f) << c.x << " " << c.airx;
        EXPECT_NEAR(b.p->thrust_value, c.thrust, 2e-5f);
        EXPECT_NEAR(b.p->torque, c.torque, 2e-7f);
        EXPECT_VEC_NEAR(b.d.body_force, F, 1e-6f);
    }
}

TEST(Propeller, TheEngineCarriesTheGearedLoadOfTheLastStep)
{
    Prop b;
    b.p->thrust_value = 2;
    ControlChannels[2] = 0.4f;
    // Channel 0 at 0 is half throttle: 0.15 x 0.5. The engine, listed first, runs on the
    // propeller's torque of the step before.
    b.advance(Step);
    EXPECT_NEAR(b.e->torque, 0.075f, 1e-7f);
    const float load = b.p->torque;
    ASSERT_GT(load, 0.01f);
    b.advance(Step);
    EXPECT_NEAR(b.e->torque, 0.075f - load * 0.5f, 1e-7f);
}

TEST(Propeller, SpinDiscAndSound)
{
    Prop b;
    b.p->sound.slot = &b.slot;
    b.p->sound.SoundFrequencyBase = 2000;
    b.p->sound.SoundFrequencyShift = 6000;
    b.advance(Step, b.p);
    // The drawn frame turns by w dt about Z: X + Y 0.5, normalised.
    EXPECT_VEC_NEAR(b.p->X, (vec3{0, 0.8944272f, 0.4472136f}), 1e-6f);
    EXPECT_VEC_NEAR(b.p->Y, (vec3{0, -0.4472136f, 0.8944272f}), 1e-6f);
    EXPECT_EQ(b.p->disc_alpha, 1);
    EXPECT_NEAR(b.slot.volume, 0.2f * 0.5f + 0.8f, 1e-6f);
    EXPECT_NEAR(b.slot.basefrequency, 2000 + 6000 * 0.5f, 1e-3f);
    EXPECT_EQ(b.applied(), 1);

    // Below 10 rad/s it is silent at the base frequency, but still pushes.
    b.e->speed = 19.8f;
    b.advance(Step, b.p);
    EXPECT_EQ(b.p->speed, 9.9f);
    EXPECT_EQ(b.slot.volume, 0);
    EXPECT_EQ(b.slot.basefrequency, 2000);
    EXPECT_NE(b.p->thrust_value, 0);
    EXPECT_NEAR(b.p->disc_alpha, 0.005f * 9.9f, 1e-7f);

    // On the tail channel the gyro's channel 12 spins it; at 0 it stands with no disc.
    b.p->Channel = 11;
    b.e->speed = 1000;
    ControlChannels[12] = 0;
    const vec3 x = b.p->X;
    b.advance(Step, b.p);
    EXPECT_VEC_NEAR(b.p->X, x, 1e-6f);
    EXPECT_EQ(b.p->disc_alpha, 0);
    EXPECT_NE(length(b.d.body_torque), 0);
    ControlChannels[12] = 100;
    b.advance(Step, b.p);
    EXPECT_NEAR(b.p->disc_alpha, 0.5f, 1e-7f);
}

TEST(Propeller, AtRestOrWithoutADiscItMakesNothingAndStaysFinite)
{
    Prop b;
    b.p->thrust_value = 2;
    b.e->speed = 0;
    b.d.slipstream = {1, 2, 3};
    b.advance(Step, b.p);
    EXPECT_EQ(b.p->torque, 0);
    EXPECT_VEC_NEAR(b.d.slipstream, (vec3{}), 0);
    EXPECT_VEC_NEAR(b.d.body_force, (vec3{}), 0);
    EXPECT_EQ(b.p->thrust_value, 2);   // kept for the next step's inflow

    // Area, radius or solidity 0 would divide by zero; the propeller simply gives nothing.
    for (int which = 0; which < 3; which++) {
        Prop c;
        (which == 0 ? c.p->Area : which == 1 ? c.p->Radius : c.p->Sigma) = 0;
        for (int i = 0; i < 3; i++) c.advance(Step, c.p);
        EXPECT_TRUE(std::isfinite(c.p->inflow)) << which;
        EXPECT_VEC_NEAR(c.d.body_force, (vec3{}), 0);
        EXPECT_TRUE(vecfinite(c.p->X));
    }
    // An inflow that did go wrong is dropped at the next reset.
    b.p->inflow = NAN;
    b.p->Reset(&b.d);
    EXPECT_EQ(b.p->inflow, 0);
}

}   // namespace
