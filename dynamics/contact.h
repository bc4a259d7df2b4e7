// Ground contact: the wheel (sprung and damped, steered, retractable, rolling or sticking) and
// the tip (a skid point whose force above its limit is a crash). Each owns segments in the
// contact table, writes them in world coordinates every step, and turns the hits the probe
// found on them in the next substep into forces.
#pragma once

#include "dynamics/parts.h"

inline constexpr int32_t SurfaceSpecial = 4;    // hit_surface bit: water and the like
inline constexpr float WheelStickSpeed = 0.01f; // m/s; a slower wheel point sticks

enum { FrictionFree = 0, FrictionRolling = 1, FrictionSticking = 2 };

void WheelInit(wheel* w, dynamicsystem* d);
void WheelReset(wheel* w, dynamicsystem* d);
void WheelAdvance(wheel* w, dynamicsystem* d, float dt);
void TipInit(tip* t, dynamicsystem* d);
void TipReset(tip* t, dynamicsystem* d);
void TipAdvance(tip* t, dynamicsystem* d, float dt);

// The index of the deepest of a record's hits (the first of equal depths), or -1 without hits.
int32_t ContactDeepestHit(const ContactRecord& r);
