#include "dynamics/wind.h"

#include "dynamics/lanes.h"
#include "dynamics/vecmath.h"

#include <algorithm>
#include <cmath>
#include <cstring>

wind TheWind;

void WindSet(float direction, float speed)
{
    TheWind.direction = direction;
    TheWind.speed = speed;
    TheWind.wind_vector = speed * vec3{std::sin(direction), std::cos(direction), 0};
}

namespace {

// What the height above the ground gives the wind: how far it follows its own direction rather
// than the ground, and how far the thermals have built up. The height changes once a frame:
// the last one's factors serve all its substeps.
struct heightfactors {
    float height = NAN;   // m; a NaN matches no height, not even its own
    float follow = 0, build = 0;
};

const heightfactors& factorsat(float hg)
{
    static heightfactors last;
    if (std::memcmp(&last.height, &hg, sizeof hg) == 0 && hg == hg) return last;
    last.height = hg;
    const float t = std::max(0.005f * hg, 0.0f);
    last.follow = t / (t + 1);
    if (hg > 427) last.follow = 1;
    last.build = std::clamp(hg / 20, 0.0f, 1.0f);
    return last;
}

}   // namespace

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
    // Thermals build up over the first 20 m above the ground.
    const heightfactors& k = factorsat(hg);
    vec3 w = k.follow * W + (1 - k.follow) * TheWind.ground_parallel;

    // The thermals side by side (the fourth lane repeats the first and is left out); they lean
    // downwind with height.
    const float lean = 0.4f * z;
    const lanes cx = {ThermalCentres[0].x, ThermalCentres[1].x, ThermalCentres[2].x, ThermalCentres[0].x};
    const lanes cy = {ThermalCentres[0].y, ThermalCentres[1].y, ThermalCentres[2].y, ThermalCentres[0].y};
    const lanes dx = (broadcast(p.x) - cx) + broadcast(lean * W.x);
    const lanes dy = (broadcast(p.y) - cy) + broadcast(lean * W.y);
    const lanes reach = (dx * dx + dy * dy) / broadcast(ThermalRadius * ThermalRadius);
    const lanes lift = broadcast(k.build) * (broadcast(1.0f) - reach);
    const lanes up = lift < 0 ? lanes{} : lift;
    float S = 0;
    for (int i = 0; i < 3; i++) S += up[i];
    if (z > 247) S *= 1 + 0.02f * (247 - z);   // fades out between 247 and 297 m
    S = std::max(S, 0.0f);
    w.z -= ThermalLift * S;

    TheWind.wind_term = w;
    return w;
}
