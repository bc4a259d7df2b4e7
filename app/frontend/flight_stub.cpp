// Stand-in for the flight mode until it is built: a start installs the flight's callback set,
// and Esc comes straight back to the frontend.
#include "app/game.h"
#include "engine/system/zrsystem.h"

void GameStartFlight()
{
    zrsystemcallbacks = {};
    zrsystemcallbacks.onkey = GameFlightKeyDown;
    zrsystemcallbacks.onframe = GameFlightFrame;
    zrsystemcallbacks.oninit = GameFlightRestore;
    zrsystemcallbacks.onexit = GameFlightSuspend;
    zrsystemcallbacks.onshutdown = GameShutdown;
    zrsystemstate.quitrequest = 0;
}

void GameFlightRestore() {}
void GameFlightSuspend() {}
void GameShutdown() {}
void GameLeaveFlight() {}
void GameFlightFrame() { zrsystem_swapbuffers(); }

void GameFlightKeyDown(int32_t key, int32_t)
{
    if (key != zrkey_escape) return;
    GameLeaveFlight();
    FrontEndRestore();
}
