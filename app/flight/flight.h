// The flight mode's pieces beyond the engine callbacks of app/game.h: the sounds the crash
// handling plays, the key table, the frame clock and the placement at a start position.
#pragma once

#include <cstdint>

#include "app/gamestate.h"

struct zrsoundslot;

// Registered once by GameInit; null when no slot was free.
extern zrsoundslot* CrashSound;
extern zrsoundslot* SplashSound;

// Seconds shown per message.
inline constexpr float FlightMessageSeconds = 2.0f;

// The keyboard commands of the flight on one game record.
void GameFlightKey(GameState& game, int32_t key, int32_t modifiers);

// The dynamics step of one frame from two readings of the microsecond clock: their difference,
// taken unsigned so that a wrap of the clock between them costs nothing, times the simulation
// speed, within 0.002 to 0.2 s.
float FlightTimeStep(uint32_t previous_us, uint32_t now_us, float simulation_speed);
// Frames per second over a span of frames between two clock readings; 0 when no time passed.
float FlightFrameRate(int32_t frames, uint32_t start_us, uint32_t now_us);

// One row of the key bindings: a key changes a control channel of the current aircraft.
struct KeyBinding {
    int32_t key;
    int32_t channel;
    int32_t action;   // 70 toggle, 71 set, 72/73 add/subtract with a bound, 74/75 with a wrap
    float step;
    float bound;
};
// Applies one binding's action to a channel value and returns the new value.
float KeyBindingApply(const KeyBinding& binding, float value);
