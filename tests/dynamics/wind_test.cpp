/*
 * Checks the wind in two ways: a table of single evaluations and one full simulation step. Each
 * table row places an aircraft, sets direction and speed with WindSet and compares what WindAt
 * returns. Both tests go through the global TheWind, so WindSet must come before WindAt, which is
 * handed only the aircraft.
 */
#include "dynamics/simulation.h"
#include "dynamics/wind.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct WindCase {
    const char* what;
    float direction, speed;   // rad, m/s
    vec3 position;
    // Separate from position.z: two rows share z = 100, and a height of 10 instead of 100 halves
    // the thermal.
    float height_above_ground;
    vec3 normal;
    // Points to where the air comes from: +y for wind that pushes the column towards -y, -z for
    // rising air.
    vec3 term;
};

TEST(Wind, TermAtTheAircraft)
{
    const vec3 flat = {0, 0, 1};
    const float s = std::sin(0.3f), c = std::cos(0.3f);
    const vec3 slope = {0, s, c};
    // Slope row: the wind loses its part along the normal, (0, 5, 0) - 5s (0, s, c) = (0, 5c²,
    // -5sc).
    const WindCase cases[] = {
        {"grows by its own value every 250 m, no lift up there", 0, 5, {0, 0, 500}, 500, flat, {0, 15, 0}},
        {"is named by where it comes from", 3.14159265f / 2, 2, {0, 0, 0}, 0, flat, {2, 0, 0}},
        {"calm far from the thermals", 0, 0, {0, 0, 100}, 100, flat, {0, 0, 0}},
        {"centre of a thermal", 0, 0, {400, 1025, 100}, 100, flat, {0, 0, -3}},
        {"centre of the thermal near the origin", 0, 0, {280, -15, 50}, 50, flat, {0, 0, -3}},
        {"20 m from a centre", 0, 0, {420, 1025, 100}, 100, flat, {0, 0, -0.96f * 3}},
        {"thermal still building 10 m above the ground", 0, 0, {400, 1025, 100}, 10, flat, {0, 0, -1.5f}},
        {"100 m from a centre", 0, 0, {500, 1025, 100}, 100, flat, {0, 0, 0}},
        {"thermal half faded at 272 m", 0, 0, {-500, 25, 272}, 272, flat, {0, 0, -1.5f}},
        {"no thermal above 297 m", 0, 0, {-500, 25, 300}, 300, flat, {0, 0, 0}},
        // 5 m/s grows to 7 m/s at 100 m and leans the column 280 m downwind (towards -y).
        {"thermal column leans downwind", 0, 5, {400, 1025 - 280, 100}, 100, flat, {0, 7, -3}},
        {"on the ground the wind follows a slope", 0, 5, {0, 0, 0}, 0, slope, {0, 5 * c * c, -5 * s * c}},
        {"above 427 m over the ground it does not", 0, 5, {0, 0, 0}, 500, slope, {0, 5, 0}},
        {"over flat ground the height above it changes nothing", 0, 5, {0, 0, 0}, 0, flat, {0, 5, 0}},
    };
    for (const WindCase& w : cases) {
        dynamicsystem d;
        d.position = w.position;
        d.height_above_ground = w.height_above_ground;
        d.smoothed_ground_normal = w.normal;
        WindSet(w.direction, w.speed);
        const vec3 term = WindAt(&d);
        EXPECT_NEAR(term.x, w.term.x, 1e-4f) << w.what;
        EXPECT_NEAR(term.y, w.term.y, 1e-4f) << w.what;
        EXPECT_NEAR(term.z, w.term.z, 1e-4f) << w.what;
        // Exact, since the stored term and the returned one must be the same number.
        EXPECT_EQ(TheWind.wind_term.z, term.z) << w.what;
    }
}

TEST(Wind, ChannelsSetItEveryStepEvenWithoutAModel)
{
    AircraftState a;
    a.channels[30] = -0.5f;
    a.channels[31] = 1;
    SimulationStep(&TheSimulation, &a);
    EXPECT_FLOAT_EQ(TheWind.direction, -0.5f * 3.1415f);
    EXPECT_FLOAT_EQ(TheWind.speed, 7.0f);
    EXPECT_NEAR(TheWind.wind_vector.x, -7.0f, 1e-3f);
    // 3.1415 falls short of pi, which leaves about 7 x 0.00005 = 0.0003 here, within the
    // tolerance.
    EXPECT_NEAR(TheWind.wind_vector.y, 0.0f, 1e-3f);
    EXPECT_EQ(TheSimulation.current, nullptr);
}

}   // namespace
