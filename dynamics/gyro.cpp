/*
 * Steps parts that sit between the control channels and the body: a yaw gyro, an energy-based
 * climb indicator and a set of four swivelling nozzles. The gyro turns stick and yaw rate into one
 * tail command, which a part stepped earlier in the list sees one step late. Its lock mode also
 * reads SharedEngineSpeed, left by the last engine that stepped, and sets RotorRelaxRate. The
 * climb indicator and the nozzles each carry lagged values from step to step in their own fields.
 */
#include "dynamics/gyro.h"

#include "dynamics/aircraftstate.h"
#include "dynamics/engine.h"
#include "dynamics/modelloader.h"
#include "dynamics/partforce.h"
#include "dynamics/partsound.h"
#include "dynamics/rotor.h"
#include "dynamics/simulation.h"

#include <algorithm>
#include <cmath>

namespace {

inline constexpr float LockStickRate = 5.0f;          // rad/s of heading per unit of stick
inline constexpr float LockRateDamping = 0.2f;
inline constexpr float TailSpinPerEngine = 0.1264836f;
inline constexpr float SpoolRelaxRate = 2.0f;         // 1/s
inline constexpr float EnergyHeightPerSpeed2 = 0.0509f;   // 1 / 2g, s2/m
inline constexpr float VarioScale = 0.3f;
inline constexpr float ThrottleLag = 2.0f;            // 1/s
inline constexpr float NozzleLag = 1.0f;              // 1/s
inline constexpr float NozzleDown = 1.57f;            // rad, at channel 6 = +1
inline constexpr int32_t NozzleChannel = 6;

}   // namespace

void gyro::Reset(dynamicsystem* d) { GyroReset(this, d); }
void gyro::Advance(dynamicsystem* d, float dt) { GyroAdvance(this, d, dt); }
void vario::Init(dynamicsystem* d) { VarioInit(this, d); }
void vario::Reset(dynamicsystem* d) { VarioReset(this, d); }
void vario::Advance(dynamicsystem* d, float dt) { VarioAdvance(this, d, dt); }
void harrier::Init(dynamicsystem* d) { HarrierInit(this, d); }
void harrier::Reset(dynamicsystem* d) { HarrierReset(this, d); }
void harrier::Advance(dynamicsystem* d, float dt) { HarrierAdvance(this, d, dt); }

void GyroReset(gyro* g, dynamicsystem*) { g->Angle = 0; }

void GyroAdvance(gyro* g, dynamicsystem* d, float dt)
{
    const float x = ChannelValue(ControlChannels, g->Channel);
    const float wz = dot(g->Z, d->body_angular_velocity);
    float out;
    if (g->Lock) {
        const float k = ModelIsPellora ? g->Fade : LockStickRate;
        // Angle sums yaw rate plus stick demand, so it stops growing only when wz = -k * x: with k
        // = 5 and full stick, at -5 rad/s. With the stick centred it is the heading error.
        g->Angle += (wz + k * x) * dt;
        out = g->Gain * g->Angle - LockRateDamping * wz;
        // Holding the integral at zero while the engine is slow keeps error gathered then from
        // kicking the tail once lock takes hold.
        if (SharedEngineSpeed < GyroSpoolSpeed) {
            out = 0;
            g->Angle = 0;
            ControlChannels[TailSpinChannel] = 0;
            RotorRelaxRate = SpoolRelaxRate;
        } else {
            ControlChannels[TailSpinChannel] = TailSpinPerEngine * SharedEngineSpeed;
            // Reached only at GyroSpoolSpeed or more, so the divisor is never zero and the rate is
            // at most 1: 500 rad/s gives 1, 1000 gives 0.5.
            RotorRelaxRate = GyroSpoolSpeed / SharedEngineSpeed;
        }
        // Rate mode leaves this flag alone; LoadAircraftModel clears it before the next model. The
        // engine's torque model reads it to spool up slowly.
        HeadingLockActive = 1;
    } else {
        // The stick shifts the yaw rate that the gyro opposes, so a commanded turn is not damped
        // like a disturbance.
        out = x - float(g->Reverse) * g->Gain * (wz - 20 * g->Fade * x);
        RotorRelaxRate = 0;
    }
    out = std::clamp(out, -1.0f, 1.0f);
    ControlChannels[GyroOutputChannel] = ControlChannels[TailRotorChannel] = out;
}

