// Sound slots: the slot table and its rules (registration, loading, volume and frequency in
// device units, the Doppler shift, positions applied with the listener). The device itself is
// the backend (zrsoundopenal.cpp).
#include "engine/audio/zrsound.h"

#include "engine/audio/zrsoundbackend.h"
#include "engine/audio/zrwav.h"
#include "engine/system/zrsystem.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

zrsoundslot zrsound_slots[zrsound_slotcount];
float zrsound_listenerposition[3];

namespace {

inline constexpr int32_t VolumeMax = 0;            // hundredths of a decibel
inline constexpr int32_t VolumeMin = -10000;
inline constexpr float SpeedOfSound = 331.0f;      // m/s
// Frequencies the device takes, Hz; others are refused and the last one stays.
inline constexpr float FrequencyMin = 100.0f;
inline constexpr float FrequencyMax = 200000.0f;

zrsoundbackend* backend;
bool device;

// Positions given by the updates wait for the next listener move, as a device with deferred
// settings would hold them; the applied one decides the mute beyond the greatest distance.
struct placement {
    bool pending = false;
    float next[3] = {};
    float applied[3] = {};
};
placement placements[zrsound_slotcount];

zrsoundbackend* dev() { return backend ? backend : zrsound_openal(); }

bool loaded(const zrsoundslot* s) { return device && s && s->buffer; }

placement& placementof(const zrsoundslot* s) { return placements[s - zrsound_slots]; }

float distanceto(const float a[3], const float b[3])
{
    const float x = a[0] - b[0], y = a[1] - b[1], z = a[2] - b[2];
    return std::sqrt(x * x + y * y + z * z);
}

void copy3(float to[3], const float from[3])
{
    for (int i = 0; i < 3; i++) to[i] = from ? from[i] : 0.0f;
}

int32_t attenuation(float volume)
{
    // Out of 0..1 the device would refuse the value; the nearest one is what a caller means.
    if (!(volume > 0)) volume = 0;
    if (volume > 1) volume = 1;
    return int32_t(VolumeMin + (VolumeMax - VolumeMin) * volume);
}

void applyvolume(zrsoundslot* s) { dev()->setattenuation(s, attenuation(s->volume)); }

// A frequency the device cannot take (a jump of the listener makes the Doppler shift wild)
// leaves the last one in place.
void applyfrequency(zrsoundslot* s, float hz)
{
    if (!(hz >= 0 && hz <= FrequencyMax)) return;
    const int32_t whole = int32_t(hz);
    if (whole != 0 && whole < FrequencyMin) return;
    dev()->setfrequency(s, whole);
}

// Every position the device gets goes through here, so the mute beyond the greatest distance
// always follows it.
void applyposition(zrsoundslot* s, const float p[3])
{
    placement& at = placementof(s);
    copy3(at.applied, p);
    at.pending = false;
    dev()->setposition(s, p, distanceto(p, zrsound_listenerposition) > zrsound_maxdistance);
}

void unload(zrsoundslot* s)
{
    if (device && s->buffer) dev()->unload(s);
    s->source = s->buffer = 0;
    std::free(s->image);
    s->image = nullptr;
    placementof(s) = placement{};
}

bool readwhole(const char* path, zrsoundslot* s)
{
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    bool ok = std::fseek(f, 0, SEEK_END) == 0;
    const long size = ok ? std::ftell(f) : -1;
    ok = ok && size > 0 && size <= INT32_MAX && std::fseek(f, 0, SEEK_SET) == 0;
    if (ok) {
        s->filesize = uint32_t(size);
        s->image = static_cast<unsigned char*>(std::calloc(1, s->filesize));
        ok = s->image && std::fread(s->image, 1, s->filesize, f) == s->filesize;
    }
    std::fclose(f);
    return ok;
}

bool createbuffer(zrsoundslot* s)
{
    zrwav wav;
    if (!zrsound_readwav(s->image, s->filesize, &wav)) return false;
    const std::vector<int16_t> mono = zrsound_monosamples(wav);
    return dev()->load(s, mono.data(), uint32_t(mono.size()), wav.rate);
}

}   // namespace

void zrsound_setbackend(zrsoundbackend* b)
{
    if (!device) backend = b;
}

int32_t zrsound_hasdevice() { return device ? 1 : 0; }

void zrsound_clearslots()
{
    for (zrsoundslot& s : zrsound_slots) s = zrsoundslot{};
    for (placement& p : placements) p = placement{};
    for (float& v : zrsound_listenerposition) v = 0;
}

void zrsound_init()
{
    if (device) return;
    zrsystem_log("directsound:  init=");
    const int32_t r = dev()->open();
    if (r == zrsoundbackend::nodevice) {
        zrsystem_log("directsoundcreate failed\n");
        return;
    }
    device = true;
    if (r != zrsoundbackend::opened) {
        zrsystem_log("setcooperativelevel failed\n");
        zrsound_shutdown();
        return;
    }
    // A software mixer: no speaker setting to ask for, no hardware buffers, and every rate the
    // slots may ask for.
    zrsystem_log("(speakerconfig=unknown) (cont.rate) (samplerates %d,%d) (0 hwbuffers) (0 hwbytes)\n",
                 int(FrequencyMin), int(FrequencyMax));
}

