#include "dynamics/contact.h"

#include "dynamics/partforce.h"
#include "dynamics/simulation.h"

#include <cmath>

namespace {

ContactRecord* record(dynamicsystem* d, int32_t index)
{
    return index >= 0 && index < InteractionContacts ? &d->contact_table.contacts[index] : nullptr;
}

void setsegment(ContactRecord* r, vec3 a, vec3 b)
{
    if (!r) return;
    r->point_a = a;
    r->point_b = b;
}

// The rolling direction: across the axle in the ground plane. An axle along the normal (or
// none) has no such direction; the wheel's own forward axis then serves, flattened.
vec3 rollingaxis(const wheel* w)
{
    const vec3 n = w->body_normal;
    const vec3 across = cross(n, w->Y);
    if (length(across) > 1e-6f) return PartNormalise(across, {});
    return PartNormalise(w->X - dot(w->X, n) * n, PartNormalise(cross(n, {0, 1, 0}), {1, 0, 0}));
}

void frictionforce(wheel* w)
{
    w->force = w->long_force * w->long_axis + w->lat_force * w->lat_axis + w->normal_force * w->body_normal;
}

// The first crash of a step is what the pilot hears: a wheel or tip that reaches water after
// the aircraft crashed on land in the same step (on a low shore, over the sea beneath it) leaves
// it a crash on land.
void splash(dynamicsystem* d)
{
    if (!(d->state & DynamicsCrashed)) d->state = DynamicsCrashedSpecial;
}

// A tip whose sweep or contact record hit: the sweep damps along the normal
// when the tip was free before, the contact pushes out of the surface; too much force crashes.
// Apart from the tip's common step, which is free of the ground.
[[gnu::noinline]] void tipforce(tip* t, dynamicsystem* d, const ContactRecord* sweep, const ContactRecord* r)
{
    const bool swept = sweep && sweep->hits > 0, touching = r && r->hits > 0;
    t->tip_velocity = cross(d->body_angular_velocity, t->R) + d->body_velocity;
    if (t->free == 1 && swept) {
        const int32_t ks = ContactDeepestHit(*sweep);
        t->contact_normal = PartNormalise(sweep->hit_normal[ks] + sweep->bump_gradient, {0, 0, 1});
        if (sweep->hit_surface[ks] & SurfaceSpecial) splash(d);
        t->body_normal = MatrixTurn(d->world_to_body, t->contact_normal);
        t->force = (-t->Kc * dot(t->tip_velocity, t->body_normal)) * t->body_normal;
    }
    if (touching) {
        const int32_t k = ContactDeepestHit(*r);
        t->contact_normal = -PartNormalise(r->hit_normal[k] + r->bump_gradient, {0, 0, -1});
        t->body_normal = MatrixTurn(d->world_to_body, t->contact_normal);
        float N = t->Kz * r->hit_depth[k] - t->Dz * dot(t->tip_velocity, t->body_normal);
        if (!(N > 0)) N = 0;
        t->force += N * t->body_normal - t->Kd * t->tip_velocity;
        t->free = 0;
    } else {
        t->free = 1;
    }
    if (length(t->force) > t->Max) d->state |= DynamicsCrashed;
    PartAddForce(d, t->force, t->R);
}

}   // namespace

void wheel::Init(dynamicsystem* d) { WheelInit(this, d); }
void wheel::Reset(dynamicsystem* d) { WheelReset(this, d); }
void wheel::Advance(dynamicsystem* d, float dt) { WheelAdvance(this, d, dt); }
void tip::Init(dynamicsystem* d) { TipInit(this, d); }
void tip::Reset(dynamicsystem* d) { TipReset(this, d); }
void tip::Advance(dynamicsystem* d, float dt) { TipAdvance(this, d, dt); }

int32_t ContactDeepestHit(const ContactRecord& r)
{
    int32_t k = -1;
    float depth = 0;
    for (int32_t i = 0; i < r.hits && i < 2; i++) {
        if (k < 0 || r.hit_depth[i] > depth) {
            k = i;
            depth = r.hit_depth[i];
        }
    }
    return k;
}

void WheelInit(wheel* w, dynamicsystem* d)
{
    w->PartInitDefault(d);
    w->base_x = w->X;
    w->base_y = w->Y;
    // With the table full the wheel has no segment and never touches anything.
    w->contact_index = InteractionAddContact(&d->contact_table, vec3{}, vec3{});
}

void WheelReset(wheel* w, dynamicsystem* d)
{
    w->friction_state = FrictionFree;
    setsegment(record(d, w->contact_index), PartWorldPoint(d, w->S), PartWorldPoint(d, w->R));
}

