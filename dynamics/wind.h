// Wind and thermals: the pilot's wind, growing with height and following the ground near it, and
// three fixed thermals that lift the air over circles of 100 m radius.
#pragma once

#include "dynamics/parts.h"

extern wind TheWind;

// direction in radians names where the wind comes from; speed in m/s.
void WindSet(float direction, float speed);
// Minus the air's own motion at the aircraft (world axes, m/s): the integrator adds it to the
// velocity to get the velocity relative to the air. Also kept in TheWind.wind_term.
vec3 WindAt(const dynamicsystem* d);

inline constexpr float ThermalRadius = 100.0f;   // m
inline constexpr float ThermalLift = 3.0f;       // m/s at a centre
inline constexpr vec3 ThermalCentres[3] = {{-500, 25, 0}, {400, 1025, 0}, {280, -15, 0}};
