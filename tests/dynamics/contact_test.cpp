// Wheel and tip contacts on hand-written probe hits: the normal spring and damper, rolling and
// sticking friction, steering, retraction, special surfaces, the tip's sweep damping and its
// crash limit, and the segments they write for the next probe.
#include "dynamics/contact.h"
#include "dynamics/partbench.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Yawed 30 degrees left at (1, 2, 0.3), turning at (0.1, -0.2, 0.3) rad/s and moving at
// (2, 0.5, -0.1) m/s in body axes.
struct Ground : ZrPartBench {
    Ground()
    {
        const float c = std::cos(0.5235988f), s = std::sin(0.5235988f);
        d.forward = {c, s, 0};
        d.side = {-s, c, 0};
        d.up = {0, 0, 1};
        DynamicSystemBuildMatrices(&d);
        d.position = {1, 2, 0.3f};
        d.body_angular_velocity = {0.1f, -0.2f, 0.3f};
        d.body_velocity = {2, 0.5f, -0.1f};
        d.state = DynamicsFlying;
    }
    ContactRecord& rec(int32_t index) { return d.contact_table.contacts[index]; }
    // One hit written as the probe would: normal toward the segment's first point.
    void hit(int32_t index, vec3 normal, float depth, vec3 bump = {}, int32_t surface = 0)
    {
        ContactRecord& r = rec(index);
        r.hits = 1;
        r.hit_normal[0] = normal;
        r.hit_depth[0] = depth;
        r.hit_surface[0] = surface;
        r.bump_gradient = bump;
    }
};

struct Wheeled : Ground {
    wheel* w = add<wheel>("main");
    Wheeled()
    {
        WheelConstruct(w);
        w->X = {1, 0, 0}, w->Y = {0, 1, 0}, w->Z = {0, 0, 1};
        w->R = {0.2f, 0.1f, -0.1f};
        w->S = {0.2f, 0.1f, -0.15f};
        w->Kz = 3000, w->Dz = 30, w->KRoll = 0.05f, w->KSlip = 0.6f, w->KSRoll = 0.2f, w->KSSlip = 0.8f;
        w->C0 = 0.3f;
        init();
    }
};

TEST(Wheel, InitTakesARecordAndResetWritesTheSegmentFromTyreToHub)
{
    Wheeled b;
    EXPECT_EQ(b.w->contact_index, 1);   // after the centre of gravity's
    EXPECT_EQ(b.d.contact_table.contact_list, &b.rec(1));
    EXPECT_VEC_NEAR(b.rec(1).point_a, (vec3{1.123205f, 2.186603f, 0.15f}), 1e-5f);
    EXPECT_VEC_NEAR(b.rec(1).point_b, (vec3{1.123205f, 2.186603f, 0.2f}), 1e-5f);
}

TEST(Wheel, ForcesOfTheRollingAndStickingStates)
{
    const struct {
        float steer;
        vec3 normal, bump;
        int state;
        vec3 offset, velocity;   // anchor from the contact point (world); body velocity
        vec3 force, torque;
        int next;
    } cases[] = {
        // Rolling, level: N = 3000 x 0.01 + 30 x 0.05; rolling resistance forward (the wheel
        // rolls backward along its axis), full side friction against the side slip.
        {0, {0, 0, -1}, {}, 1, {}, {2, 0.5f, -0.1f},
         {-1.575f, -18.9f, 31.5f}, {1.26f, -6.1425f, -3.6225f}, 1},
        // Slipping the other way.
        {0, {0, 0, -1}, {}, 1, {}, {2, -0.5f, -0.1f},
         {-1.575f, 18.9f, 31.5f}, {5.04f, -6.1425f, 3.9375f}, 1},
        // Steered 0.15 rad on a tilted, bumped surface.
        {0.5f, {0.1f, 0, -1}, {0, 0.05f, 0}, 1, {}, {2, 0.5f, -0.1f},
         {-2.732518f, -22.57477f, 38.08131f}, {1.550654f, -7.34301f, -4.241702f}, 1},
        // Sticking: the anchor's spring and the damper along both axes; within the limits.
        {0.5f, {0.1f, 0, -1}, {0, 0.05f, 0}, 2, {0.001f, -0.002f, 0}, {},
         {-3.429269f, -8.596435f, 28.31424f}, {1.97178f, -5.319921f, -1.37636f}, 2},
        // Pulled beyond a static limit (sideways, then along) it still holds this step and rolls from the next.
        {0.5f, {0.1f, 0, -1}, {0, 0.05f, 0}, 2, {0.005f, -0.01f, 0}, {},
         {-5.036964f, -35.38104f, 28.31424f}, {-0.7066805f, -5.159152f, -6.572513f}, 1},
        {0.5f, {0.1f, 0, -1}, {0, 0.05f, 0}, 2, {0.004f, 0.002f, 0}, {},
         {10.19962f, -2.694206f, 29.79572f}, {2.710152f, -6.979107f, -1.558803f}, 1},
    };
    for (auto c : cases) {
        Wheeled b;
        ControlChannels[3] = c.steer;
        b.d.body_velocity = c.velocity;
        b.hit(1, c.normal, 0.01f, c.bump);
        b.w->friction_state = c.state;
        b.w->stick_offset = c.offset;
        b.advance(0.001f);
        EXPECT_VEC_NEAR(b.w->force, c.force, 1e-3f) << c.steer << " " << c.state;
        EXPECT_VEC_NEAR(b.d.body_force, c.force, 1e-3f);
        EXPECT_VEC_NEAR(b.d.body_torque, c.torque, 3e-4f);
        EXPECT_EQ(b.w->friction_state, c.next);
        EXPECT_EQ(b.d.state, DynamicsOnGround);
    }
}

