#include "dynamics/simulation.h"

#include "dynamics/contact.h"
#include "dynamics/lanes.h"
#include "dynamics/loadqueue.h"
#include "dynamics/vecmath.h"
#include "dynamics/wind.h"
#include "dynamics/wing.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

simulation TheSimulation;
float ControlChannels[ControlChannelCount];
float ChannelSlew[2];
int32_t HeadingLockActive;
ContactProbeFunction ContactProbe = ContactProbeNone;

namespace {

inline constexpr float SettleStep = 0.01f;      // s and m per settling step
inline constexpr float SettleDepth = 2.2f;      // m the settling looks down for ground
inline constexpr float SettleLift = 0.02f;      // m raised again after a contact
inline constexpr float DegenerateLength = 1e-6f;

vec3 posecolumn(const AircraftState* a, int c)
{
    return {a->pose_rows[0 * 4 + c], a->pose_rows[1 * 4 + c], a->pose_rows[2 * 4 + c]};
}

// A corrupt pose (from a damaged settings file, say) must not put NaN into the dynamics.
bool usableaxes(vec3 f, vec3 s, vec3 u)
{
    return vecfinite(f) && vecfinite(s) && vecfinite(u) && length(f) > DegenerateLength &&
           length(s) > DegenerateLength && length(u) > DegenerateLength &&
           length(cross(f, s)) > DegenerateLength;
}

vec3 finiteor(vec3 v, vec3 fallback) { return vecfinite(v) ? v : fallback; }

void limitheight(vec3& p) { p.z = std::min(p.z, DynamicsMaxHeight); }

bool hascontact(const interaction& table)
{
    for (const ContactRecord* r = table.contact_list; r; r = r->next)
        if (r->hits != 0) return true;
    return false;
}

// Record 0, the centre of gravity, sweeps from the previous position to the present one.
void sweepcentre(dynamicsystem* d)
{
    ContactRecord& centre = d->contact_table.contacts[0];
    // The bump look-up reads the first point and the float behind it at once: written so.
    const lanes a = {d->position.x, d->position.y, d->position.z, d->previous_position.x};
    std::memcpy(&centre.point_a, &a, sizeof a);
    centre.point_b = d->previous_position;
    d->previous_position = d->position;
}

// The four corner heights of the cell at g are zero, of either sign (a NaN is not): one test on
// their bits.
inline bool flatcell(const float* g)
{
    uint32_t h[4];
    std::memcpy(&h[0], g, sizeof h[0]);
    std::memcpy(&h[1], g + 1, sizeof h[1]);
    std::memcpy(&h[2], g + BumpGridSize, sizeof h[2]);
    std::memcpy(&h[3], g + BumpGridSize + 1, sizeof h[3]);
    return ((h[0] | h[1] | h[2] | h[3]) & 0x7fffffffu) == 0;
}

// The cell of the bump grid under x and y (lanes 0 and 1, and again in 2 and 3), and in base
// the whole metres below them; the grid repeats every metre in cells of 10 cm, and its 11 x 11
// corner heights make 10 x 10 cells.
inline lanemask bumpcell(lanes xy, lanes& base, lanes& uv)
{
    base = wholebelow(xy);
    uv = 10.0f * (xy - base);
    // Just below a whole metre the fraction rounds up to 1.0, which would reach a cell outside
    // the grid.
    lanemask ij = __builtin_convertvector(uv, lanemask);
    ij = ij < 0 ? 0 : ij;
    return ij > BumpGridSize - 2 ? BumpGridSize - 2 : ij;
}

void emptyboxes(InteractionFlats& f)
{
    for (int k = 0; k < InteractionContacts; k++) {
        f.lo[k] = broadcast(INFINITY);
        f.hi[k] = broadcast(-INFINITY);
    }
}

}   // namespace

void InteractionPrepareFlats(InteractionFlats* flats, const interaction* table)
{
    InteractionFlats& f = *flats;
    if (f.made && std::memcmp(f.grid, table->BumpGrid, sizeof f.grid) == 0) return;
    std::memcpy(f.grid, table->BumpGrid, sizeof f.grid);
    for (int i = 0; i < InteractionFlatCells; i++) {
        f.flatrows[i] = 0;
        for (int j = 0; j < InteractionFlatCells; j++)
            if (flatcell(&f.grid[i][j])) f.flatrows[i] |= 1u << j;
    }
    emptyboxes(f);
    f.made = true;
}