void VarioInit(vario* v, dynamicsystem* d)
{
    v->PartInitDefault(d);
    v->energy_height = v->last_energy_height = v->climb_rate = 0;
}

// The climb rate runs on over a reset: the first step after a new pose carries its jump.
void VarioReset(vario*, dynamicsystem*) {}

void VarioAdvance(vario* v, dynamicsystem* d, float dt)
{
    const float ax = d->body_air_velocity.x;
    // Height plus speed energy as height: slowing from 20 to 10 m/s gives up about 15.3 m here, so
    // a pure zoom climb shows little change.
    v->energy_height = d->position.z + EnergyHeightPerSpeed2 * ax * ax;
    // A leaky sum that needs no division by dt: in a steady 2 m/s climb with dt = 0.01, each step
    // adds 0.02 and loses 1%, settling at 2.
    v->climb_rate = (v->energy_height - v->last_energy_height) + (1 - dt) * v->climb_rate;
    v->last_energy_height = v->energy_height;
    if (d->aircraft_state) d->aircraft_state->vario = VarioScale * v->climb_rate;
}

void HarrierInit(harrier* h, dynamicsystem* d)
{
    h->PartInitDefault(d);
    PartSoundLoad(&h->sound);
    h->throttle = 0;
}

void HarrierReset(harrier* h, dynamicsystem*)
{
    h->throttle = 0;
    h->nozzle_angle = 0;
    PartSoundRestart(&h->sound);
}

void HarrierAdvance(harrier* h, dynamicsystem* d, float dt)
{
    // Maps the channel's -1..1 to 0..1 and closes 2% of the gap per step at dt = 0.01.
    h->throttle = (1 - ThrottleLag * dt) * h->throttle + ThrottleLag * dt * (ControlChannels[0] + 1) / 2;
    const float T = 0.25f * h->ForceMax * h->throttle;
    const float phi = h->nozzle_angle =
        (1 - NozzleLag * dt) * h->nozzle_angle + NozzleLag * dt * NozzleDown * (ControlChannels[NozzleChannel] + 1) / 2;

    const vec3 w = d->body_angular_velocity;
    // The mix moves thrust between nozzles without changing the total: r = 0.1 and p = 0.2 give
    // 1.32, 1.08, 0.88 and 0.72 times T, together 4T.
    const float p = h->DiffPitch * ControlChannels[2] + h->DampPitch * w.y;
    const float r = h->DiffRoll * ControlChannels[1] + h->DampRoll * w.x;
    const float y = h->DiffYaw * ControlChannels[3] + h->DampYaw * w.z;

    const float c = std::cos(phi), s = std::sin(phi);
    // Angle 0 pushes along body x, 1.57 along body z. The sideways y is added without
    // renormalising, so yaw takes nothing from the other two components.
    const vec3 plain = {c, 0, s}, lateral = {c, y, s};
    // Front left, front right, rear left, rear right; the rear nozzle on the side away from
    // the turn takes the yaw.
    const float thrust[4] = {(1 + r) * (1 + p) * T, (1 - r) * (1 + p) * T, (1 + r) * (1 - p) * T,
                             (1 - r) * (1 - p) * T};
    const vec3 direction[4] = {plain, plain, y < 0 ? lateral : plain, y >= 0 ? lateral : plain};
    const vec3 at[4] = {h->R0, h->R1, h->R2, h->R3};
    for (int k = 0; k < 4; k++) PartAddForce(d, thrust[k] * direction[k], at[k]);

    PartSoundSet(&h->sound, h->throttle, 0.2f * h->throttle + 0.8f);
}
