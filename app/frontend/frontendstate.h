// State the frontend windows share: the input device they edit and hand to a flight.
#pragma once

#include <cstdint>

struct zrinputdevice;

extern zrinputdevice* CurrentInputDevice;   // null until the first device search
extern int32_t InputDevicesSearched;        // 1 once the frontend has searched for devices
