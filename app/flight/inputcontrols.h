// Control input shaping: the input device's raw channels into the aircraft's control channels.
#pragma once

#include "app/gamestate.h"

// Polls the aircraft's input device and sets control channels 0 to 7 in [-1, 1] through the
// device's assignment, calibration, inversion and the sensitivity curve. Nothing without a
// device.
void InputReadControls(GameState& game, AircraftState& aircraft);