namespace {

// The flat rectangle of cells i0 to i1 by j0 to j1 around the flat cell (i, j): grown along
// the row, then along the column as far as every row of it stays flat.
void flatrectangle(const InteractionFlats& f, int i, int j, int& i0, int& i1, int& j0, int& j1)
{
    const uint32_t column = 1u << j;
    i0 = i1 = i;
    while (i0 > 0 && f.flatrows[i0 - 1] & column) i0--;
    while (i1 < InteractionFlatCells - 1 && f.flatrows[i1 + 1] & column) i1++;
    uint32_t rows = ~0u;
    for (int k = i0; k <= i1; k++) rows &= f.flatrows[k];
    j0 = j1 = j;
    while (j0 > 0 && rows & (1u << (j0 - 1))) j0--;
    while (j1 < InteractionFlatCells - 1 && rows & (1u << (j1 + 1))) j1++;
}

// The box of the flat rectangle around the point xy (lanes 0 and 1) of cell ij, base whole
// metres: the rectangle's edges, each moved inwards until its cell lies in the rectangle. The
// cell grows with the coordinate within a metre, so a box whose corners lie in the rectangle
// holds nothing else.
void fitbox(InteractionFlats& f, int k, lanes xy, lanes base, lanemask ij)
{
    int i0, i1, j0, j1;
    flatrectangle(f, ij[0], ij[1], i0, i1, j0, j1);
    const float step = 0.1f;
    lanes edges = {base[0] + step * float(i0), base[1] + step * float(j0), base[0] + step * float(i1 + 1),
                   base[1] + step * float(j1 + 1)};
    const lanes want = {base[0], base[1], base[0], base[1]};
    const lanemask low = {i0, j0, i0, j0}, high = {i1, j1, i1, j1};
    lanemask right = {};
    for (int tries = 0; tries < 4; tries++) {
        lanes b, uv;
        const lanemask got = bumpcell(edges, b, uv);
        right = (got >= low) & (got <= high) & (b == want);
        if (lanebits(right) == 15) break;
        for (int e = 0; e < LaneCount; e++)
            if (!right[e]) edges[e] = std::nextafter(edges[e], e < 2 ? INFINITY : -INFINITY);
    }
    // An edge that would not fit gives way to the point itself, which lies in the rectangle.
    lanes b, uv;
    const lanemask got = bumpcell(edges, b, uv);
    right = (got >= low) & (got <= high) & (b == want);
    for (int e = 0; e < LaneCount; e++)
        if (!right[e]) edges[e] = xy[e & 1];
    f.lo[k] = lanes{edges[0], edges[1], -FLT_MAX, 0};
    f.hi[k] = lanes{edges[2], edges[3], FLT_MAX, 0};
}

// The bump grid's height (centimetres) at the fraction fu, fv of the cell i, j, and the slope of
// the triangle it lies in.
inline float bumpheight(const interaction& table, int i, int j, float fu, float fv, vec3& slope)
{
    const auto& G = table.BumpGrid;
    if (fu + fv < 1) {
        slope = {G[i][j] - G[i + 1][j], G[i][j] - G[i][j + 1], 0};
        return (1 - fu - fv) * G[i][j] + fu * G[i + 1][j] + fv * G[i][j + 1];
    }
    slope = {G[i][j + 1] - G[i + 1][j + 1], G[i + 1][j] - G[i + 1][j + 1], 0};
    return (fu + fv - 1) * G[i + 1][j + 1] + (1 - fv) * G[i + 1][j] + (1 - fu) * G[i][j + 1];
}

// Lowers the record by the bump grid's height (centimetres) under its first point, and a sweep's
// second point by the height under that one: a sweep whose first point moved onto a bump higher
// than the ground it left must still cross the ground between. With flats, a record found in a
// flat cell gets the box of its flat rectangle, as record k of the list.
[[gnu::noinline]] void bumprecord(const interaction& table, ContactRecord& r, InteractionFlats* flats = nullptr,
                                  int k = 0)
{
    // x, y, z and the float behind them; x and y are worked on side by side, with a sweep's
    // second point in lanes 2 and 3.
    lanes a, b;
    std::memcpy(&a, &r.point_a, sizeof a);
    std::memcpy(&b, &r.point_b, sizeof b);
    const lanemask finite = a * 0.0f == lanes{};
    if (!(finite[0] & finite[1] & finite[2])) return;
    const lanemask finiteb = b * 0.0f == lanes{};
    const bool sweep = r.sweep && finiteb[0] & finiteb[1] & finiteb[2];
    const lanes xy = sweep ? __builtin_shufflevector(a, b, 0, 1, 4, 5) : __builtin_shufflevector(a, a, 0, 1, 0, 1);
    lanes base, uv;
    const lanemask ij = bumpcell(xy, base, uv);
    const int i = ij[0], j = ij[1];
    const auto& G = table.BumpGrid;
    float bump = 0;
    vec3 slope;
    // Most of the grid is flat: there the height is 0 and the gradient -0.1 times a zero slope.
    if (flatcell(&G[i][j])) {
        r.bump_gradient = -0.1f * vec3{};
        if (flats) fitbox(*flats, k, xy, base, ij);
        if (!sweep) return;
    } else {
        bump = bumpheight(table, i, j, uv[0] - float(i), uv[1] - float(j), slope);
        r.bump_gradient = -0.1f * slope;
        r.point_a.z -= 0.01f * bump;
    }
    if (sweep) {
        if (flatcell(&G[ij[2]][ij[3]])) return;
        bump = bumpheight(table, ij[2], ij[3], uv[2] - float(ij[2]), uv[3] - float(ij[3]), slope);
    }
    r.point_b.z -= 0.01f * bump;
}

void probecontacts(dynamicsystem* d, InteractionFlats* flats = nullptr)
{
    if (flats) InteractionApplyBumpsWithin(&d->contact_table, flats);
    else InteractionApplyBumps(&d->contact_table);
    if (ContactProbe) ContactProbe(d->contact_table.contact_list);
}

inline constexpr int WingRunMax = 64;      // wings handed over at once
inline constexpr int WingPlanBatches = 16;   // batches of four wings gathered once per step

// The constants of the model's runs of wings, gathered once per step for all its substeps: a
// run whose batches did not fit has first -1 and gathers them itself.
struct wingplan {
    wingconstants batches[WingPlanBatches];
    struct {
        int first, count;
    } runs[WingPlanBatches];
    int runcount;
};

// Takes the run of consecutive wings that starts at p (at most WingRunMax of them) and moves p
// past it; the plan and the substep split the list alike.
int takewingrun(object*& p, wing* (&run)[WingRunMax])
{
    int n = 0;
    for (; p && p->kind == PartKindWing && n < WingRunMax; p = p->next) run[n++] = static_cast<wing*>(p);
    return n;
}

void planwings(dynamicsystem* d, wingplan& plan)
{
    plan.runcount = 0;
    int used = 0;
    for (object* p = d->parts; p && plan.runcount < WingPlanBatches;) {
        if (p->kind != PartKindWing) {
            p = p->next;
            continue;
        }
        wing* run[WingRunMax];
        const int n = takewingrun(p, run);
        const int got = WingGatherRun(run, n, plan.batches + used, WingPlanBatches - used);
        plan.runs[plan.runcount++] = {got < 0 ? -1 : used, got < 0 ? 0 : got};
        if (got > 0) used += got;
    }
}

// Each part's force model in list order; a run of wings goes four at a time, with the
// constants of the plan when there is one, writing its outputs back only when told.
void advanceparts(dynamicsystem* d, float h, const wingplan* plan, bool writeback)
{
    int runindex = 0;
    for (object* p = d->parts; p;) {
        switch (p->kind) {
        case PartKindWing: {
            wing* run[WingRunMax];
            const int n = takewingrun(p, run);
            if (plan && runindex < plan->runcount && plan->runs[runindex].first >= 0)
                WingAdvanceRun(run, n, d, h, plan->batches + plan->runs[runindex].first, plan->runs[runindex].count,
                               writeback);
            else
                WingAdvanceRun(run, n, d, h, nullptr, 0, writeback);
            runindex++;
            continue;
        }
        case PartKindTip: TipAdvance(static_cast<tip*>(p), d, h); break;
        case PartKindFuselage: FuselageAdvance(static_cast<fuselage*>(p), d, h); break;
        default: p->Advance(d, h); break;
        }
        p = p->next;
    }
}

// What a substep changes and must give back when it produced a non-finite number.
struct motion {
    vec3 position, previous_position, velocity, angular_velocity, body_angular_velocity;
    vec3 forward, side, up;
};

motion savemotion(const dynamicsystem* d)
{
    return {d->position, d->previous_position, d->velocity, d->angular_velocity,
            d->body_angular_velocity, d->forward, d->side, d->up};
}

void restoremotion(dynamicsystem* d, const motion& m)
{
    d->position = m.position;
    d->previous_position = m.previous_position;
    d->velocity = m.velocity;
    d->angular_velocity = m.angular_velocity;
    d->body_angular_velocity = m.body_angular_velocity;
    d->forward = m.forward;
    d->side = m.side;
    d->up = m.up;
    d->acceleration = d->angular_acceleration = {};
    d->world_force = d->world_torque = d->body_force = d->body_torque = {};
    d->air_velocity = d->body_air_velocity = d->body_velocity = {};
    DynamicSystemBuildMatrices(d);
}

// x * 0 is 0 for every finite x and NaN for an infinity or a NaN.
inline float zeroiffinite(vec3 v) { return v.x * 0.0f + v.y * 0.0f + v.z * 0.0f; }

bool finitemotion(const dynamicsystem* d)
{
    return zeroiffinite(d->position) + zeroiffinite(d->velocity) + zeroiffinite(d->body_angular_velocity) +
               zeroiffinite(d->angular_velocity) + zeroiffinite(d->forward) + zeroiffinite(d->side) +
               zeroiffinite(d->up) + zeroiffinite(d->acceleration) + zeroiffinite(d->angular_acceleration) ==
           0;
}

// Level, at rest, lowered onto the ground below (or 2.2 m down when there is none).
void DynamicSystemSettle(dynamicsystem* d)
{
    d->up = {0, 0, 1};
    vec3 side = cross(d->up, d->forward);
    if (!(length(side) > DegenerateLength)) {
        // A vertical nose has no heading to keep.
        d->forward = {1, 0, 0};
        side = cross(d->up, d->forward);
    }
    d->side = (1 / length(side)) * side;
    d->forward = cross(d->side, d->up);

    d->velocity = d->body_velocity = d->angular_velocity = d->body_angular_velocity = {};
    DynamicSystemBuildMatrices(d);
    d->state = DynamicsFlying;
    DynamicSystemResetParts(d);

    d->previous_position = d->position;
    const float z0 = d->position.z;
    // Far below the origin a float no longer changes by a settling step; the count of steps,
    // not the height, then ends the search.
    const int steps = int(std::lround(SettleDepth / SettleStep));
    for (int k = 0; k < steps; k++) {
        LoadQueueRewind();
        for (object* p = d->parts; p; p = p->next) p->Advance(d, SettleStep);
        d->position.z -= SettleStep;
        sweepcentre(d);
        probecontacts(d);
        if (hascontact(d->contact_table)) break;
        if (z0 - d->position.z >= SettleDepth) break;
    }
    d->position.z += SettleLift;
    DynamicSystemResetParts(d);
}

}   // namespace