void zrsound_shutdown()
{
    if (!device) return;
    for (zrsoundslot& s : zrsound_slots) unload(&s);
    zrsystem_log("directsound:  shutdown\n");
    dev()->close();
    device = false;
}

zrsoundslot* zrsound_register(const char* path)
{
    if (!path) path = "";
    zrsystem_log("directsound:  register sound %s=", path);
    for (const zrsoundslot& s : zrsound_slots)
        if (s.name[0] && std::strcmp(s.name, path) == 0) zrsystem_log("(already registered)");
    // A cut name would load another file; an empty one would not hold the slot.
    if (!path[0] || std::strlen(path) >= zrsound_namesize) {
        zrsystem_log("fail\n");
        return nullptr;
    }
    for (zrsoundslot& s : zrsound_slots) {
        if (s.name[0]) continue;
        s = zrsoundslot{};
        s.volume = 1.0f;
        std::snprintf(s.name, sizeof s.name, "%s", path);
        zrsystem_log("ok\n");
        return &s;
    }
    zrsystem_log("too many sounds registered\n");
    return nullptr;
}

void zrsound_release(zrsoundslot* s)
{
    if (!s || s < zrsound_slots || s >= zrsound_slots + zrsound_slotcount || !s->name[0]) return;
    unload(s);
    *s = zrsoundslot{};
}

void zrsound_loadall()
{
    if (!device) return;
    int32_t number = 0;
    for (zrsoundslot& s : zrsound_slots) {
        if (!s.name[0]) continue;
        zrsystem_log("directsound:  loading sound %d %s=", int(++number), s.name);
        if (s.buffer) {
            zrsystem_log("already loaded\n");
            continue;
        }
        unload(&s);
        if (!readwhole(s.name, &s) || !createbuffer(&s)) {
            // The next load tries again.
            unload(&s);
            zrsystem_log("fail\n");
            continue;
        }
        // The device holds its own copy of the samples: the file's bytes are not needed again.
        std::free(s.image);
        s.image = nullptr;
        zrsystem_log("(in software) cpu=0\n");
    }
}

void zrsound_play(zrsoundslot* s, int32_t mode, const float position[3], const float velocity[3], int32_t enabled)
{
    if (!loaded(s)) return;
    const bool loop = mode == zrsound_playloop;
    if (enabled) dev()->play(s, loop);
    // A looped sound counts as playing even when sound is off, so a resume starts it.
    s->looping = s->playing = loop ? 1 : 0;
    copy3(s->position, position);
    s->distance = distanceto(s->position, zrsound_listenerposition);
    applyfrequency(s, s->basefrequency);
    applyvolume(s);
    applyposition(s, s->position);
}

void zrsound_update(zrsoundslot* s, const float position[3], const float velocity[3], float dt)
{
    if (!loaded(s)) return;
    float p[3];
    copy3(p, position);
    const float d = distanceto(p, zrsound_listenerposition);
    // Positive while the sound and the listener close in; no step, no shift.
    const float approach = dt > 0 && std::isfinite(dt) ? (s->distance - d) / dt : 0.0f;
    s->distance = d;
    applyfrequency(s, (1 + approach / SpeedOfSound) * s->basefrequency);
    applyvolume(s);
    placement& at = placementof(s);
    copy3(at.next, p);
    at.pending = true;
}

void zrsound_setlistener(const float position[3], const float unused[3], const float front[3], const float top[3])
{
    copy3(zrsound_listenerposition, position);
    if (!device) return;
    // Straight above the pilot, or with a zero front, the orientation has no meaning: keep the
    // last one, but always move.
    bool oriented = front && top;
    if (oriented) {
        const float c[3] = {front[1] * top[2] - front[2] * top[1], front[2] * top[0] - front[0] * top[2],
                            front[0] * top[1] - front[1] * top[0]};
        const float cc = c[0] * c[0] + c[1] * c[1] + c[2] * c[2];
        oriented = std::isfinite(cc) && cc > 1e-12f;
    }
    dev()->setlistener(zrsound_listenerposition, oriented ? front : nullptr, oriented ? top : nullptr);
    for (zrsoundslot& s : zrsound_slots) {
        if (!s.buffer) continue;
        placement& at = placementof(&s);
        applyposition(&s, at.pending ? at.next : at.applied);
    }
}

void zrsound_stop(zrsoundslot* s)
{
    if (!loaded(s)) return;
    dev()->stop(s);
    s->playing = 0;
}

int32_t zrsound_stopall(int32_t mode)
{
    if (!device) return 0;
    for (zrsoundslot& s : zrsound_slots) {
        if (!s.buffer) continue;
        dev()->stop(&s);
        if (mode == zrsound_stopclear) s.playing = 0;
    }
    return 1;
}

int32_t zrsound_resumeall()
{
    if (!device) return 0;
    for (zrsoundslot& s : zrsound_slots) {
        if (!s.playing || !s.buffer) continue;
        dev()->stop(&s);
        applyfrequency(&s, s.basefrequency);
        dev()->play(&s, s.looping != 0);
        applyvolume(&s);
        applyposition(&s, s.position);
    }
    return 1;
}
