// The application's two state records: the game (settings, run state, frame timing, messages,
// head-up display formats, chosen aircraft and scenery) and the flown aircraft.
#pragma once

#include <cstdint>

struct zrgltexture;
struct zrinputdevice;
struct zrmesh;
struct object;
struct dynamicsystem;

struct AircraftState {
    zrgltexture* shadow_texture = nullptr;     // procedural "Shadow"
    zrgltexture* propblur_texture = nullptr;   // procedural "PropBlurr"
    // The pose twice: pose_rows is model_matrix transposed (rows 0 to 2 hold, per axis component,
    // forward, side, up and position), the form the dynamics read and write.
    float pose_rows[16] = {};
    float model_matrix[16] = {};   // column-major: forward, side, up, position (m)
    float velocity[3] = {};        // m/s, world
    float start_matrix[16] = {};
    float start_velocity[3] = {};
    zrinputdevice* input_device = nullptr;
    object* part_list = nullptr;
    dynamicsystem* dynamics = nullptr;
    zrmesh* meshes = nullptr;
    int32_t state = 0;             // bit 0 crashed, bit 3 crashed on water; 2 flying, 4 on the ground
    // 0 throttle, 1 roll, 2 pitch, 3 yaw, 4 and 5 auxiliaries, 6 nozzle angle; 30 wind direction
    // (-1 to 1), 31 wind speed (0 to 1); the rest free for the model's parts.
    float channels[32] = {};
    float viewer_position[3] = {};
    float viewer_velocity[3] = {};
    float viewer_acceleration[3] = {};
    float viewer_up[3] = {};
    float dt = 0;                  // s; the dynamics write back the value limited to 0.05
    float ground_height = 0;       // m, below the aircraft this frame
    float ground_normal[3] = {};
    float vario = 0;               // climb rate, m/s
    float crash_timer = 0;         // s since the crash; 0 when not counting
    float gather_radius = 0;       // m, of the collision gather around the aircraft
    float bounds_min[3] = {};
    float bounds_max[3] = {};
    float shadow_quad[4][5] = {};  // per vertex: texture s, t; position x, y, z in the model frame
    float* fov = nullptr;          // the field-of-view field of the current view mode
    int32_t VIEW_MODE = 0;         // 30 pilot, 31 automatic zoom, 32 cockpit, 33 follow
    float FIELD_OF_VIEW_RCPILOT = 0, FIELD_OF_VIEW_AUTOZOOM = 0, FIELD_OF_VIEW_COCKPIT = 0;
    float COCKPITMODE_DISTANCE = 0, COCKPITMODE_MIN_DISTANCE = 0, COCKPITMODE_MAX_DISTANCE = 0;
    float COCKPITMODE_MIN_HEIGHT = 0, COCKPITMODE_MAX_HEIGHT = 0, COCKPITMODE_HEIGHT = 0;
    float FIELD_OF_VIEW_FOLLOW = 0;
    float FOLLOWMODE_HEIGHT = 0, FOLLOWMODE_MIN_DISTANCE = 0, FOLLOWMODE_TIMEDISTANCE = 0;
    char name[128] = {};           // aircraft model name
    AircraftState* next = nullptr;
};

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
