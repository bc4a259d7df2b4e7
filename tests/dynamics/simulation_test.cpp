// The rigid body and the entry points on a body-only model and the sample glider.
#include "dynamics/contact.h"
#include "dynamics/flight.h"
#include "dynamics/loadqueue.h"
#include "dynamics/wind.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

const std::string Body =
    "// DNS FILE\n"
    "dummy body;\nbody.Type = 6;\nbody.M = 1;\n"
    "body.X = ( 0.1 0 0 );\nbody.Y = ( 0 0.1 0 );\nbody.Z = ( 0 0 0.1 );\n"
    "body.XT = ( 10 0 0 );\nbody.YT = ( 0 10 0 );\nbody.ZT = ( 0 0 10 );\n";

bool allfinite(const dynamicsystem* d, const AircraftState& a)
{
    const vec3 v[] = {d->position, d->previous_position, d->velocity, d->body_velocity,
                      d->angular_velocity, d->body_angular_velocity, d->acceleration,
                      d->angular_acceleration, d->forward, d->side, d->up, d->air_velocity,
                      d->body_air_velocity, d->smoothed_ground_normal, d->slipstream};
    for (const vec3& x : v)
        if (!vecfinite(x)) return false;
    // The dynamics own rows 0 to 2 of the record's pose.
    for (int i = 0; i < 16; i++)
        if ((i < 12 && !std::isfinite(a.pose_rows[i])) || !std::isfinite(d->world_to_body[i])) return false;
    for (float c : ControlChannels)
        if (!std::isfinite(c)) return false;
    return vecfinite(TheWind.wind_term) && vecfinite(TheWind.wind_vector) && std::isfinite(a.velocity[0]) &&
           std::isfinite(a.velocity[1]) && std::isfinite(a.velocity[2]);
}

class Dynamics : public ZrTempDir {
protected:
    void TearDown() override
    {
        ContactProbe = ContactProbeNone;
        if (f.a.dynamics) f.unload();
        ZrTempDir::TearDown();
    }
    ZrFlight f;
};

TEST_F(Dynamics, StepIsLimitedAndSplitIntoMillisecondSubsteps)
{
    ASSERT_TRUE(f.load("body", Body));
    // Free fall from rest by explicit Euler: after n substeps of h the drop is g h^2 n (n - 1) / 2.
    const struct {
        float dt, limited;
        int substeps;
    } cases[] = {{0.1f, 0.05f, 50}, {0.05f, 0.05f, 50}, {0.0015f, 0.0015f, 1}, {0.0025f, 0.0025f, 2},
                 {1.0f / 60, 1.0f / 60, 16}};
    for (auto c : cases) {
        f.place({0, 0, 1}, 0, 0);
        f.frame(c.dt);
        EXPECT_FLOAT_EQ(f.a.dt, c.limited) << c.dt;
        const double h = c.limited / c.substeps;
        EXPECT_NEAR(1 - f.position().z, 9.81 * h * h * c.substeps * (c.substeps - 1) / 2, 2e-6) << c.dt;
        EXPECT_NEAR(f.velocity().z, -9.81 * c.limited, 1e-5) << c.dt;
    }
}

// A step gathers for its substeps what does not change within it (the wings' constants, the flat
// parts of the bump grid) and leaves the wings' outputs to its last substep. None of that shows:
// the glider skimming over the bumps of a flat ground in steps of 16 substeps is where it is in
// steps of one substep, to the bit, with the same outputs of its wings at the end of each step.
TEST_F(Dynamics, AStepOfManySubstepsIsThatManyStepsOfOne)
{
    ASSERT_TRUE(f.load("glider", zrtest_sampleglider()));
    ContactProbe = ContactProbeFlatGround;
    auto fly = [&](float dt, int perframe) {
        f.place({0, 0.45f, 0.09f}, 0, 9);
        f.a.channels[1] = 0.3f;
        f.a.channels[2] = -0.2f;
        f.a.channels[3] = 0.1f;
        std::vector<float> frames;
        int touched = 0;
        for (int k = 0; k < 20 * perframe; k++) {
            f.frame(dt);
            for (object* p = f.a.part_list; p; p = p->next)
                if (p->kind == PartKindTip) touched += static_cast<tip*>(p)->free == 0;
            if ((k + 1) % perframe) continue;
            frames.insert(frames.end(), f.a.pose_rows, f.a.pose_rows + 12);
            frames.insert(frames.end(), f.a.velocity, f.a.velocity + 3);
            for (object* p = f.a.part_list; p; p = p->next) {
                if (p->kind != PartKindWing) continue;
                const wing* w = static_cast<const wing*>(p);
                for (vec3 v : {w->V, w->Vn, w->L, w->D, w->X0, w->Z0}) frames.insert(frames.end(), {v.x, v.y, v.z});
                frames.insert(frames.end(), {w->Ca0, w->Cw0});
            }
        }
        EXPECT_GT(touched, 0) << "the skids slide on the ground";
        EXPECT_EQ(f.a.state & DynamicsCrashed, 0);
        return frames;
    };
    const std::vector<float> many = fly(0.016f, 1), one = fly(0.001f, 16);
    ASSERT_EQ(many.size(), one.size());
    EXPECT_EQ(std::memcmp(many.data(), one.data(), many.size() * sizeof(float)), 0);
    EXPECT_GT(f.position().x, 2.5f) << "over three rows of bumps";
}

