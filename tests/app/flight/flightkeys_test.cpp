// The flight's keys and paths in real flights on the isle: the hand keys (D, X, T), the Ctrl
// keys that move the aircraft by hand and send every aircraft to the start, the keys that tune
// the cockpit, follow and pilot views, the sound key and the device keys with a joystick, the
// window made anew while flying, and crashes through the dynamics onto water and land.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/flight/flightrun.h"
#include "app/flight/views.h"
#include "app/frontend/frontendstate.h"
#include "app/render/render.h"
#include "app/world/aircraftprep.h"
#include "dynamics/modelloader.h"
#include "engine/collision/zrcollision.h"
#include "engine/input/zrinput.h"
#include "support/virtualstick.h"
#include "support/zrtestx.h"

namespace {

constexpr float Pi = 3.14159265358979f;

void press(int32_t key, int32_t modifiers = 0) { GameFlightKeyDown(key, modifiers); }

void frames(int n)
{
    for (int i = 0; i < n; i++) GameFlightFrame();
}

float* forward() { return &TheAircraftState.model_matrix[0]; }
float* side() { return &TheAircraftState.model_matrix[4]; }

void expect3(const float* v, const float* e, float tolerance, const char* what)
{
    for (int i = 0; i < 3; i++) EXPECT_NEAR(v[i], e[i], tolerance) << what << " " << i;
}

float groundat(float x, float y, float z)
{
    const float p[3] = {x, y, z};
    float normal[3];
    zrcollision_gather(&zrcollision_world, p, 5);
    return zrcollision_groundheight(&zrcollision_world, p, normal);
}

// The start and a pause: keys act on a standing aircraft and its ground height is known.
class FlightKeys : public FlightRun {
protected:
    bool startpaused(const char* name = "cap232")
    {
        std::snprintf(TheGameState.aircraft, sizeof TheGameState.aircraft, "%s", name);
        if (!start()) return false;
        frames(3);
        press('p');
        GameFlightFrame();
        return TheGameState.run_state == 1;
    }
    // Sets the aircraft at (x, y, z) through the dynamics' pose, then a paused frame reads the
    // ground below it.
    void putat(float x, float y, float z)
    {
        AircraftSetPose(TheGameState, x, y, z, 0);
        GameFlightFrame();
    }
};

// ---------------------------------------------------------------------------------------------
// X, D and T

TEST_F(FlightKeys, XPutsThePilotBehindTheAircraft)
{
    ASSERT_TRUE(startpaused()) << zrtest_readfile("zr.log");
    // Turned to a heading at which no two axis components are alike.
    AircraftSetPose(TheGameState, position()[0], position()[1], position()[2], 0.5f);
    ASSERT_GT(std::fabs(std::fabs(forward()[0]) - std::fabs(forward()[1])), 0.2f);
    const float distances[] = {5.0f, 12.5f};
    for (float d : distances) {
        TheGameState.distance_viewer_aircraft = d;
        for (int32_t key : {'x', 'X'}) {
            std::memset(aircraft().viewer_position, 0, 12);
            press(key);
            float expected[3];
            for (int i = 0; i < 3; i++) expected[i] = position()[i] - d * forward()[i];
            expected[2] += 0.1f;
            SCOPED_TRACE(d);
            expect3(aircraft().viewer_position, expected, 1e-3f, "eye");
        }
    }
    EXPECT_EQ(TheGameState.message_timer, 0.0f);   // no message
}

TEST_F(FlightKeys, DPutsTheAircraftInFrontOfThePilotNoseAway)
{
    ASSERT_TRUE(startpaused()) << zrtest_readfile("zr.log");
    AircraftState& a = aircraft();
    GameState& g = TheGameState;
    const struct {
        float eye[3];   // from the aircraft
        float distance;
    } cases[] = {
        {{-30, 20, 1.5f}, 5.0f},
        {{25, 25, 0.5f}, 3.0f},
        {{0, -40, 2.0f}, 8.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.eye[0]);
        // The aircraft back on the runway's start, the eye around it.
        press(' ', zrkey_ctrl);
        float eye[3];
        for (int i = 0; i < 3; i++) eye[i] = position()[i] + c.eye[i];
        std::memcpy(a.viewer_position, eye, sizeof eye);
        g.distance_viewer_aircraft = c.distance;
        float n[3], length = 0;
        for (int i = 0; i < 3; i++) length += c.eye[i] * c.eye[i];
        for (int i = 0; i < 3; i++) n[i] = -c.eye[i] / std::sqrt(length);
        press('d');
        // Four viewer distances along the line of sight, set down on the ground, level, with
        // the nose along that line.
        EXPECT_NEAR(position()[0], eye[0] + 4 * c.distance * n[0], 1e-2f);
        EXPECT_NEAR(position()[1], eye[1] + 4 * c.distance * n[1], 1e-2f);
        const float ground = groundat(position()[0], position()[1], position()[2] + 5);
        EXPECT_GT(position()[2], ground);
        EXPECT_LT(position()[2], ground + 3.0f);
        const float h = std::hypot(n[0], n[1]);
        const float nose[3] = {n[0] / h, n[1] / h, 0};
        expect3(forward(), nose, 2e-3f, "forward");
        const float across[3] = {-n[1] / h, n[0] / h, 0};   // (0, 0, 1) x n
        expect3(side(), across, 2e-3f, "side");
        expect3(a.velocity, std::vector<float>(3, 0.0f).data(), 1e-6f, "velocity");
    }

    // Straight above or on the eye there is no heading to take: the aircraft stays as it is.
    float kept[16];
    std::memcpy(kept, a.model_matrix, sizeof kept);
    const float below[3] = {position()[0], position()[1], position()[2] - 6};
    const float* eyes[] = {below, position()};
    for (const float* e : eyes) {
        std::memmove(a.viewer_position, e, 12);
        press('D');
        for (int i = 0; i < 16; i++) ASSERT_EQ(a.model_matrix[i], kept[i]) << i;
    }
}

TEST_F(FlightKeys, THandLaunchesTheAircraftAlongItsNose)
{
    ASSERT_TRUE(startpaused()) << zrtest_readfile("zr.log");
    AircraftState& a = aircraft();
    press(' ');
    press(' ');   // heading 315 degrees
    frames(1);
    const float before[3] = {position()[0], position()[1], position()[2]};
    const float nose[3] = {forward()[0], forward()[1], forward()[2]};
    press('t');
    // Two metres up, 20 m/s along the nose, flying.
    float expected[3] = {before[0], before[1], before[2] + 2.0f};
    expect3(position(), expected, 1e-3f, "position");
    for (int i = 0; i < 3; i++) expected[i] = 20.0f * nose[i];
    expect3(a.velocity, expected, 1e-3f, "velocity");
    EXPECT_EQ(a.state & DynamicsCrashed, 0);

    // Flying on, it goes the way its nose pointed.
    press('p');
    ASSERT_EQ(TheGameState.run_state, 0);
    // A second of simulated flight, however many frames that takes: a slow frame's clock step
    // is longer than the step the dynamics take.
    float flown = 0;
    for (float t = 0; t < 1.0f && flown < 10.0f; t += a.dt) {
        GameFlightFrame();
        flown = (position()[0] - before[0]) * nose[0] + (position()[1] - before[1]) * nose[1];
    }
    EXPECT_GE(flown, 10.0f);
    const float across = (position()[0] - before[0]) * nose[1] - (position()[1] - before[1]) * nose[0];
    EXPECT_LT(std::fabs(across), 0.5f * flown);
}

// ---------------------------------------------------------------------------------------------
// Ctrl keys

TEST_F(FlightKeys, CtrlKeysMoveAndTurnTheAircraftByHandWithinTheirLimits)
{
    ASSERT_TRUE(startpaused()) << zrtest_readfile("zr.log");
    GameState& g = TheGameState;
    AircraftState& a = aircraft();
    const float step = g.viewer_limits[1];
    ASSERT_GT(step, 0.0f);
    ASSERT_NE(step, g.viewer_limits[0]);   // the move step is not the turn step
    // Lifted and turned to a heading at which no two axis components are alike.
    putat(position()[0], position()[1], position()[2] + 20);
    AircraftSetPose(g, position()[0], position()[1], position()[2], 0.5f);
    ASSERT_GT(std::fabs(std::fabs(forward()[0]) - std::fabs(forward()[1])), 0.2f);

    const struct {
        int32_t key;
        float ahead, across, up, turn;   // steps along the nose, the side, the vertical; degrees
    } moves[] = {
        {zrkey_up, 1, 0, 0, 0},     {zrkey_down, -1, 0, 0, 0},  {zrkey_left, 0, 1, 0, 0},
        {zrkey_right, 0, -1, 0, 0}, {zrkey_pageup, 0, 0, 1, 0}, {zrkey_pagedown, 0, 0, -1, 0},
        {zrkey_home, 0, 0, 0, -5},  {zrkey_end, 0, 0, 0, 5},
    };
    for (const auto& m : moves) {
        SCOPED_TRACE(m.key);
        const float p[3] = {position()[0], position()[1], position()[2]};
        const float f[3] = {forward()[0], forward()[1], forward()[2]};
        const float s[3] = {side()[0], side()[1], side()[2]};
        press(m.key, zrkey_ctrl);
        const float expected[3] = {p[0] + step * (m.ahead * f[0] + m.across * s[0]),
                                   p[1] + step * (m.ahead * f[1] + m.across * s[1]),
                                   p[2] + step * m.up};
        expect3(position(), expected, 1e-3f, "position");
        // A turn about the vertical: +5 degrees takes (1, 0, 0) to (cos 5, -sin 5, 0).
        const float c = std::cos(m.turn * Pi / 180), sn = std::sin(m.turn * Pi / 180);
        const float turned[3] = {f[0] * c + f[1] * sn, -f[0] * sn + f[1] * c, f[2]};
        expect3(forward(), turned, 1e-4f, "forward");
        EXPECT_EQ(g.message_timer, 0.0f);
    }

    // The highest a hand lifts it is 460 m; the lowest, 1 m above the ground.
    const float x = position()[0], y = position()[1];
    const float ground = a.ground_height;
    const struct {
        int32_t key;
        float z, after;
    } limits[] = {
        {zrkey_pageup, 459.8f, 460.0f},   // lifted, and held at the dynamics' ceiling
        {zrkey_pageup, 460.0f, 460.0f},
        {zrkey_pagedown, ground + 1.2f, ground + 1.2f - step},
        {zrkey_pagedown, ground + 1.0f, ground + 1.0f},
        {zrkey_pagedown, ground + 0.6f, ground + 0.6f},
    };
    for (const auto& l : limits) {
        SCOPED_TRACE(l.z);
        putat(x, y, l.z);
        if (l.key == zrkey_pagedown) {
            ASSERT_NEAR(a.ground_height, ground, 1e-3f);
        }
        press(l.key, zrkey_ctrl);
        EXPECT_NEAR(position()[2], l.after, 1e-3f);
    }
}

// Ctrl+Space: every aircraft of the list to the current start position, in a row 3 m apart,
// unturned; the index then moves on as Space moves it.
TEST_F(FlightKeys, CtrlSpaceSendsEveryAircraftToTheStartUnturned)
{
    ASSERT_TRUE(startpaused()) << zrtest_readfile("zr.log");
    const SceneryState& s = TheSceneryState;
    ASSERT_EQ(s.start_count, 3);
    AircraftState& a = aircraft();
    // A second aircraft in the list: a record without a model, as a second flyer would stand.
    AircraftState second;
    second.VIEW_MODE = ViewFollow;
    second.gather_radius = 1;
    second.bounds_min[2] = -0.5f;
    a.next = &second;
    struct Unlink {
        AircraftState& a;
        ~Unlink() { a.next = nullptr; }
    } unlink{a};
    const int32_t order[] = {0, 1, 2, 0};
    for (int32_t k : order) {
        SCOPED_TRACE(k);
        ASSERT_EQ(s.start_index, k);
        a.VIEW_MODE = k == 2 ? ViewFollow : ViewPilot;
        putat(position()[0] + 30, position()[1] - 20, position()[2] + 15);
        AircraftSetPose(TheGameState, position()[0], position()[1], position()[2], 0.7f);
        press(' ', zrkey_ctrl);
        const AircraftState* row[] = {&a, &second};
        for (int n = 0; n < 2; n++) {
            const AircraftState& r = *row[n];
            SCOPED_TRACE(n);
            EXPECT_NEAR(r.model_matrix[12], s.start_positions[k][0], 1e-3f);
            EXPECT_NEAR(r.model_matrix[13], s.start_positions[k][1] + 3.0f * float(n), 1e-3f);
            const float unturned[3] = {1, 0, 0};
            expect3(&r.model_matrix[0], unturned, 1e-4f, "forward");
            if (r.VIEW_MODE == ViewFollow) {
                // The follow view's start eye.
                const float eye[3] = {r.model_matrix[12] - 4, r.model_matrix[13] + 1,
                                      r.model_matrix[14] + 2};
                expect3(r.viewer_position, eye, 1e-3f, "follow eye");
            } else {
                expect3(r.viewer_position, s.start_viewers[k], 1e-3f, "eye");
            }
        }
        EXPECT_EQ(s.start_index, (k + 1) % 3);
    }

    // Enter goes through the list and back to its head; the keys then act on the current one.
    press(zrkey_return);
    EXPECT_EQ(TheGameState.current_aircraft, &second);
    press(zrkey_return);
    EXPECT_EQ(TheGameState.current_aircraft, &a);
}

// ---------------------------------------------------------------------------------------------
// View keys

// Up, Down, PgUp and PgDn tune the cockpit and follow views: each test is made before the step
// and no clamp follows, apart from the follow view's time distance, which stays within 0 and 1.
// The small indoor model steps finer within its own bounds.
TEST_F(FlightKeys, ArrowAndPageKeysTuneTheCockpitAndFollowViews)
{
    enum Field { TimeDistance, FollowHeight, CockpitDistance, CockpitHeight };
    struct Case {
        int32_t mode, key;
        Field field;
        float before, after;
    };
    const Case plain[] = {
        {ViewFollow, zrkey_up, TimeDistance, 0.5f, 0.55f},
        {ViewFollow, zrkey_up, TimeDistance, 0.98f, 1.0f},
        {ViewFollow, zrkey_down, TimeDistance, 0.5f, 0.45f},
        {ViewFollow, zrkey_down, TimeDistance, 0.02f, 0.0f},
        {ViewFollow, zrkey_pageup, FollowHeight, 0.1f, 0.3f},
        {ViewFollow, zrkey_pageup, FollowHeight, 2.9f, 3.1f},
        {ViewFollow, zrkey_pageup, FollowHeight, 3.0f, 3.0f},
        {ViewFollow, zrkey_pagedown, FollowHeight, 0.1f, -0.1f},
        {ViewFollow, zrkey_pagedown, FollowHeight, -2.9f, -3.1f},
        {ViewFollow, zrkey_pagedown, FollowHeight, -3.0f, -3.0f},
        {ViewCockpit, zrkey_up, CockpitDistance, 1.0f, 1.0f},
        {ViewCockpit, zrkey_up, CockpitDistance, 3.1f, 2.9f},
        {ViewCockpit, zrkey_up, CockpitDistance, 3.0f, 3.0f},
        {ViewCockpit, zrkey_down, CockpitDistance, 1.0f, 1.2f},
        {ViewCockpit, zrkey_down, CockpitDistance, 9.9f, 10.1f},
        {ViewCockpit, zrkey_down, CockpitDistance, 10.0f, 10.0f},
        {ViewCockpit, zrkey_pageup, CockpitHeight, 0.05f, 0.25f},
        {ViewCockpit, zrkey_pageup, CockpitHeight, 9.9f, 10.1f},
        {ViewCockpit, zrkey_pageup, CockpitHeight, 10.0f, 10.0f},
        {ViewCockpit, zrkey_pagedown, CockpitHeight, 0.05f, -0.15f},
        {ViewCockpit, zrkey_pagedown, CockpitHeight, -9.9f, -10.1f},
        {ViewCockpit, zrkey_pagedown, CockpitHeight, -10.0f, -10.0f},
    };
    // The indoor model's bounds as its settings file gives them: minimal and maximal cockpit
    // distance 0.5 and 2, height -1 and 1 (set below).
    const Case indoor[] = {
        {ViewFollow, zrkey_up, TimeDistance, 0.98f, 1.0f},
        {ViewFollow, zrkey_down, TimeDistance, 0.02f, 0.0f},
        {ViewFollow, zrkey_pageup, FollowHeight, 0.1f, 0.125f},
        {ViewFollow, zrkey_pageup, FollowHeight, 0.99f, 1.015f},
        {ViewFollow, zrkey_pageup, FollowHeight, 1.0f, 1.0f},
        {ViewFollow, zrkey_pagedown, FollowHeight, 0.1f, -0.1f},
        {ViewFollow, zrkey_pagedown, FollowHeight, -0.9f, -1.1f},
        {ViewFollow, zrkey_pagedown, FollowHeight, -1.0f, -1.0f},
        {ViewCockpit, zrkey_up, CockpitDistance, 1.0f, 0.975f},
        {ViewCockpit, zrkey_up, CockpitDistance, 0.51f, 0.485f},
        {ViewCockpit, zrkey_up, CockpitDistance, 0.5f, 0.5f},
        {ViewCockpit, zrkey_down, CockpitDistance, 1.0f, 1.025f},
        {ViewCockpit, zrkey_down, CockpitDistance, 1.99f, 2.015f},
        {ViewCockpit, zrkey_down, CockpitDistance, 2.0f, 2.0f},
        {ViewCockpit, zrkey_pageup, CockpitHeight, 0.05f, 0.075f},
        {ViewCockpit, zrkey_pageup, CockpitHeight, 0.99f, 1.015f},
        {ViewCockpit, zrkey_pageup, CockpitHeight, 1.0f, 1.0f},
        {ViewCockpit, zrkey_pagedown, CockpitHeight, 0.05f, 0.025f},
        {ViewCockpit, zrkey_pagedown, CockpitHeight, -0.99f, -1.015f},
        {ViewCockpit, zrkey_pagedown, CockpitHeight, -1.0f, -1.0f},
    };
    const struct {
        const char* name;
        int32_t pellora;
        const Case* cases;
        size_t count;
    } models[] = {{"cap232", 0, plain, std::size(plain)}, {"pellora", 1, indoor, std::size(indoor)}};
    for (const auto& model : models) {
        SCOPED_TRACE(model.name);
        ASSERT_TRUE(startpaused(model.name)) << zrtest_readfile("zr.log");
        ASSERT_EQ(ModelIsPellora, model.pellora);
        AircraftState& a = aircraft();
        a.COCKPITMODE_MIN_DISTANCE = 0.5f, a.COCKPITMODE_MAX_DISTANCE = 2.0f;
        a.COCKPITMODE_MIN_HEIGHT = -1.0f, a.COCKPITMODE_MAX_HEIGHT = 1.0f;
        float* fields[] = {&a.FOLLOWMODE_TIMEDISTANCE, &a.FOLLOWMODE_HEIGHT, &a.COCKPITMODE_DISTANCE,
                           &a.COCKPITMODE_HEIGHT};
        for (size_t i = 0; i < model.count; i++) {
            const Case& c = model.cases[i];
            SCOPED_TRACE(testing::Message() << "mode " << c.mode << " key " << c.key << " at " << c.before);
            press(c.mode == ViewFollow ? zrkey_f7 : zrkey_f8);
            ASSERT_EQ(a.VIEW_MODE, c.mode);
            float kept[4];
            for (int f = 0; f < 4; f++) kept[f] = *fields[f];
            const float eye[3] = {a.viewer_position[0], a.viewer_position[1], a.viewer_position[2]};
            *fields[c.field] = c.before;
            kept[c.field] = c.after;
            press(c.key);
            for (int f = 0; f < 4; f++) EXPECT_NEAR(*fields[f], kept[f], 1e-5f) << "field " << f;
            expect3(a.viewer_position, eye, 0, "eye");   // the pilot's eye does not move
        }

        // The cockpit eye of the next frame sits where the tuned distance and height put it.
        press(zrkey_f8);
        a.COCKPITMODE_DISTANCE = 1.5f;
        press(zrkey_down);
        a.COCKPITMODE_HEIGHT = 0.5f;
        press(zrkey_pageup);
        GameFlightFrame();
        float eye[3];
        for (int i = 0; i < 3; i++) eye[i] = position()[i] - a.COCKPITMODE_DISTANCE * forward()[i];
        eye[2] += a.COCKPITMODE_HEIGHT;
        EXPECT_GT(a.COCKPITMODE_DISTANCE, 1.5f);
        EXPECT_GT(a.COCKPITMODE_HEIGHT, 0.5f);
        expect3(a.viewer_position, eye, 1e-3f, "cockpit eye");
        GameLeaveFlight();
        zrsystemcallbacks = {};
        TheGameState.run_state = 0;
    }
}

// In the pilot's views the same keys walk the pilot: closer and farther by a fifteenth of the
// distance, around the aircraft by the scenery's turn step, up and down by its step.
TEST_F(FlightKeys, ArrowAndPageKeysWalkThePilot)
{
    ASSERT_TRUE(startpaused()) << zrtest_readfile("zr.log");
    AircraftState& a = aircraft();
    const GameState& g = TheGameState;
    const float turn = g.viewer_limits[0] * Pi / 180, step = g.viewer_limits[1];
    const struct {
        int32_t mode, key;
        float scale, turn, up;
    } cases[] = {
        {ViewPilot, zrkey_up, 14.0f / 15, 0, 0},     {ViewPilot, zrkey_down, 16.0f / 15, 0, 0},
        {ViewAutoZoom, zrkey_left, 1, turn, 0},      {ViewAutoZoom, zrkey_right, 1, -turn, 0},
        {ViewPilot, zrkey_pageup, 1, 0, step},       {ViewAutoZoom, zrkey_pagedown, 1, 0, -step},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        press(c.mode == ViewPilot ? zrkey_f5 : zrkey_f6);
        ASSERT_EQ(a.VIEW_MODE, c.mode);
        // The eye 30 m off and a little above the aircraft, clear of the ground.
        const float* p = position();
        const float eye[3] = {p[0] + 24, p[1] - 18, p[2] + 1.9f};
        std::memcpy(a.viewer_position, eye, sizeof eye);
        press(c.key);
        const float dx = eye[0] - p[0], dy = eye[1] - p[1];
        const float expected[3] = {
            p[0] + c.scale * (dx * std::cos(c.turn) + dy * std::sin(c.turn)),
            p[1] + c.scale * (dy * std::cos(c.turn) - dx * std::sin(c.turn)),
            eye[2] + c.up,
        };
        expect3(a.viewer_position, expected, 1e-3f, "eye");
    }
}

// ---------------------------------------------------------------------------------------------
// Sound and devices

int32_t playingsounds()
{
    int32_t n = 0;
    for (const zrsoundslot& s : zrsound_slots) n += sourcestate(&s) == AL_PLAYING;
    return n;
}

TEST_F(FlightKeys, QTurnsTheSoundOffAndOnWithADevice)
{
    ASSERT_TRUE(zrsound_hasdevice());
    TheGameState.use_sound = 1;
    ASSERT_TRUE(startpaused()) << zrtest_readfile("zr.log");
    press('p');
    frames(5);
    ASSERT_GT(playingsounds(), 0) << "the engine runs";
    const struct {
        int32_t use_sound;
        const char* message;
        bool playing;
    } steps[] = {{0, "sound off", false}, {1, "sound on", true}, {0, "sound off", false}};
    for (const auto& s : steps) {
        SCOPED_TRACE(s.message);
        TheGameState.message_timer = 0;
        press(s.use_sound ? 'Q' : 'q');
        EXPECT_EQ(TheGameState.use_sound, s.use_sound);
        EXPECT_STREQ(TheGameState.message_text, s.message);
        EXPECT_FLOAT_EQ(TheGameState.message_timer, 2.0f);
        frames(3);
        EXPECT_EQ(playingsounds() > 0, s.playing);
    }
    // Sound off, the pause key does not bring it back.
    press('p');
    press('p');
    frames(2);
    EXPECT_EQ(playingsounds(), 0);
}

// The keys 7, 8 and 9 work the joystick's switch (channel 8) and knob (channel 9); the flight
// reads them as the aircraft's functions 4 and 5, beside the sticks.
TEST_F(FlightKeys, DeviceKeysWorkTheJoysticksSwitchAndKnob)
{
    zrtest_writefile("radio/joystick.zrc",
                     "j\n"
                     "k 0 0 -1000 1000 0\nk 1 0 -1000 1000 0\nk 2 0 -1000 1000 0\n"
                     "k 3 0 -1000 1000 0\nk 4 0 -1000 1000 0\nk 5 0 -1000 1000 0\n"
                     "k 6 0 -1000 1000 0\nk 7 0 -1000 1000 0\nk 8 0 -1000 1000 0\n"
                     "k 9 0 -1000 1000 0\n"
                     "f 0 2\nf 1 0\nf 2 1\nf 3 3\nf 4 8\nf 5 9\nf 6 -1\nf 7 -1\n");
    zrinputdevice device = {};
    // The engine's joystick service, the device and the calibration path go back as they were.
    struct Restore {
        ~Restore()
        {
            TheAircraftState.input_device = nullptr;
            CurrentInputDevice = nullptr;
            zrinput_calibrationpath[0] = 0;
            zrinput_releasejoystick();
            zrinput_shutdowndirectinput();
        }
    } restore;
    zrinput_init();
    VirtualStick stick(4, 4);
    ASSERT_NE(stick.stick, nullptr) << SDL_GetError();
    ASSERT_EQ(zrinput_findjoystick(), 1);
    ASSERT_EQ(zrinput_opendevice(zrinput_typejoystick, 0, &device), 1);
    ASSERT_EQ(zrinput_loadcalibration("radio/joystick.zrc", &device), 1);
    CurrentInputDevice = &device;

    TheGameState.control_sensitivity = 1.0f;   // a straight line: function = raw / 1000
    ASSERT_TRUE(startpaused()) << zrtest_readfile("zr.log");
    press('p');
    AircraftState& a = aircraft();
    ASSERT_EQ(a.input_device, &device);
    stick.axis(0, 16384);   // roll half right
    GameFlightFrame();
    // The start sets the switch on and the knob down.
    EXPECT_EQ(device.raw[8], 1000);
    EXPECT_EQ(device.raw[9], -1000);
    EXPECT_NEAR(a.channels[1], zrinput_scaleaxis(16384) / 1000.0f, 1e-4f);

    const struct {
        int32_t key, knob_before, sw, knob;
    } cases[] = {
        {'7', -1000, -1000, -1000}, {'7', -1000, 1000, -1000},   // the switch flips
        {'8', -1000, 1000, -1000},                               // the knob stops at its end
        {'9', -1000, 1000, -900},   {'9', -900, 1000, -800},
        {'9', 950, 1000, 1000},                                  // and at its other end
        {'8', 1000, 1000, 900},     {'8', -950, 1000, -1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << char(c.key) << " at " << c.knob_before);
        device.raw[9] = c.knob_before;
        press(c.key);
        GameFlightFrame();
        EXPECT_EQ(device.raw[8], c.sw);
        EXPECT_EQ(device.raw[9], c.knob);
        EXPECT_NEAR(a.channels[4], c.sw / 1000.0f, 1e-5f);
        EXPECT_NEAR(a.channels[5], c.knob / 1000.0f, 1e-5f);
        EXPECT_NEAR(a.channels[1], zrinput_scaleaxis(16384) / 1000.0f, 1e-4f);
        EXPECT_EQ(TheGameState.message_timer, 0.0f);
    }
}

// ---------------------------------------------------------------------------------------------
// The window made anew while flying

std::vector<uint8_t> picture()
{
    RenderFrame(&TheGameState, TheGameState.aircraft_list);
    std::vector<uint8_t> out((size_t)FlightRun::Width * FlightRun::Height * 4);
    glFinish();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, FlightRun::Width, FlightRun::Height, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    return out;
}

// With $ZRTEST_PICTURES set, keeps the picture there as PNG for a person to look at.
void keeppicture(const std::string& name, const std::vector<uint8_t>& rgba)
{
    const char* folder = std::getenv("ZRTEST_PICTURES");
    if (!folder || !*folder) return;
    zrpicture p;
    p.width = FlightRun::Width, p.height = FlightRun::Height;
    for (int y = p.height - 1; y >= 0; y--)
        for (int x = 0; x < p.width; x++)
            p.rgb.insert(p.rgb.end(), &rgba[((size_t)y * p.width + x) * 4], &rgba[((size_t)y * p.width + x) * 4 + 3]);
    zrtest_writepng(p, std::string(folder) + "/" + name + ".png");
}

// Pixels whose colour differs by more than a small amount.
int32_t differing(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    int32_t n = 0;
    for (size_t i = 0; i + 3 < a.size(); i += 4) {
        int d = 0;
        for (int c = 0; c < 3; c++) d = std::max(d, std::abs(int(a[i + c]) - int(b[i + c])));
        n += d > 24;
    }
    return n;
}

// Reddish pixels (the aircraft's paint, lit or in its own shade) in the picture.
int32_t reddish(const std::vector<uint8_t>& p)
{
    int32_t n = 0;
    for (size_t i = 0; i + 3 < p.size(); i += 4) n += p[i] > 80 && p[i] > 2 * p[i + 1] && p[i] > 2 * p[i + 2];
    return n;
}

// What the engine does between two passes: the flight suspends, the window, context and sound
// device go and come again, and the flight restores itself in the new ones.
void recreate()
{
    zrsystemcallbacks.onexit();
    zrgl_deletegltextures();
    zrgl_deletecontext();
    zrsound_shutdown();
    zrplatform_destroywindow(zrsystemstate.window);
    zrsystemstate.window = nullptr;
    zrplatform_flushmessages();
    zrsystem_createwindow();
    zrsound_init();
    zrgl_createcontext();
    zrglcaps.anisotropic = 0;
    zrsystemcallbacks.oninit();
}

TEST_F(FlightKeys, TheFlightComesBackWholeInANewWindow)
{
    TheGameState.use_sound = 1;
    ASSERT_TRUE(startpaused()) << zrtest_readfile("zr.log");
    AircraftState& a = aircraft();
    // The pilot's view from behind the aircraft: the eye stays where it is over the re-creation.
    press(zrkey_f5);
    TheGameState.distance_viewer_aircraft = 6;
    press('x');
    press(zrkey_pageup);
    press('p');
    frames(30);
    ASSERT_GT(playingsounds(), 0);
    press('p');
    frames(2);
    const float kept[3] = {position()[0], position()[1], position()[2]};
    // The restore sets the aircraft down where it stands, a few centimetres from where the
    // wheels' springs held it: the picture to compare with sees it set down the same way.
    AircraftPlaceAtStart(TheGameState, a);
    GameFlightFrame();
    const std::vector<uint8_t> before = picture();
    const zrgltexture* shadow = a.shadow_texture;
    ASSERT_GT(reddish(before), 200);

    recreate();
    ASSERT_EQ(zrsystemcallbacks.onframe, GameFlightFrame);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    // Where it was, set down with its dynamics reset; the same textures, back in the new context.
    EXPECT_NEAR(position()[0], kept[0], 1e-2f);
    EXPECT_NEAR(position()[1], kept[1], 1e-2f);
    EXPECT_NEAR(position()[2], kept[2], 0.3f);
    EXPECT_EQ(a.crash_timer, 0.0f);
    EXPECT_EQ(a.shadow_texture, shadow);
    for (const zrgltexture& t : zrgltexturetable) {
        if (t.id && t.pixels && !t.noupload) {
            EXPECT_TRUE(t.uploaded && glIsTexture(t.id)) << t.path;
        }
    }

    // The first frame after shows what the last frame before showed.
    GameFlightFrame();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    const std::vector<uint8_t> after = picture();
    keeppicture("flight-before-recreation", before);
    keeppicture("flight-after-recreation", after);
    EXPECT_LT(differing(before, after), Width * Height / 200);
    EXPECT_GT(reddish(after), reddish(before) / 2);
    // Paused before, paused after: silent until P lets the flight and its sounds go on.
    frames(3);
    EXPECT_EQ(playingsounds(), 0);
    press('p');
    frames(5);
    EXPECT_GT(playingsounds(), 0);

    // Made anew in the middle of a hand launch: set down below, at rest, the flight going on.
    press('t');
    frames(2);
    ASSERT_GT(std::hypot(a.velocity[0], a.velocity[1]), 10.0f);
    const float flying[3] = {position()[0], position()[1], position()[2]};
    recreate();
    EXPECT_NEAR(position()[0], flying[0], 1e-2f);
    EXPECT_NEAR(position()[1], flying[1], 1e-2f);
    EXPECT_LT(position()[2], flying[2]);
    expect3(a.velocity, std::vector<float>(3, 0.0f).data(), 1e-4f, "velocity");
    frames(5);
    EXPECT_EQ(a.state & DynamicsCrashed, 0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// ---------------------------------------------------------------------------------------------
// Crashes through the dynamics

// Dropped from 25 m onto the sea around the isle, into its pond (water over a bottom within
// reach of a long frame's substeps) or onto its land: water splashes, land crashes, each once,
// and after the crash delay the aircraft stands at its start again.
TEST_F(FlightKeys, ADropOntoWaterSplashesAndOntoLandCrashes)
{
    const struct {
        const char* where;
        float x, y;
        bool water;
    } cases[] = {
        {"sea", 1200, -300, true},
        {"pond", -230, -170, true},
        {"land", 100, -350, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        TheGameState.use_sound = 1;
        ASSERT_TRUE(startpaused()) << zrtest_readfile("zr.log");
        AircraftState& a = aircraft();
        const float start[3] = {a.start_matrix[12], a.start_matrix[13], a.start_matrix[14]};
        const float ground = groundat(c.x, c.y, 500);
        EXPECT_EQ(ground <= 0.01f, c.water) << ground;
        putat(c.x, c.y, std::max(ground, 0.0f) + 25);
        press('p');
        ASSERT_EQ(TheGameState.run_state, 0);

        zrsoundslot* heard = c.water ? SplashSound : CrashSound;
        zrsoundslot* silent = c.water ? CrashSound : SplashSound;
        int32_t starts = 0, crashedframes = 0;
        ALint was = sourcestate(heard);
        bool returned = false;
        for (int frame = 0; frame < 3000 && !returned; frame++) {
            GameFlightFrame();
            const ALint now = sourcestate(heard);
            starts += now == AL_PLAYING && was != AL_PLAYING;
            was = now;
            EXPECT_NE(sourcestate(silent), AL_PLAYING);
            if (a.state & DynamicsCrashed) {
                EXPECT_EQ((a.state & 8) != 0, c.water);
                crashedframes++;
            }
            returned = crashedframes > 0 && !(a.state & DynamicsCrashed);
        }
        ASSERT_TRUE(returned);
        EXPECT_EQ(starts, 1);
        EXPECT_EQ(a.crash_timer, 0.0f);
        EXPECT_NEAR(position()[0], start[0], 1e-2f);
        EXPECT_NEAR(position()[1], start[1], 1e-2f);
        EXPECT_NEAR(position()[2], start[2], 0.5f);
        GameLeaveFlight();
        zrsystemcallbacks = {};
    }
}

// On a slow machine every frame is long and the dynamics take their longest step in it, in which
// a falling aircraft drops further than its own radius. The first surface it meets decides:
// - put so that the frame before the sea begins less than a radius above it and ends with the
//   nose under it, the aircraft must still meet the water in that frame and splash (missed, the
//   next frame would find the nose already under water, a touch that crashes as on land);
// - crashed on a shore a few decimetres high, the rest of that frame's step carries the aircraft
//   on towards the sea beneath the land, and it must stay a crash on land.
// Frames of 60 ms are longer than the longest step, so the flight is the same however busy the
// machine is.
TEST_F(FlightKeys, InSlowFramesTheFirstSurfaceMetDecidesSplashOrCrash)
{
    constexpr useconds_t SlowFrame = 60000;   // us
    static_assert(SlowFrame * 1e-6f > DynamicsMaxStep);
    // Nose down with the top towards +x, or level.
    const float dive[12] = {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0};
    const float level[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    const struct {
        const char* where;
        float x, y;
        const float* pose;
        float above;   // m of the centre above the ground and the gather radius, at the start
        float speed;   // m/s straight down
        bool water;
    } cases[] = {
        {"sea", 1200, -300, dive, 0.02f, 20.0f, true},
        {"sea", 1200, -300, dive, 0.3f, 20.0f, true},
        {"sea", 1200, -300, dive, 0.1f, 5.0f, true},
        {"sea", 1200, -300, dive, 0.05f, 35.0f, true},
        {"sea", 1200, -300, dive, 1.0f, 35.0f, true},
        {"shore", -590, 180, level, 0.02f, 20.0f, false},
        {"shore", -590, 180, level, 0.5f, 35.0f, false},
        {"shore", -590, 180, level, 0.8f, 35.0f, false},
        {"shore", -590, 180, dive, 0.02f, 35.0f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.where << (c.pose == dive ? " dive " : " level ") << c.above
                                        << " m above at " << c.speed << " m/s");
        TheGameState.use_sound = 1;
        ASSERT_TRUE(startpaused()) << zrtest_readfile("zr.log");
        AircraftState& a = aircraft();
        const float ground = groundat(c.x, c.y, 500);
        if (c.water)
            ASSERT_LE(ground, 0.01f);
        else
            ASSERT_TRUE(ground > 0.1f && ground < 0.5f) << ground;
        std::memcpy(a.model_matrix, c.pose, 12 * sizeof(float));
        const float down[3] = {0, 0, -c.speed};
        std::memcpy(a.velocity, down, sizeof down);
        putat(c.x, c.y, std::max(ground, 0.0f) + a.gather_radius + c.above);
        ASSERT_NEAR(forward()[2], c.pose[2], 1e-4f);
        ASSERT_NEAR(a.velocity[2], -c.speed, 1e-3f);
        press('p');
        ASSERT_EQ(TheGameState.run_state, 0);

        for (int frame = 0; frame < 20 && !(a.state & DynamicsCrashed); frame++) {
            usleep(SlowFrame);
            GameFlightFrame();
        }
        ASSERT_TRUE(a.state & DynamicsCrashed);
        EXPECT_EQ((a.state & 8) != 0, c.water) << a.state;
        EXPECT_EQ(sourcestate(c.water ? SplashSound : CrashSound), AL_PLAYING);
        EXPECT_NE(sourcestate(c.water ? CrashSound : SplashSound), AL_PLAYING);
        GameLeaveFlight();
        zrsystemcallbacks = {};
    }
}

// A crash ended by hand during its delay (back to a start pose high above the land, lifted by
// hand, launched by hand) leaves nothing behind: the crash is over at once, and the next crash
// sounds again and waits its whole delay.
TEST_F(FlightKeys, ACrashEndedByHandLeavesTheNextCrashWhole)
{
    const struct {
        const char* what;
        int32_t key, modifiers, presses;
    } cases[] = {
        {"F3", zrkey_f3, 0, 1},
        {"Ctrl+PgUp", zrkey_pageup, zrkey_ctrl, 20},
        {"T", 't', 0, 1},
    };
    const float land[2] = {100, -350};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TheGameState.use_sound = 1;
        ASSERT_TRUE(startpaused()) << zrtest_readfile("zr.log");
        AircraftState& a = aircraft();
        // The start pose 25 m above the land: F3 drops the aircraft again.
        putat(land[0], land[1], groundat(land[0], land[1], 500) + 25);
        press(zrkey_f2);
        press('p');
        // A start is the sound beginning to play, or playing again from its beginning.
        int32_t starts = 0;
        ALint was = AL_INITIAL, offset = 0;
        auto frame = [&] {
            GameFlightFrame();
            const ALint now = sourcestate(CrashSound);
            ALint at = 0;
            alGetSourcei(CrashSound->source, AL_SAMPLE_OFFSET, &at);
            starts += now == AL_PLAYING && (was != AL_PLAYING || at < offset);
            was = now, offset = at;
        };
        for (int i = 0; i < 2000 && !(a.state & DynamicsCrashed); i++) frame();
        ASSERT_TRUE(a.state & DynamicsCrashed);
        for (int i = 0; i < 20; i++) frame();
        ASSERT_EQ(starts, 1);
        ASSERT_GT(a.crash_timer, 0.0f);
        for (int i = 0; i < c.presses; i++) press(c.key, c.modifiers);
        EXPECT_FALSE(a.state & DynamicsCrashed);
        EXPECT_EQ(a.crash_timer, 0.0f);

        // The next crash: its sound, and the whole delay before the return; it may come in the
        // first frame after a launch. The first crash's sound is stopped, so that the next one is
        // seen to start however long that frame takes (a restart is otherwise told only by its
        // offset going back, which a long frame can outrun).
        zrsound_stop(CrashSound);
        was = AL_STOPPED, offset = 0;
        starts = 0;
        for (int i = 0; i < 2000 && !(a.state & DynamicsCrashed); i++) frame();
        ASSERT_TRUE(a.state & DynamicsCrashed);
        float elapsed = TheGameState.dt;   // the steps of the crashed frames, summed as the timer sums
        for (int i = 0; i < 2000 && (a.state & DynamicsCrashed); i++) {
            frame();
            elapsed += TheGameState.dt;
        }
        EXPECT_FALSE(a.state & DynamicsCrashed);
        EXPECT_EQ(starts, 1);
        EXPECT_GT(elapsed + 1e-4f, TheGameState.crash_delay * TheGameState.simulation_speed);
        GameLeaveFlight();
        zrsystemcallbacks = {};
        TheGameState.run_state = 0;
    }
}

}   // namespace
