// The device under the sound slots. OpenAL in the program; tests put a recorder here to check
// the slot rules in device units (whole hertz, hundredths of a decibel).
#pragma once

#include <cstdint>

struct zrsoundslot;

class zrsoundbackend {
public:
    enum { opened = 0, nodevice = 1, nocontext = 2 };
    virtual ~zrsoundbackend() = default;
    virtual int32_t open() = 0;
    virtual void close() = 0;
    // Makes the slot's buffer and source from mono 16-bit samples; false leaves the slot unloaded.
    virtual bool load(zrsoundslot* s, const int16_t* samples, uint32_t count, uint32_t rate) = 0;
    virtual void unload(zrsoundslot* s) = 0;
    // Starts from the current position; a sound already playing goes on and takes the loop flag.
    virtual void play(zrsoundslot* s, bool loop) = 0;
    virtual void stop(zrsoundslot* s) = 0;   // and back to the beginning
    virtual void setfrequency(zrsoundslot* s, int32_t hz) = 0;   // 0: the file's own rate
    virtual void setattenuation(zrsoundslot* s, int32_t hundredthsdb) = 0;   // -10000..0
    // muted: beyond the greatest distance, where a sound is not heard at all.
    virtual void setposition(zrsoundslot* s, const float p[3], bool muted) = 0;
    // front and top as the application gives them (top is the listener's down direction in the
    // world's right-handed frame); null keeps the orientation.
    virtual void setlistener(const float p[3], const float* front, const float* top) = 0;
};

// Null puts the OpenAL device back. Only while no device is open.
void zrsound_setbackend(zrsoundbackend* backend);
zrsoundbackend* zrsound_openal();

// Distances of every sound, metres: full volume up to the first, silent beyond the second.
inline constexpr float zrsound_mindistance = 14.0f;
inline constexpr float zrsound_maxdistance = 600.0f;
inline constexpr float zrsound_rolloff = 0.5f;