TEST_F(Dynamics, StickExponentShapesRollPitchAndYaw)
{
    const struct {
        const char* expo;
        float in, out;
    } cases[] = {{"0", 0.5f, 0.5f}, {"1", 0.5f, 2 * 0.5f / 1.5f}, {"1", 1, 1}, {"1", -1, -1}, {"1", -0.5f, -2 * 0.5f / 1.5f},
                 {"-1", 0.5f, 0}, {"-1", 1, 1}};   // the stick is dead; 0 / 0 leaves the end alone
    for (auto c : cases) {
        ASSERT_TRUE(f.load("body", Body + "body.Expo = " + c.expo + ";\n"));
        for (int ch = 0; ch < 8; ch++) f.a.channels[ch] = c.in;
        f.frame(0.01f);
        for (int ch = 1; ch <= 3; ch++) EXPECT_NEAR(ControlChannels[ch], c.out, 1e-5f) << c.expo << " " << c.in;
        EXPECT_EQ(ControlChannels[0], c.in);
        EXPECT_EQ(ControlChannels[6], c.in);
        f.unload();
    }
}

TEST_F(Dynamics, AuxiliaryChannelsAreSlewLimited)
{
    ASSERT_TRUE(f.load("body", Body));
    f.place({0, 0, 100}, 0, 0);
    ChannelSlew[0] = ChannelSlew[1] = -1;
    f.a.channels[4] = f.a.channels[5] = 1;
    f.frame(0.02f);
    EXPECT_NEAR(ControlChannels[5], -0.96f, 1e-6f);   // 2 per second
    EXPECT_NEAR(ControlChannels[4], -0.92f, 1e-6f);   // 4 per second
    for (int i = 0; i < 200; i++) f.frame(0.02f);
    EXPECT_NEAR(ControlChannels[5], 1, 1e-4f);
    EXPECT_EQ(f.a.channels[5], 1);   // the record keeps the pilot's value

    // A slow frame of 0.2 s moves it no further than the 0.05 s the dynamics run, and the
    // filter settles instead of swinging about its target.
    ChannelSlew[1] = -1;
    f.frame(0.2f);
    EXPECT_NEAR(ControlChannels[5], -0.9f, 1e-6f);
    for (int i = 0; i < 100; i++) f.frame(0.2f);
    EXPECT_NEAR(ControlChannels[5], 1, 1e-4f);
}

TEST_F(Dynamics, PlacingCutsHeightsAbove460Metres)
{
    ASSERT_TRUE(f.load("body", Body));
    f.place({1, 2, 500}, 0, 0);
    EXPECT_EQ(f.position().z, 460);
    EXPECT_EQ(f.position().x, 1);
    EXPECT_EQ(f.a.state, DynamicsFlying);

    f.place({0, 0, 459}, 90, 0);
    SimulationLaunch(&TheSimulation, &f.a);
    EXPECT_EQ(f.position().z, 460);
    EXPECT_NEAR(f.velocity().y, -20, 1e-5f);   // along the nose
    EXPECT_NEAR(f.velocity().x, 0, 1e-5f);
    EXPECT_EQ(LoadQueue[0].code, SoundEnd);
}

