// Sound slots on OpenAL Soft: one buffer and one source per loaded slot. The slots' own Doppler
// shift replaces OpenAL's, and the inverse distance law with its clamp matches the slots'
// distances.
#include "engine/audio/zrsoundopenal.h"

#include "engine/audio/zrsound.h"

#include <AL/alext.h>
#include <AL/efx.h>

#include <cmath>

namespace {

// Positions come in the left-handed sense (right ear along top x front); OpenAL's right ear
// lies along at x up, so up is the reversed top.
void orientation(const float* front, const float* top, float out[6])
{
    for (int i = 0; i < 3; i++) {
        out[i] = front[i];
        out[3 + i] = -top[i];
    }
}

}   // namespace

ALCdevice* zrsoundopenal::opendevice() { return alcOpenDevice(nullptr); }

const ALCint* zrsoundopenal::contextattributes()
{
    // No head-related filtering: plain panning between the speakers. No effect sends either:
    // each of the mixer's voices would carry their state (about 0.8 MB in all) for nothing.
    static const ALCint attributes[] = {ALC_HRTF_SOFT, ALC_FALSE, ALC_MAX_AUXILIARY_SENDS, 0, 0};
    return attributes;
}

int32_t zrsoundopenal::open()
{
    device = opendevice();
    if (!device) return nodevice;
    context = alcCreateContext(device, contextattributes());
    if (!context || !alcMakeContextCurrent(context)) return nocontext;
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    alDopplerFactor(0);
    return opened;
}

void zrsoundopenal::close()
{
    alcMakeContextCurrent(nullptr);
    if (context) alcDestroyContext(context);
    if (device) alcCloseDevice(device);
    context = nullptr;
    device = nullptr;
}

bool zrsoundopenal::load(zrsoundslot* s, const int16_t* samples, uint32_t count, uint32_t rate)
{
    if (!context || count == 0 || count > INT32_MAX / 2 || rate > INT32_MAX) return false;
    alGetError();
    ALuint buffer = 0, source = 0;
    alGenBuffers(1, &buffer);
    alBufferData(buffer, AL_FORMAT_MONO16, samples, ALsizei(count * 2), ALsizei(rate));
    bool ok = alGetError() == AL_NO_ERROR;
    if (ok) {
        alGenSources(1, &source);
        ok = alGetError() == AL_NO_ERROR;
    }
    if (!ok) {
        if (source) alDeleteSources(1, &source);
        alDeleteBuffers(1, &buffer);
        return false;
    }
    alSourcei(source, AL_BUFFER, ALint(buffer));
    alSourcef(source, AL_REFERENCE_DISTANCE, zrsound_mindistance);
    alSourcef(source, AL_MAX_DISTANCE, zrsound_maxdistance);
    alSourcef(source, AL_ROLLOFF_FACTOR, zrsound_rolloff);
    alSourcei(source, AL_SOURCE_RELATIVE, AL_FALSE);
    s->buffer = buffer;
    s->source = source;
    return true;
}

void zrsoundopenal::unload(zrsoundslot* s)
{
    if (!context) return;
    ALuint source = s->source, buffer = s->buffer;
    if (source) {
        alSourceStop(source);
        alDeleteSources(1, &source);
    }
    if (buffer) alDeleteBuffers(1, &buffer);
}

void zrsoundopenal::play(zrsoundslot* s, bool loop)
{
    // Playing again must not restart a sound that plays: the parts restart their loops at
    // every reset.
    ALint state = 0;
    alGetSourcei(s->source, AL_SOURCE_STATE, &state);
    alSourcei(s->source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    if (state != AL_PLAYING) alSourcePlay(s->source);
}

void zrsoundopenal::stop(zrsoundslot* s)
{
    alSourceStop(s->source);
    alSourceRewind(s->source);
}

void zrsoundopenal::setfrequency(zrsoundslot* s, int32_t hz)
{
    ALint rate = 0;
    alGetBufferi(s->buffer, AL_FREQUENCY, &rate);
    alSourcef(s->source, AL_PITCH, hz == 0 || rate <= 0 ? 1.0f : float(hz) / float(rate));
}

void zrsoundopenal::setattenuation(zrsoundslot* s, int32_t hundredthsdb)
{
    const float gain = hundredthsdb <= -10000 ? 0.0f : std::pow(10.0f, float(hundredthsdb) / 2000.0f);
    alSourcef(s->source, AL_GAIN, gain);
}

void zrsoundopenal::setposition(zrsoundslot* s, const float p[3], bool muted)
{
    alSourcefv(s->source, AL_POSITION, p);
    // The inverse law holds its value beyond the greatest distance; there the sound is gone.
    alSourcef(s->source, AL_MAX_GAIN, muted ? 0.0f : 1.0f);
}

void zrsoundopenal::setlistener(const float p[3], const float* front, const float* top)
{
    alListenerfv(AL_POSITION, p);
    if (front && top) {
        float o[6];
        orientation(front, top, o);
        alListenerfv(AL_ORIENTATION, o);
    }
}

zrsoundbackend* zrsound_openal()
{
    static zrsoundopenal openal;
    return &openal;
}
