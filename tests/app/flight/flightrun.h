// Real flights on the shipped isle and an aircraft, started as the frontend starts them
// (FrontEndGo, GameStartFlight) and left with GameLeaveFlight, drawn by Mesa and heard through
// OpenAL: the fixture of the flight mode's tests, and the counts of what a flight holds.
#pragma once

#include <AL/al.h>
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/flight/flight.h"
#include "app/frontend/frontend.h"
#include "app/game.h"
#include "app/world/scenery.h"
#include "dynamics/modelpool.h"
#include "dynamics/simulation.h"
#include "engine/audio/zrsound.h"
#include "engine/gl/zrgl.h"
#include "engine/gl/zrgltexture.h"
#include "engine/platform/zrplatform.h"
#include "engine/system/zrsystem.h"
#include "support/zrtest.h"

class FlightRun : public ZrTempDir {
public:
    static constexpr int Width = 640, Height = 480;

protected:
    void SetUp() override
    {
        ZrTempDir::SetUp();
        const std::string data = zrtest_sourcedir() + "/data/";
        std::error_code error;
        for (const char* d : {"scenery", "texture", "sound"})
            std::filesystem::create_directory_symlink(data + d, d, error);
        std::filesystem::copy(data + "aircraft", "aircraft", error);
        std::filesystem::copy_file(data + "zelvane.zrd", "zelvane.zrd", error);
        std::filesystem::copy_file(data + "language.zrd", "language.zrd", error);
        zrsound_clearslots();
        zrsystem_resetlog();
        // As the engine begins: the application's start, then the window of its settings
        // (640 x 480), the sound device and the OpenGL context.
        ASSERT_TRUE(zrplatform_init()) << zrplatform_error();
        GameInit("");
        zrsystem_createwindow();
        zrsound_init();
        ASSERT_EQ(zrgl_createcontext(), 1);
        ASSERT_EQ(zrsystemstate.width, Width);
        ASSERT_EQ(zrsystemstate.height, Height);
        zrglcaps.anisotropic = 0;
        glViewport(0, 0, Width, Height);
    }
    void TearDown() override
    {
        if (zrsystemcallbacks.onframe == GameFlightFrame) GameLeaveFlight();
        GameShutdown();
        zrsystemcallbacks = {};
        zrsound_shutdown();
        zrsound_clearslots();
        zrgl_deletegltextures();
        zrgl_deletecontext();
        if (zrsystemstate.window) zrplatform_destroywindow(zrsystemstate.window);
        zrsystemstate.window = nullptr;
        zrsystem_showcursor();
        zrplatform_quit();
        TheGameState = GameState();
        TheAircraftState = AircraftState();
        ZrTempDir::TearDown();
    }

    // The frontend's start: the model, the aircraft file, the flight.
    bool start()
    {
        FrontEndGo("");
        return zrsystemcallbacks.onframe == GameFlightFrame;
    }
    AircraftState& aircraft() { return TheAircraftState; }
    const float* position() { return &TheAircraftState.model_matrix[12]; }
};

inline int32_t texturesinuse()
{
    int32_t n = 0;
    for (const zrgltexture& t : zrgltexturetable) n += t.id != 0;
    return n;
}

inline int32_t soundslotsinuse()
{
    int32_t n = 0;
    for (const zrsoundslot& s : zrsound_slots) n += s.name[0] != 0;
    return n;
}

inline int32_t modelpoolfree()
{
    int32_t n = 0;
    for (modelpoolblock* b = ModelPool.freelist; b;
         b = b->next == ModelPoolNone ? nullptr : (modelpoolblock*)(ModelPool.arena + b->next))
        n += b->size;
    return n;
}

inline ALint sourcestate(const zrsoundslot* s)
{
    ALint state = AL_INITIAL;
    if (s && s->source) alGetSourcei(s->source, AL_SOURCE_STATE, &state);
    return state;
}
