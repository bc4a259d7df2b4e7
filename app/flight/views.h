// The viewpoints of the flight: the model pilot on the ground (30), the same with automatic zoom
// (31), the cockpit view behind and above the aircraft (32) and the follow view on a damped
// spring (33); the pilot's moves and the field-of-view steps.
#pragma once

#include "app/gamestate.h"

enum {
    ViewPilot = 30,
    ViewAutoZoom = 31,
    ViewCockpit = 32,
    ViewFollow = 33,
};

// What the pilot's moves ask of the scenery: the ground height below a point (m) and the
// cloud height (m), below twice which the pilot's eye stays.
struct ViewScenery {
    float (*groundheight)(const float point[3]);
    float cloud_height;
};

// Chooses the view mode and its field of view; the follow view starts its eye behind the
// aircraft. A mode outside the four is stored but keeps the field of view (the pilot's, when
// none was chosen yet).
void ViewSetMode(GameState& game, AircraftState& aircraft, int32_t mode);
// Steps of 0.02 on the current aircraft's field of view, within 0 to 1.
void ViewFovIncrease(GameState& game);
void ViewFovDecrease(GameState& game);
// Moves the current aircraft's pilot eye: a height move when height is not 0 (signed steps),
// otherwise a horizontal move (distance in signed steps of 1/15 of the distance, turn in
// radians), kept within the scenery's viewer limits and above the ground.
void ViewerMove(GameState& game, float distance, float turn, float height,
                const ViewScenery& scenery);
// The eye's update of each frame.
void ViewFrameUpdate(GameState& game, AircraftState& aircraft);
