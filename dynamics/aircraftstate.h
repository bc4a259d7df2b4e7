// The flown aircraft's record: written by the application (input, pose, views) and read and
// written by the dynamics entry points. It lives beside the dynamics so that both the dynamics
// and the application include it, and the dynamics never depend on the application.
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
