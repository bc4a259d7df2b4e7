// Minimal application init until the frontend lands: a window cleared every frame, Esc ends.
#include "engine/system/zrsystem.h"

void GameInit(const char*)
{
    zrsystemstate.appname = "zelvane";
}
