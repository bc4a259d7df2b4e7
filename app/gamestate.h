// The application's two state records: the game (settings, run state, frame timing, messages,
// head-up display formats, chosen aircraft and scenery) and the flown aircraft.
#pragma once

#include "dynamics/aircraftstate.h"

#include <cstdint>

struct GameState {
    int32_t run_state = 0;         // 0 running, 1 paused, 2 and 4 the model views
    int32_t show_fps = 0, show_velocity = 0, show_height = 0, show_altitude = 0, show_vario = 0,
            show_wind = 0;
    int32_t console = 0;
    int32_t use_sound = 0;
    int32_t game_type = 10;        // stored setting, kept and written back only
    int32_t gl_procedural_texture_size = 0;
    int32_t gl_max_texture_size = 0;
    float dt = 0;                  // frame time step, s (0.002 to 0.2)
    float simulation_speed = 0;
    float control_sensitivity = 0;
    float distance_viewer_aircraft = 0;
    float AUTOZOOM_FACTOR = 0, AUTOZOOM_DISTMIN = 0, AUTOZOOM_DISTRANGE = 0;
    float fps = 0;
    float crash_delay = 2.0f;      // s before a crashed aircraft returns to its start
    float viewer_limits[5] = {};   // the scenery's VIEWER values
    AircraftState* current_aircraft = nullptr;
    AircraftState* aircraft_list = nullptr;
    float message_timer = 0;       // s the message box stays
    char message_text[64] = {};
    const char* hud_formats[4] = {};   // printf formats of the readings, from the GUI texts
    char aircraft[128] = {};
    char scenery[128] = {};
};

extern GameState TheGameState;
extern AircraftState TheAircraftState;

// The pose is kept twice: pose_rows is model_matrix transposed. These copy one form into the
// other around every call into the dynamics.
void AircraftPoseRowsFromMatrix(AircraftState& a);
void AircraftMatrixFromPoseRows(AircraftState& a);
