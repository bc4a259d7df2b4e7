// Force models of the lifting surfaces (wing) and the body (fuselage), and the two drawn control
// surfaces a wing drives: flap (turned about its Z axis) and brake (moved along its Z axis).
// All vectors in body axes, metres; forces go into the substep's body accumulators.
#pragma once

#include "dynamics/parts.h"

void WingInit(wing* w, dynamicsystem* d);
void WingAdvance(wing* w, dynamicsystem* d, float dt);
void FuselageAdvance(fuselage* f, dynamicsystem* d, float dt);
void FlapInit(flap* f, dynamicsystem* d);
void FlapAdvance(flap* f, dynamicsystem* d, float dt);
void BrakeInit(brake* b, dynamicsystem* d);
void BrakeAdvance(brake* b, dynamicsystem* d, float dt);
