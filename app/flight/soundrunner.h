// The application's side of the parts' sound rows: registration, starts and stops at once
// (RunLoadQueue, the model loader's hook), and the per-frame rows of the last dynamics step
// (SoundUpdate).
//
// GameInit registers the runner with the loader, together with the mesh loader:
//     ModelLoaderSetHooks(<mesh loader>, RunLoadQueue);
// The flight frame calls SoundUpdate(&TheGameState, aircraft) once per aircraft after the
// dynamics step, and after every placement.
#pragma once

#include "app/gamestate.h"
#include "dynamics/loadqueue.h"

struct zrsoundslot;

// The engine sound: the slot of the last file any list registered (null when that failed).
extern zrsoundslot* EngineSound;

// Runs a list up to its end row. Starts sound at the first aircraft of the game's list.
void RunLoadQueue(SoundCommand* list);
// Runs the LoadQueue rows of the last dynamics step for an aircraft.
void SoundUpdate(GameState* game, AircraftState* aircraft);
