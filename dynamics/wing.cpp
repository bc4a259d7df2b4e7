// Lifting surfaces and the body: wing (with the flap and brake it drives) and fuselage.
#include "dynamics/wing.h"

#include "dynamics/partforce.h"
#include "dynamics/simulation.h"
#include "dynamics/vecmath.h"

#include <algorithm>
#include <cmath>

void wing::Init(dynamicsystem* d) { WingInit(this, d); }
void wing::Advance(dynamicsystem* d, float dt) { WingAdvance(this, d, dt); }
void flap::Init(dynamicsystem* d) { FlapInit(this, d); }
void flap::Advance(dynamicsystem* d, float dt) { FlapAdvance(this, d, dt); }
void brake::Init(dynamicsystem* d) { BrakeInit(this, d); }
void brake::Advance(dynamicsystem* d, float dt) { BrakeAdvance(this, d, dt); }
void fuselage::Advance(dynamicsystem* d, float dt) { FuselageAdvance(this, d, dt); }

void WingInit(wing* w, dynamicsystem* d)
{
    w->PartInitDefault(d);
    w->flap_link = nullptr;
    w->brake_link = nullptr;
    // The wing writes a deflection that only flaps and brakes have: link by name and class.
    for (object* p = d ? d->parts : nullptr; p; p = p->next) {
        if (PartLinkMatches(p, w->Brake, "brake")) w->brake_link = &static_cast<brake*>(p)->deflection;
        if (PartLinkMatches(p, w->Flap, "flap")) w->flap_link = &static_cast<flap*>(p)->deflection;
    }
}

void WingAdvance(wing* w, dynamicsystem* d, float)
{
    const float x = ChannelValue(ControlChannels, w->Channel);
    const float deflect = PartCubic(x, w->C0, w->C1, w->C2, w->C3);
    if (w->flap_link) *w->flap_link = deflect;

    // The spoiler works only at or below -0.2.
    float b = 0;
    if (w->brake_link) {
        b = ChannelValue(ControlChannels, w->ChannelB);
        if (b > -0.2f) b = 0;
        *w->brake_link = b;
    }
    if (!(w->Area > 0.002f)) return;

    w->Cw0 = w->Ccw * deflect * deflect + w->Cw00;
    w->Ca0 = w->Cca * deflect + w->Ca00;
    // The control turns the wing's frame about Y; theta stands for the sine.
    const float theta = w->Ccr * deflect;
    const float c = 1 - theta * theta / 2;
    w->X0 = c * w->X + theta * w->Z;
    w->Z0 = theta * w->X - c * w->Z;

    w->V = cross(d->body_angular_velocity, w->R) + d->body_air_velocity + w->Factor * d->slipstream;
    const float speed = length(w->V);
    w->Vn = speed == 0 ? vec3{} : (1 / speed) * w->V;

    const float u = dot(w->X0, w->Vn);
    const float span = dot(w->Y, w->Vn);
    const float a = dot(w->Vn, w->Z0);
    const float aa = std::fabs(a);
    float Ca = (w->Ca0 - a * (w->Ca1 + w->Ca2 * aa + w->Ca3 * a * a + w->Ca4 * aa * aa * aa)) *
               (1 + w->Ca5 * u) * (1 + w->Ca6 * span * span);
    const float Cw = (w->Cw0 + w->Cw1 * u + w->Cw2 * span * span + w->Cw3 * a * a) * (1 - w->Cw4 * a) +
                     w->Cw5 * Ca * Ca;
    if (aa > w->Edge) {
        const float t = std::min((aa - w->Edge) * w->Slope, 1.0f);
        Ca *= 1 - t * w->Loss * std::fabs(u);
    }

    const float q = 0.5f * d->density * w->Area;
    w->D = (-q * Cw * speed) * w->V;
    w->L = (q * Ca * speed * speed) * (w->Z0 - a * w->Vn);
    if (w->brake_link) {
        w->L = (1 + b * w->Bl) * w->L;
        w->D += (0.5f * d->density * w->Bd * b * speed) * w->V;
    }
    // Lift acts at Rl, drag at R.
    d->body_force += w->L + w->D;
    d->body_torque += cross(w->Rl, w->L) + cross(w->R, w->D);
}

void FuselageAdvance(fuselage* f, dynamicsystem* d, float)
{
    f->V = cross(d->body_angular_velocity, f->R) + d->body_air_velocity;
    const float speed = length(f->V);
    f->Vn = speed == 0 ? vec3{} : (1 / speed) * f->V;

    const float ax = dot(f->X, f->Vn), ay = dot(f->Y, f->Vn), az = dot(f->Z, f->Vn);
    f->Cw = f->Cw0 + f->Cw1 * ay * ay + f->Cw2 * az * az;
    const float r = std::fabs(ay) / (std::fabs(az) + 0.00001f);
    f->Ca = (1 + f->Ca1 * r / (r + 1)) * f->Ca0 * ax;

    const float q = 0.5f * d->density * f->Area;
    f->drag = (-q * f->Cw * speed) * f->V;
    f->lift = (q * f->Ca * speed * speed) * (f->X - ax * f->Vn);
    PartAddForce(d, f->lift + f->drag, f->R);
}

void FlapInit(flap* f, dynamicsystem*)
{
    f->base_x = f->X;
    f->base_y = f->Y;
}

void FlapAdvance(flap* f, dynamicsystem*, float)
{
    // A deflection beyond all reason shows the base frame rather than a frame of NaN.
    const float phi = std::isfinite(f->deflection) ? 0.4f * f->deflection : 0.0f;
    const float c = std::cos(phi), s = std::sin(phi);
    f->X = c * f->base_x - s * f->base_y;
    f->Y = s * f->base_x + c * f->base_y;
}

void BrakeInit(brake* b, dynamicsystem*) { b->base_z = b->R.z; }

void BrakeAdvance(brake* b, dynamicsystem*, float) { b->R.z = b->base_z - b->deflection * b->Shift; }
