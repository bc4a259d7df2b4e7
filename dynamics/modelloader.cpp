#include "dynamics/modelloader.h"

#include "dynamics/dnsfile.h"
#include "dynamics/engine.h"
#include "dynamics/modelpool.h"
#include "dynamics/partmesh.h"
#include "dynamics/partsound.h"
#include "dynamics/rotor.h"
#include "dynamics/simulation.h"
#include "dynamics/vecmath.h"
#include "dynamics/wind.h"
#include "engine/system/zrsystem.h"

#include <cstdio>
#include <cstring>

int32_t ModelIsPellora;

namespace {

AircraftLoadObjHook loadobjhook;
RunLoadQueueHook runqueuehook;

inline constexpr float LoadWindDirection = 1.7f;   // rad
inline constexpr float LoadWindSpeed = 1.0f;       // m/s

bool namedpart(object* list, const char* name)
{
    for (object* p = list; p; p = p->next)
        if (std::strcmp(p->Name, name) == 0) return true;
    return false;
}

void bodydata(dynamicsystem* d)
{
    // Only a dummy has the inverse rows and the exponent behind its base fields.
    for (object* p = d->parts; p; p = p->next) {
        if (p->Type != 6 || std::strcmp(p->TypeName(), "dummy") != 0) continue;
        dummy* body = static_cast<dummy*>(p);
        MatrixFromRows(d->inertia, body->X, body->Y, body->Z);
        MatrixFromRows(d->inverse_inertia, body->XT, body->YT, body->ZT);
        d->mass = body->M;
        d->expo = body->Expo;
    }
}

// One drawn-only part for every mesh that no part claims, at the front of the list.
void generateparts(dynamicsystem* d, AircraftState* a)
{
    int32_t unnamed = 0;
    for (zrmesh* m = a->meshes; m; m = PartMeshNext(m)) {
        char name[sizeof object{}.Name];
        const char* meshname = PartMeshName(m);
        if (meshname[0]) {
            if (namedpart(d->parts, meshname)) continue;
            // A longer mesh name is cut to fit; the part is bound to its mesh directly below.
            std::snprintf(name, sizeof name, "%s", meshname);
        } else {
            std::snprintf(name, sizeof name, "Graphic%03d", int(unnamed++ % 1000));
            PartMeshRename(m, name);
        }
        object* p = static_cast<object*>(CreateObject("puregraphic"));
        if (!p) continue;
        std::memcpy(p->Name, name, sizeof name);
        p->X = {1, 0, 0};
        p->Y = {0, 1, 0};
        p->Z = {0, 0, 1};
        p->R = {};
        p->mesh = m;
        p->next = d->parts;
        d->parts = p;
    }
}

}   // namespace

void ModelLoaderSetHooks(AircraftLoadObjHook loadobj, RunLoadQueueHook runqueue)
{
    loadobjhook = loadobj;
    runqueuehook = runqueue;
}

void ModelLoaderRunQueue(SoundCommand* list)
{
    if (runqueuehook) runqueuehook(list);
}

bool LoadAircraftModel(simulation* s, AircraftState* a)
{
    char name[sizeof a->name + 1];
    std::snprintf(name, sizeof name, "%.*s", int(strnlen(a->name, sizeof a->name)), a->name);
    ModelIsPellora = zrsystem_strequal(name, "pellora") || zrsystem_strequal(name, "uh1d") ? 1 : 0;
    // What one model's engine and gyro left behind must not steer the next model's parts.
    SharedEngineSpeed = 0;
    RotorRelaxRate = 0;
    HeadingLockActive = 0;
    ControlChannels[TailSpinChannel] = 0;
    LoadQueueRewind();

    dynamicsystem* d = static_cast<dynamicsystem*>(CreateObject("dynamicsystem"));
    s->current = d;
    a->dynamics = d;
    if (!d) {
        a->part_list = nullptr;
        return false;
    }
    d->aircraft_state = a;

    char path[sizeof name + 32];
    std::snprintf(path, sizeof path, "aircraft/%s.dns", name);
    d->parts = ReadDnsFile(path);
    a->part_list = d->parts;
    bodydata(d);

    // Record 0 is the centre of gravity's sweep for the model's whole life.
    InteractionClear(&d->contact_table);
    InteractionAddSweep(&d->contact_table, vec3{}, vec3{});

    d->forward = {1, 0, 0};
    d->side = {0, 1, 0};
    d->up = {0, 0, 1};
    DynamicSystemBuildMatrices(d);
    d->density = DynamicsAirDensity;
    d->state = DynamicsFlying;

    if (loadobjhook) loadobjhook(a);
    generateparts(d, a);
    a->part_list = d->parts;

    for (object* p = d->parts; p; p = p->next) {
        zrmesh* own = p->mesh;   // a generated part already holds its mesh
        PartBindMesh(p, a);
        if (!p->mesh) p->mesh = own;
        p->Init(d);
        p->Reset(d);
    }
    InteractionResetBumps(&d->contact_table);
    d->slipstream = {};
    WindSet(LoadWindDirection, LoadWindSpeed);
    for (int i = 0; i < 16; i++) a->channels[i] = 0;

    LoadQueueEnd();
    ModelLoaderRunQueue(LoadQueue);
    return DynamicSystemFlyable(d);
}

void FreeAircraftModel(simulation* s, AircraftState* a)
{
    for (object* p = a->part_list; p;) {
        object* next = p->next;
        // Every load registers the part sounds anew; their slots come back here.
        PartSoundRelease(PartSoundOf(p));
        ModelPoolFree(p);
        p = next;
    }
    if (a->dynamics && s->current == a->dynamics) s->current = nullptr;
    ModelPoolFree(a->dynamics);
    // Left set, both would point into returned memory for the renderer and a second free.
    a->part_list = nullptr;
    a->dynamics = nullptr;
}
