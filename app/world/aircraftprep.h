// Preparing the chosen aircraft for a flight: its mesh file, its model, and the two procedural
// textures drawn with it (the soft shadow seen from above and the propeller blur disc).
#pragma once

#include "app/gamestate.h"

#include <cstdint>

// The model loader's hook: loads "aircraft/<name>.obj" into the record's meshes; 1 when it
// loaded, 0 otherwise (meshes stay empty).
int32_t AircraftLoadObj(AircraftState* aircraft);

enum {
    AircraftPrepareAll = 0,        // load the model and make both textures
    AircraftPrepareModel = 1,      // load the model only
    AircraftPrepareTextures = 2,   // make the textures only
};
void AircraftPrepare(GameState& game, AircraftState& aircraft, int32_t mode);

// The model's bounds (origin included, enlarged by a tenth), its gather radius, the shadow quad
// and the "Shadow" texture: the model rendered white from above, blurred. Needs a current
// OpenGL context.
void ShadowGenerate(GameState& game, AircraftState& aircraft);
// The "PropBlurr" texture, n x n alpha.
void PropBlurrGenerate(GameState& game, AircraftState& aircraft);
// The disc's alpha bytes: n x n, row j at byte j x n.
void PropBlurrFill(uint8_t* pixels, int32_t n);

// Sets the aircraft down where it stands (raised when its lowest point is less than 1 m above the
// ground), resets its dynamics and its sounds; an aircraft the settle would drop more than 3 m
// keeps its pose and velocity. Moves the follow view's eye behind it.
void AircraftPlaceAtStart(GameState& game, AircraftState& aircraft);

// Moves the current aircraft to (x, y, z) and turns it about the vertical by angle (radians);
// the velocity stays, and a crash is over.
void AircraftSetPose(GameState& game, float x, float y, float z, float angle);
