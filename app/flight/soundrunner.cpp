/*
 * Turns rows of sound commands into sound engine calls by two routes. RunLoadQueue walks a
 * caller's list and can register and release slots; SoundUpdate walks the shared LoadQueue and
 * only updates, plays or stops them. A registered slot goes back through its row's result pointer
 * and into EngineSound, which a later registration overwrites.
 */
#include "app/flight/soundrunner.h"

#include "engine/audio/zrsound.h"

#include <cstdio>

zrsoundslot* EngineSound;

namespace {

enum { SoundPathSize = 256 };

// Elements 12 to 14 are the matrix's translation; the pointer reaches into the aircraft itself,
// not a copy.
const float* positionof(const AircraftState* a) { return &a->model_matrix[12]; }

void play(zrsoundslot* s, int32_t code, const AircraftState* a, int32_t enabled)
{
    static const float still[3] = {};
    const int32_t mode = code == SoundPlayLooped ? zrsound_playloop : zrsound_playonce;
    zrsound_play(s, mode, a ? positionof(a) : still, a ? a->velocity : still, enabled);
}

// Valid only for rows whose subject is a slot: in a SoundRegister row it is a file name.
zrsoundslot* slotof(const SoundCommand& r) { return static_cast<zrsoundslot*>(r.subject); }

}   // namespace

void RunLoadQueue(SoundCommand* list)
{
    if (!list) return;
    for (SoundCommand* r = list; r->code != SoundEnd; r++) {
        switch (r->code) {
        case SoundRegister: {
            zrsoundslot* s = nullptr;
            if (r->subject) {
                char path[SoundPathSize];
                // A subject "motor" gives "sound/motor.wav"; a longer path is cut to 255
                // characters.
                std::snprintf(path, sizeof path, "sound/%s.wav", static_cast<const char*>(r->subject));
                s = zrsound_register(path);
            }
            if (r->result) *r->result = s;
            EngineSound = s;
            break;
        }
        case SoundPlayOnce:
        case SoundPlayLooped:
            play(slotof(*r), r->code, TheGameState.aircraft_list, TheGameState.use_sound);
            break;
        case SoundStop:
            zrsound_stop(slotof(*r));
            break;
        case SoundRelease:
            // The handle must not name a slot that another registration may take.
            if (EngineSound == slotof(*r)) EngineSound = nullptr;
            zrsound_release(slotof(*r));
            break;
        default:
            break;
        }
    }
}

void SoundUpdate(GameState* game, AircraftState* a)
{
    if (!game || !a) return;
    // The row limit ends the walk when a full queue has no SoundEnd row.
    for (int i = 0; i < LoadQueueRows && LoadQueue[i].code != SoundEnd; i++) {
        zrsoundslot* s = slotof(LoadQueue[i]);
        if (!s) continue;
        switch (LoadQueue[i].code) {
        case SoundApply:
            zrsound_update(s, positionof(a), a->velocity, game->dt);
            break;
        case SoundPlayOnce:
        case SoundPlayLooped:
            play(s, LoadQueue[i].code, a, game->use_sound);
            break;
        case SoundStop:
            zrsound_stop(s);
            break;
        default:
            break;
        }
    }
}
