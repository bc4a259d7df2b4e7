/*
 * Drives a part's sound through its slot. Loading, restarting and releasing run short command
 * lists, each closed by SoundEnd, while volume and frequency updates are appended to the load
 * queue. Apart from loading, these operations do nothing while the slot is null.
 */
#include "dynamics/partsound.h"

#include "dynamics/loadqueue.h"
#include "dynamics/modelloader.h"
#include "engine/audio/zrsound.h"

void PartSoundLoad(sound* s)
{
    if (!s || s->SoundFile[0] == 0) return;
    // Cleared before registration, which receives the slot's address, so no earlier pointer
    // survives.
    s->slot = nullptr;
    SoundCommand list[2] = {{SoundRegister, s->SoundFile, &s->slot}, {SoundEnd, nullptr, nullptr}};
    ModelLoaderRunQueue(list);
}

void PartSoundRestart(sound* s)
{
    if (!s || !s->slot) return;
    // Set before playback is requested, so that the loop starts silent.
    s->slot->volume = 0;
    s->slot->basefrequency = static_cast<float>(s->SoundFrequencyBase);
    SoundCommand list[3] = {
        {SoundPlayLooped, s->slot, nullptr}, {SoundApply, s->slot, nullptr}, {SoundEnd, nullptr, nullptr}};
    ModelLoaderRunQueue(list);
}

void PartSoundApply(sound* s, float frequency, float volume)
{
    if (!s || !s->slot) return;
    s->slot->volume = volume;
    s->slot->basefrequency = frequency;
    LoadQueueAppend(SoundApply, s->slot, nullptr);
}

static float unit(float v)
{
    if (v > 1) return 1;
    if (!(v >= 0)) return 0;   // NaN too
    return v;
}

void PartSoundSet(sound* s, float pitch, float volume)
{
    if (!s || !s->slot) return;
    // With base 100, shift 50 and pitch 0.5 this gives 125 Hz; a pitch of 2 is clamped to 1 and
    // gives 150.
    float f = static_cast<float>(s->SoundFrequencyBase) + unit(pitch) * static_cast<float>(s->SoundFrequencyShift);
    PartSoundApply(s, f, unit(volume));
}

void PartSoundRelease(sound* s)
{
    if (!s || !s->slot) return;
    SoundCommand list[2] = {{SoundRelease, s->slot, nullptr}, {SoundEnd, nullptr, nullptr}};
    ModelLoaderRunQueue(list);
    // Cleared after the release, so a second call returns early.
    s->slot = nullptr;
}

sound* PartSoundOf(object* p)
{
    if (auto* e = dynamic_cast<engine*>(p)) return &e->sound;
    if (auto* q = dynamic_cast<propeller*>(p)) return &q->sound;
    if (auto* r = dynamic_cast<rotor*>(p)) return &r->sound;
    if (auto* v = dynamic_cast<vario*>(p)) return &v->sound;
    if (auto* h = dynamic_cast<harrier*>(p)) return &h->sound;
    return nullptr;
}
