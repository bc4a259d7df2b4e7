#include "dynamics/engine.h"

#include "dynamics/partforce.h"
#include "dynamics/partsound.h"
#include "dynamics/simulation.h"

#include <algorithm>
#include <cmath>

float SharedEngineSpeed;

namespace {

inline constexpr float IdleCutThrottle = 0.05f;   // at or below: the engine is cut
inline constexpr float CeilingStart = 400.0f;     // m; the throttle fades above
inline constexpr float CeilingFade = 60.0f;       // m to nothing
inline constexpr float SpoolSpeed = 500.0f;       // rad/s; a heading-lock heli spools up slowly below
inline constexpr float InflowRate = 10.0f;        // 1/s, propeller inflow filter
inline constexpr float SilentSpeed = 10.0f;       // rad/s; a slower propeller is not heard

float enginetorque(const engine* e, float t, float w)
{
    const bool spooling = HeadingLockActive && w < SpoolSpeed;
    if (t > IdleCutThrottle) {
        const float Q = e->Cm0 * t + (1 - t) * e->Cm3 + e->Cm1 * w + e->Cm2 * w * w;
        return spooling ? 0.2f * Q : Q;
    }
    return spooling ? -0.02f * e->Cm0 : -e->Cm0;
}

}   // namespace

void engine::Init(dynamicsystem* d) { EngineInit(this, d); }
void engine::Reset(dynamicsystem* d) { EngineReset(this, d); }
void engine::Advance(dynamicsystem* d, float dt) { EngineAdvance(this, d, dt); }
void propeller::Init(dynamicsystem* d) { PropellerInit(this, d); }
void propeller::Reset(dynamicsystem* d) { PropellerReset(this, d); }
void propeller::Advance(dynamicsystem* d, float dt) { PropellerAdvance(this, d, dt); }

void EngineInit(engine* e, dynamicsystem* d)
{
    e->PartInitDefault(d);
    PartSoundLoad(&e->sound);
}

void EngineReset(engine* e, dynamicsystem*)
{
    e->speed = 0;
    PartSoundRestart(&e->sound);
}

void EngineAdvance(engine* e, dynamicsystem* d, float dt)
{
    if (e->Constant > 2) {
        e->speed = e->Constant;
        const float q = std::sqrt(std::fabs(PartCubic(ControlChannels[0], e->C0, e->C1, e->C2, e->C3)));
        PartSoundSet(&e->sound, q, 0.1f * q + 0.9f);
        // A heading-lock gyro needs the speed of a fixed-speed engine as much as of any other.
        SharedEngineSpeed = e->speed;
        return;
    }

    float t = (PartCubic(ChannelValue(ControlChannels, e->Channel), e->C0, e->C1, e->C2, e->C3) + 1) / 2;
    if (t < 0.1f) t = 0.04f;
    const float z = d->position.z;
    if (z > CeilingStart) t *= 1 - (z - CeilingStart) / CeilingFade;
    t = std::clamp(t, 0.0f, 1.0f);

    const float w = e->speed;
    float Q = enginetorque(e, t, w);
    if (e->propeller_link) Q -= e->propeller_link->torque * e->propeller_link->Trans;
    if (e->rotor_link) Q -= e->rotor_link->torque * e->rotor_link->Trans;
    e->torque = Q;

    // An engine without inertia has nothing to accelerate: it keeps its speed.
    float next = e->Inertia > 0 ? w + Q / e->Inertia * dt : w;
    if (next > e->Max) next = e->Max;
    else if (next < e->Min) next = e->Min;
    e->speed = next;

    PartSoundApply(&e->sound, float(e->sound.SoundFrequencyBase) + float(e->sound.SoundFrequencyShift), 1);
    SharedEngineSpeed = e->speed;
}

void PropellerInit(propeller* p, dynamicsystem* d)
{
    p->PartInitDefault(d);
    p->speed_link = nullptr;
    // The propeller writes the engine's inertia and link: only an engine has them.
    for (object* o = d ? d->parts : nullptr; o; o = o->next) {
        if (!PartLinkMatches(o, p->Engine, "engine")) continue;
        engine* e = static_cast<engine*>(o);
        p->speed_link = &e->speed;
        e->Inertia += p->Inertia * p->Trans * p->Trans;
        e->propeller_link = p;
    }
    PartSoundLoad(&p->sound);
}

void PropellerReset(propeller* p, dynamicsystem*)
{
    p->thrust_value = 0;
    // The inflow carries over a reset, but not a value that would keep every later step NaN.
    if (!std::isfinite(p->inflow)) p->inflow = 0;
    PartSoundRestart(&p->sound);
}

float InducedVelocity(float thrust, float rhoA, float u)
{
    if (thrust >= 0) {
        const float vh2 = 0.5f * thrust / rhoA;
        return std::sqrt(vh2 + 0.25f * u * u) - 0.5f * u;
    }
    const float vh2 = -0.5f * thrust / rhoA;
    return 0.5f * u - std::sqrt(vh2 + 0.25f * u * u);
}

void PropellerAdvance(propeller* p, dynamicsystem* d, float dt)
{
    const float x = ChannelValue(ControlChannels, p->Channel);
    p->Pitch = 0.5f * PartCubic(x, p->C0, p->C1, p->C2, p->C3) + p->Theta;
    const float w = p->speed = p->Trans * (p->speed_link ? *p->speed_link : 0.0f);

    const float Omega = w * p->Radius;
    const float rhoA = PropellerAirDensity * p->Area;
    // A propeller without a disc or blades (radius, area or solidity 0) makes no thrust.
    if (!(w > 0) || !(Omega > 0) || !(rhoA > 0) || p->Sigma == 0) {
        p->torque = 0;
        d->slipstream = {};
    } else {
        const float u = dot(cross(d->body_angular_velocity, p->R) + d->body_air_velocity, p->Z);
        const float vi = InducedVelocity(p->thrust_value, rhoA, u);
        p->inflow = InflowRate * dt * vi + (1 - InflowRate * dt) * p->inflow;
        d->slipstream = p->inflow * p->Z;

        const float lambda = (u + p->inflow) / Omega;
        const float alpha = p->Pitch - lambda;
        p->ct = p->Ct0 * alpha / (p->Ct1 * std::fabs(alpha) + 1);
        const float k = p->ct / p->Sigma;
        const bool between = (lambda >= 0 && lambda <= p->Pitch) || (lambda <= 0 && lambda >= p->Pitch);
        p->cp = p->Sigma * (between ? p->Cp0 + p->Cp1 * k * k : p->Cp0 - p->Cp1 * k * k);

        const float q = rhoA * Omega * Omega;
        p->thrust_value = p->ct * q;
        p->torque = p->cp * q * p->Radius;
        p->force = p->thrust_value * p->Z;
        if (p->Channel != TailRotorChannel) d->body_force += p->force;
        d->body_torque += cross(p->R, p->force);
    }

    const float a = p->Channel == TailRotorChannel ? ControlChannels[TailSpinChannel] : w;
    p->X = PartNormalise(p->X + (a * dt) * p->Y, p->X);
    p->Y = cross(p->Z, p->X);
    // An opacity: a stopped or reversed engine shows no disc.
    p->disc_alpha = std::clamp(0.005f * a, 0.0f, 1.0f);

    if (w < SilentSpeed) {
        PartSoundApply(&p->sound, float(p->sound.SoundFrequencyBase), 0);
    } else {
        const float r = p->Max > 0 ? w / p->Max : 1.0f;
        PartSoundSet(&p->sound, r, 0.2f * r + 0.8f);
    }
}
