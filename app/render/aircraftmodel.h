// Drawing the aircraft model: its part meshes in the current modelview.
#pragma once

#include "app/gamestate.h"

// Draws the part meshes of the aircraft (propellers and rotors excepted: their discs are drawn
// apart), opaque meshes first, then the transparent ones untextured. The modelview must hold
// the aircraft's model_matrix; it is the same afterwards.
void RenderAircraftModel(GameState& game, AircraftState& aircraft);