TEST_F(Dynamics, ResetLevelsTheAircraftKeepsItsHeadingAndSettlesIt)
{
    ASSERT_TRUE(f.load("glider", zrtest_sampleglider()));
    // Nose 30 degrees up, heading 45 degrees left of +x, moving.
    const float c = std::cos(0.5236f), s = std::sin(0.5236f), k = std::sqrt(0.5f);
    const vec3 fwd = {c * k, c * k, s};
    f.place({0, 0, 50}, 0, 5);
    for (int r = 0; r < 3; r++) f.a.pose_rows[r * 4] = (&fwd.x)[r];
    SimulationReset(&TheSimulation, &f.a);
    EXPECT_EQ(f.a.state, DynamicsFlying);
    // No ground in reach: it looks 2.2 m down and comes back 2 cm.
    EXPECT_GT(50 - f.position().z, 2.17f);
    EXPECT_LT(50 - f.position().z, 2.19f);
    EXPECT_NEAR(f.forward().x, k, 1e-5f);
    EXPECT_NEAR(f.forward().y, k, 1e-5f);
    EXPECT_NEAR(f.forward().z, 0, 1e-6f);
    EXPECT_EQ(length(f.velocity()), 0);
    EXPECT_EQ(ChannelSlew[1], 1.0f);

    // Over the ground it stops where the centre of gravity reaches it.
    ContactProbe = ContactProbeFlatGround;
    f.place({0, 0, 1}, 0, 0);
    SimulationReset(&TheSimulation, &f.a);
    // It stops once its lowest skid, 4 cm below the centre of gravity, is in the ground, and
    // comes back 2 cm.
    EXPECT_NEAR(f.position().z, 0.04f, 0.011f);
    EXPECT_EQ(f.a.state, DynamicsFlying);

    // A nose pointing straight up has no heading left to keep; it still settles level.
    f.place({0, 0, 50}, 0, 0);
    f.a.pose_rows[0] = f.a.pose_rows[4] = 0;
    f.a.pose_rows[8] = 1;
    SimulationReset(&TheSimulation, &f.a);
    EXPECT_TRUE(allfinite(f.d(), f.a));
    EXPECT_NEAR(f.forward().z, 0, 1e-6f);

    // So far down that a centimetre no longer changes the height in float: it still returns.
    for (float z : {-3e5f, -1e7f}) {
        ContactProbe = ContactProbeNone;
        f.place({0, 0, z}, 0, 0);
        SimulationReset(&TheSimulation, &f.a);
        EXPECT_NEAR(f.position().z, z, std::fabs(z) * 1e-6f);
        EXPECT_TRUE(allfinite(f.d(), f.a));
    }
}

TEST_F(Dynamics, CentreOfGravityThroughTheGroundIsACrashButPlacingIsNot)
{
    ContactProbe = ContactProbeFlatGround;
    ASSERT_TRUE(f.load("body", Body));
    // Placed below the ground and then high up: the next sweep must not start from below.
    f.place({0, 0, -1}, 0, 0);
    f.place({0, 0, 10}, 0, 0);
    f.frame(0.02f);
    EXPECT_EQ(f.a.state, DynamicsFlying);

    // A launch from below the ground jumps 2 m up through it without a sweep.
    f.place({0, 0, -1}, 0, 0);
    SimulationLaunch(&TheSimulation, &f.a);
    f.frame(0.02f);
    EXPECT_EQ(f.a.state, DynamicsFlying);

    // Falling through it, with no wheel or tip touching.
    f.place({0, 0, 0.05f}, 0, 0);
    for (int i = 0; i < 30 && !(f.a.state & DynamicsCrashed); i++) f.frame(0.02f);
    EXPECT_EQ(f.a.state, DynamicsCrashed);
    EXPECT_LT(f.position().z, 0.01f);
}

// Sliding 2 mm above the ground at 30 m/s onto the bump of the loader's grid, which rises 3 mm in
// a substep's 3 cm: the centre of gravity goes into the ground it left and crashes there, long
// before its fall would take it through the flat ground beyond.
TEST_F(Dynamics, CentreOfGravitySlidingIntoABumpIsACrash)
{
    ContactProbe = ContactProbeFlatGround;
    ASSERT_TRUE(f.load("body", Body));
    f.place({0.30f, 0.45f, 0.002f}, 0, 30);
    f.frame(0.01f);
    EXPECT_EQ(f.a.state, DynamicsCrashed);

    // Beside the bump the same slide stays in the air.
    f.place({0.30f, 0.15f, 0.002f}, 0, 30);
    f.frame(0.01f);
    EXPECT_EQ(f.a.state, DynamicsFlying);
}

// Flat water at z = 0 for every segment that crosses it.
void ContactProbeFlatWater(ContactRecord* list)
{
    ContactProbeFlatGround(list);
    for (ContactRecord* r = list; r; r = r->next)
        if (r->hits) r->hit_surface[0] = SurfaceSpecial;
}

