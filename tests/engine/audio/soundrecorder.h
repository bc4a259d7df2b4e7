// A sound device that only records what the slots ask of it, in the device's own units.
#pragma once

#include "engine/audio/zrsound.h"
#include "engine/audio/zrsoundbackend.h"

#include <map>
#include <vector>

// A frequency of -1 and an attenuation of 1 lie outside what the slots send, so a value that was
// never set cannot pass for a sent one.
struct recordedvoice {
    bool playing = false, loop = false, muted = false;
    int32_t hz = -1, attenuation = 1, starts = 0;
    float position[3] = {};
};

class soundrecorder : public zrsoundbackend {
public:
    int32_t result = opened;
    // Starts at 1 because a buffer of 0 means not loaded. It is never reset, so a sound loaded
    // again gets a new key.
    uint32_t next = 1;
    std::map<uint32_t, recordedvoice> voices;
    std::vector<float> listener;
    int32_t open() override { return result; }
    void close() override { voices.clear(); }
    // The voice is entered even when count is 0 and the load reports failure.
    bool load(zrsoundslot* s, const int16_t*, uint32_t count, uint32_t) override
    {
        s->source = s->buffer = next++;
        voices[s->source] = recordedvoice{};
        return count > 0;
    }
    void unload(zrsoundslot* s) override { voices.erase(s->source); }
    void play(zrsoundslot* s, bool loop) override
    {
        recordedvoice& v = voices.at(s->source);
        // Counts only changes from stopped to playing; a play call on a running voice just updates
        // its loop flag.
        if (!v.playing) v.starts++;
        v.playing = true;
        v.loop = loop;
    }
    void stop(zrsoundslot* s) override { voices.at(s->source).playing = false; }
    void setfrequency(zrsoundslot* s, int32_t hz) override { voices.at(s->source).hz = hz; }
    void setattenuation(zrsoundslot* s, int32_t a) override { voices.at(s->source).attenuation = a; }
    void setposition(zrsoundslot* s, const float p[3], bool muted) override
    {
        recordedvoice& v = voices.at(s->source);
        for (int i = 0; i < 3; i++) v.position[i] = p[i];
        v.muted = muted;
    }
    void setlistener(const float p[3], const float* front, const float* top) override
    {
        listener.assign(p, p + 3);
        // Leaves 3 values without an orientation and 9 with one; top is read only when front is
        // given.
        if (front) listener.insert(listener.end(), {front[0], front[1], front[2], top[0], top[1], top[2]});
    }
};
