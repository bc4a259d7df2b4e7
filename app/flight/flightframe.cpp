// The flight: one frame (clock, turning objects, ground, input, dynamics, views, crashes,
// sound, drawing), the flight keys and the way out of a flight.
#include <algorithm>
#include <cstdarg>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/config/config.h"
#include "app/flight/flight.h"
#include "app/flight/inputcontrols.h"
#include "app/flight/soundrunner.h"
#include "app/flight/views.h"
#include "app/game.h"
#include "app/render/render.h"
#include "app/world/aircraftprep.h"
#include "app/world/scenery.h"
#include "dynamics/modelloader.h"
#include "dynamics/simulation.h"
#include "engine/audio/zrsound.h"
#include "engine/collision/zrcollision.h"
#include "engine/geometry/zrgeometry.h"
#include "engine/gl/zrgltext.h"
#include "engine/gl/zrgltexture.h"
#include "engine/input/zrinput.h"
#include "engine/system/zrsystem.h"

namespace {

// Advances the flight frame by frame and answers its keys, working on the shared game state, the
// scenery and a linked list of aircraft. Each frame turns the clock into a time step, then takes
// every aircraft through surface gathering, controls, dynamics, view, crash handling and sound.
// The listener and the picture follow the first aircraft of the list, while most keys act on the
// current one. Keys change poses, channels and settings directly, and the next frame picks them
// up. Leaving the flight silences the sound, saves the main settings and frees what the aircraft
// hold.
constexpr float MinStep = 0.002f, MaxStep = 0.2f;   // s per frame
constexpr int32_t FpsFrames = 20;                   // frames per frame-rate update
constexpr float Pi = 3.14159265358979f;
constexpr float DegreesToRadians = Pi / 180.0f;

// The frame clock: microsecond readings, so that the step keeps its precision however long
// the program runs.
uint32_t frame_time_us = 0;
// Unsigned, so that a difference stays right when the counter wraps. The first frame measures from
// 0, and MaxStep caps whatever that gives.
uint32_t previous_frame_time_us = 0;
int32_t fps_frame_count = 0;
uint32_t fps_start_time_us = 0;

enum {
    ActionToggle = 70,
    ActionSet = 71,
    ActionAdd = 72,
    ActionSubtract = 73,
    ActionAddWrap = 74,
    ActionSubtractWrap = 75,
};
// Channels 30 and 31 are the ones the aircraft file stores as WIND_DIRECTION and WIND_VELOCITY, so
// wind set by key is kept by a save with F4.
enum { WindDirection = 30, WindSpeed = 31, ThrottleChannel = 0 };

// Searched before the other keys, so a key listed here never reaches the switches of
// GameFlightKey. Both letter cases need a row, and the row with key 0 ends the search. The
// wrapping actions ignore the bound.
const KeyBinding KeyBindings[] = {
    {'i', WindSpeed, ActionAdd, 0.05f, 1.0f},
    {'I', WindSpeed, ActionAdd, 0.05f, 1.0f},
    {'m', WindSpeed, ActionSubtract, 0.05f, 0.0f},
    {'M', WindSpeed, ActionSubtract, 0.05f, 0.0f},
    {'j', WindDirection, ActionSubtractWrap, 0.05f, 0.0f},
    {'J', WindDirection, ActionSubtractWrap, 0.05f, 0.0f},
    {'k', WindDirection, ActionAddWrap, 0.05f, 0.0f},
    {'K', WindDirection, ActionAddWrap, 0.05f, 0.0f},
    {0, 0, 0, 0, 0},
};

// The keyboard's extra device channels.
constexpr int32_t SwitchChannel = 8, DialChannel = 9, DeviceEnd = 1000, DialStep = 100;

// The same limits as the "simulation_speed" row of the main settings, so a speed set by key is not
// clamped at the next load. The sensitivity limits match their row too.
constexpr float SpeedStep = 0.02f, SpeedMin = 0.3f, SpeedMax = 1.2f;
constexpr float SensitivityStep = 0.02f, SensitivityMin = 0.0f, SensitivityMax = 1.0f;
constexpr float DropInFront = 4.0f;           // times the viewer distance, for D
constexpr float BehindLift = 0.1f;            // m above the aircraft's height, for X
constexpr float MaxHandHeight = 460.0f;       // m, the highest Ctrl+PgUp lifts to
constexpr float MinHandClearance = 1.0f;      // m above the ground, the lowest Ctrl+PgDn goes
constexpr float TurnByHand = 5.0f * DegreesToRadians;
constexpr float StartRowSpacing = 3.0f;       // m between aircraft sent to one start
constexpr float SafeStartHeight = 2.0f;       // m of the lowest point above the ground, for Space
const float F3FollowEye[3] = {-4.0f, 0.5f, 2.0f};   // m from the aircraft

// Points into the matrix itself, so writing through it moves the aircraft.
float* position(AircraftState& a) { return &a.model_matrix[12]; }

void message(GameState& g, const char* format, ...) __attribute__((format(printf, 2, 3)));
void message(GameState& g, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    vsnprintf(g.message_text, sizeof g.message_text, format, args);
    va_end(args);
    // A new message replaces the one on show and starts the display time again.
    g.message_timer = FlightMessageSeconds;
}

// Drops the normal so that the signature fits the function that viewscenery hands to the view
// code.
float groundbelow(const float p[3])
{
    float normal[3];
    return zrcollision_groundheight(&zrcollision_world, p, normal);
}

// The contacts meet only what the gather found, and it is made once for the whole step: it
// reaches as far as the aircraft flies in that step, or a slow frame carries the aircraft through
// surfaces it never met.
float gatherradius(const GameState& g, const AircraftState& a)
{
    const float* v = a.velocity;
    const float speed = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // At 30 m/s a step of 0.01 s adds 0.3 m to the aircraft's own radius, as long as the step is
    // below DynamicsMaxStep, which caps the addition.
    return a.gather_radius + speed * std::min(g.dt, DynamicsMaxStep);
}

ViewScenery viewscenery()
{
    return {groundbelow, float(TheSceneryState.cloud_height)};
}

void toggle(int32_t& flag) { flag = flag == 0 ? 1 : 0; }

bool normalize(float* v)
{
    const float n = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // On false the vector is left as it was, so a caller must test the result before using it as a
    // direction. The negated comparison also sorts out NaN.
    if (!(n > 1e-6f)) return false;
    for (int i = 0; i < 3; i++) v[i] /= n;
    return true;
}

// The output must not be one of the inputs: out[0] is written while a[0] and b[0] are still to be
// read.
void cross(const float* a, const float* b, float* out)
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

void setrotationidentity(float* m)
{
    // Touches only the three axes; the position in 12 to 14 stays, so the order of setting
    // rotation and position does not matter.
    for (int c = 0; c < 3; c++)
        for (int r = 0; r < 3; r++) m[c * 4 + r] = c == r ? 1.0f : 0.0f;
}

// The pose goes to the dynamics in rows and comes back in columns.
template <typename F>
void withposerows(AircraftState& a, F call)
{
    // The matrix is the master copy between calls. Without the first conversion the dynamics would
    // start from old rows, and without the second their result would not show in the matrix.
    AircraftPoseRowsFromMatrix(a);
    call(&TheSimulation, &a);
    AircraftMatrixFromPoseRows(a);
}

// A pose given by hand (the start pose, a hand launch) ends a crash at once: the dynamics fly
// again, and the next crash must find its timer at 0 to sound and to wait its whole delay.
template <typename F>
void sethandpose(AircraftState& a, F call)
{
    withposerows(a, call);
    a.crash_timer = 0;
}

// The start index moves on and wraps; a scenery without start positions keeps it at 0.
void nextstart(SceneryState& s)
{
    // With 3 starts the index runs 0, 1, 2, 0. The max keeps the divisor at 1 or more when the
    // scenery has no start.
    s.start_index = (s.start_index + 1) % std::max(s.start_count, 1);
}

int32_t startslot(const SceneryState& s)
{
    // Limits the index to the slots that can exist before it selects from the start arrays.
    return std::clamp(s.start_index, 0, SceneryMaxStarts - 1);
}

void tonextstart(GameState& g, AircraftState& a)
{
    SceneryState& s = TheSceneryState;
    const int32_t k = startslot(s);
    float* m = a.model_matrix;
    setrotationidentity(m);
    memcpy(position(a), s.start_positions[k], 3 * sizeof(float));
    const float h = s.start_headings[k] * DegreesToRadians;
    // Turns the nose from +x towards -y, as the configuration's start pose does: a heading of 90
    // degrees gives forward (0, -1, 0) and side (1, 0, 0).
    const float forward[3] = {std::cos(h), -std::sin(h), 0}, side[3] = {std::sin(h), std::cos(h), 0};
    memcpy(&m[0], forward, sizeof forward);
    memcpy(&m[4], side, sizeof side);
    memcpy(a.viewer_position, s.start_viewers[k], sizeof a.viewer_position);
    const float ground = groundbelow(position(a));
    // bounds_min[2] is the lowest point relative to the aircraft's origin. With ground at 10, a
    // start height of 11 and a lowest point of -0.3, the clearance is 0.7, so the height becomes
    // 10.3 and the aircraft rests on the ground. A start height of 15 leaves 4.7 and stays.
    if (m[14] - ground + a.bounds_min[2] < SafeStartHeight) m[14] = ground - a.bounds_min[2];
    // Comes after the last change to the matrix, so the placement works from the finished pose.
    AircraftPlaceAtStart(g, a);
    if (a.VIEW_MODE == ViewFollow) ViewSetMode(g, a, ViewFollow);
    nextstart(s);
}

void allto_start(GameState& g)
{
    SceneryState& s = TheSceneryState;
    const int32_t k = startslot(s);
    int32_t row = 0;
    for (AircraftState* a = g.aircraft_list; a; a = a->next, row++) {
        setrotationidentity(a->model_matrix);
        memcpy(position(*a), s.start_positions[k], 3 * sizeof(float));
        // Spreads the list along y, at 0, 3 and 6 m and so on, so that aircraft sharing one start
        // do not stand inside each other.
        a->model_matrix[13] += StartRowSpacing * float(row);
        memcpy(a->viewer_position, s.start_viewers[k], sizeof a->viewer_position);
        AircraftPlaceAtStart(g, *a);
        if (a->VIEW_MODE == ViewFollow) ViewSetMode(g, *a, ViewFollow);
    }
    // Moves on once for the whole group, after every aircraft has used the same slot.
    nextstart(s);
}

// D: the aircraft in front of the pilot, nose away from him.
void infront(GameState& g, AircraftState& a)
{
    float n[3];
    for (int i = 0; i < 3; i++) n[i] = position(a)[i] - a.viewer_position[i];
    // An aircraft exactly at the eye gives no direction, and its pose is kept.
    if (!normalize(n)) return;
    const float up[3] = {0, 0, 1};
    float side[3];
    // Up times nose gives a level side axis, so the wings come out horizontal: a nose of (1, 0, 0)
    // gives side (0, 1, 0).
    cross(up, n, side);
    // Straight above or below the eye there is no heading to take: keep the pose.
    if (!normalize(side)) return;
    float top[3];
    cross(n, side, top);
    float* m = a.model_matrix;
    for (int i = 0; i < 3; i++) {
        // With a viewer distance of 5 m the aircraft lands 20 m from the eye, on the line it was
        // already seen along.
        m[12 + i] = a.viewer_position[i] + DropInFront * g.distance_viewer_aircraft * n[i];
        m[i] = n[i];
        m[4 + i] = side[i];
        m[8 + i] = top[i];
    }
    AircraftPlaceAtStart(g, a);
}

void setspeed(GameState& g, float speed)
{
    g.simulation_speed = speed;
    message(g, "simulation speed at %d%c", (int)(g.simulation_speed * 100), '%');
}

void setsensitivity(GameState& g, float sensitivity)
{
    g.control_sensitivity = sensitivity;
    // Shows the stored range 0 to 1 as 50 to 100 percent; the cast cuts, so 0.75 reads 87.
    message(g, "transmitter/joystick sensitivity at %d%c", (int)(50 + 50 * g.control_sensitivity),
            '%');
}

// The sign is 1 for up and -1 for down. What it changes depends on the view: the pilot's own
// place, the follow delay or the cockpit distance, where up brings the eye closer.
void arrowupdown(GameState& g, AircraftState& a, float sign)
{
    switch (a.VIEW_MODE) {
    case ViewPilot:
    case ViewAutoZoom: ViewerMove(g, sign, 0, 0, viewscenery()); break;
    case ViewFollow:
        a.FOLLOWMODE_TIMEDISTANCE = std::clamp(a.FOLLOWMODE_TIMEDISTANCE + sign * 0.05f, 0.0f, 1.0f);
        break;
    case ViewCockpit:
        // Pellora takes its limits from the aircraft's settings, other models use fixed 3 to 10 m.
        // The limit is tested before the step, so a distance of 3.1 still goes to 2.9.
        if (ModelIsPellora) {
            if (sign > 0 && a.COCKPITMODE_DISTANCE > a.COCKPITMODE_MIN_DISTANCE)
                a.COCKPITMODE_DISTANCE -= 0.025f;
            else if (sign < 0 && a.COCKPITMODE_DISTANCE < a.COCKPITMODE_MAX_DISTANCE)
                a.COCKPITMODE_DISTANCE += 0.025f;
        } else {
            if (sign > 0 && a.COCKPITMODE_DISTANCE > 3.0f)
                a.COCKPITMODE_DISTANCE -= 0.2f;
            else if (sign < 0 && a.COCKPITMODE_DISTANCE < 10.0f)
                a.COCKPITMODE_DISTANCE += 0.2f;
        }
        break;
    default: break;
    }
}

void pageupdown(GameState& g, AircraftState& a, float sign)
{
    if (a.VIEW_MODE == ViewPilot || a.VIEW_MODE == ViewAutoZoom) {
        ViewerMove(g, 0, 0, sign, viewscenery());
        return;
    }
    const bool up = sign > 0;
    if (ModelIsPellora) {
        if (a.VIEW_MODE == ViewFollow) {
            if (up && a.FOLLOWMODE_HEIGHT < a.COCKPITMODE_MAX_HEIGHT) a.FOLLOWMODE_HEIGHT += 0.025f;
            if (!up && a.FOLLOWMODE_HEIGHT > a.COCKPITMODE_MIN_HEIGHT) a.FOLLOWMODE_HEIGHT -= 0.2f;
        } else if (a.VIEW_MODE == ViewCockpit) {
            if (up && a.COCKPITMODE_HEIGHT < a.COCKPITMODE_MAX_HEIGHT) a.COCKPITMODE_HEIGHT += 0.025f;
            if (!up && a.COCKPITMODE_HEIGHT > a.COCKPITMODE_MIN_HEIGHT) a.COCKPITMODE_HEIGHT -= 0.025f;
        }
    } else {
        // Fixed limits of 3 m either way for following and 10 m for the cockpit, again tested
        // before the step is taken.
        if (a.VIEW_MODE == ViewFollow) {
            if (up && a.FOLLOWMODE_HEIGHT < 3.0f) a.FOLLOWMODE_HEIGHT += 0.2f;
            if (!up && a.FOLLOWMODE_HEIGHT > -3.0f) a.FOLLOWMODE_HEIGHT -= 0.2f;
        } else if (a.VIEW_MODE == ViewCockpit) {
            if (up && a.COCKPITMODE_HEIGHT < 10.0f) a.COCKPITMODE_HEIGHT += 0.2f;
            if (!up && a.COCKPITMODE_HEIGHT > -10.0f) a.COCKPITMODE_HEIGHT -= 0.2f;
        }
    }
}

// Ctrl held: moving the aircraft by hand, the console, every aircraft to the start.
void ctrlkey(GameState& g, int32_t key)
{
    AircraftState* a = g.current_aircraft;
    // Handled ahead of the aircraft test, so the console opens even when there is no aircraft.
    if (key == zrkey_f1) {
        toggle(g.console);
        return;
    }
    if (!a) return;
    const float step = g.viewer_limits[1];
    const float* m = a->model_matrix;
    const float x = m[12], y = m[13], z = m[14];
    switch (key) {
    // Uses only the horizontal part of the nose axis and keeps the height, so a nose pitched up by
    // 60 degrees moves the aircraft half a step.
    case zrkey_up: AircraftSetPose(g, x + step * m[0], y + step * m[1], z, 0); break;
    case zrkey_down: AircraftSetPose(g, x - step * m[0], y - step * m[1], z, 0); break;
    case zrkey_left: AircraftSetPose(g, x + step * m[4], y + step * m[5], z, 0); break;
    case zrkey_right: AircraftSetPose(g, x - step * m[4], y - step * m[5], z, 0); break;
    case zrkey_pageup:
        if (z < MaxHandHeight) AircraftSetPose(g, x, y, z + step, 0);
        break;
    case zrkey_pagedown:
        // The ground height dates from the last frame's query. As the test precedes the move, one
        // press can still go below the clearance by part of a step.
        if (z > a->ground_height + MinHandClearance) AircraftSetPose(g, x, y, z - step, 0);
        break;
    case zrkey_home: AircraftSetPose(g, x, y, z, -TurnByHand); break;
    case zrkey_end: AircraftSetPose(g, x, y, z, TurnByHand); break;
    case ' ': allto_start(g); break;
    default: break;
    }
}

void pause(GameState& g)
{
    // Any state other than 0 resumes, including 2 and 4 from the O key, since the dynamics run
    // only in state 0.
    if (g.run_state != 0) {
        g.run_state = 0;
        // Resuming must not bring back sound that was switched off during or before the pause.
        if (g.use_sound) zrsound_resumeall();
    } else {
        g.run_state = 1;
        zrsound_stopall(zrsound_stoppause);
    }
}

void togglesound(GameState& g)
{
    toggle(g.use_sound);
    // The flag is already flipped here, so it selects the call that belongs to the new state; an
    // answer of 0 is shown as missing output.
    const int32_t answered = g.use_sound ? zrsound_resumeall() : zrsound_stopall(zrsound_stoppause);
    if (!answered)
        message(g, "sound output unavailable");
    else
        message(g, g.use_sound ? "sound on" : "sound off");
}

void crashhandling(GameState& g, AircraftState& a)
{
    if (!(a.state & DynamicsCrashed)) return;
    if (a.crash_timer == 0) {
        // The step is at least 0.002 s, so the timer leaves 0 at once and the sound part runs a
        // single time per crash.
        a.crash_timer = 0 + g.dt;
        zrsound_stop(EngineSound);
        // The engine's loops fall silent with the crash; the placement after the delay starts
        // the aircraft's sounds anew.
        zrsound_stopall(zrsound_stoppause);
        // Asks for all bits of DynamicsCrashedSpecial; a plain nonzero test would also accept a
        // part of them.
        zrsoundslot* bang = (a.state & DynamicsCrashedSpecial) == DynamicsCrashedSpecial ? SplashSound
                                                                                         : CrashSound;
        // Has to follow the stop of all sounds above, which would otherwise silence the crash as
        // well.
        zrsound_play(bang, zrsound_playonce, position(a), a.velocity, g.use_sound);
        return;
    }
    a.crash_timer += g.dt;
    // The timer adds up steps already scaled by the simulation speed, so the delay is scaled too.
    // A delay of 3 at speed 0.5 waits for 1.5, which takes 3 real seconds.
    if (g.crash_delay * g.simulation_speed < a.crash_timer) {
        // Puts back the pose last stored by F2, by F4 or by the load of the aircraft's settings.
        memcpy(a.model_matrix, a.start_matrix, sizeof a.model_matrix);
        memcpy(a.velocity, a.start_velocity, sizeof a.velocity);
        AircraftPlaceAtStart(g, a);
    }
}

void listener(const AircraftState& a)
{
    float f[3], s[3], top[3];
    // Hearing faces from the pilot's eye towards the aircraft.
    for (int i = 0; i < 3; i++) f[i] = a.model_matrix[12 + i] - a.viewer_position[i];
    // An eye on the aircraft has no direction to face: keep facing along the aircraft.
    if (!normalize(f)) memcpy(f, &a.model_matrix[0], sizeof f);
    cross(f, a.viewer_up, s);
    if (!normalize(s)) {
        const float side[3] = {0, 1, 0};
        memcpy(s, side, sizeof s);
    }
    cross(f, s, top);
    zrsound_setlistener(a.viewer_position, a.viewer_velocity, f, top);
}

}   // namespace