TEST(Wheel, SteeringTurnsTheDrawnFrameButNotTheContactPoints)
{
    Wheeled b;
    ControlChannels[3] = 0.5f;
    b.advance(0.001f);
    EXPECT_VEC_NEAR(b.w->X, (vec3{std::cos(0.15f), std::sin(0.15f), 0}), 1e-6f);
    EXPECT_VEC_NEAR(b.w->Y, (vec3{-std::sin(0.15f), std::cos(0.15f), 0}), 1e-6f);
    EXPECT_VEC_NEAR(b.rec(1).point_a, (vec3{1.123205f, 2.186603f, 0.15f}), 1e-5f);
}

TEST(Wheel, NearlyAtRestItSticksAtOnceAndHoldsOnlyByItsDamper)
{
    Wheeled b;
    b.d.body_angular_velocity = {};
    b.d.body_velocity = {0.003f, -0.004f, 0.005f};
    b.hit(1, {0, 0, -1}, 0.01f);
    b.advance(0.001f);
    EXPECT_EQ(b.w->friction_state, FrictionSticking);
    EXPECT_VEC_NEAR(b.w->anchor, PartWorldPoint(&b.d, b.w->R), 0);
    // Rolling axis -x, side axis +y; no spring yet.
    EXPECT_VEC_NEAR(b.w->force, (vec3{-0.09f, 0.12f, 30 - 0.15f}), 1e-5f);
}

TEST(Wheel, ExactlyStillAlongItsAxisItPushesForward)
{
    Wheeled b;
    b.d.body_angular_velocity = {};
    b.d.body_velocity = {0, 1, 0};
    b.hit(1, {0, 0, -1}, 0.01f);
    b.advance(0.001f);
    EXPECT_EQ(b.w->long_speed, 0);
    EXPECT_NEAR(b.w->long_force, 0.05f * 30, 1e-6f);
}

TEST(Wheel, RetractedOrInTheAirItGivesNothingAndForgetsItsState)
{
    Wheeled b;
    b.w->Retract = 0.5f;
    ControlChannels[5] = 0.5f;   // not above Retract: up
    b.w->friction_state = FrictionSticking;
    b.hit(1, {0, 0, -1}, 0.01f);
    b.advance(0.001f);
    EXPECT_EQ(b.w->friction_state, FrictionFree);
    EXPECT_VEC_NEAR(b.d.body_force, (vec3{}), 0);
    EXPECT_EQ(b.d.state, DynamicsFlying);

    ControlChannels[5] = 0.6f;
    b.rec(1).hits = 0;
    b.w->friction_state = FrictionRolling;
    b.advance(0.001f);
    EXPECT_EQ(b.w->friction_state, FrictionFree);
    EXPECT_VEC_NEAR(b.d.body_force, (vec3{}), 0);
}

// Water ends the flight; a crash earlier in the step, on land, stays a crash on land.
TEST(Wheel, WaterEndsTheFlightAndACrashStaysACrash)
{
    const struct {
        int32_t before, surface, after;
    } cases[] = {
        {DynamicsFlying, SurfaceSpecial, DynamicsCrashedSpecial},
        {DynamicsCrashed, 0, DynamicsCrashed},
        {DynamicsCrashed, SurfaceSpecial, DynamicsCrashed},
    };
    for (const auto& c : cases) {
        Wheeled b;
        b.d.state = c.before;
        b.hit(1, {0, 0, -1}, 0.01f, {}, c.surface);
        b.advance(0.001f);
        EXPECT_EQ(b.d.state, c.after) << c.before << " " << c.surface;
    }
}

TEST(Wheel, AnAxleAlongTheNormalStillGivesAFiniteForce)
{
    Wheeled b;
    b.w->base_y = {0, 0, 1};
    b.hit(1, {0, 0, -1}, 0.01f);
    b.advance(0.001f);
    EXPECT_TRUE(vecfinite(b.w->force));
    EXPECT_NEAR(length(b.w->long_axis), 1, 1e-6f);
}