void WheelAdvance(wheel* w, dynamicsystem* d, float dt)
{
    // A wheel that does not steer keeps its frame; no need for the sine and cosine of 0.
    if (w->C0 != 0) {
        const float phi = ControlChannels[3] * w->C0;
        const float c = std::cos(phi), s = std::sin(phi);
        w->X = c * w->base_x + s * w->base_y;
        w->Y = -s * w->base_x + c * w->base_y;
    } else {
        w->X = w->base_x;
        w->Y = w->base_y;
    }

    ContactRecord* r = record(d, w->contact_index);
    const int32_t k = r ? ContactDeepestHit(*r) : -1;
    if (k < 0 || !(ControlChannels[5] > w->Retract)) {
        w->friction_state = FrictionFree;
    } else {
        // The probe's normal points to the first point of the segment, into the surface.
        w->contact_normal = -PartNormalise(r->hit_normal[k] + r->bump_gradient, {0, 0, -1});
        if (r->hit_surface[k] & SurfaceSpecial) splash(d);
        w->force = {};
        w->contact_point = PartWorldPoint(d, w->R);
        w->contact_velocity = cross(d->body_angular_velocity, w->R) + d->body_velocity;
        w->body_normal = MatrixTurn(d->world_to_body, w->contact_normal);

        const float N = w->Kz * r->hit_depth[k] - w->Dz * dot(w->contact_velocity, w->body_normal);
        w->normal_force = N > 0 ? N : 0;
        w->long_axis = rollingaxis(w);
        w->lat_axis = cross(w->long_axis, w->body_normal);
        if (w->friction_state == FrictionFree) w->friction_state = FrictionRolling;

        if (w->friction_state == FrictionRolling) {
            w->long_speed = dot(w->contact_velocity, w->long_axis);
            w->lat_speed = dot(w->contact_velocity, w->lat_axis);
            w->long_force = w->long_speed > 0 ? -w->KRoll * w->normal_force : w->KRoll * w->normal_force;
            w->lat_force = w->lat_speed > 0 ? -w->KSlip * w->normal_force : w->KSlip * w->normal_force;
            frictionforce(w);
            if (length(w->contact_velocity) < WheelStickSpeed) {
                w->friction_state = FrictionSticking;
                w->anchor = w->contact_point;
                w->stick_offset = {};
            }
        }
        if (w->friction_state == FrictionSticking) {
            // The way from the contact point to its anchor is summed from the contact point's
            // own motion, not taken as the difference of two world points: far from the origin
            // that difference moves in steps of the float's resolution (a few millimetres at
            // 20 km), and near it a creep of less than half a step per substep never shows in
            // the position, so the spring would never pull it back.
            const vec3 e = MatrixTurn(d->world_to_body, w->stick_offset);
            w->long_force = w->Kz * dot(e, w->long_axis) - w->Dz * dot(w->contact_velocity, w->long_axis);
            w->lat_force = w->Kz * dot(e, w->lat_axis) - w->Dz * dot(w->contact_velocity, w->lat_axis);
            frictionforce(w);
            if (std::fabs(w->long_force) > w->KSRoll * w->normal_force ||
                std::fabs(w->lat_force) > w->KSSlip * w->normal_force)
                w->friction_state = FrictionRolling;
            // The substep about to be taken moves the contact point with this velocity.
            w->stick_offset -= dt * MatrixTurn(d->body_to_world, w->contact_velocity);
        }
        PartAddForce(d, w->force, w->R);
        if (!(d->state & DynamicsCrashed)) d->state = DynamicsOnGround;
    }
    setsegment(r, PartWorldPoint(d, w->S), PartWorldPoint(d, w->R));
}

void TipInit(tip* t, dynamicsystem* d)
{
    t->xw = t->yw = t->zw = 0;
    t->ww = 1;
    t->sweep_index = InteractionAddSweep(&d->contact_table, vec3{}, vec3{});
    // A tip that cannot have both records has none: a sweep alone would only damp.
    t->contact_index = t->sweep_index < 0 ? -1 : InteractionAddContact(&d->contact_table, vec3{}, vec3{});
}

void TipReset(tip* t, dynamicsystem* d)
{
    const vec3 P = PartWorldPoint(d, t->R);
    t->point = t->previous_point = P;
    setsegment(record(d, t->sweep_index), P, P);
    setsegment(record(d, t->contact_index), P, d->position);
}

void TipAdvance(tip* t, dynamicsystem* d, float)
{
    t->force = {};
    ContactRecord* sweep = record(d, t->sweep_index);
    ContactRecord* r = record(d, t->contact_index);
    // Clear of the ground (most of every flight) the tip has no force to add or test.
    if ((sweep && sweep->hits > 0) || (r && r->hits > 0)) tipforce(t, d, sweep, r);
    else t->free = 1;

    t->point = PartWorldPoint(d, t->R);
    setsegment(sweep, t->point, t->previous_point);
    setsegment(r, t->point, d->position);
    t->previous_point = t->point;
}
