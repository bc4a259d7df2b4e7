// What a scenery load changes in the program's globals, kept as a test found it and put back
// after it: the game and scenery records, the textures (a shared texture is shaped only when
// first loaded, so a texture left behind would hide the shaping from the next test), the
// collision tree and its default ground, and the dynamics' contact probe.
#pragma once

#include "app/gamestate.h"
#include "app/world/scenery.h"
#include "dynamics/simulation.h"
#include "engine/collision/zrcollision.h"
#include "engine/gl/zrgltexture.h"

struct ZrWorldState {
    GameState game;
    SceneryState scenery;
    ContactProbeFunction probe = nullptr;
    int32_t groundready = 0;

    void save()
    {
        game = TheGameState;
        scenery = TheSceneryState;
        probe = ContactProbe;
        groundready = zrcollision_groundquadready;
    }
    void restore()
    {
        SceneryFree(&TheGameState, &TheSceneryState);
        zrcollision_free(&zrcollision_world);
        zrgl_freealltextures();
        TheGameState = game;
        TheSceneryState = scenery;
        ContactProbe = probe;
        zrcollision_groundquadready = groundready;
    }
};
