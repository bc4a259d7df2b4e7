#include "dynamics/rotor.h"

#include "dynamics/engine.h"
#include "dynamics/modelloader.h"
#include "dynamics/partforce.h"
#include "dynamics/partsound.h"
#include "dynamics/simulation.h"
#include "engine/system/zrsystem.h"

#include <algorithm>
#include <cmath>

float RotorRelaxRate;
rotorgust RotorGustState;

namespace {

inline constexpr float HubMomentScale = 1 / 151.5f;   // per rad/s of rotor speed
inline constexpr float ReversedDirection = 7272.0f;   // Direction at or above: drawn spin reversed
inline constexpr float LockSoundSpeed = 80.0f;        // rad/s of full sound under heading lock
inline constexpr int InflowIterations = 24;

// Blade element thrust (N) for an induced velocity vv.
struct bladeelement {
    float theta, u, Omega, rhoA, Ct0, Ct1;
    float ct(float vv) const
    {
        const float x = theta - (u + vv) / Omega;
        return x * Ct0 / (1 + std::fabs(x) * Ct1);
    }
    float thrust(float vv) const { return ct(vv) * rhoA * Omega * Omega; }
};

// The induced velocity at which momentum theory and blade element theory give the same
// thrust. Taken from the last step's thrust alone, it is a map whose slope exceeds 1 for light
// disc loadings: it then settles into a cycle that flips the thrust every substep. The map
// falls as vv grows, so the root lies between the last value and its image; halving finds it.
float solveinflow(const bladeelement& b, float previous)
{
    float lo = previous, hi = InducedVelocity(b.thrust(previous), b.rhoA, b.u);
    if (lo > hi) std::swap(lo, hi);
    for (int i = 0; i < InflowIterations && hi - lo > 1e-6f * (1 + std::fabs(hi)); i++) {
        const float mid = 0.5f * (lo + hi);
        if (mid - InducedVelocity(b.thrust(mid), b.rhoA, b.u) < 0) lo = mid;
        else hi = mid;
    }
    return 0.5f * (lo + hi);
}

// Ground effect, translational lift and cyclic loss on the thrust.
float thrustfactor(const rotor* r, const dynamicsystem* d, float rc, float nc)
{
    float k = 1;
    // Below the ground height (flying under z = 0, where that height is 0) counts as on it;
    // a model without ground effect terms has none rather than a division by zero.
    const float h = std::max(0.0f, MatrixTurn(d->body_to_world, r->R).z + d->height_above_ground);
    const float ground = (h / r->Radius) * r->Ground02 + r->Ground01;
    if (ground > 1e-3f && std::isfinite(ground)) k *= 1 + 1 / ground;
    const vec3 v = d->body_air_velocity;
    const float q2 = dot(r->X, v) * dot(r->X, v) + dot(r->Y, v) * dot(r->Y, v);
    const float forward = r->Forward02 * q2 + 1;
    if (forward > 1e-6f) k *= 1 + r->Forward01 * q2 / forward;
    return k * (1 - std::fabs(rc) * r->LossR - std::fabs(nc) * r->LossN);
}

void rotorstep(rotor* r, dynamicsystem* d, float dt, float p, float rc, float nc)
{
    const vec3 b = MatrixTurn(d->world_to_body, r->disc_normal);
    const float w = r->speed = r->Trans * (r->speed_link ? *r->speed_link : 0.0f);
    const float Omega = w * r->Radius;
    const float rhoA = d->density * r->Area;

    // A rotor without a disc or blades (radius, area or solidity 0) makes no thrust.
    if (!(w > 0) || !(Omega > 0) || !(rhoA > 0) || r->Sigma == 0) {
        r->Thrust = r->torque = r->Vv = 0;
    } else {
        const bladeelement be = {0.2f * p, dot(d->body_air_velocity, r->Z), Omega, rhoA, r->Ct0, r->Ct1};
        r->Vv = solveinflow(be, std::isfinite(r->Vv) ? r->Vv : 0.0f);
        const float lambda = (be.u + r->Vv) / Omega;
        r->ct = be.ct(r->Vv);
        const float k = r->ct / r->Sigma;
        const bool between = (lambda >= 0 && lambda <= be.theta) || (lambda <= 0 && lambda >= be.theta);
        r->cq = r->Sigma * (between ? r->Cq0 + r->Cq2 * k * k : r->Cq0 - r->Cq2 * k * k);
        const float q = rhoA * Omega * Omega;
        r->Thrust = r->ct * q;
        r->torque = r->cq * q * r->Radius;
    }
    r->Thrust *= thrustfactor(r, d, rc, nc);

    // The cyclic tilts the disc; the damping pulls it back toward the shaft.
    const float c = 0.1f * w * dt;
    const vec3 b1 = b + vec3{nc * c, -rc * c, 0};
    const vec3 b2 = {b1.x - r->DampingX * dot(b1, r->base_x) * dt, b1.y - r->DampingY * dot(b1, r->base_y) * dt, b1.z};
    r->body_disc_normal = b2;
    const float relax = RotorRelaxRate * dt;
    r->disc_normal = PartNormalise((1 - relax) * MatrixTurn(d->body_to_world, b2) + relax * vec3{0, 0, 1}, r->disc_normal);

    const float tx = dot(b2, r->base_x), ty = dot(b2, r->base_y);
    if (dt > 0) {
        r->tilt_rate_x = (tx - r->tilt_x) / dt;
        r->tilt_rate_y = (ty - r->tilt_y) / dt;
    }
    r->tilt_x = tx;
    r->tilt_y = ty;
    // The tilt rate follows the body's rate: its term must oppose that rate whatever sign the
    // model file gives the damping, or it pumps energy into every roll and pitch.
    r->hub_moment = {(-r->Ky * ty - std::fabs(r->Dy) * r->tilt_rate_y) * w * HubMomentScale,
                     (r->Kx * tx + std::fabs(r->Dx) * r->tilt_rate_x) * w * HubMomentScale, 0};

    r->thrust_vector = r->Thrust * b2;
    d->body_force += r->thrust_vector;
    d->body_torque += cross(r->R, r->thrust_vector) + r->hub_moment;

    r->X = PartNormalise(r->X - (w * dt) * r->Y, r->X);
    r->Y = r->Direction < ReversedDirection ? cross(r->Z, r->X) : cross(r->X, r->Z);
    r->disc_alpha = std::min(0.0001f * w * w, 0.5f);

    if (HeadingLockActive) {
        const float s = w / LockSoundSpeed;
        PartSoundSet(&r->sound, 0.1f * s + 0.3f, s <= 0.2f ? 4.2f * s : 0.2f * s + 0.8f);
    } else {
        PartSoundApply(&r->sound, float(r->sound.SoundFrequencyBase) + 0.5f * float(r->sound.SoundFrequencyShift), 0.9f);
    }
}

void driveflap(rotor* r)
{
    if (r->flap_link) *r->flap_link = r->Angle;
}

}   // namespace

