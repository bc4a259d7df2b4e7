// The flight mode: its clock, its key table, and real flights on the shipped isle and cap232,
// started as the frontend starts them (FrontEndGo, GameStartFlight) and left with
// GameLeaveFlight, drawn by Mesa and heard through OpenAL.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/flight/flightrun.h"
#include "engine/input/zrinput.h"
#include "gui/node/zrnodepool.h"

namespace {

// ---------------------------------------------------------------------------------------------
// The clock and the key table, without a flight.

TEST(FlightClock, StepIsTheClockDifferenceTimesTheSpeedWithinItsLimits)
{
    const struct {
        uint32_t previous, now;
        float speed, step;
    } cases[] = {
        {1000000, 1500000, 1.0f, 0.2f},       // a slow frame is cut to 0.2 s
        {1000000, 1001000, 1.0f, 0.002f},     // a fast one raised to 0.002 s
        {1000000, 1500000, 0.3f, 0.15f},      // the speed scales before the cut
        {1000000, 1010000, 1.0f, 0.01f},
        {1000000, 1040000, 0.5f, 0.02f},
        {0xFFFFF000u, 0x00001000u, 1.0f, 0.008192f},   // across the clock's wrap
        {1000000, 999000, 1.0f, 0.2f},        // a clock that went back is a long wait
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.previous << " " << c.now << " " << c.speed);
        EXPECT_NEAR(FlightTimeStep(c.previous, c.now, c.speed), c.step, 1e-6f);
    }
    EXPECT_FLOAT_EQ(FlightFrameRate(20, 1000000, 1200000), 100.0f);   // 20 frames 10 ms apart
    EXPECT_FLOAT_EQ(FlightFrameRate(20, 0xFFFFFFFFu, 399999), 50.0f);
    EXPECT_EQ(FlightFrameRate(20, 5, 5), 0.0f);
}

TEST(FlightKeys, BindingActionsClampAndWrap)
{
    const struct {
        KeyBinding row;
        float before, after;
    } cases[] = {
        {{'i', 31, 72, 0.05f, 1.0f}, 0.98f, 1.0f},
        {{'i', 31, 72, 0.05f, 1.0f}, 0.5f, 0.55f},
        {{'m', 31, 73, 0.05f, 0.0f}, 0.02f, 0.0f},
        {{'m', 31, 73, 0.05f, 0.0f}, 0.5f, 0.45f},
        {{'k', 30, 74, 0.05f, 0.0f}, 0.98f, -1.0f},
        {{'k', 30, 74, 0.05f, 0.0f}, 0.5f, 0.55f},
        {{'j', 30, 75, 0.05f, 0.0f}, -0.98f, 1.0f},
        {{'j', 30, 75, 0.05f, 0.0f}, 0.5f, 0.45f},
        {{'x', 5, 70, 0.25f, 0.75f}, 0.25f, 0.75f},   // toggle: the step becomes the second value
        {{'x', 5, 70, 0.25f, 0.75f}, 0.75f, 0.25f},   // anything else the step
        {{'x', 5, 71, 0.25f, 0.0f}, 0.9f, 0.25f},
        {{'x', 5, 76, 0.25f, 0.0f}, 0.9f, 0.9f},      // unknown actions do nothing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.row.action << " at " << c.before);
        EXPECT_NEAR(KeyBindingApply(c.row, c.before), c.after, 1e-6f);
    }
}