// A wheel touches the water first, and within the same long frame the centre of gravity goes
// through it too: the frame ends in water whatever the frame's length.
TEST_F(Dynamics, WaterStaysWaterWhenTheCentreOfGravityFollowsTheWheelIn)
{
    const std::string wheeled = Body +
        "wheel w;\nw.X = ( 1 0 0 );\nw.Y = ( 0 1 0 );\nw.Z = ( 0 0 1 );\n"
        "w.R = ( 0 0 -0.1 );\nw.S = ( 0 0 -0.15 );\nw.Radius = 0.05;\nw.Kz = 3000;\nw.Dz = 30;\n";
    ContactProbe = ContactProbeFlatWater;
    ASSERT_TRUE(f.load("wheeled", wheeled));
    for (float dt : {0.01f, 0.02f, 0.05f}) {
        SCOPED_TRACE(dt);
        // Falling at 20 m/s from 0.3 m: the wheel reaches the water after 7.5 ms, the centre of
        // gravity after 15 ms.
        f.place({0, 0, 0.3f}, 0, 0);
        f.d()->velocity = {0, 0, -20};
        for (int i = 0; i < 10 && !(f.a.state & DynamicsCrashed); i++) f.frame(dt);
        EXPECT_EQ(f.a.state, DynamicsCrashedSpecial);
    }
}

TEST_F(Dynamics, SpinningFasterThan20RadiansASecondIsACrash)
{
    ASSERT_TRUE(f.load("body", Body));
    f.place({0, 0, 100}, 0, 0);
    f.d()->body_angular_velocity = {0, 0, 19};
    f.frame(0.01f);
    EXPECT_EQ(f.a.state, DynamicsFlying);
    f.d()->body_angular_velocity = {0, 21, 0};
    f.frame(0.01f);
    EXPECT_EQ(f.a.state, DynamicsCrashed);
}

// A cell is flat only when all four of its corners are zero: each corner alone, raised by 4 cm
// in a grid of (negative) zeros, lowers a point of cell (2, 3) near it.
TEST(Interaction, EveryCornerOfACellCountsAgainstItsFlatness)
{
    static interaction table;
    const struct {
        int di, dj;
        float fu, fv;    // the point's place in the cell
        float bump;      // centimetres, by hand
    } corners[] = {
        {0, 0, 0.25f, 0.25f, 2}, {1, 0, 0.25f, 0.25f, 1}, {0, 1, 0.25f, 0.25f, 1}, {1, 1, 0.75f, 0.75f, 2},
    };
    for (auto c : corners) {
        for (auto& row : table.BumpGrid)
            for (float& h : row) h = -0.0f;
        const vec3 at = {0.1f * (2 + c.fu), 0.1f * (3 + c.fv), 5};
        InteractionClear(&table);
        InteractionAddContact(&table, at, at + vec3{0, 0, 1});
        InteractionApplyBumps(&table);
        EXPECT_EQ(table.contacts[0].point_a.z, at.z) << "all flat";
        EXPECT_EQ(length(table.contacts[0].bump_gradient), 0);

        table.BumpGrid[2 + c.di][3 + c.dj] = 4;
        InteractionClear(&table);
        InteractionAddContact(&table, at, at + vec3{0, 0, 1});
        InteractionApplyBumps(&table);
        EXPECT_NEAR(at.z - table.contacts[0].point_a.z, 0.01f * c.bump, 2e-5f) << c.di << " " << c.dj;
        EXPECT_GT(length(table.contacts[0].bump_gradient), 0) << c.di << " " << c.dj;
    }
}

TEST(Interaction, ContactTableHolds64RecordsNewestFirst)
{
    static interaction table;
    InteractionClear(&table);
    for (int i = 0; i < InteractionContacts; i++) EXPECT_EQ(InteractionAddContact(&table, {float(i), 0, 0}, {}), i);
    EXPECT_EQ(InteractionAddContact(&table, {}, {}), -1);
    EXPECT_EQ(table.contact_list, &table.contacts[63]);
    int n = 0;
    for (ContactRecord* r = table.contact_list; r; r = r->next) n++;
    EXPECT_EQ(n, InteractionContacts);
    table.in_use[5] = 0;
    EXPECT_EQ(InteractionAddContact(&table, {}, {}), 5);
    InteractionClear(&table);
    EXPECT_EQ(table.contact_list, nullptr);
    EXPECT_EQ(InteractionAddContact(&table, {}, {}), 0);
}

