// The OpenAL device under the sound slots. Tests derive from it to render into memory through
// the loopback device.
#pragma once

#include "engine/audio/zrsoundbackend.h"

#include <AL/al.h>
#include <AL/alc.h>

class zrsoundopenal : public zrsoundbackend {
public:
    int32_t open() override;
    void close() override;
    bool load(zrsoundslot* s, const int16_t* samples, uint32_t count, uint32_t rate) override;
    void unload(zrsoundslot* s) override;
    void play(zrsoundslot* s, bool loop) override;
    void stop(zrsoundslot* s) override;
    void setfrequency(zrsoundslot* s, int32_t hz) override;
    void setattenuation(zrsoundslot* s, int32_t hundredthsdb) override;
    void setposition(zrsoundslot* s, const float p[3], bool muted) override;
    void setlistener(const float p[3], const float* front, const float* top) override;

protected:
    // The default output device, and the attributes of its context (null-terminated).
    virtual ALCdevice* opendevice();
    virtual const ALCint* contextattributes();
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
};
