// The application's two modes and the calls between them. The engine main calls GameInit once;
// the frontend starts a flight with GameStartFlight, and the flight's Esc returns through
// GameLeaveFlight and FrontEndRestore. Each mode installs its own callback set.
#pragma once

#include <cstdint>

// Flight mode (app/flight/flightmode.cpp, app/flight/flightframe.cpp).
void GameStartFlight();
void GameFlightRestore();
void GameFlightSuspend();
void GameShutdown();
void GameLeaveFlight();
void GameFlightFrame();
void GameFlightKeyDown(int32_t key, int32_t modifiers);

// Frontend mode (app/frontend/).
void FrontEndSetup();
void FrontEndRestore();
void FrontEndFrame();
void FrontEndKey(int32_t key, int32_t modifiers);
void FrontEndShutdown();
