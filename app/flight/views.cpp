// The viewpoints: choosing a mode, the eye of each frame, the pilot's moves.
#include "app/flight/views.h"

#include <algorithm>
#include <cmath>

#include "dynamics/modelloader.h"   // ModelIsPellora

namespace {

constexpr float FovStep = 0.02f;

// The follow view's start eye, in world axes from the aircraft (m); the small indoor models
// start closer, behind their nose.
constexpr float FollowStart[3] = {-4.0f, 1.0f, 2.0f};
constexpr float PelloraFollowBehind = 1.5f, PelloraFollowAbove = 0.9f;

// The cockpit eye stays this high above the ground below the aircraft (m).
constexpr float CockpitClearance = 0.5f, PelloraCockpitClearance = 0.6f;

// The follow spring. Horizontal: rest distance as a share of the view distance, stiffness
// terms a (scaled by FOLLOWMODE_TIMEDISTANCE) and b, and the gain inside the rest distance.
// Vertical: the floor above the ground, the target offset above the aircraft, the dead band
// around it (m), the floor's stiffness; damping per second.
struct FollowSpring {
    float rest_share, a, b, floor, offset, band, damping;
};
constexpr FollowSpring Follow = {1.0f, 16.0f, 2.0f, 0.75f, 1.0f, 0.5f, 2.99325f};
constexpr FollowSpring PelloraFollow = {0.15f, 8.0f, 3.0f, 1.2f, 0.75f, 0.75f, 3.0f};
constexpr float FollowNearGain = 2.0f;
constexpr float FollowFloorStiffness = 3.0f;
// Below this horizontal distance (m) the direction to the aircraft is undefined.
constexpr float FollowMinHorizontal = 1e-6f;

// The pilot's eye: a height move above this offset (m) steps by a fifth of the offset; the
// horizontal step is 1/15 of the distance.
constexpr float HeightStepOffset = 2.0f, HeightStepShare = 5.0f;
constexpr float DistanceSteps = 15.0f;
constexpr float EyeOnAircraft = 0.0001f;      // m
constexpr float GroundProbeAbove = 1000.0f;   // m, for a point inside an object

enum { LimitTurnStep, LimitStep, LimitMinHeight, LimitMinDistance, LimitMaxDistance };

const float* position(const AircraftState& a) { return &a.model_matrix[12]; }
const float* forward(const AircraftState& a) { return &a.model_matrix[0]; }
const float* upaxis(const AircraftState& a) { return &a.model_matrix[8]; }

void set3(float* v, float x, float y, float z)
{
    v[0] = x;
    v[1] = y;
    v[2] = z;
}

void cockpitupdate(AircraftState& a)
{
    const float* p = position(a);
    const float* f = forward(a);
    float* e = a.viewer_position;
    for (int i = 0; i < 3; i++) e[i] = p[i] - a.COCKPITMODE_DISTANCE * f[i];
    e[2] += a.COCKPITMODE_HEIGHT;
    float clearance = ModelIsPellora ? PelloraCockpitClearance : CockpitClearance;
    e[2] = std::max(e[2], a.ground_height + clearance);
    set3(a.viewer_up, upaxis(a)[0], upaxis(a)[1], upaxis(a)[2]);
    set3(a.viewer_velocity, a.velocity[0], a.velocity[1], a.velocity[2]);
}

void followupdate(const GameState& game, AircraftState& a)
{
    const FollowSpring& s = ModelIsPellora ? PelloraFollow : Follow;
    const float* p = position(a);
    float* e = a.viewer_position;
    float* acc = a.viewer_acceleration;
    float t = a.FOLLOWMODE_TIMEDISTANCE;

    float dx = p[0] - e[0], dy = p[1] - e[1];
    float h = std::sqrt(dx * dx + dy * dy);
    float rest = s.rest_share * game.distance_viewer_aircraft;
    float gain = h > rest ? s.b + s.a * t : FollowNearGain;
    acc[0] = acc[1] = 0;
    if (h > FollowMinHorizontal) {
        acc[0] = (h - rest) * gain * dx / h;
        acc[1] = (h - rest) * gain * dy / h;
    }

    float lift = 0;
    if (e[2] - a.ground_height < s.floor)
        lift = FollowFloorStiffness * (a.ground_height + s.floor - e[2]);
    float target = p[2] + s.offset;
    acc[2] = lift;
    if (std::fabs(e[2] - target) > s.band) acc[2] += (target - e[2]) * (8 * t + 1);

    for (int i = 0; i < 3; i++) {
        a.viewer_velocity[i] += acc[i] * game.dt;
        e[i] += a.viewer_velocity[i] * game.dt;
        a.viewer_velocity[i] *= 1 - s.damping * game.dt;
    }
    set3(a.viewer_up, 0, 0, 1);
}

void heightmove(const GameState& game, AircraftState& a, float height,
                const ViewScenery& scenery)
{
    const float* p = position(a);
    float* e = a.viewer_position;
    const float* limits = game.viewer_limits;
    float old[3] = {e[0], e[1], e[2]};
    float offset = std::fabs(e[2] - p[2]);
    e[2] += offset > HeightStepOffset ? height * offset / HeightStepShare
                                      : height * limits[LimitStep];
    e[2] = std::min(e[2], 2 * scenery.cloud_height);
    float g = scenery.groundheight(old);
    float least = g + limits[LimitMinHeight];
    if (e[2] < p[2] + limits[LimitMinHeight] && e[2] < least) {
        e[2] = old[2];
        e[2] = std::max(e[2], least);
    }
}

void horizontalmove(const GameState& game, AircraftState& a, float distance, float turn,
                    const ViewScenery& scenery)
{
    const float* p = position(a);
    float* e = a.viewer_position;
    const float* limits = game.viewer_limits;
    float dx = e[0] - p[0], dy = e[1] - p[1];
    float tx = dx * std::cos(turn) + dy * std::sin(turn);
    float ty = dy * std::cos(turn) - dx * std::sin(turn);
    if (std::sqrt(tx * tx + ty * ty) == 0) {
        e[0] = 1.01f * p[0];
        e[1] = 1.01f * p[1];
    } else {
        float scale = 1 - distance / DistanceSteps;
        e[0] = p[0] + tx * scale;
        e[1] = p[1] + ty * scale;
    }

    float ox = e[0] - p[0], oy = e[1] - p[1];
    float d = std::sqrt(ox * ox + oy * oy);
    if (d < limits[LimitMinDistance]) {
        if (d <= EyeOnAircraft) {
            e[0] = p[0];
            e[1] = p[1];
        } else {
            e[0] = p[0] + ox * limits[LimitMinDistance] / d;
            e[1] = p[1] + oy * limits[LimitMinDistance] / d;
        }
    }
    if (d > limits[LimitMaxDistance]) {
        e[0] = p[0] + ox * limits[LimitMaxDistance] / d;
        e[1] = p[1] + oy * limits[LimitMaxDistance] / d;
    }

    // An eye inside an object has no ground below it: ask from high above.
    float g = scenery.groundheight(e);
    if (g == 0) {
        float above[3] = {e[0], e[1], e[2] + GroundProbeAbove};
        g = scenery.groundheight(above);
    }
    e[2] = std::max(e[2], g + limits[LimitMinHeight]);
}

}   // namespace