// ---------------------------------------------------------------------------------------------
// The contact table

void InteractionClear(interaction* table)
{
    for (int32_t& u : table->in_use) u = 0;
    table->contact_list = nullptr;
}

int32_t InteractionAddContact(interaction* table, vec3 a, vec3 b)
{
    for (int32_t i = 0; i < InteractionContacts; i++) {
        if (table->in_use[i]) continue;
        table->in_use[i] = 1;
        ContactRecord& r = table->contacts[i];
        r.point_a = a;
        r.point_b = b;
        r.sweep = false;
        r.next = table->contact_list;
        table->contact_list = &r;
        return i;
    }
    return -1;
}

int32_t InteractionAddSweep(interaction* table, vec3 a, vec3 b)
{
    const int32_t i = InteractionAddContact(table, a, b);
    if (i >= 0) table->contacts[i].sweep = true;
    return i;
}

void InteractionResetBumps(interaction* table)
{
    for (auto& row : table->BumpGrid)
        for (float& cell : row) cell = 0;
    table->BumpGrid[4][4] = table->BumpGrid[4][5] = table->BumpGrid[5][4] = table->BumpGrid[5][5] = 1.0f;
}

void InteractionApplyBumps(interaction* table)
{
    for (ContactRecord* r = table->contact_list; r; r = r->next) bumprecord(*table, *r);
}