float FlightTimeStep(uint32_t previous_us, uint32_t now_us, float simulation_speed)
{
    // The difference is taken in 32 bits, so readings of 4294967000 and then 704 give 1000
    // microseconds. At speed 1 that is 0.001 s, which is raised to 0.002, while half a second is
    // cut to 0.2.
    const double raw = double(uint32_t(now_us - previous_us)) / 1e6 * double(simulation_speed);
    if (raw > MaxStep) return MaxStep;
    return std::max(float(raw), MinStep);
}

float FlightFrameRate(int32_t frames, uint32_t start_us, uint32_t now_us)
{
    const uint32_t span = now_us - start_us;
    // 20 frames in 400000 microseconds give 50. The test avoids dividing by a span of 0.
    return span > 0 ? float(double(frames) * 1e6 / double(span)) : 0.0f;
}

float KeyBindingApply(const KeyBinding& b, float value)
{
    switch (b.action) {
    // Any value other than step becomes step first, so a toggle settles on its two values whatever
    // the channel held before.
    case ActionToggle: return value == b.step ? b.bound : b.step;
    case ActionSet: return b.step;
    case ActionAdd: return std::min(value + b.step, b.bound);
    case ActionSubtract: return std::max(value - b.step, b.bound);
    case ActionAddWrap: {
        const float v = value + b.step;
        // Passing one end jumps to the other: 0.98 plus 0.05 is 1.03 and becomes -1. The excess is
        // dropped, not carried over.
        return v > 1.0f ? -1.0f : v;
    }
    case ActionSubtractWrap: {
        const float v = value - b.step;
        return v < -1.0f ? 1.0f : v;
    }
    default: return value;
    }
}

