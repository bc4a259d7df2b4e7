// Loading the OpenGL driver ahead of the first OpenGL window, on a thread of its own.
#pragma once

// Starts the load once a process; does nothing when the driver cannot be known beforehand.
void zrplatform_preloadgl();
// Waits until a started load has ended.
void zrplatform_joinpreload();