TEST(Interaction, BumpsLowerTheSegmentByTheGridHeight)
{
    static interaction table;
    InteractionResetBumps(&table);
    EXPECT_EQ(table.BumpGrid[4][5], 1.0f);
    EXPECT_EQ(table.BumpGrid[3][5], 0.0f);
    for (int i = 0; i < BumpGridSize; i++)
        for (int j = 0; j < BumpGridSize; j++) table.BumpGrid[i][j] = float(i * 11 + j);
    const struct {
        vec3 at;
        float bump;   // centimetres
    } cases[] = {
        {{3, -7, 5}, 0},                                        // a whole metre: G[0][0]
        {{0.45f, 0.45f, 5}, 0.5f * 59 + 0.5f * 49},             // fu + fv = 1: (1 - fv) G[5][4] + (1 - fu) G[4][5]
        {{0.12f, 0.23f, 5}, 0.5f * 13 + 0.2f * 24 + 0.3f * 14}, // (1 - fu - fv) G[1][2] + fu G[2][2] + fv G[1][3]
        {{-1e-8f, 0.5f, 5}, 115},   // the fraction rounds up to 1: the far edge G[10][5], not beyond
    };
    for (auto c : cases) {
        InteractionClear(&table);
        InteractionAddContact(&table, c.at, c.at + vec3{0, 0, 1});
        InteractionApplyBumps(&table);
        const ContactRecord& r = table.contacts[0];
        EXPECT_NEAR(c.at.z - r.point_a.z, 0.01f * c.bump, 2e-5f) << c.at.x << " " << c.at.y;
        EXPECT_NEAR(c.at.z + 1 - r.point_b.z, 0.01f * c.bump, 2e-5f);
    }

    // A curved grid, so that the two triangles of a cell slope differently; the gradient is
    // -0.1 of the triangle's height differences (worked out by hand).
    for (int i = 0; i < BumpGridSize; i++)
        for (int j = 0; j < BumpGridSize; j++) table.BumpGrid[i][j] = 0.5f * i * i + j * j + i * j;
    const struct {
        vec3 at;
        float bump;
        vec3 gradient;
    } curved[] = {
        {{0.12f, 0.23f, 5}, 9.0f, {0.35f, 0.6f, 0}},     // lower triangle of cell (1, 2)
        {{0.18f, 0.29f, 5}, 15.4f, {0.45f, 0.7f, 0}},    // upper triangle of the same cell
        {{4.37f, -1.52f, 5}, 47.85f, {0.85f, 1.3f, 0}},  // upper triangle of cell (3, 4)
    };
    for (auto c : curved) {
        InteractionClear(&table);
        InteractionAddContact(&table, c.at, c.at + vec3{0, 0, 1});
        InteractionApplyBumps(&table);
        const ContactRecord& r = table.contacts[0];
        EXPECT_NEAR(c.at.z - r.point_a.z, 0.01f * c.bump, 5e-5f) << c.at.x;
        EXPECT_NEAR(r.bump_gradient.x, c.gradient.x, 1e-5f) << c.at.x;
        EXPECT_NEAR(r.bump_gradient.y, c.gradient.y, 1e-5f) << c.at.x;
        EXPECT_EQ(r.bump_gradient.z, 0);
    }

    // A sweep's second point lies on the ground under it: lowered by the height there, while the
    // gradient is that under the first point. Cell (1, 2) is curved, cell (0, 0) flat.
    for (auto& row : table.BumpGrid)
        for (float& h : row) h = 0;
    table.BumpGrid[1][2] = 4;
    table.BumpGrid[2][2] = 8;
    table.BumpGrid[1][3] = 2;
    const struct {
        vec3 a, b;
        float bump_a, bump_b;
        vec3 gradient;
    } sweeps[] = {
        {{0.12f, 0.23f, 5}, {0.02f, 0.03f, 6}, 0.5f * 4 + 0.2f * 8 + 0.3f * 2, 0, {0.4f, -0.2f, 0}},
        {{0.02f, 0.03f, 5}, {0.12f, 0.23f, 6}, 0, 0.5f * 4 + 0.2f * 8 + 0.3f * 2, {0, 0, 0}},
        {{0.12f, 0.23f, 5}, {3.15f, -0.75f, 6}, 0.5f * 4 + 0.2f * 8 + 0.3f * 2, 0.5f * 8 + 0.5f * 2, {0.4f, -0.2f, 0}},
    };
    for (auto c : sweeps) {
        InteractionClear(&table);
        InteractionAddSweep(&table, c.a, c.b);
        InteractionApplyBumps(&table);
        const ContactRecord& r = table.contacts[0];
        EXPECT_NEAR(c.a.z - r.point_a.z, 0.01f * c.bump_a, 2e-5f) << c.a.x;
        EXPECT_NEAR(c.b.z - r.point_b.z, 0.01f * c.bump_b, 2e-5f) << c.a.x;
        EXPECT_NEAR(r.bump_gradient.x, c.gradient.x, 1e-5f) << c.a.x;
        EXPECT_NEAR(r.bump_gradient.y, c.gradient.y, 1e-5f) << c.a.x;
    }
}

