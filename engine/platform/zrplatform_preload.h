// Loading the OpenGL driver ahead of the first OpenGL window, on a thread of its own.
#pragma once

// Starts the load once a process; does nothing when the driver cannot be known beforehand.
// While it runs, every library load and every new thread of the process waits for it: start
// it after the window system is up and after the threads the start-up needs are running.
void zrplatform_preloadgl();
// Waits until a started load has ended.
void zrplatform_joinpreload();
