// Sound slots: short WAV samples registered once by path, loaded when a flight starts, played
// once or looped at a position with the volume, pitch and Doppler shift the application sets.
// Without a device every call does nothing and the program runs silent.
#pragma once

#include <cstdint>

enum { zrsound_slotcount = 128, zrsound_namesize = 256 };

// One registered sound. The application (and the parts, through their sound rows) set
// basefrequency and volume; the module applies them at the next play or update.
struct zrsoundslot {
    float basefrequency = 0;   // Hz, with source and listener at rest; 0 plays the file's own rate
    float volume = 0;          // 0..1
    float distance = 0;        // metres to the listener at the last play or update
    int32_t playing = 0;       // a looped sound meant to play (resumed after a pause)
    int32_t looping = 0;
    uint32_t filesize = 0;
    float position[3] = {};
    unsigned char* image = nullptr;   // the whole WAV file, only while it loads
    uint32_t source = 0;              // device handles, 0 when not loaded
    uint32_t buffer = 0;
    char name[zrsound_namesize] = {};   // empty: a free slot
};

enum {
    zrsound_playloop = 40,
    zrsound_playonce = 41,
    zrsound_stoppause = 44,
    zrsound_stopclear = 45,
};

extern zrsoundslot zrsound_slots[zrsound_slotcount];
extern float zrsound_listenerposition[3];

// Clears the whole table of sound slots and the listener's place (program start).
void zrsound_clearslots();
// Opens the sound device of a pass; a missing device leaves the pass silent.
void zrsound_init();
// Releases the device and every slot's sample data; names and play state stay.
void zrsound_shutdown();
// 1 while a device is open.
int32_t zrsound_hasdevice();
// Takes a free slot for the sound file at path; null when none is left. Works without a device.
zrsoundslot* zrsound_register(const char* path);
// Gives a slot back: stops it, drops its data and its name. Models call it when they are freed,
// so that loading models again and again does not use the table up.
void zrsound_release(zrsoundslot* slot);
// Loads every registered file that is not loaded yet (flight start or restore).
void zrsound_loadall();
void zrsound_play(zrsoundslot* slot, int32_t mode, const float position[3], const float velocity[3], int32_t enabled);
// Per frame: volume, frequency with the Doppler shift from the change of distance over dt
// seconds, and the position, which takes effect at the next zrsound_setlistener.
void zrsound_update(zrsoundslot* slot, const float position[3], const float velocity[3], float dt);
// Moves the listener (front and top: its orientation; the second vector is not used) and
// applies every position the updates left pending.
void zrsound_setlistener(const float position[3], const float unused[3], const float front[3], const float top[3]);
void zrsound_stop(zrsoundslot* slot);
// Stops every sound; zrsound_stopclear also forgets the looped ones. 0 without a device.
int32_t zrsound_stopall(int32_t mode);
// Restarts, from their beginning, the looped sounds meant to play. 0 without a device.
int32_t zrsound_resumeall();