// Within a step a record that stays on flat ground keeps a box instead of looking the grid up.
// Records (one of them a sweep) walked in steps of a float's resolution across every cell edge
// of a metre (near the origin, below it and 20 km out), and in millimetre steps across a metre
// and a half, get exactly what the plain look-up gives, on the grid of the loader and then on
// one with other bumps, a corner of negative zero and one that is not a number.
TEST(Interaction, BumpsWithinAStepAreThoseOfThePlainLookUp)
{
    static interaction plain, within;
    static InteractionFlats flats;
    for (interaction* t : {&plain, &within}) {
        InteractionClear(t);
        InteractionAddSweep(t, {}, {});
        for (int k = 1; k < 3; k++) InteractionAddContact(t, {}, {});
    }
    // Record k's first point; the second lies 1 m above it, but record 0 is a sweep from where
    // its first point was placed before. The gradient starts as a value the look-up never
    // gives, so that a record it leaves alone shows.
    vec3 before = {};
    auto place = [&](int k, vec3 at) {
        for (interaction* t : {&plain, &within}) {
            t->contacts[k].point_a = at;
            t->contacts[k].point_b = k == 0 ? before : at + vec3{0, 0, 1};
            t->contacts[k].bump_gradient = {7, 7, 7};
        }
        if (k == 0) before = at;
    };
    int mismatches = 0;
    auto compare = [&](const char* where) {
        InteractionApplyBumps(&plain);
        InteractionApplyBumpsWithin(&within, &flats);
        for (int k = 0; k < 3; k++) {
            const ContactRecord &p = plain.contacts[k], &w = within.contacts[k];
            const bool same = std::memcmp(&p.point_a, &w.point_a, sizeof p.point_a) == 0 &&
                              std::memcmp(&p.point_b, &w.point_b, sizeof p.point_b) == 0 &&
                              std::memcmp(&p.bump_gradient, &w.bump_gradient, sizeof p.bump_gradient) == 0;
            if (!same && mismatches++ < 5)
                ADD_FAILURE() << where << ": record " << k << " at " << p.point_a.x << " " << p.point_a.y
                              << " lowered to " << p.point_a.z << " and " << w.point_a.z << ", second point to "
                              << p.point_b.z << " and " << w.point_b.z << ", gradient "
                              << p.bump_gradient.x << " " << p.bump_gradient.y << " and " << w.bump_gradient.x
                              << " " << w.bump_gradient.y;
        }
    };
    auto walk = [&](const char* grid) {
        InteractionPrepareFlats(&flats, &within);
        // First where the last walk ended, on boxes made for the grid before.
        compare(grid);
        // The sweep back from the bump into the flat box it had before.
        for (float x : {0.25f, 0.45f, 0.25f}) {
            place(0, {x, 0.45f, 5});
            compare(grid);
        }
        for (float metre : {0.0f, -1.0f, 20000.0f}) {
            // Record 0 along x at a row through the bump and record 1 at a row beside it,
            // record 2 along y; each edge approached and left a few floats at a time.
            for (int edge = 0; edge <= 10; edge++) {
                float c = metre + 0.1f * float(edge);
                for (int n = 0; n < 4; n++) c = std::nextafter(c, -INFINITY);
                for (int n = 0; n < 8; n++, c = std::nextafter(c, INFINITY)) {
                    place(0, {c, metre + 0.45f, 5});
                    place(1, {c, metre + 0.15f, 5});
                    place(2, {metre + 0.45f, c, 5});
                    compare(grid);
                }
            }
        }
        for (int n = 0; n < 1500; n++) {
            const float t = 0.001f * float(n);
            place(0, {-0.2f + t, -0.3f + 0.7f * t, 1});
            place(1, {0.9f - 0.6f * t, 0.1f + t, 1});
            // Finite x and y with a z that is not: the look-up leaves the record alone.
            place(2, {0.05f + 0.3f * t, 0.05f, n % 2 ? INFINITY : 1});
            compare(grid);
        }
    };

    for (interaction* t : {&plain, &within}) InteractionResetBumps(t);
    walk("the loader's grid");
    for (interaction* t : {&plain, &within}) {
        for (auto& row : t->BumpGrid)
            for (float& h : row) h = 0;
        // Bumps under the ends of the last walk: cells (3, 7), (0, 6) and (5, 0).
        t->BumpGrid[3][8] = 2;
        t->BumpGrid[1][7] = 2;
        t->BumpGrid[5][0] = 3;
        t->BumpGrid[8][2] = -0.0f;
        t->BumpGrid[7][8] = std::numeric_limits<float>::quiet_NaN();
        t->BumpGrid[10][6] = 3;
    }
    walk("another grid");
    EXPECT_EQ(mismatches, 0);
}

