// Gyro, vario and vectored thrust on hand-computed values.
#include "dynamics/gyro.h"
#include "dynamics/partbench.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A bench with one gyro on channel 3, rebuilt for each case so that the stored angle starts at
// 0.1, whatever the case before left behind.
struct Gyro : ZrPartBench {
    gyro* g = add<gyro>("gyro");
    Gyro()
    {
        g->Z = {0, 0.6f, 0.8f};   // yaw rate 0.52 rad/s from the body's (0.1, 0.2, 0.5)
        g->Channel = 3, g->Gain = 1.2f, g->Fade = 3, g->Reverse = -1;
        d.body_angular_velocity = {0.1f, 0.2f, 0.5f};
        ControlChannels[3] = 0.4f;
        g->Angle = 0.1f;
    }
};

// The angle grows by dt times the yaw rate plus the asked rate: 0.1 + 0.01 x (0.52 + 5 x 0.4) =
// 0.1252. With Fade 3 in place of 5 it is 0.1172, and the output drops by the gain times the
// difference, 1.2 x 0.008 = 0.0096. At engine speed 499 the stored angle is cleared.
TEST(Gyro, HeadingLockIntegratesTheErrorAndSpoolsWithTheEngine)
{
    const struct {
        int pellora;
        float engine, angle, out, spin, relax;
    } cases[] = {
        {0, 1000, 0.1252f, 0.04624f, 126.4836f, 0.5f},   // stick 0.4 asks 5 x 0.4 rad/s
        {1, 1000, 0.1172f, 0.03664f, 126.4836f, 0.5f},   // the small heli's stick rate is Fade
        {0, 500, 0.1252f, 0.04624f, 63.2418f, 1},
        {0, 499, 0, 0, 0, 2},                            // not spooled up: nothing, and no memory
    };
    for (auto c : cases) {
        Gyro b;
        b.g->Lock = 1;
        ModelIsPellora = c.pellora;
        SharedEngineSpeed = c.engine;
        b.advance(0.01f);
        EXPECT_NEAR(b.g->Angle, c.angle, 1e-6f) << c.pellora << " " << c.engine;
        EXPECT_NEAR(ControlChannels[9], c.out, 1e-6f);
        EXPECT_EQ(ControlChannels[11], ControlChannels[9]);
        EXPECT_NEAR(ControlChannels[12], c.spin, 1e-4f);
        EXPECT_NEAR(RotorRelaxRate, c.relax, 1e-7f);
        EXPECT_EQ(HeadingLockActive, 1);
    }
}

TEST(Gyro, RateModeDampsTheYawRateAndTheOutputIsLimited)
{
    const struct {
        float stick, fade;
        int reverse;
        float out;
    } cases[] = {
        {0.4f, 0.01f, -1, 0.928f},   // 0.4 + 1.2 (0.52 - 0.08)
        {0.4f, 0.01f, 1, -0.128f},
        {0.4f, 0, -1, 1},            // 1.024, limited
        {0.4f, 0.01f, 0, 0.4f},      // no gyro: the stick as it is
        {-0.9f, 0.04f, 1, -1},
    };
    for (auto c : cases) {
        Gyro b;
        b.g->Fade = c.fade;
        b.g->Reverse = c.reverse;
        ControlChannels[3] = c.stick;
        // Starting from 3 shows that rate mode writes 0 rather than leaving the value alone.
        RotorRelaxRate = 3;
        b.advance(0.01f);
        EXPECT_NEAR(ControlChannels[9], c.out, 1e-6f) << c.stick << " " << c.reverse;
        EXPECT_EQ(ControlChannels[11], ControlChannels[9]);
        EXPECT_EQ(RotorRelaxRate, 0);
        EXPECT_EQ(HeadingLockActive, 0);
        EXPECT_EQ(b.g->Angle, 0.1f);
    }
    Gyro b;
    b.g->Reset(&b.d);
    EXPECT_EQ(b.g->Angle, 0);
}