void GameFlightFrame()
{
    GameState& g = TheGameState;
    SceneryState& s = TheSceneryState;

    // The last reading has to move over before the clock is read again, or the step would measure
    // nothing.
    previous_frame_time_us = frame_time_us;
    frame_time_us = zrsystem_microseconds();
    g.dt = FlightTimeStep(previous_frame_time_us, frame_time_us, g.simulation_speed);
    if (++fps_frame_count >= FpsFrames) {
        g.fps = FlightFrameRate(fps_frame_count, fps_start_time_us, frame_time_us);
        fps_start_time_us = frame_time_us;
        fps_frame_count = 0;
    }

    // Not tied to run_state, so turning scenery objects keep moving in a pause.
    for (SceneryObject* o = s.objects; o; o = o->next)
        if (o->speed != 0) o->angle += o->speed * g.dt;

    for (AircraftState* a = g.aircraft_list; a; a = a->next) {
        // Comes first for each aircraft, because both the height query and the contacts of the
        // step rely on what was gathered around its position.
        zrcollision_gather(&zrcollision_world, position(*a), gatherradius(g, *a));
        // Kept outside the run_state test, so the height stays current for an aircraft moved by
        // hand during a pause.
        a->ground_height = zrcollision_groundheight(&zrcollision_world, position(*a), a->ground_normal);
        if (g.run_state == 0) {
            a->dt = g.dt;
            // A crashed aircraft gets neither controls nor dynamics until a placement or a
            // hand-given pose ends the crash.
            if (!(a->state & DynamicsCrashed)) {
                InputReadControls(g, *a);
                // The scenery is a square around the origin; with a half size of 500, an x of 501
                // is outside. The throttle is cut after the controls are read, which could set it
                // again, and before the step that uses it.
                const float half = float(s.half_size);
                if (std::fabs(position(*a)[0]) > half || std::fabs(position(*a)[1]) > half)
                    a->channels[ThrottleChannel] = -1.0f;
                withposerows(*a, SimulationStep);
            }
        }
        // View, crash and sound follow the step, so they see the new pose, and the sound update
        // sees what the crash handling has just changed.
        ViewFrameUpdate(g, *a);
        crashhandling(g, *a);
        SoundUpdate(&g, a);
    }

    // With an empty list nothing is drawn, but the buffers are still swapped.
    if (g.aircraft_list) {
        listener(*g.aircraft_list);
        RenderFrame(&g, g.aircraft_list);
    }
    zrgl_swapbuffers();
}

