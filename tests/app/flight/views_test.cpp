// The viewpoints: mode choice, the follow spring and the cockpit eye of each frame, the pilot's
// moves within the scenery's limits. The expected numbers are worked out by hand beside them.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/flight/views.h"
#include "dynamics/modelloader.h"

namespace {

// An aircraft at position p, flying along forward f with side s; up is f x s.
AircraftState aircraftat(std::vector<float> p, std::vector<float> f = {1, 0, 0},
                         std::vector<float> s = {0, 1, 0})
{
    AircraftState a;
    float u[3] = {f[1] * s[2] - f[2] * s[1], f[2] * s[0] - f[0] * s[2], f[0] * s[1] - f[1] * s[0]};
    for (int i = 0; i < 3; i++) {
        a.model_matrix[i] = f[i];
        a.model_matrix[4 + i] = s[i];
        a.model_matrix[8 + i] = u[i];
        a.model_matrix[12 + i] = p[i];
    }
    a.model_matrix[15] = 1;
    return a;
}

void expect3(const float* v, std::vector<float> e, float tolerance = 1e-4f)
{
    for (int i = 0; i < 3; i++) EXPECT_NEAR(v[i], e[i], tolerance) << "component " << i;
}

void set3(float* v, std::vector<float> e)
{
    for (int i = 0; i < 3; i++) v[i] = e[i];
}

class Views : public ::testing::Test {
protected:
    void TearDown() override { ModelIsPellora = 0; }
    GameState game;
};

}   // namespace

TEST_F(Views, ModeChoosesTheFieldOfViewAndTheFollowStart)
{
    AircraftState a = aircraftat({10, 20, 3}, {0, 1, 0}, {-1, 0, 0});
    set3(a.viewer_position, {1, 2, 3});
    // A mode outside the four as the first: the pilot's field of view, never none.
    ViewSetMode(game, a, 99);
    EXPECT_EQ(a.fov, &a.FIELD_OF_VIEW_RCPILOT);
    EXPECT_EQ(a.VIEW_MODE, 99);
    ViewSetMode(game, a, 32);
    EXPECT_EQ(a.fov, &a.FIELD_OF_VIEW_COCKPIT);
    ViewSetMode(game, a, 7);
    EXPECT_EQ(a.fov, &a.FIELD_OF_VIEW_COCKPIT);
    ViewSetMode(game, a, 31);
    EXPECT_EQ(a.fov, &a.FIELD_OF_VIEW_AUTOZOOM);
    ViewSetMode(game, a, 30);
    EXPECT_EQ(a.fov, &a.FIELD_OF_VIEW_RCPILOT);
    EXPECT_EQ(a.VIEW_MODE, 30);
    expect3(a.viewer_position, {1, 2, 3});   // the pilot's eye stays where it was

    set3(a.viewer_velocity, {1, 1, 1});
    set3(a.viewer_acceleration, {1, 1, 1});
    ViewSetMode(game, a, 33);
    EXPECT_EQ(a.fov, &a.FIELD_OF_VIEW_FOLLOW);
    expect3(a.viewer_position, {10 - 4, 20 + 1, 3 + 2});
    expect3(a.viewer_velocity, {0, 0, 0});
    expect3(a.viewer_acceleration, {0, 0, 0});
    expect3(a.viewer_up, {0, 0, 1});

    // The small indoor models: 1.5 m behind the nose, 0.9 m up.
    ModelIsPellora = 1;
    ViewSetMode(game, a, 33);
    expect3(a.viewer_position, {10, 20 - 1.5f, 3 + 0.9f});
}

TEST_F(Views, FieldOfViewStepsStayWithinZeroAndOne)
{
    AircraftState a;
    game.current_aircraft = &a;
    ViewSetMode(game, a, 30);
    struct {
        float from;
        bool up;
        float to;
    } steps[] = {{0.5f, true, 0.52f}, {0.99f, true, 1.0f}, {0.5f, false, 0.48f}, {0.01f, false, 0.0f}};
    for (auto s : steps) {
        a.FIELD_OF_VIEW_RCPILOT = s.from;
        if (s.up)
            ViewFovIncrease(game);
        else
            ViewFovDecrease(game);
        EXPECT_NEAR(a.FIELD_OF_VIEW_RCPILOT, s.to, 1e-6f) << s.from;
    }
}

