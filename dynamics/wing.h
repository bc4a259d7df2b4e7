// Force models of the lifting surfaces (wing) and the body (fuselage), and the two drawn control
// surfaces a wing drives: flap (turned about its Z axis) and brake (moved along its Z axis).
// All vectors in body axes, metres; forces go into the substep's body accumulators.
#pragma once

#include "dynamics/lanes.h"
#include "dynamics/parts.h"

void WingInit(wing* w, dynamicsystem* d);
void WingAdvance(wing* w, dynamicsystem* d, float dt);
// The fields of four wings side by side, as the force formula reads them, in runs of four
// consecutive floats turned into rows of lanes.
struct wingconstants {
    const wing* lane[LaneCount];
    lanes frame[4][4], coefficients[6][4], area[4], stall[4], spoiler[4];
};
// Gathers the constants of the batches WingAdvanceRun makes of these wings, into out; returns
// how many, or -1 when they need more than room.
int WingGatherRun(wing* const* wings, int count, wingconstants* out, int room);
// WingAdvance on each of count wings in turn, computed four at a time: the wings must follow
// each other in the part list, so that no other part runs between them. The batches that
// WingGatherRun gathered for the same wings, while no field of theirs changed, spare the
// gathering. Without writeback the wings' output fields (V, Vn, L, D, X0, Z0, Ca0, Cw0) keep
// their values, for a substep whose outputs a later one of the same step overwrites.
void WingAdvanceRun(wing* const* wings, int count, dynamicsystem* d, float dt,
                    const wingconstants* gathered = nullptr, int gatheredcount = 0, bool writeback = true);
void FuselageAdvance(fuselage* f, dynamicsystem* d, float dt);
void FlapInit(flap* f, dynamicsystem* d);
void FlapAdvance(flap* f, dynamicsystem* d, float dt);
void BrakeInit(brake* b, dynamicsystem* d);
void BrakeAdvance(brake* b, dynamicsystem* d, float dt);