void rotor::Init(dynamicsystem* d) { RotorInit(this, d); }
void rotor::Reset(dynamicsystem* d) { RotorReset(this, d); }
void rotor::Advance(dynamicsystem* d, float dt) { RotorAdvance(this, d, dt); }

void RotorInit(rotor* r, dynamicsystem* d)
{
    r->PartInitDefault(d);
    r->speed_link = nullptr;
    r->flap_link = nullptr;
    r->disc_normal = {0, 0, 1};
    // The rotor writes the engine's inertia and link and the flap's deflection: link only to
    // parts of those classes.
    for (object* o = d ? d->parts : nullptr; o; o = o->next) {
        if (PartLinkMatches(o, r->Engine, "engine")) {
            engine* e = static_cast<engine*>(o);
            r->speed_link = &e->speed;
            e->Inertia += r->Trans * r->Trans * r->Inertia;
            e->rotor_link = r;
        }
        if (PartLinkMatches(o, r->Flap, "flap")) r->flap_link = &static_cast<flap*>(o)->deflection;
    }
    r->base_x = r->X;
    r->base_y = r->Y;
    PartSoundLoad(&r->sound);
}

void RotorReset(rotor* r, dynamicsystem* d)
{
    r->Thrust = 0;
    r->tilt_x = r->tilt_y = 0;
    r->disc_normal = d->up;
    PartSoundRestart(&r->sound);
    PartSoundApply(&r->sound, float(r->sound.SoundFrequencyBase), 0);
}

void RotorAdvance(rotor* r, dynamicsystem* d, float dt)
{
    if (ModelIsPellora) {
        RotorAdvanceFixedPitch(r, d, dt);
        return;
    }
    driveflap(r);
    const float p = PartCubic(ChannelValue(ControlChannels, r->ChannelP), r->Cp0, r->Cp1, r->Cp2, r->Cp3);
    const float rc = PartCubic(ChannelValue(ControlChannels, r->ChannelR), r->Cr0, r->Cr1, r->Cr2, r->Cr3);
    const float nc = PartCubic(ChannelValue(ControlChannels, r->ChannelN), r->Cn0, r->Cn1, r->Cn2, r->Cn3);
    rotorstep(r, d, dt, p, rc, nc);
}

void RotorAdvanceFixedPitch(rotor* r, dynamicsystem* d, float dt)
{
    rotorgust& g = RotorGustState;
    // Full gusts up to 0.2 m above the ground, a fifth of them from 0.6 m.
    const float kg = std::clamp(1.4f - 2 * d->height_above_ground, 0.2f, 1.0f);
    g.tA += dt;
    if (g.tA > 1.72f) {
        g.tA = 0.42f * zrsystem_random();
        g.gA = -0.1f * zrsystem_random();
    }
    g.tB += dt;
    if (g.tB > 0.66f) {
        g.tB = 0.1f * zrsystem_random();
        g.gR = (2 * zrsystem_random() - 1) * 0.2f * r->Cp2 * kg;
    }
    g.tC += dt;
    if (g.tC > 0.5f) {
        g.tC = 0.1f * zrsystem_random();
        g.gN = (2 * zrsystem_random() - 1) * 0.1f * r->Cp3 * kg;
    }
    g.drift = 0.99f * g.drift + 0.01f * g.gA;

    driveflap(r);
    const float p = r->Cp0 + r->Cp1 * g.drift;
    const float rc = PartCubic(ChannelValue(ControlChannels, r->ChannelR) + g.gR, r->Cr0, r->Cr1, r->Cr2, r->Cr3);
    const float nc = PartCubic(ChannelValue(ControlChannels, r->ChannelN) + g.gN, r->Cn0, r->Cn1, r->Cn2, r->Cn3);
    rotorstep(r, d, dt, p, rc, nc);
}
