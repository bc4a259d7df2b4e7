// Control input shaping: raw device values through assignment, calibration, inversion and the
// sensitivity curve into the aircraft's control channels.
#include <gtest/gtest.h>

#include <cmath>

#include "app/flight/inputcontrols.h"
#include "app/gamestate.h"
#include "engine/input/zrinput.h"

namespace {

// A device the poll leaves alone (neither joystick nor transmitter), so raw is what the
// test sets. Function f drives device channel f unless a case says otherwise.
zrinputdevice device()
{
    // Zero-filling leaves zero and invert at 0, so with the ranges below a channel is centred at 0
    // and raw 500 is half of its upper side.
    zrinputdevice d = {};
    d.type = 0;
    for (int c = 0; c < 32; c++) {
        d.assign[c] = c;
        d.min[c] = -1000;
        d.max[c] = 1000;
    }
    return d;
}

}   // namespace

// Each row calibrates one channel of a fresh device and reads it through one function. The half
// rows fit 0.5 to the power 2.5 - 1.5 x sensitivity: 1.375 at 0.75 gives 0.385553, 1 at 1.0 gives
// 0.5, 2.5 at 0.0 gives 0.176777.
TEST(InputShaping, ATableOfPositions)
{
    struct {
        const char* name;
        float sensitivity;
        int function;
        // Each side of zero has its own span: with min 0, zero 100 and max 300, raw 200 gives 100
        // / 200 = 0.5 and raw 50 gives -50 / 100 = -0.5. On a side without span the throttle
        // (function 0) rests at -1, the others at 0, and inversion still turns that -1 into 1. In
        // the extreme row raw - zero is 2^32 - 1, too large for int32_t.
        int32_t assign, raw, zero, min, max, invert;
        float expected;
    } cases[] = {
        {"unassigned throttle closes", 0.75f, 0, -1, 500, 0, -1000, 1000, 0, -1.0f},
        {"unassigned yaw centres", 0.75f, 3, -1, 500, 0, -1000, 1000, 0, 0.0f},
        {"assignment beyond the channels", 0.75f, 1, 32, 500, 0, -1000, 1000, 0, 0.0f},
        {"negative assignment", 0.75f, 0, -7, 500, 0, -1000, 1000, 0, -1.0f},
        {"centre", 0.75f, 1, 1, 37, 37, -1000, 1000, 0, 0.0f},
        {"centre of the throttle", 0.75f, 0, 0, 0, 0, -1000, 1000, 0, 0.0f},
        {"full up", 0.75f, 2, 2, 1000, 0, -1000, 1000, 0, 1.0f},
        {"full down", 0.75f, 2, 2, -1000, 0, -1000, 1000, 0, -1.0f},
        {"beyond the range", 0.75f, 2, 2, 1500, 0, -1000, 1000, 0, 1.0f},
        {"below the range", 0.3f, 2, 2, -4000, 0, -1000, 1000, 0, -1.0f},
        {"half at the default", 0.75f, 1, 1, 500, 0, -1000, 1000, 0, 0.385553f},
        {"half, linear", 1.0f, 1, 1, 500, 0, -1000, 1000, 0, 0.5f},
        {"half, softest", 0.0f, 1, 1, 500, 0, -1000, 1000, 0, 0.176777f},
        {"half down at the default", 0.75f, 1, 1, -500, 0, -1000, 1000, 0, -0.385553f},
        {"inverted half", 0.75f, 1, 1, 500, 0, -1000, 1000, 1, -0.385553f},
        {"off-centre stick, upper side", 1.0f, 3, 3, 200, 100, 0, 300, 0, 0.5f},
        {"off-centre stick, lower side", 1.0f, 3, 3, 50, 100, 0, 300, 0, -0.5f},
        {"cable channel 0..255", 1.0f, 1, 1, 235, 128, 20, 235, 0, 1.0f},
        {"another function's channel", 1.0f, 5, 2, 500, 0, -1000, 1000, 0, 0.5f},
        {"upper side uncalibrated, throttle", 0.75f, 0, 0, 10, 0, -1000, 0, 0, -1.0f},
        {"upper side uncalibrated, inverted throttle", 0.75f, 0, 0, 10, 0, -1000, 0, 1, 1.0f},
        {"upper side uncalibrated, roll", 0.75f, 1, 1, 0, 0, -1000, 0, 0, 0.0f},
        {"min = max = zero", 0.75f, 4, 4, -10, 5, 5, 5, 0, 0.0f},
        {"extreme calibration numbers", 1.0f, 6, 6, 2147483647, -2147483647 - 1, -2147483647 - 1,
         2147483647, 0, 1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        zrinputdevice d = device();
        d.assign[c.function] = c.assign;
        // An assignment outside 0..31 cannot index the arrays, so the raw 500 goes to the
        // function's own channel, where a read that ignored the assignment would pick it up.
        int32_t ch = c.assign >= 0 && c.assign < 32 ? c.assign : c.function;
        d.raw[ch] = c.raw;
        d.zero[ch] = c.zero;
        d.min[ch] = c.min;
        d.max[ch] = c.max;
        d.invert[ch] = c.invert;
        GameState game;
        game.control_sensitivity = c.sensitivity;
        AircraftState aircraft;
        aircraft.input_device = &d;
        InputReadControls(game, aircraft);
        EXPECT_NEAR(aircraft.channels[c.function], c.expected, 1e-5f);
        // The uncalibrated roll row has raw, zero and max all 0, which would be 0 / 0 if the empty
        // span were divided by.
        EXPECT_FALSE(std::isnan(aircraft.channels[c.function]));
    }
}

TEST(InputShaping, OnlyTheFirstEightChannelsAndOnlyWithADevice)
{
    GameState game;
    game.control_sensitivity = 1.0f;
    AircraftState aircraft;
    // 0.25 is neither a rest value (0 or -1) nor full deflection, so a channel that was written
    // shows.
    for (float& v : aircraft.channels) v = 0.25f;
    InputReadControls(game, aircraft);   // no device: nothing changes
    for (float v : aircraft.channels) EXPECT_EQ(v, 0.25f);

    zrinputdevice d = device();
    // All 32 inputs are at full, so a function beyond the eighth would turn from 0.25 to 1 if it
    // were shaped too.
    for (int c = 0; c < 32; c++) d.raw[c] = 1000;
    aircraft.input_device = &d;
    InputReadControls(game, aircraft);
    for (int f = 0; f < 32; f++) EXPECT_EQ(aircraft.channels[f], f < 8 ? 1.0f : 0.25f) << f;
}

TEST(InputShaping, PollsATransmitterBeforeShaping)
{
    zrinputdevice d = device();
    d.type = zrinput_typetransmitter;
    d.port = 6;
    // The centre 128 leaves 128 steps below it, so a received 0 gives (0 - 128) / (128 - 0) = -1.
    d.zero[1] = 128;
    d.min[1] = 0;
    d.max[1] = 255;
    zrinput_comports[6].channel[1] = 0;
    GameState game;
    game.control_sensitivity = 1.0f;
    AircraftState aircraft;
    aircraft.input_device = &d;
    InputReadControls(game, aircraft);
    EXPECT_EQ(d.raw[1], 0);
    EXPECT_FLOAT_EQ(aircraft.channels[1], -1.0f);
}
