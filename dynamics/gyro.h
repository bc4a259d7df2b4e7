// Parts that act on the control path or report to the display: the yaw gyro (rate or heading
// lock, writing the tail channels), the total-energy vario, and the four vectored-thrust
// nozzles with their throttle and nozzle-angle lag, mixing and rate damping.
#pragma once

#include "dynamics/parts.h"

inline constexpr int32_t GyroOutputChannel = 9;    // and TailRotorChannel
inline constexpr float GyroSpoolSpeed = 500.0f;    // rad/s of the engine below which lock waits

void GyroReset(gyro* g, dynamicsystem* d);
void GyroAdvance(gyro* g, dynamicsystem* d, float dt);
void VarioInit(vario* v, dynamicsystem* d);
void VarioReset(vario* v, dynamicsystem* d);
void VarioAdvance(vario* v, dynamicsystem* d, float dt);
void HarrierInit(harrier* h, dynamicsystem* d);
void HarrierReset(harrier* h, dynamicsystem* d);
void HarrierAdvance(harrier* h, dynamicsystem* d, float dt);
