// What a sounding part (engine, propeller, rotor, vectored thrust) asks of its sound: rows of
// sound commands that the application runs. The dynamics never call the sound module.
#pragma once

#include "dynamics/parts.h"

// Registers "sound/<SoundFile>.wav" through the loader's RunLoadQueue; an empty SoundFile
// leaves the part silent.
void PartSoundLoad(sound* s);
// Starts the part's sound looping at volume 0 and the base frequency.
void PartSoundRestart(sound* s);
// Pitch and volume are limited to 0..1; frequency = base + pitch x shift. Appends one apply row
// to the LoadQueue.
void PartSoundSet(sound* s, float pitch, float volume);
// The same without limiting: volume and frequency in Hz as given.
void PartSoundApply(sound* s, float frequency, float volume);
// Gives the part's slot back when its model is freed; the part is silent afterwards.
void PartSoundRelease(sound* s);
// The sound record of a sounding part (engine, propeller, rotor, vario, harrier), else null.
sound* PartSoundOf(object* part);