TEST(Wheel, TheDeepestHitCountsAndTheFirstOfEqualDepths)
{
    ContactRecord r;
    r.hits = 2;
    r.hit_depth[0] = 0.01f, r.hit_depth[1] = 0.02f;
    EXPECT_EQ(ContactDeepestHit(r), 1);
    r.hit_depth[1] = 0.01f;
    EXPECT_EQ(ContactDeepestHit(r), 0);
    r.hits = 0;
    EXPECT_EQ(ContactDeepestHit(r), -1);
}

struct Tipped : Ground {
    tip* t = add<tip>("tip");
    Tipped()
    {
        t->R = {0.5f, -0.3f, 0.1f};
        t->Kz = 2000, t->Dz = 20, t->Kd = 2, t->Kc = 10, t->Max = 1000;
        init();
    }
};

TEST(Tip, RecordsAndSegments)
{
    Tipped b;
    EXPECT_EQ(b.t->sweep_index, 1);
    EXPECT_EQ(b.t->contact_index, 2);
    const vec3 P = {1.583013f, 1.990192f, 0.4f};
    EXPECT_VEC_NEAR(b.rec(1).point_a, P, 1e-5f);
    EXPECT_VEC_NEAR(b.rec(1).point_b, P, 1e-5f);
    EXPECT_VEC_NEAR(b.rec(2).point_b, b.d.position, 0);

    b.advance(0.001f);
    b.d.position = {1, 2, 0.2f};
    b.advance(0.001f);
    const vec3 Q = {1.583013f, 1.990192f, 0.3f};
    EXPECT_VEC_NEAR(b.rec(1).point_a, Q, 1e-5f);   // now
    EXPECT_VEC_NEAR(b.rec(1).point_b, P, 1e-5f);   // a step earlier
    EXPECT_VEC_NEAR(b.rec(2).point_a, Q, 1e-5f);
    EXPECT_VEC_NEAR(b.rec(2).point_b, b.d.position, 0);
}

TEST(Tip, SpringDamperAndFrictionAndTheSweepOnlyAfterAFreeStep)
{
    const vec3 sweep = {-0.0188468f, 0.0108812f, -0.4352482f};
    const vec3 contact = {-5.959415f, -0.2295601f, 42.0776f};
    const struct {
        int free, sweephit, tiphit;
        vec3 force;
        int nextfree;
    } cases[] = {
        {0, 1, 1, contact, 0},           // the first step after creation ignores the sweep
        {1, 1, 1, sweep + contact, 0},
        {1, 1, 0, sweep, 1},
        {0, 0, 0, {}, 1},
    };
    for (auto c : cases) {
        Tipped b;
        b.t->free = c.free;
        if (c.sweephit) b.hit(1, {0, 0, 1}, 0.05f, {0.05f, 0, 0});
        if (c.tiphit) b.hit(2, {0, 0, -1}, 0.02f, {0.05f, 0, 0});
        b.advance(0.001f);
        EXPECT_VEC_NEAR(b.t->force, c.force, 2e-5f) << c.free << c.sweephit << c.tiphit;
        EXPECT_VEC_NEAR(b.d.body_torque, cross(b.t->R, c.force), 2e-5f);
        EXPECT_EQ(b.t->free, c.nextfree);
        EXPECT_EQ(b.d.state, DynamicsFlying);
    }
}

TEST(Tip, AForceAboveItsLimitIsACrashAndStillPushes)
{
    // 0.1 m deep at rest with Kz 10000: N = 1000.
    for (float limit : {999.0f, 1001.0f}) {
        Tipped b;
        b.d.body_angular_velocity = b.d.body_velocity = {};
        b.t->Kz = 10000;
        b.t->Max = limit;
        b.hit(2, {0, 0, -1}, 0.1f);
        b.advance(0.001f);
        EXPECT_NEAR(b.t->force.z, 1000, 1e-3f);
        EXPECT_EQ(b.d.state, limit < 1000 ? DynamicsFlying | DynamicsCrashed : DynamicsFlying);
    }
    // The sweep record sees the water, unless the aircraft crashed on land earlier in the step.
    for (int32_t before : {DynamicsFlying, DynamicsCrashed}) {
        Tipped w;
        w.d.state = before;
        w.t->free = 1;
        w.hit(1, {0, 0, 1}, 0.05f, {}, SurfaceSpecial);
        w.advance(0.001f);
        EXPECT_EQ(w.d.state, before == DynamicsCrashed ? DynamicsCrashed : DynamicsCrashedSpecial);
    }
}

TEST(Contacts, AFullTableLeavesThePartWithoutRecords)
{
    Ground b;
    while (InteractionAddContact(&b.d.contact_table, vec3{}, vec3{}) >= 0) {}
    wheel* w = b.add<wheel>("w");
    tip* t = b.add<tip>("t");
    b.init();
    EXPECT_EQ(w->contact_index, -1);
    EXPECT_EQ(t->sweep_index, -1);
    EXPECT_EQ(t->contact_index, -1);
    b.advance(0.001f);
    EXPECT_VEC_NEAR(b.d.body_force, (vec3{}), 0);
}

}   // namespace
