/*
 * Defines the input device and search flag that frontend code shares.
 */
#include "app/frontend/frontendstate.h"

zrinputdevice* CurrentInputDevice = nullptr;
int32_t InputDevicesSearched = 0;