// One frame of the follow spring, dt 0.1 s.
TEST_F(Views, FollowSpringTable)
{
    struct Case {
        const char* what;
        int pellora;
        float timedistance, distance, ground;
        std::vector<float> aircraft, eye, velocity;
        std::vector<float> acceleration, neweye, newvelocity;
    } cases[] = {
        // h = 10 beyond the rest distance 4: gain 2 + 16 x 0.25 = 6, (10 - 4) x 6 = 36 along
        // (0.6, 0.8). Eye 0.3 above the ground, below the floor 0.75: lift 3 x (0.2 + 0.75 -
        // 0.5) = 1.35; 5.5 below the target 5 + 1: 5.5 x (8 x 0.25 + 1) + 1.35 = 17.85.
        // Velocity (1, -2, 0.5) + 0.1 acc, eye + 0.1 velocity, then x (1 - 0.299325).
        {"far", 0, 0.25f, 4, 0.2f, {6, 8, 5}, {0, 0, 0.5f}, {1, -2, 0.5f},
         {21.6f, 28.8f, 17.85f}, {0.316f, 0.088f, 0.7285f}, {2.214133f, 0.616594f, 1.601042f}},
        // h = 3 inside the rest distance 5: gain 2, (3 - 5) x 2 = -4 along (0.6, 0.8). Eye
        // 0.3 from the target 0.2 + 1: inside the dead band, only the lift 3 x (0.95 - 0.9).
        {"near", 0, 0.25f, 5, 0.2f, {1.8f, 2.4f, 0.2f}, {0, 0, 0.9f}, {0, 0, 0},
         {-2.4f, -3.2f, 0.15f}, {-0.024f, -0.032f, 0.9015f}, {-0.168162f, -0.224216f, 0.010510f}},
        // 0.55 below the target: just outside the dead band, 0.55 x 3 + lift 3 x 0.3.
        {"band edge", 0, 0.25f, 5, 0.2f, {1.8f, 2.4f, 0.2f}, {0, 0, 0.65f}, {0, 0, 0},
         {-2.4f, -3.2f, 2.55f}, {-0.024f, -0.032f, 0.6755f}, {-0.168162f, -0.224216f, 0.178672f}},
        // Indoor model: rest 0.15 x 4 = 0.6, gain 3 + 8 x 0.5 = 7, (5 - 0.6) x 7 = 30.8 along
        // (0.6, 0.8); floor 1.2: lift 3 x 0.7 = 2.1; target 2 + 0.75, 2.25 x 5 + 2.1 = 13.35;
        // damping x (1 - 0.3).
        {"indoor", 1, 0.5f, 4, 0, {3, 4, 2}, {0, 0, 0.5f}, {0, 0, 0},
         {18.48f, 24.64f, 13.35f}, {0.1848f, 0.2464f, 0.6335f}, {1.2936f, 1.7248f, 0.9345f}},
        // Indoor dead band 0.75: 0.65 below the target 2.75 is inside it, above the floor.
        {"indoor band", 1, 0.5f, 4, 0, {3, 4, 2}, {0, 0, 2.1f}, {0, 0, 0},
         {18.48f, 24.64f, 0}, {0.1848f, 0.2464f, 2.1f}, {1.2936f, 1.7248f, 0}},
        // Straight above the aircraft: no horizontal direction, no horizontal force.
        {"above", 0, 0.5f, 5, 0, {0, 0, 5}, {0, 0, 6}, {0, 0, 0}, {0, 0, 0}, {0, 0, 6}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ModelIsPellora = c.pellora;
        game.dt = 0.1f;
        game.distance_viewer_aircraft = c.distance;
        AircraftState a = aircraftat(c.aircraft);
        a.VIEW_MODE = 33;
        a.FOLLOWMODE_TIMEDISTANCE = c.timedistance;
        a.ground_height = c.ground;
        set3(a.viewer_position, c.eye);
        set3(a.viewer_velocity, c.velocity);
        ViewFrameUpdate(game, a);
        expect3(a.viewer_acceleration, c.acceleration);
        expect3(a.viewer_position, c.neweye);
        expect3(a.viewer_velocity, c.newvelocity, 2e-5f);
        expect3(a.viewer_up, {0, 0, 1});
        EXPECT_TRUE(std::isfinite(a.viewer_velocity[0]));
    }
}

TEST_F(Views, CockpitFollowsEvenWhenPausedAndFollowStandsStill)
{
    // Forward (0, 1, 0), side (0, 0, 1), so up is (1, 0, 0): the eye's up is the aircraft's.
    struct {
        int pellora;
        float ground, eyez;
    } cases[] = {
        {0, 0, 3 + 0.3f},        // 1.5 behind, 0.3 above
        {0, 3.0f, 3.0f + 0.5f},  // kept 0.5 above the ground
        {1, 3.0f, 3.0f + 0.6f},  // indoor models 0.6
    };
    for (auto c : cases) {
        ModelIsPellora = c.pellora;
        AircraftState a = aircraftat({10, 20, 3}, {0, 1, 0}, {0, 0, 1});
        a.VIEW_MODE = 32;
        a.COCKPITMODE_DISTANCE = 1.5f;
        a.COCKPITMODE_HEIGHT = 0.3f;
        a.ground_height = c.ground;
        set3(a.velocity, {4, 5, 6});
        game.run_state = 1;
        ViewFrameUpdate(game, a);
        expect3(a.viewer_position, {10, 18.5f, c.eyez});
        expect3(a.viewer_up, {1, 0, 0});
        expect3(a.viewer_velocity, {4, 5, 6});
    }

    ModelIsPellora = 0;
    AircraftState a = aircraftat({50, 0, 10});
    a.VIEW_MODE = 33;
    a.FOLLOWMODE_TIMEDISTANCE = 0.5f;
    set3(a.viewer_position, {0, 0, 1});
    set3(a.viewer_velocity, {3, 0, 0});
    game.dt = 0.1f;
    game.distance_viewer_aircraft = 5;
    game.run_state = 1;
    ViewFrameUpdate(game, a);
    expect3(a.viewer_position, {0, 0, 1});
    expect3(a.viewer_velocity, {3, 0, 0});

    // The pilot's views: upright, at rest, the eye where it is.
    for (int mode : {30, 31}) {
        a.VIEW_MODE = mode;
        set3(a.viewer_up, {1, 0, 0});
        ViewFrameUpdate(game, a);
        expect3(a.viewer_up, {0, 0, 1});
        expect3(a.viewer_velocity, {0, 0, 0});
        expect3(a.viewer_position, {0, 0, 1});
    }
}

namespace {

// The scenery of the move tests: flat ground at ground_level, and roof_level reported when
// asked from far above (an eye inside an object has no ground below it).
float ground_level, roof_level;
float groundat(const float p[3]) { return p[2] > 500 ? roof_level : ground_level; }

}   // namespace

// Limits: turn step 5 degrees, step 0.5 m, eye at least 1.5 m above the ground, between 5 and
// 300 m from the aircraft; clouds at 50 m.
TEST_F(Views, PilotMovesTable)
{
    struct Case {
        const char* what;
        float distance, turn, height, ground, roof;
        std::vector<float> aircraft, eye, moved;
    } cases[] = {
        {"up one step near the aircraft", 0, 0, 1, 0, 0, {0, 0, 10}, {20, 0, 11.5f}, {20, 0, 12}},
        {"up a fifth of 10 m", 0, 0, 1, 0, 0, {0, 0, 10}, {20, 0, 20}, {20, 0, 22}},
        {"up a fifth of 3 m", 0, 0, 1, 0, 0, {0, 0, 10}, {20, 0, 13}, {20, 0, 13.6f}},
        {"down a fifth of 3 m", 0, 0, -1, 0, 0, {0, 0, 10}, {20, 0, 7}, {20, 0, 6.4f}},
        {"at most twice the clouds", 0, 0, 1, 0, 0, {0, 0, 10}, {20, 0, 99}, {20, 0, 100}},
        {"below both: back, then onto the ground", 0, 0, -1, 5, 0, {0, 0, 10}, {20, 0, 6}, {20, 0, 6.5f}},
        {"below both: back", 0, 0, -1, 0, 0, {0, 0, 10}, {20, 0, 1.8f}, {20, 0, 1.8f}},
        {"below the aircraft only", 0, 0, -1, 0, 0, {0, 0, 10}, {20, 0, 3}, {20, 0, 1.6f}},
        {"below the ground limit only", 0, 0, -1, 5, 0, {0, 0, 2}, {20, 0, 7}, {20, 0, 6}},
        {"closer by 1/15", 1, 0, 0, 0, 0, {0, 0, 10}, {30, 40, 12}, {28, 37.33333f, 12}},
        {"farther by 1/15", -1, 0, 0, 0, 0, {0, 0, 10}, {30, 0, 12}, {32, 0, 12}},
        // (30, 40) turned by 0.1: 30 cos + 40 sin, 40 cos - 30 sin.
        {"turn", 0, 0.1f, 0, 0, 0, {100, 50, 10}, {130, 90, 12}, {133.84346f, 86.80516f, 12}},
        {"not closer than the minimum", 1, 0, 0, 0, 0, {100, 50, 10}, {105.25f, 50, 12}, {105, 50, 12}},
        {"not farther than the maximum", -1, 0, 0, 0, 0, {0, 0, 10}, {174, 232, 12}, {180, 240, 12}},
        // On the aircraft: 1.01 x its position, (1, 0.5) away, then out to 5 m.
        {"eye on the aircraft", 0, 0, 0, 0, 0, {100, 50, 10}, {100, 50, 12}, {104.47214f, 52.23607f, 12}},
        {"offset gone", 15, 0, 0, 0, 0, {100, 50, 10}, {130, 90, 12}, {100, 50, 12}},
        {"above the ground", 0, 0, 0, 3, 0, {0, 0, 10}, {30, 0, 2}, {30, 0, 4.5f}},
        {"inside an object: the roof", 0, 0, 0, 0, 40, {0, 0, 10}, {30, 0, 20}, {30, 0, 41.5f}},
    };
    AircraftState a;
    game.current_aircraft = &a;
    float limits[5] = {5, 0.5f, 1.5f, 5, 300};
    for (int i = 0; i < 5; i++) game.viewer_limits[i] = limits[i];
    ViewScenery scenery = {groundat, 50};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        a = aircraftat(c.aircraft);
        set3(a.viewer_position, c.eye);
        ground_level = c.ground;
        roof_level = c.roof;
        ViewerMove(game, c.distance, c.turn, c.height, scenery);
        expect3(a.viewer_position, c.moved);
    }
}