// Without torque a spinning body keeps its rotational energy and its angular momentum in the
// world, however it tumbles; near its middle axis it tumbles hard. The gyroscopic term
// omega x (I omega) with a wrong sign keeps the energy but turns the momentum away.
TEST_F(Dynamics, TorqueFreeTumbleKeepsEnergyAndAngularMomentum)
{
    ASSERT_TRUE(f.load("top", "// DNS FILE\ndummy body;\nbody.Type = 6;\nbody.M = 1;\n"
                              "body.X = ( 0.1 0 0 );\nbody.Y = ( 0 0.2 0 );\nbody.Z = ( 0 0 0.3 );\n"
                              "body.XT = ( 10 0 0 );\nbody.YT = ( 0 5 0 );\nbody.ZT = ( 0 0 3.3333333 );\n"));
    f.place({0, 0, 400}, 20, 0);
    dynamicsystem* d = f.d();
    d->body_angular_velocity = {0.3f, 3, 0.2f};
    d->angular_velocity = MatrixTurn(d->body_to_world, d->body_angular_velocity);
    auto momentum = [d] { return MatrixTurn(d->body_to_world, MatrixTurn(d->inertia, d->body_angular_velocity)); };
    auto energy = [d] { return 0.5f * dot(d->body_angular_velocity, MatrixTurn(d->inertia, d->body_angular_velocity)); };
    const vec3 L0 = momentum();
    const float E0 = energy();
    float turned = 0;   // how far the body axis y swings: it must really tumble
    const vec3 y0 = d->side;
    for (int i = 0; i < 400; i++) {
        f.frame(0.01f);
        turned = std::max(turned, length(d->side - y0));
    }
    EXPECT_EQ(f.a.state, DynamicsFlying);
    EXPECT_GT(turned, 1.0f);
    EXPECT_NEAR(energy(), E0, 0.01f * E0);
    EXPECT_LT(length(momentum() - L0), 0.01f * length(L0))
        << momentum().x << " " << momentum().y << " " << momentum().z;
}

// A part that counts how often it is reset.
struct resetcounter : object {
    int resets = 0;
    void Reset(dynamicsystem*) override { resets++; }
};

TEST_F(Dynamics, CrashResetsEveryPart)
{
    ContactProbe = ContactProbeFlatGround;
    ASSERT_TRUE(f.load("body", Body));
    resetcounter first, last;
    dynamicsystem* d = f.d();
    object* tail = d->parts;
    while (tail->next) tail = tail->next;
    tail->next = &last;
    first.next = d->parts;
    d->parts = &first;
    f.place({0, 0, 0.05f}, 0, 0);
    first.resets = last.resets = 0;
    for (int i = 0; i < 30 && !(f.a.state & DynamicsCrashed); i++) {
        EXPECT_EQ(first.resets + last.resets, 0);
        f.frame(0.02f);
    }
    EXPECT_EQ(f.a.state, DynamicsCrashed);
    EXPECT_GE(first.resets, 1);
    EXPECT_EQ(last.resets, first.resets);
    d->parts = first.next;
    tail->next = nullptr;
}

