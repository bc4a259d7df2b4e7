// Sound slots.
#pragma once

// Clears the whole table of sound slots (program start).
void zrsound_clearslots();
// Opens the sound device of a pass; a missing device leaves the pass silent.
void zrsound_init();
void zrsound_shutdown();
