// Joysticks and game controllers over SDL2, for the input module.
#pragma once

#include <cstdint>

// Starts the joystick subsystem (it keeps reading while the window is in the background);
// 0 on failure.
int32_t zrplatform_joystickinit();
void zrplatform_joystickquit();
int32_t zrplatform_joystickcount();
// Opens attached joystick number index; null when it cannot be opened.
void* zrplatform_joystickopen(int32_t index, int32_t* axes, int32_t* buttons);
void zrplatform_joystickclose(void* joystick);
// Latches the current state; 0 when the joystick has gone (unplugged).
int32_t zrplatform_joystickupdate(void* joystick);
// Axis position -32768..32767 and button state 0/1 of the latched state; indexes the device
// does not have read as centred and released.
int32_t zrplatform_joystickaxis(void* joystick, int32_t axis);
int32_t zrplatform_joystickbutton(void* joystick, int32_t button);
