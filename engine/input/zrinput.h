// Input devices: transmitter cable on the serial ports, joystick, calibration.
#pragma once

// Marks the serial port records closed and starts the joystick service.
void zrinput_init();
// Opens the joystick for the pass, if there is one.
void zrinput_findjoystick();
// Releases the pass's joystick (logs when there was one).
void zrinput_releasejoystick();
// Takes the joystick again after the window was activated.
void zrinput_acquirejoystick();
void zrinput_shutdowndirectinput();
// Closes every open serial port; each close ends its reader thread and waits for it.
void zrinput_closeallports();
