// Lifting surfaces and the body: wing (with the flap and brake it drives) and fuselage.
#include "dynamics/wing.h"

#include "dynamics/lanes.h"
#include "dynamics/partforce.h"
#include "dynamics/simulation.h"
#include "dynamics/vecmath.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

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

namespace {

// Four wings side by side, one in each lane, each running exactly the single-wing formula.
inline constexpr int WingLanes = LaneCount;

struct vec3lanes {
    lanes x, y, z;
};

inline vec3lanes operator+(vec3lanes a, vec3lanes b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline vec3lanes operator-(vec3lanes a, vec3lanes b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline vec3lanes operator*(lanes k, vec3lanes a) { return {k * a.x, k * a.y, k * a.z}; }
inline lanes dot(vec3lanes a, vec3lanes b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline vec3lanes cross(vec3lanes a, vec3lanes b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline vec3lanes select(lanemask m, vec3lanes a, vec3lanes b)
{
    return {m ? a.x : b.x, m ? a.y : b.y, m ? a.z : b.z};
}
using ::broadcast;
inline vec3lanes broadcast(vec3 v) { return {broadcast(v.x), broadcast(v.y), broadcast(v.z)}; }

// Up to four wings with their control deflections and spoiler values; unused lanes read a wing
// of zeros, which gives zeros.
struct wingbatch {
    const wing* lane[WingLanes];
    alignas(16) float deflect[WingLanes];
    alignas(16) float brakevalue[WingLanes];
    alignas(16) int32_t braking[WingLanes];
    wing* wings[WingLanes];
    int count;
};

const wing ZeroWing;

// Four consecutive floats of the four lane wings, from the field at offset bytes, as one row
// per field: rows[i] holds field i of every lane.
void gatherfields(const wingbatch& b, size_t offset, lanes (&rows)[4])
{
    lanes r[WingLanes];
    for (int k = 0; k < WingLanes; k++)
        std::memcpy(&r[k], reinterpret_cast<const char*>(b.lane[k]) + offset, sizeof r[k]);
    transpose(r, rows);
}

// The gathers read these runs of consecutive floats (the part classes are polymorphic, which
// makes offsetof conditionally supported; GCC and Clang give the plain layout offset).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
#define ZR_FOLLOWS(a, b) static_assert(offsetof(wing, b) == offsetof(wing, a) + sizeof(wing::a))
ZR_FOLLOWS(X, xw);
ZR_FOLLOWS(xw, Y);
ZR_FOLLOWS(Y, yw);
ZR_FOLLOWS(yw, Z);
ZR_FOLLOWS(Z, zw);
ZR_FOLLOWS(zw, R);
ZR_FOLLOWS(Ca0, Ca1);
ZR_FOLLOWS(Ca6, Cw0);
ZR_FOLLOWS(Cw5, C0);
ZR_FOLLOWS(C3, Cw00);
ZR_FOLLOWS(Cw00, Ca00);
ZR_FOLLOWS(Ca00, Ccr);
ZR_FOLLOWS(Ccr, Ccw);
ZR_FOLLOWS(Ccw, Cca);
ZR_FOLLOWS(Area, Rl);
ZR_FOLLOWS(Bl, Bd);
ZR_FOLLOWS(V, Vn);
ZR_FOLLOWS(L, D);
ZR_FOLLOWS(Z0, Ca0);
ZR_FOLLOWS(Edge, Slope);
ZR_FOLLOWS(Slope, Loss);
ZR_FOLLOWS(Loss, Factor);
#undef ZR_FOLLOWS
inline constexpr size_t FrameAt = offsetof(wing, X), CoefficientsAt = offsetof(wing, Ca0);
inline constexpr size_t AreaAt = offsetof(wing, Area), EdgeAt = offsetof(wing, Edge), SpoilerAt = offsetof(wing, Bl);
static_assert(CoefficientsAt + 24 * sizeof(float) <= sizeof(wing) && SpoilerAt + 4 * sizeof(float) <= sizeof(wing));
#pragma GCC diagnostic pop

void gatherbatch(const wingbatch& b, wingconstants& c)
{
    for (int k = 0; k < WingLanes; k++) c.lane[k] = b.lane[k];
    for (int i = 0; i < 4; i++) gatherfields(b, FrameAt + i * 4 * sizeof(float), c.frame[i]);
    for (int i = 0; i < 6; i++) gatherfields(b, CoefficientsAt + i * 4 * sizeof(float), c.coefficients[i]);
    gatherfields(b, AreaAt, c.area);
    gatherfields(b, EdgeAt, c.stall);
    gatherfields(b, SpoilerAt, c.spoiler);
}

// Unused lanes read a wing of zeros, which gives zeros.
void padbatch(wingbatch& b)
{
    for (int k = b.count; k < WingLanes; k++) {
        b.lane[k] = &ZeroWing;
        b.deflect[k] = b.brakevalue[k] = 0;
        b.braking[k] = 0;
    }
}

bool samelanes(const wingbatch& b, const wingconstants& c)
{
    for (int k = 0; k < WingLanes; k++)
        if (b.lane[k] != c.lane[k]) return false;
    return true;
}

// The force formula for the wings of the batch, then each wing's fields written back (unless
// told not to) and its force and torque added in the batch's order. gathered holds the batch's
// constants, or is null (or another batch's) when they are to be gathered now.
void runbatch(wingbatch& b, dynamicsystem* d, const wingconstants* gathered, bool writeback)
{
    padbatch(b);
    wingconstants now;
    if (!gathered || !samelanes(b, *gathered)) {
        gatherbatch(b, now);
        gathered = &now;
    }
    const auto& frame = gathered->frame;
    const auto& Ca = gathered->coefficients;
    const auto& more = gathered->area;
    const auto& edge = gathered->stall;
    const auto& spoiler = gathered->spoiler;
    // Ca0 Ca1 Ca2 Ca3 | Ca4 Ca5 Ca6 Cw0 | Cw1 Cw2 Cw3 Cw4 | Cw5 C0 C1 C2 | C3 Cw00 Ca00 Ccr | Ccw Cca . .
    const lanes Ca1 = Ca[0][1], Ca2 = Ca[0][2], Ca3 = Ca[0][3], Ca4 = Ca[1][0], Ca5 = Ca[1][1], Ca6 = Ca[1][2];
    const lanes Cw1 = Ca[2][0], Cw2 = Ca[2][1], Cw3 = Ca[2][2], Cw4 = Ca[2][3], Cw5 = Ca[3][0];
    const lanes Cw00 = Ca[4][1], Ca00 = Ca[4][2], Ccr = Ca[4][3], Ccw = Ca[5][0], Cca = Ca[5][1];
    const vec3lanes X = {frame[0][0], frame[0][1], frame[0][2]};
    const vec3lanes Y = {frame[1][0], frame[1][1], frame[1][2]};
    const vec3lanes Z = {frame[2][0], frame[2][1], frame[2][2]};
    const vec3lanes R = {frame[3][0], frame[3][1], frame[3][2]};
    const lanes Area = more[0];
    const vec3lanes Rl = {more[1], more[2], more[3]};
    const lanes Edge = edge[0], Slope = edge[1], Loss = edge[2], Factor = edge[3];
    const lanes Bl = spoiler[0], Bd = spoiler[1];

    const lanes one = broadcast(1.0f), zero = {};
    lanes deflect, brakevalue;
    lanemask braking;
    std::memcpy(&deflect, b.deflect, sizeof deflect);
    std::memcpy(&brakevalue, b.brakevalue, sizeof brakevalue);
    std::memcpy(&braking, b.braking, sizeof braking);

    const lanes Cw0 = Ccw * deflect * deflect + Cw00;
    const lanes Ca0 = Cca * deflect + Ca00;
    // The control turns the wing's frame about Y; theta stands for the sine.
    const lanes theta = Ccr * deflect;
    const lanes c = one - theta * theta / 2;
    const vec3lanes X0 = c * X + theta * Z;
    const vec3lanes Z0 = theta * X - c * Z;

    const vec3lanes V = cross(broadcast(d->body_angular_velocity), R) + broadcast(d->body_air_velocity) +
                        Factor * broadcast(d->slipstream);
    const lanes speed = squareroot(dot(V, V));
    const vec3lanes Vn = select(speed == zero, vec3lanes{}, (one / speed) * V);

    const lanes u = dot(X0, Vn);
    const lanes span = dot(Y, Vn);
    const lanes a = dot(Vn, Z0);
    const lanes aa = absolute(a);
    lanes Cl = (Ca0 - a * (Ca1 + Ca2 * aa + Ca3 * a * a + Ca4 * aa * aa * aa)) * (one + Ca5 * u) *
               (one + Ca6 * span * span);
    const lanes Cw = (Cw0 + Cw1 * u + Cw2 * span * span + Cw3 * a * a) * (one - Cw4 * a) + Cw5 * Cl * Cl;
    const lanes over = (aa - Edge) * Slope;
    const lanes t = one < over ? one : over;
    Cl = aa > Edge ? Cl * (one - t * Loss * absolute(u)) : Cl;

    const lanes q = broadcast(0.5f * d->density) * Area;
    vec3lanes D = (-q * Cw * speed) * V;
    vec3lanes L = (q * Cl * speed * speed) * (Z0 - a * Vn);
    L = select(braking, (one + brakevalue * Bl) * L, L);
    D = select(braking, D + (broadcast(0.5f * d->density) * Bd * brakevalue * speed) * V, D);

    // Lift acts at Rl, drag at R.
    const vec3lanes F = L + D, T = cross(Rl, L) + cross(R, D);
    lanes force[4], torque[4];
    transpose({F.x, F.y, F.z, T.x}, force);
    transpose({T.y, T.z, zero, zero}, torque);

    // The body's accumulators, added to wing after wing in the batch's order.
    lanes sum0 = {d->body_force.x, d->body_force.y, d->body_force.z, d->body_torque.x};
    lanes sum1 = {d->body_torque.y, d->body_torque.z, 0, 0};
    for (int k = 0; k < b.count; k++) {
        sum0 += force[k];
        sum1 += torque[k];
    }
    if (writeback) {
        // Back to one vector per wing: each holds fields that lie one after the other in the wing.
        lanes velocity[4], lift[4], tails[4], zaxis[4], xaxis[4];
        transpose({V.x, V.y, V.z, Vn.x}, velocity);
        transpose({L.x, L.y, L.z, D.x}, lift);
        transpose({Vn.y, Vn.z, D.y, D.z}, tails);
        transpose({Z0.x, Z0.y, Z0.z, Ca0}, zaxis);
        transpose({X0.x, X0.y, X0.z, Cw0}, xaxis);
        for (int k = 0; k < b.count; k++) {
            wing* w = b.wings[k];
            std::memcpy(&w->V, &velocity[k], 4 * sizeof(float));     // V, Vn.x
            std::memcpy(&w->Vn.y, &tails[k], 2 * sizeof(float));     // Vn.y, Vn.z
            std::memcpy(&w->L, &lift[k], 4 * sizeof(float));         // L, D.x
            std::memcpy(&w->D.y, reinterpret_cast<const char*>(&tails[k]) + 2 * sizeof(float), 2 * sizeof(float));
            std::memcpy(&w->Z0, &zaxis[k], 4 * sizeof(float));       // Z0, Ca0
            std::memcpy(&w->X0, &xaxis[k], 3 * sizeof(float));
            w->Cw0 = xaxis[k][3];
        }
    }
    d->body_force = {sum0[0], sum0[1], sum0[2]};
    d->body_torque = {sum0[3], sum1[0], sum1[1]};
    b.count = 0;
}

// The wings of a run that have an area to lift with, four to a batch.
template <class BatchFull>
void batchrun(wing* const* wings, int count, wingbatch& b, BatchFull full)
{
    b.count = 0;
    for (int i = 0; i < count; i++) {
        wing* w = wings[i];
        if (!(w->Area > 0.002f)) continue;
        const int k = b.count++;
        b.wings[k] = w;
        b.lane[k] = w;
        if (b.count == WingLanes) full();
    }
    if (b.count > 0) full();
}

}   // namespace

int WingGatherRun(wing* const* wings, int count, wingconstants* out, int room)
{
    wingbatch b;
    int n = 0;
    batchrun(wings, count, b, [&] {
        padbatch(b);
        if (n < room) gatherbatch(b, out[n]);
        n++;
        b.count = 0;
    });
    return n <= room ? n : -1;
}

void WingAdvance(wing* w, dynamicsystem* d, float dt) { WingAdvanceRun(&w, 1, d, dt); }

void WingAdvanceRun(wing* const* wings, int count, dynamicsystem* d, float, const wingconstants* gathered,
                    int gatheredcount, bool writeback)
{
    wingbatch b;
    b.count = 0;
    int batches = 0;
    for (int i = 0; i < count; i++) {
        wing* w = wings[i];
        const float x = ChannelValue(ControlChannels, w->Channel);
        const float deflect = PartCubic(x, w->C0, w->C1, w->C2, w->C3);
        if (w->flap_link) *w->flap_link = deflect;

        // The spoiler works only at or below -0.2.
        float brakevalue = 0;
        if (w->brake_link) {
            brakevalue = ChannelValue(ControlChannels, w->ChannelB);
            if (brakevalue > -0.2f) brakevalue = 0;
            *w->brake_link = brakevalue;
        }
        if (!(w->Area > 0.002f)) continue;
        const int k = b.count++;
        b.wings[k] = w;
        b.lane[k] = w;
        b.deflect[k] = deflect;
        b.brakevalue[k] = brakevalue;
        b.braking[k] = w->brake_link ? -1 : 0;
        if (b.count == WingLanes) {
            runbatch(b, d, batches < gatheredcount ? gathered + batches : nullptr, writeback);
            batches++;
        }
    }
    if (b.count > 0) runbatch(b, d, batches < gatheredcount ? gathered + batches : nullptr, writeback);
}

void FuselageAdvance(fuselage* f, dynamicsystem* d, float)
{
    f->V = cross(d->body_angular_velocity, f->R) + d->body_air_velocity;
    const float speed = length(f->V);
    f->Vn = speed == 0 ? vec3{} : (1 / speed) * f->V;

    const float ax = dot(f->X, f->Vn), ay = dot(f->Y, f->Vn), az = dot(f->Z, f->Vn);
    f->Cw = f->Cw0 + f->Cw1 * ay * ay + f->Cw2 * az * az;
    if (f->Ca0 == 0 && f->Ca1 >= -1) {
        // A body without lift: the factor before Ca0 is never below +0 (r / (r + 1) lies in 0
        // to 1), so that it times a zero Ca0 is that zero, sign and all.
        f->Ca = f->Ca0 * ax;
    } else {
        const float r = std::fabs(ay) / (std::fabs(az) + 0.00001f);
        f->Ca = (1 + f->Ca1 * r / (r + 1)) * f->Ca0 * ax;
    }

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
