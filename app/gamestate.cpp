#include "app/gamestate.h"

GameState TheGameState;
AircraftState TheAircraftState;