void ViewSetMode(GameState& game, AircraftState& aircraft, int32_t mode)
{
    switch (mode) {
    case ViewPilot: aircraft.fov = &aircraft.FIELD_OF_VIEW_RCPILOT; break;
    case ViewAutoZoom: aircraft.fov = &aircraft.FIELD_OF_VIEW_AUTOZOOM; break;
    case ViewCockpit: aircraft.fov = &aircraft.FIELD_OF_VIEW_COCKPIT; break;
    case ViewFollow: {
        aircraft.fov = &aircraft.FIELD_OF_VIEW_FOLLOW;
        const float* p = position(aircraft);
        float* e = aircraft.viewer_position;
        if (ModelIsPellora) {
            const float* f = forward(aircraft);
            for (int i = 0; i < 3; i++) e[i] = p[i] - PelloraFollowBehind * f[i];
            e[2] += PelloraFollowAbove;
        } else {
            for (int i = 0; i < 3; i++) e[i] = p[i] + FollowStart[i];
        }
        set3(aircraft.viewer_velocity, 0, 0, 0);
        set3(aircraft.viewer_acceleration, 0, 0, 0);
        set3(aircraft.viewer_up, 0, 0, 1);
        break;
    }
    default:
        // The renderer reads the field of view in every mode: never leave it unset.
        if (!aircraft.fov) aircraft.fov = &aircraft.FIELD_OF_VIEW_RCPILOT;
        break;
    }
    aircraft.VIEW_MODE = mode;
}

void ViewFovIncrease(GameState& game)
{
    AircraftState* a = game.current_aircraft;
    if (a && a->fov) *a->fov = std::min(*a->fov + FovStep, 1.0f);
}

void ViewFovDecrease(GameState& game)
{
    AircraftState* a = game.current_aircraft;
    if (a && a->fov) *a->fov = std::max(*a->fov - FovStep, 0.0f);
}

void ViewerMove(GameState& game, float distance, float turn, float height,
                const ViewScenery& scenery)
{
    AircraftState* a = game.current_aircraft;
    if (!a || !scenery.groundheight) return;
    if (height != 0)
        heightmove(game, *a, height, scenery);
    else
        horizontalmove(game, *a, distance, turn, scenery);
}

void ViewFrameUpdate(GameState& game, AircraftState& aircraft)
{
    switch (aircraft.VIEW_MODE) {
    case ViewPilot:
    case ViewAutoZoom:
        set3(aircraft.viewer_up, 0, 0, 1);
        set3(aircraft.viewer_velocity, 0, 0, 0);
        break;
    case ViewCockpit: cockpitupdate(aircraft); break;
    case ViewFollow:
        if (game.run_state == 0) followupdate(game, aircraft);
        break;
    default: break;
    }
}