// Keys on a game record of its own: settings, toggles, run states, messages.
TEST(FlightKeys, SettingsTogglesAndRunStates)
{
    AircraftState a;
    zrinputdevice device = {};
    a.input_device = &device;
    GameState g;
    g.aircraft_list = g.current_aircraft = &a;
    auto press = [&](int32_t key, int32_t modifiers = 0) { GameFlightKey(g, key, modifiers); };

    g.simulation_speed = 1.19f;
    press('2');
    EXPECT_FLOAT_EQ(g.simulation_speed, 1.2f);
    EXPECT_STREQ(g.message_text, "simulation speed at 120%");
    EXPECT_FLOAT_EQ(g.message_timer, 2.0f);
    g.simulation_speed = 0.31f;
    press('1');
    EXPECT_FLOAT_EQ(g.simulation_speed, 0.3f);
    EXPECT_STREQ(g.message_text, "simulation speed at 30%");
    g.control_sensitivity = 0.75f;
    press('3');
    EXPECT_FLOAT_EQ(g.control_sensitivity, 0.73f);
    EXPECT_STREQ(g.message_text, "transmitter/joystick sensitivity at 86%");
    g.control_sensitivity = 0.99f;
    press('4');
    EXPECT_FLOAT_EQ(g.control_sensitivity, 1.0f);

    const int32_t cycle[] = {2, 4, 0, 2};
    for (int32_t expected : cycle) {
        press('o');
        EXPECT_EQ(g.run_state, expected);
    }
    press('P');
    EXPECT_EQ(g.run_state, 0);
    press('p');
    EXPECT_EQ(g.run_state, 1);
    press('P', zrkey_ctrl);   // Ctrl+letter arrives as the capital: not in the Ctrl table
    EXPECT_EQ(g.run_state, 1);
    press('p');

    int32_t* flags[] = {&g.show_vario, &g.show_wind, &g.show_velocity, &g.show_height,
                        &g.show_altitude, &g.show_fps};
    const int32_t keys[] = {'v', 'W', zrkey_f9, zrkey_f10, zrkey_f11, zrkey_f12};
    for (int i = 0; i < 6; i++) {
        *flags[i] = 7;   // anything not 0 toggles to 0
        press(keys[i]);
        EXPECT_EQ(*flags[i], 0) << i;
        press(keys[i]);
        EXPECT_EQ(*flags[i], 1) << i;
    }
    press(zrkey_f1, zrkey_ctrl);
    EXPECT_EQ(g.console, 1);
    press(zrkey_f1);   // without Ctrl F1 is no command
    EXPECT_EQ(g.console, 1);

    a.channels[31] = 0.98f;
    press('I');
    EXPECT_FLOAT_EQ(a.channels[31], 1.0f);
    a.channels[30] = 0.98f;
    press('k');
    EXPECT_FLOAT_EQ(a.channels[30], -1.0f);

    device.raw[8] = -1000;
    press('7');
    EXPECT_EQ(device.raw[8], 1000);
    press('7');
    EXPECT_EQ(device.raw[8], -1000);
    device.raw[9] = -950;
    press('8');
    EXPECT_EQ(device.raw[9], -1000);
    device.raw[9] = 950;
    press('9');
    EXPECT_EQ(device.raw[9], 1000);

    press(zrkey_return);   // one aircraft: it stays current
    EXPECT_EQ(g.current_aircraft, &a);
    g.use_sound = 1;
    press('q');            // no sound device here
    EXPECT_EQ(g.use_sound, 0);
    EXPECT_STREQ(g.message_text, "sound output unavailable");
}

// ---------------------------------------------------------------------------------------------
// Real flights.

TEST_F(FlightRun, StartsAtTheSceneryStartAndSpaceGoesThroughTheStartPositions)
{
    ASSERT_TRUE(start()) << zrtest_readfile("zr.log");
    const SceneryState& s = TheSceneryState;
    ASSERT_EQ(s.start_count, 3);
    EXPECT_NEAR(position()[0], s.start_positions[0][0], 1e-3f);
    EXPECT_NEAR(position()[1], s.start_positions[0][1], 1e-3f);
    EXPECT_NE(aircraft().shadow_texture, nullptr);
    EXPECT_NE(aircraft().propblur_texture, nullptr);
    // The shadow: the model seen from above, blurred, strongest in the middle, clear at the edges.
    const zrgltexture* shadow = aircraft().shadow_texture;
    int32_t strongest = 0;
    for (int32_t i = 0; i < shadow->width * shadow->height; i++)
        strongest = std::max<int32_t>(strongest, shadow->pixels[i]);
    EXPECT_GT(strongest, 150) << zrtest_readfile("zr.log");
    EXPECT_EQ(shadow->pixels[0], 0);
    EXPECT_EQ(zrsystemcallbacks.oninit, GameFlightRestore);
    EXPECT_EQ(zrsystemcallbacks.onexit, GameFlightSuspend);
    for (int i = 0; i < 5; i++) GameFlightFrame();

    // Space: the slot the index names, turned to its heading, then the index moves on.
    const int32_t order[] = {0, 1, 2, 0};
    for (int32_t k : order) {
        ASSERT_EQ(s.start_index, k);
        GameFlightKeyDown(' ', 0);
        SCOPED_TRACE(k);
        EXPECT_NEAR(position()[0], s.start_positions[k][0], 1e-3f);
        EXPECT_NEAR(position()[1], s.start_positions[k][1], 1e-3f);
        const float h = s.start_headings[k] * 3.14159265f / 180;
        EXPECT_NEAR(aircraft().model_matrix[0], std::cos(h), 1e-3f);
        EXPECT_NEAR(aircraft().model_matrix[1], -std::sin(h), 1e-3f);
        EXPECT_NEAR(aircraft().viewer_position[0], s.start_viewers[k][0], 1e-3f);
        EXPECT_LT(position()[2] - s.start_positions[k][2], 2.0f);
    }

    // F2 keeps the pose as the start, F3 goes back to it.
    GameFlightKeyDown(zrkey_f2, 0);
    EXPECT_STREQ(TheGameState.message_text, "aircraft position saved");
    float kept[3];
    std::memcpy(kept, position(), sizeof kept);
    GameFlightKeyDown(zrkey_pageup, zrkey_ctrl);
    EXPECT_NEAR(position()[2], kept[2] + TheGameState.viewer_limits[1], 1e-3f);
    GameFlightKeyDown(zrkey_f3, 0);
    for (int i = 0; i < 3; i++) EXPECT_NEAR(position()[i], kept[i], 1e-3f);
}

