// The drive train: the engine (fixed speed, or a throttled torque model loaded by the propeller
// and rotor that name it) and the propeller (momentum-theory thrust and load torque, the
// slipstream the wings read, its spinning drawn frame and blur disc).
#pragma once

#include "dynamics/parts.h"

// The speed (rad/s) of the last engine that stepped; the heading-lock gyro reads it.
extern float SharedEngineSpeed;

inline constexpr float PropellerAirDensity = 1.22f;   // kg/m3, fixed for propellers
inline constexpr int32_t TailRotorChannel = 11;       // a propeller here gives a moment, no force
inline constexpr int32_t TailSpinChannel = 12;        // the drawn spin of a tail propeller

void EngineInit(engine* e, dynamicsystem* d);
void EngineReset(engine* e, dynamicsystem* d);
void EngineAdvance(engine* e, dynamicsystem* d, float dt);
void PropellerInit(propeller* p, dynamicsystem* d);
void PropellerReset(propeller* p, dynamicsystem* d);
void PropellerAdvance(propeller* p, dynamicsystem* d, float dt);

// Momentum theory: the induced velocity through a disc of air mass rate rhoA (density x area)
// that gives thrust T (N) with axial air speed u (m/s) along the thrust axis.
float InducedVelocity(float thrust, float rhoA, float u);
