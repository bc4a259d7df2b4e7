// Input devices. The joystick and the transmitter cable come with their own modules; until
// then the engine's passes find no device.
#include "engine/input/zrinput.h"

void zrinput_init() {}
void zrinput_findjoystick() {}
void zrinput_releasejoystick() {}
void zrinput_acquirejoystick() {}
void zrinput_shutdowndirectinput() {}
void zrinput_closeallports() {}