TEST_F(FlightRun, CrashPlaysItsSoundOnceAndTheAircraftReturnsAfterTheDelay)
{
    const struct {
        int32_t state;
        bool water;
        float speed;
    } cases[] = {{DynamicsCrashed, false, 1.0f}, {DynamicsCrashedSpecial, true, 0.5f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        ASSERT_TRUE(start()) << zrtest_readfile("zr.log");
        TheGameState.use_sound = 1;
        TheGameState.simulation_speed = c.speed;
        GameFlightFrame();
        // Lift the aircraft and make this the start: the return shows in the height.
        GameFlightKeyDown(zrkey_pageup, zrkey_ctrl);
        GameFlightKeyDown(zrkey_f2, 0);
        const float start[3] = {position()[0], position()[1], position()[2]};
        GameFlightKeyDown(zrkey_pagedown, zrkey_ctrl);
        GameFlightKeyDown(zrkey_pagedown, zrkey_ctrl);

        zrsoundslot* heard = c.water ? SplashSound : CrashSound;
        zrsoundslot* silent = c.water ? CrashSound : SplashSound;
        ASSERT_NE(heard, nullptr);
        aircraft().state |= c.state;   // what the dynamics set when the aircraft hits
        float counted = 0;
        int32_t starts = 0;
        ALint was = sourcestate(heard);
        ALint offset = 0;
        bool returned = false;
        for (int frame = 0; frame < 5000 && !returned; frame++) {
            GameFlightFrame();
            const ALint now = sourcestate(heard);
            ALint at = 0;
            if (heard->source) alGetSourcei(heard->source, AL_SAMPLE_OFFSET, &at);
            if (now == AL_PLAYING && (was != AL_PLAYING || at < offset)) starts++;
            was = now, offset = at;
            EXPECT_NE(sourcestate(silent), AL_PLAYING);
            returned = aircraft().crash_timer == 0;
            if (!returned) counted = aircraft().crash_timer;
        }
        ASSERT_TRUE(returned);
        EXPECT_EQ(starts, 1);
        // Back after crash_delay times the speed of accumulated steps, at the start pose.
        EXPECT_GT(counted + 0.2f, 2.0f * c.speed);
        EXPECT_LE(counted, 2.0f * c.speed + 1e-4f);
        EXPECT_EQ(aircraft().state & DynamicsCrashed, 0);
        EXPECT_NEAR(position()[0], start[0], 1e-3f);
        EXPECT_NEAR(position()[1], start[1], 1e-3f);
        GameLeaveFlight();
        zrsystemcallbacks = {};
    }
}

// The frontend starts and leaves flights again and again: nothing may pile up.
TEST_F(FlightRun, AThousandStartsAndEndsLeaveNothingBehind)
{
    ASSERT_TRUE(start());
    GameFlightFrame();
    GameLeaveFlight();
    const int32_t textures = texturesinuse(), sounds = soundslotsinuse(), pool = modelpoolfree();
    const int32_t nodes = zrnodepool_inuse(), blocks = zrsystemstate.reservecount;
    const int64_t bytes = zrsystemstate.reservedbytes;
    for (int i = 0; i < 1000; i++) {
        ASSERT_TRUE(start()) << i;
        GameFlightFrame();
        GameLeaveFlight();
        ASSERT_EQ(texturesinuse(), textures) << i;
        ASSERT_EQ(soundslotsinuse(), sounds) << i;
        ASSERT_EQ(modelpoolfree(), pool) << i;
        ASSERT_EQ(zrnodepool_inuse(), nodes) << i;
        ASSERT_EQ(zrsystemstate.reservecount, blocks) << i;
        ASSERT_EQ(zrsystemstate.reservedbytes, bytes) << i;
    }
}

}   // namespace
