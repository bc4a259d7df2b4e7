#include "dynamics/wind.h"

#include "dynamics/vecmath.h"

#include <algorithm>
#include <cmath>

wind TheWind;

void WindSet(float direction, float speed)
{
    TheWind.direction = direction;
    TheWind.speed = speed;
    TheWind.wind_vector = speed * vec3{std::sin(direction), std::cos(direction), 0};
}

vec3 WindAt(const dynamicsystem* d)
{
    const vec3 p = d->position;
    const float z = p.z;
    const float hg = d->height_above_ground;
    const vec3 n = d->smoothed_ground_normal;

    // The wind grows by its own value every 250 m of height.
    const vec3 W = (1 + z / 250) * TheWind.wind_vector;
    TheWind.ground_parallel = W - dot(n, W) * n;

    // Near the ground the wind follows it; at 200 m above it half the normal part is back.
    const float t = std::max(0.005f * hg, 0.0f);
    float f = t / (t + 1);
    if (hg > 427) f = 1;
    vec3 w = f * W + (1 - f) * TheWind.ground_parallel;

    // Thermals build up over the first 20 m above the ground and lean downwind with height.
    const float c = std::clamp(hg / 20, 0.0f, 1.0f);
    float S = 0;
    for (const vec3& centre : ThermalCentres) {
        const float dx = p.x - centre.x + 0.4f * z * W.x;
        const float dy = p.y - centre.y + 0.4f * z * W.y;
        S += std::max(c * (1 - (dx * dx + dy * dy) / (ThermalRadius * ThermalRadius)), 0.0f);
    }
    if (z > 247) S *= 1 + 0.02f * (247 - z);   // fades out between 247 and 297 m
    S = std::max(S, 0.0f);
    w.z -= ThermalLift * S;

    TheWind.wind_term = w;
    return w;
}