// The ground normal the wind follows is filtered by min(dt, 1) per frame; a reset clears the
// first eight channels and the heading lock and leaves the others.
TEST_F(Dynamics, GroundNormalFilterAndWhatAResetClears)
{
    ASSERT_TRUE(f.load("glider", zrtest_sampleglider()));
    f.place({0, 0, 100}, 0, 0);
    dynamicsystem* d = f.d();
    d->smoothed_ground_normal = {0, 0, 1};
    f.a.ground_normal[0] = 0.6f;
    f.a.ground_normal[2] = 0.8f;
    const struct {
        float dt;
        vec3 smoothed;
    } steps[] = {
        {0.25f, {0.15f, 0, 0.95f}},     // 0.75 (0, 0, 1) + 0.25 (0.6, 0, 0.8)
        {0.5f, {0.375f, 0, 0.875f}},    // half way again
        {2.0f, {0.6f, 0, 0.8f}},        // a long frame takes the new normal, no further
    };
    for (auto s : steps) {
        f.frame(s.dt);
        EXPECT_NEAR(d->smoothed_ground_normal.x, s.smoothed.x, 1e-5f) << s.dt;
        EXPECT_NEAR(d->smoothed_ground_normal.z, s.smoothed.z, 1e-5f) << s.dt;
    }

    for (int i = 0; i < ControlChannelCount; i++) ControlChannels[i] = 0.5f;
    HeadingLockActive = 1;
    SimulationReset(&TheSimulation, &f.a);
    for (int i = 0; i < ControlChannelCount; i++) EXPECT_EQ(ControlChannels[i], i < 8 ? 0 : 0.5f) << i;
    EXPECT_EQ(HeadingLockActive, 0);
}

// Degenerate models and inputs: rejected, or a crash as a state code, never NaN in any state.
TEST_F(Dynamics, NoNaNFromDegenerateModelsOrInputs)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const std::string wings =
        "wing w;\nw.Area = 0.2;\nw.Ca00 = 0.3;\nw.Ca1 = 5;\nw.Cw00 = 0.02;\nw.Channel = 1;\nw.C3 = 10;\n"
        "strcpy( w.Flap, \"f\" );\nflap f;\nfuselage b;\nb.Area = 0.01;\nb.Cw0 = 0.1;\nb.Ca0 = 1;\n";
    struct Case {
        const char* what;
        std::string model;
        bool flyable;
    };
    const Case models[] = {
        {"no body at all: mass 0", "// DNS FILE\n" + wings, false},
        {"body of mass 0", "// DNS FILE\ndummy body;\nbody.Type = 6;\n" + wings, false},
        {"wing dummy with Type 6 is no body", "// DNS FILE\nwing body;\nbody.Type = 6;\nbody.M = 1;\n", false},
        {"zero areas and zero-length axes", Body + "wing z;\nz.Ca00 = 1;\nfuselage y;\ny.Cw0 = 1;\n", true},
        {"zero inertia", "// DNS FILE\ndummy body;\nbody.Type = 6;\nbody.M = 0.5;\n" + wings, true},
        {"glider", zrtest_sampleglider(), true},
    };
    const struct {
        const char* what;
        float channel, dt;
    } inputs[] = {
        {"calm", 0, 0.02f},          {"NaN channels", nan, 0.02f}, {"infinite channels", inf, 0.02f},
        {"huge channels", 1e30f, 0.02f}, {"huge negative", -1e30f, 0.02f}, {"NaN step", 0.5f, nan},
        {"negative step", 0.5f, -1},  {"infinite step", 0.5f, inf},
    };
    for (const Case& m : models) {
        EXPECT_EQ(f.load("m", m.model), m.flyable) << m.what;
        ASSERT_NE(f.d(), nullptr);
        for (auto in : inputs) {
            f.place({0, 0, 100}, 30, 8);
            for (int i = 0; i < 20; i++) {
                for (float& c : f.a.channels) c = in.channel;
                f.frame(in.dt);
            }
            EXPECT_TRUE(allfinite(f.d(), f.a)) << m.what << ", " << in.what;
            if (!m.flyable) {
                EXPECT_EQ(f.a.state, DynamicsCrashed) << m.what;
            }
        }
        // A pose of zero or NaN axes and position keeps the aircraft's own.
        f.place({0, 0, 100}, 30, 8);
        for (int i = 0; i < 16; i++) f.a.pose_rows[i] = i % 4 == 3 ? nan : 0;
        f.a.velocity[0] = inf;
        SimulationSetPose(&TheSimulation, &f.a);
        f.frame(0.02f);
        EXPECT_TRUE(allfinite(f.d(), f.a)) << m.what << ", zero pose";
        EXPECT_NEAR(f.position().z, 100, 0.1f) << m.what;
        f.unload();
    }
}

}   // namespace
