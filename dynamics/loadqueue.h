// Sound command rows: the dynamics never call the sound module; the parts write rows that the
// application runs (its RunLoadQueue for registrations, its sound update after every step).
#pragma once

#include <cstdint>

struct zrsoundslot;

enum {
    SoundStop = 100,
    SoundPlayOnce = 101,
    SoundPlayLooped = 102,
    SoundApply = 103,      // apply the slot's volume and frequency
    SoundRegister = 104,   // register "sound/<subject>.wav" and store the slot at result
    SoundRelease = 105,    // give the slot back: its model is freed
    SoundEnd = 110,
};

struct SoundCommand {
    int32_t code;
    void* subject;          // the zrsoundslot, or for SoundRegister the sound's name text
    zrsoundslot** result;   // SoundRegister only
};

enum { LoadQueueRows = 64 };
extern SoundCommand LoadQueue[LoadQueueRows];
extern int32_t LoadQueueCursor;   // the next free row

void LoadQueueRewind();
// Appends a row; a full list keeps its last row for the end mark and drops the row.
void LoadQueueAppend(int32_t code, void* subject, zrsoundslot** result);
// Writes the end mark at the cursor without moving it.
void LoadQueueEnd();