void GameFlightKeyDown(int32_t key, int32_t modifiers)
{
    GameFlightKey(TheGameState, key, modifiers);
}

void GameFlightKey(GameState& g, int32_t key, int32_t modifiers)
{
    // With Ctrl held a key goes to ctrlkey alone, so Ctrl with a bound letter does not change a
    // channel.
    if (modifiers & zrkey_ctrl) {
        ctrlkey(g, key);
        return;
    }
    AircraftState* a = g.current_aircraft;
    for (const KeyBinding* b = KeyBindings; b->key != 0; b++) {
        if (b->key != key) continue;
        // The range guards the channel array. The key counts as handled even when there is no
        // aircraft to change.
        if (a && b->channel >= 0 && b->channel < 32)
            a->channels[b->channel] = KeyBindingApply(*b, a->channels[b->channel]);
        return;
    }
    if (key < 32 || key > 282) return;
    // The device belongs to the first aircraft of the list, not to the current one, and may be
    // null, so the device keys test it.
    zrinputdevice* device = g.aircraft_list ? g.aircraft_list->input_device : nullptr;
    const float turn = g.viewer_limits[0] * DegreesToRadians;

    switch (key) {
    case '1': setspeed(g, std::max(g.simulation_speed - SpeedStep, SpeedMin)); return;
    case '2': setspeed(g, std::min(g.simulation_speed + SpeedStep, SpeedMax)); return;
    case '3':
        setsensitivity(g, std::max(g.control_sensitivity - SensitivityStep, SensitivityMin));
        return;
    case '4':
        setsensitivity(g, std::min(g.control_sensitivity + SensitivityStep, SensitivityMax));
        return;
    case '7':
        // Any value other than the low end goes to the low end first, then the switch alternates
        // between -1000 and 1000.
        if (device) device->raw[SwitchChannel] = device->raw[SwitchChannel] == -DeviceEnd ? DeviceEnd : -DeviceEnd;
        return;
    case '8':
        // Steps of 100 between -1000 and 1000 take 20 presses from end to end.
        if (device) device->raw[DialChannel] = std::max(device->raw[DialChannel] - DialStep, -DeviceEnd);
        return;
    case '9':
        if (device) device->raw[DialChannel] = std::min(device->raw[DialChannel] + DialStep, DeviceEnd);
        return;
    case 'O':
    // Steps through 2, 4 and back to 0; a pause, state 1, moves on to 2 like a running flight.
    case 'o': g.run_state = g.run_state == 0 || g.run_state == 1 ? 2 : g.run_state == 2 ? 4 : 0; return;
    case 'P':
    case 'p': pause(g); return;
    case 'Q':
    case 'q': togglesound(g); return;
    case 'V':
    case 'v': toggle(g.show_vario); return;
    case 'W':
    case 'w': toggle(g.show_wind); return;
    case zrkey_return:
        // Goes to the next aircraft and from the last back to the first.
        if (a) g.current_aircraft = a->next ? a->next : g.aircraft_list;
        return;
    case zrkey_escape:
        // The flight is wound up before control passes on, and the key ends here because the
        // aircraft's models are now freed.
        GameLeaveFlight();
        FrontEndRestore();
        return;
    case zrkey_f9: toggle(g.show_velocity); return;
    case zrkey_f10: toggle(g.show_height); return;
    case zrkey_f11: toggle(g.show_altitude); return;
    case zrkey_f12: toggle(g.show_fps); return;
    default: break;
    }
    // The keys above work without an aircraft; those below use it without another test.
    if (!a) return;

    switch (key) {
    case ' ': tonextstart(g, *a); break;
    case 'A':
    case 'a': ViewFovIncrease(g); break;
    // Y and Z do the same, so the key works on keyboards where the two letters trade places.
    case 'Y':
    case 'Z':
    case 'y':
    case 'z': ViewFovDecrease(g); break;
    case 'D':
    case 'd': infront(g, *a); break;
    case 'T':
    case 't': sethandpose(*a, SimulationLaunch); break;
    case 'X':
    case 'x':
        // Sets the eye behind along the nose axis in all three dimensions, so a climbing aircraft
        // is seen from further below. The lift is added afterwards.
        for (int i = 0; i < 3; i++)
            a->viewer_position[i] = position(*a)[i] - g.distance_viewer_aircraft * a->model_matrix[i];
        a->viewer_position[2] += BehindLift;
        break;
    case zrkey_up: arrowupdown(g, *a, 1); break;
    case zrkey_down: arrowupdown(g, *a, -1); break;
    case zrkey_left: ViewerMove(g, 0, turn, 0, viewscenery()); break;
    case zrkey_right: ViewerMove(g, 0, -turn, 0, viewscenery()); break;
    case zrkey_pageup: pageupdown(g, *a, 1); break;
    case zrkey_pagedown: pageupdown(g, *a, -1); break;
    case zrkey_f2:
        // Keeps the pose in memory for F3 and for the return after a crash; F4 is what writes it
        // to the aircraft's file.
        memcpy(a->start_matrix, a->model_matrix, sizeof a->start_matrix);
        memcpy(a->start_velocity, a->velocity, sizeof a->start_velocity);
        message(g, "aircraft position saved");
        break;
    case zrkey_f3:
        memcpy(a->model_matrix, a->start_matrix, sizeof a->model_matrix);
        memcpy(a->velocity, a->start_velocity, sizeof a->velocity);
        // The matrix and velocity must already hold the start values, since the call hands them on
        // to the dynamics.
        sethandpose(*a, SimulationSetPose);
        if (a->VIEW_MODE == ViewFollow) {
            for (int i = 0; i < 3; i++) {
                // The offset follows the world's axes, not the aircraft's: the eye is 4 m towards
                // -x and 2 m higher whichever way the nose points.
                a->viewer_position[i] = position(*a)[i] + F3FollowEye[i];
                a->viewer_velocity[i] = 0;
            }
        }
        break;
    case zrkey_f4:
        // A save that failed says so instead of claiming it saves.
        message(g, AircraftConfigSave(a) ? "saving configuration..." : "saving configuration failed");
        break;
    case zrkey_f5: ViewSetMode(g, *a, ViewPilot); break;
    case zrkey_f6: ViewSetMode(g, *a, ViewAutoZoom); break;
    case zrkey_f7: ViewSetMode(g, *a, ViewFollow); break;
    case zrkey_f8: ViewSetMode(g, *a, ViewCockpit); break;
    default: break;
    }
}

void GameLeaveFlight()
{
    GameState& g = TheGameState;
    // Sounds end before the aircraft they belong to lose their models.
    zrsound_stopall(zrsound_stopclear);
    // Speed, sensitivity and display switches changed by key reach the disk here. The aircraft's
    // own settings are not part of this and need F4.
    MainConfigSave();
    for (AircraftState* a = g.aircraft_list; a; a = a->next) {
        FreeAircraftModel(&TheSimulation, a);
        zrgeometry_free(&a->meshes);
        zrgl_releasetexture(a->shadow_texture);
        zrgl_releasetexture(a->propblur_texture);
        // The records stay in the list after their contents are freed, so the pointers are cleared
        // to keep them from naming released textures.
        a->shadow_texture = a->propblur_texture = nullptr;
    }
}
