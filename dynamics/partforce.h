// Small steps that every force model takes: the control curve, a force added at a point, a
// guarded normalisation and a body point in world coordinates.
#pragma once

#include "dynamics/lanes.h"
#include "dynamics/parts.h"
#include "dynamics/vecmath.h"

#include <cstring>

// c0 + c1 x + c2 x^2 + c3 x^3
inline float PartCubic(float x, float c0, float c1, float c2, float c3)
{
    return c0 + x * (c1 + x * (c2 + x * c3));
}

// Adds force F at point P (body axes) to the substep's accumulators.
inline void PartAddForce(dynamicsystem* d, vec3 F, vec3 P)
{
    d->body_force += F;
    d->body_torque += cross(P, F);
}

// The unit vector along v; a vector too short to have a direction gives the fallback.
inline vec3 PartNormalise(vec3 v, vec3 fallback)
{
    const float l = length(v);
    return l > 1e-12f && std::isfinite(l) ? (1 / l) * v : fallback;
}

// p + body_to_world P, the three components side by side (each lane the same operations as
// MatrixTurn's).
inline vec3 PartWorldPoint(const dynamicsystem* d, vec3 P)
{
    lanes column[3];
    std::memcpy(column, d->body_to_world, sizeof column);
    // Float by float: the integrator writes the position so, and a load of four floats across
    // such stores waits for them to reach the cache.
    const lanes p = {d->position.x, d->position.y, d->position.z, 0};
    const lanes w = p + (column[0] * P.x + column[1] * P.y + column[2] * P.z);
    return {w[0], w[1], w[2]};
}
