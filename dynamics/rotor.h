// The helicopter main rotor: collective to thrust and load torque by momentum and blade
// element theory, ground effect, translational lift, cyclic loss, the tip-path plane tilted by
// the cyclic against damping and relaxed toward the vertical, the hub moment; and the fixed
// collective of the small indoor helicopters with their random gusts.
#pragma once

#include "dynamics/parts.h"

// Written by the gyro: how fast (1/s) the disc returns to the vertical by itself.
extern float RotorRelaxRate;

// One for all rotors and models; it runs on from model to model. Gusts draw zrsystem_random,
// so a seeded random source and a zeroed state repeat them exactly.
struct rotorgust {
    float tA, tB, tC;   // s since the last draw of the drift target, roll gust, pitch gust
    float gA, gR, gN;   // drift target; roll and pitch cyclic offsets
    float drift;        // smoothed drift of the collective
};
extern rotorgust RotorGustState;

void RotorInit(rotor* r, dynamicsystem* d);
void RotorReset(rotor* r, dynamicsystem* d);
void RotorAdvance(rotor* r, dynamicsystem* d, float dt);
void RotorAdvanceFixedPitch(rotor* r, dynamicsystem* d, float dt);
