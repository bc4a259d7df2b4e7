// The model loader: turns the aircraft named in an AircraftState into a flyable model in the
// ModelPool (its dynamicsystem, the parts of "aircraft/<name>.dns", the body data, the contact
// table, the meshes bound to the parts) and returns all of it to the pool again.
#pragma once

#include "dynamics/aircraftstate.h"
#include "dynamics/loadqueue.h"
#include "dynamics/parts.h"

#include <cstdint>

// 1 while the loaded aircraft is "pellora" or "uh1d" (any case).
extern int32_t ModelIsPellora;

// The loader's two calls into the application, which registers them: AircraftLoadObj loads
// "aircraft/<name>.obj" into the record's meshes (0 when there is none); RunLoadQueue runs a
// list of sound commands at once (registrations and restarts). Either may be null: no meshes,
// no sounds.
using AircraftLoadObjHook = int32_t (*)(AircraftState* a);
using RunLoadQueueHook = void (*)(SoundCommand* list);
void ModelLoaderSetHooks(AircraftLoadObjHook loadobj, RunLoadQueueHook runqueue);
// Runs the registered RunLoadQueue on a list, if there is one.
void ModelLoaderRunQueue(SoundCommand* list);

// Loads the model; true when it can fly (a body dummy with a positive mass). A model without a
// body is still loaded (it can be drawn), but the dynamics treat it as crashed. When the pool
// cannot hold even the dynamicsystem, nothing is loaded and the record's dynamics is null.
bool LoadAircraftModel(simulation* s, AircraftState* a);
// Returns the parts and the dynamicsystem to the pool and clears the record's references to
// them (and TheSimulation's, when it was this model).
void FreeAircraftModel(simulation* s, AircraftState* a);
// Binds a part to the first mesh of the record named like it, makes the part's frame
// orthonormal (Z leading) and re-expresses the mesh's vertices in it.
void PartBindMesh(object* part, AircraftState* a);