void InteractionApplyBumpsWithin(interaction* table, InteractionFlats* flats)
{
    InteractionFlats& f = *flats;
    int k = 0;
    for (ContactRecord* r = table->contact_list; r; r = r->next, k++) {
        // A record whose first point lies in its box (and is finite: z between the largest
        // floats of either sign) stays on flat ground, and so does a sweep whose second point
        // lies there too.
        if (k < InteractionContacts) {
            auto inbox = [&](const vec3& point) {
                lanes p;
                std::memcpy(&p, &point, sizeof p);
                return (lanebits((p >= f.lo[k]) & (p <= f.hi[k])) & 7) == 7;
            };
            if (inbox(r->point_a) && (!r->sweep || inbox(r->point_b))) {
                r->bump_gradient = -0.1f * vec3{};
                continue;
            }
            bumprecord(*table, *r, &f, k);
        } else {
            bumprecord(*table, *r);
        }
    }
}

void ContactProbeNone(ContactRecord* list)
{
    for (ContactRecord* r = list; r; r = r->next) r->hits = 0;
}

void ContactProbeFlatGround(ContactRecord* list)
{
    for (ContactRecord* r = list; r; r = r->next) {
        r->hits = 0;
        const float a = r->point_a.z, b = r->point_b.z;
        if (a * b < 0) {
            r->hits = 1;
            r->hit_normal[0] = {0, 0, a > 0 ? 1.0f : -1.0f};
            r->hit_depth[0] = std::fabs(a);
            r->hit_surface[0] = 0;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The rigid body

bool DynamicSystemFlyable(const dynamicsystem* d)
{
    if (!d || !(d->mass > 0) || !std::isfinite(d->mass)) return false;
    for (int i = 0; i < 16; i++)
        if (!std::isfinite(d->inertia[i]) || !std::isfinite(d->inverse_inertia[i])) return false;
    return true;
}

void DynamicSystemBuildMatrices(dynamicsystem* d)
{
    // Whole columns at a time: the parts read them back as whole columns, which a column
    // written float by float would hold up.
    const lanes axes[4] = {{d->forward.x, d->forward.y, d->forward.z, 0}, {d->side.x, d->side.y, d->side.z, 0},
                           {d->up.x, d->up.y, d->up.z, 0}, {0, 0, 0, 1}};
    lanes rows[4];
    transpose(axes, rows);
    std::memcpy(d->body_to_world, axes, sizeof axes);
    std::memcpy(d->world_to_body, rows, sizeof rows);
}

void DynamicSystemResetParts(dynamicsystem* d)
{
    for (object* p = d->parts; p; p = p->next) p->Reset(d);
}

void DynamicSystemStorePose(dynamicsystem* d, AircraftState* a)
{
    const vec3 axes[4] = {d->forward, d->side, d->up, d->position};
    for (int c = 0; c < 4; c++) {
        a->pose_rows[0 * 4 + c] = axes[c].x;
        a->pose_rows[1 * 4 + c] = axes[c].y;
        a->pose_rows[2 * 4 + c] = axes[c].z;
    }
    a->velocity[0] = d->velocity.x;
    a->velocity[1] = d->velocity.y;
    a->velocity[2] = d->velocity.z;
    a->state = d->state;
}

namespace {

// The substeps of a frame go on after a crash; a later one must not turn a crash into water
// (a wheel in the sea, then the centre of gravity through it) into a crash on land.
void crash(dynamicsystem* d)
{
    if (!(d->state & DynamicsCrashed)) d->state = DynamicsCrashed;
}

// plan and flats: what SimulationStep gathered for all the substeps of its step, or null.
// Without last, a later substep of the step overwrites the wings' outputs: they need not be
// written.
void substep(dynamicsystem* d, float h, const wingplan* plan, InteractionFlats* flats, bool last = true)
{
    const motion before = savemotion(d);

    sweepcentre(d);
    probecontacts(d, flats);
    // The centre of gravity went through a surface.
    if (d->contact_table.contacts[0].hits != 0) crash(d);

    d->world_force = d->world_torque = d->body_torque = d->body_force = {};
    d->body_velocity = MatrixTurn(d->world_to_body, d->velocity);
    const vec3 w = WindAt(d);
    d->air_velocity = d->velocity + w;
    d->body_air_velocity = MatrixTurn(d->world_to_body, d->air_velocity);

    advanceparts(d, h, plan, last);

    d->body_torque += MatrixTurn(d->world_to_body, d->world_torque);
    d->acceleration = (1 / d->mass) * (d->world_force + MatrixTurn(d->body_to_world, d->body_force)) +
                      vec3{0, 0, -DynamicsGravity};
    const vec3 omega = d->body_angular_velocity;
    const vec3 momentum = MatrixTurn(d->inertia, omega);
    d->angular_acceleration = MatrixTurn(d->inverse_inertia, d->body_torque - cross(omega, momentum));

    // Turn the axes with the world angular velocity of the previous substep.
    const vec3 f = d->forward + h * cross(d->angular_velocity, d->forward);
    const vec3 s = d->side + h * cross(d->angular_velocity, d->side);

    // Explicit Euler: the position moves with the old velocity.
    d->position += h * d->velocity;
    d->velocity += h * d->acceleration;
    d->body_angular_velocity += h * d->angular_acceleration;

    d->forward = (1 / length(f)) * f;
    d->up = cross(d->forward, (1 / length(s)) * s);
    d->side = cross(d->up, d->forward);
    DynamicSystemBuildMatrices(d);
    d->angular_velocity = MatrixTurn(d->body_to_world, d->body_angular_velocity);

    // The root only for a square beyond the limit's square, which every faster spin has.
    const float spin = dot(d->angular_velocity, d->angular_velocity);
    if (spin > DynamicsMaxAngularSpeed * DynamicsMaxAngularSpeed && std::sqrt(spin) > DynamicsMaxAngularSpeed) crash(d);
    // NaN compares false with every limit and would fly on for ever: it ends the flight as a
    // crash, at the last finite pose.
    if (!finitemotion(d)) {
        restoremotion(d, before);
        crash(d);
    }
    if (d->state & DynamicsCrashed) DynamicSystemResetParts(d);
}

}   // namespace

void DynamicSystemSubstep(dynamicsystem* d, float h) { substep(d, h, nullptr, nullptr); }

// ---------------------------------------------------------------------------------------------
// Entry points

void SimulationSetPose(simulation* s, AircraftState* a)
{
    LoadQueueRewind();
    dynamicsystem* d = s->current = a->dynamics;
    if (d) {
        vec3 p = finiteor(posecolumn(a, 3), d->position);
        limitheight(p);
        d->position = p;
        // The previous position is where the next substep's sweep starts: left stale, the
        // sweep from the old place to the new one would crash into whatever lies between.
        d->previous_position = p;
        d->velocity = finiteor({a->velocity[0], a->velocity[1], a->velocity[2]}, {});
        const vec3 f = posecolumn(a, 0), sd = posecolumn(a, 1), u = posecolumn(a, 2);
        if (usableaxes(f, sd, u)) {
            d->forward = f;
            d->side = sd;
            d->up = u;
        }
        d->angular_velocity = d->body_angular_velocity = {};
        DynamicSystemBuildMatrices(d);
        d->density = DynamicsAirDensity;
        d->slipstream = {};
        DynamicSystemResetParts(d);
        d->state = DynamicsFlying;
        DynamicSystemStorePose(d, a);
    }
    LoadQueueEnd();
}

void SimulationReset(simulation* s, AircraftState* a)
{
    LoadQueueRewind();
    dynamicsystem* d = s->current = a->dynamics;
    if (d) {
        vec3 p = finiteor(posecolumn(a, 3), d->position);
        limitheight(p);
        d->position = p;
        d->forward = finiteor(posecolumn(a, 0), d->forward);
        d->density = DynamicsAirDensity;
        d->slipstream = {};
        for (int i = 0; i < 8; i++) ControlChannels[i] = 0;
        DynamicSystemSettle(d);
        d->state = DynamicsFlying;
        DynamicSystemStorePose(d, a);
    }
    LoadQueueEnd();
    HeadingLockActive = 0;
    ChannelSlew[1] = 1.0f;
}

void SimulationLaunch(simulation* s, AircraftState* a)
{
    LoadQueueRewind();
    dynamicsystem* d = s->current = a->dynamics;
    if (d) {
        d->position.z += DynamicsLaunchHeight;
        limitheight(d->position);
        d->previous_position = d->position;   // no sweep over the jump
        d->velocity = DynamicsLaunchSpeed * d->forward;
        d->state = DynamicsFlying;
        DynamicSystemStorePose(d, a);
    }
    LoadQueueEnd();
}

void SimulationStep(simulation* s, AircraftState* a)
{
    // A channel that is not a number would carry NaN into the wind and the forces.
    for (int i = 0; i < ControlChannelCount; i++)
        ControlChannels[i] = std::isfinite(a->channels[i]) ? a->channels[i] : 0.0f;
    WindSet(3.1415f * ControlChannels[30], 7.0f * ControlChannels[31]);

    dynamicsystem* d = s->current = a->dynamics;
    if (d) {
        float dt = a->dt;
        if (!(dt > 0) || !std::isfinite(dt)) dt = 0;
        const float limited = std::min(dt, DynamicsMaxStep);

        // Stick exponent on roll, pitch and yaw; a shaping that would divide by zero is left out.
        const float e = d->expo;
        for (int i = 1; i <= 3; i++) {
            const float c = ControlChannels[i];
            const float den = e * std::fabs(c) + 1;
            if (den > 0 && std::isfinite(e)) ControlChannels[i] = (1 + e) * c / den;
        }
        // Slew limits of the auxiliaries: channel 5 at most 2 per second, channel 4 at most 4.
        // They run on the limited step: the full step of a slow frame makes the filter's gain
        // 10 dt reach 2, where it oscillates without damping.
        ChannelSlew[1] += std::clamp(10 * (ControlChannels[5] - ChannelSlew[1]), -2.0f, 2.0f) * limited;
        ControlChannels[5] = ChannelSlew[1];
        ChannelSlew[0] += std::clamp(10 * (ControlChannels[4] - ChannelSlew[0]), -4.0f, 4.0f) * limited;
        ControlChannels[4] = ChannelSlew[0];

        d->height_above_ground = d->position.z - a->ground_height;
        const vec3 normal = {a->ground_normal[0], a->ground_normal[1], a->ground_normal[2]};
        const float k = std::min(dt, 1.0f);
        d->smoothed_ground_normal = (1 - k) * d->smoothed_ground_normal + k * normal;

        d->state = DynamicsFlying;
        a->dt = limited;
        if (!DynamicSystemFlyable(d)) {
            // Without a body (mass 0) there is nothing to integrate: a crash, not a NaN flight.
            d->state = DynamicsCrashed;
        } else {
            const int n = std::max(1, int(std::floor(1000 * limited)));
            const float h = limited / float(n);
            // No wing field and no bump changes during the step: its wings' constants and the bump
            // grid's flat parts are gathered once.
            static wingplan plan;
            planwings(d, plan);
            static InteractionFlats flats;
            InteractionPrepareFlats(&flats, &d->contact_table);
            for (int i = 0; i < n; i++) {
                LoadQueueRewind();
                substep(d, h, &plan, &flats, i == n - 1);
            }
        }
        DynamicSystemStorePose(d, a);
    }
    LoadQueueEnd();
}