// The energy height is 50 plus 5.09 for 10 m/s along the nose. Its rise of 0.09 joins the old
// climb rate times 1 - dt, giving 0.09 + 0.99 = 1.08, and the aircraft is shown 0.3 of that.
TEST(Vario, TotalEnergyClimbRateIsALeakySum)
{
    ZrPartBench b;
    AircraftState a;
    b.d.aircraft_state = &a;
    vario* v = b.add<vario>("vario");
    b.init();
    v->last_energy_height = 55;
    v->climb_rate = 1;
    b.d.position.z = 50;
    b.d.body_air_velocity = {10, 3, 4};   // only the speed along the nose counts
    b.advance(0.01f);
    EXPECT_NEAR(v->energy_height, 55.09f, 1e-5f);
    EXPECT_NEAR(v->climb_rate, 0.09f + 0.99f, 1e-5f);
    EXPECT_NEAR(a.vario, 0.3f * 1.08f, 1e-5f);
    // Holding height and speed it decays by 1 - dt a step; a reset keeps it.
    v->Reset(&b.d);
    // The first step kept 55.09 as the last energy height, so nothing is added here.
    b.advance(0.01f);
    EXPECT_NEAR(v->climb_rate, 0.99f * 1.08f, 1e-5f);
}

struct Jet : ZrPartBench {
    harrier* h = add<harrier>("jet");
    Jet()
    {
        h->ForceMax = 40;
        h->R0 = {0.5f, 0.3f, 0}, h->R1 = {0.5f, -0.3f, 0}, h->R2 = {-0.5f, 0.3f, 0}, h->R3 = {-0.5f, -0.3f, 0};
        h->DiffPitch = 0.2f, h->DiffRoll = 0.3f, h->DiffYaw = 0.4f;
        h->DampPitch = 0.05f, h->DampRoll = -0.06f, h->DampYaw = 0.07f;
        init();
        // Running state goes in after init(), so each case lags from exactly these values.
        h->throttle = 0.5f, h->nozzle_angle = 0.8f;
        d.body_angular_velocity = {0.1f, 0.2f, 0.3f};
        ControlChannels[0] = 0.6f, ControlChannels[6] = 0.2f;
        ControlChannels[1] = 0.5f, ControlChannels[2] = -0.3f;
    }
};

// Channels of -1..1 become targets of 0..1. The throttle target (0.6 + 1) / 2 = 0.8 is approached
// at 2 per second: 0.5 + 0.01 x 2 x 0.3 = 0.506. Thrust 40 x 0.506 = 20.24 splits by the nozzle
// angle, cosine along x and sine along z.
TEST(Harrier, LaggedThrottleAndNozzlesMixedPitchRollAndYaw)
{
    const struct {
        // The yaw demand is 0.4 x yaw + 0.07 x 0.3, so -0.0525 cancels the damping exactly. The
        // side force acts at x = -0.5: 0.55 changes the yaw moment by -0.275.
        float yaw;
        vec3 force, moment;
    } cases[] = {
        {0.25f, {14.08071f, 0.5502993f, 14.5393f}, {0.6280976f, 0.3634824f, -0.8834364f}},
        {-0.25f, {14.08071f, -0.4801677f, 14.5393f}, {0.6280976f, 0.3634824f, -0.3682029f}},
        {-0.0525f, {14.08071f, 0, 14.5393f}, {0.6280976f, 0.3634824f, -0.6082868f}},   // no side force
    };
    for (auto c : cases) {
        Jet b;
        b.h->sound.slot = &b.slot;
        b.h->sound.SoundFrequencyBase = 3000;
        b.h->sound.SoundFrequencyShift = 1000;
        ControlChannels[3] = c.yaw;
        b.advance(0.01f);
        EXPECT_NEAR(b.h->throttle, 0.506f, 1e-6f);
        EXPECT_NEAR(b.h->nozzle_angle, 0.80142f, 1e-6f);
        EXPECT_VEC_NEAR(b.d.body_force, c.force, 2e-5f);
        EXPECT_VEC_NEAR(b.d.body_torque, c.moment, 2e-5f);
        EXPECT_NEAR(b.slot.volume, 0.2f * 0.506f + 0.8f, 1e-6f);
        EXPECT_NEAR(b.slot.basefrequency, 3506, 1e-2f);
    }
    // From rest at full throttle, one millisecond in.
    Jet b;
    b.h->Reset(&b.d);
    EXPECT_EQ(b.h->nozzle_angle, 0);
    ControlChannels[0] = 1;
    b.advance(0.001f);
    EXPECT_NEAR(b.h->throttle, 0.002f, 1e-8f);
}

}   // namespace
