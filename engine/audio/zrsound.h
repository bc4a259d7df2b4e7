// Sound slots.
#pragma once

#include <cstdint>

// One registered sound. The application (and the parts, through their sound rows) set
// basefrequency and volume; the module applies them at the next play or update.
struct zrsoundslot {
    float basefrequency = 0;   // Hz, with source and listener at rest
    float volume = 0;          // 0..1
    float distance = 0;        // metres to the listener at the last play or update
    int32_t playing = 0;       // a looped sound meant to play (resumed after a pause)
    int32_t looping = 0;
    uint32_t filesize = 0;
    float position[3] = {};
    unsigned char* image = nullptr;   // the whole WAV file, while loaded
    uint32_t source = 0;              // backend handles, 0 when not loaded
    uint32_t buffer = 0;
    char name[64] = {};               // empty: a free slot
};

// Clears the whole table of sound slots (program start).
void zrsound_clearslots();
// Opens the sound device of a pass; a missing device leaves the pass silent.
void zrsound_init();
void zrsound_shutdown();
