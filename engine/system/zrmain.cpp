// Engine main and main loop.
#include "engine/system/zrsystem.h"

zrsystemstate_t zrsystemstate;
zrsystemcallbacks_t zrsystemcallbacks;
char zrsystem_introdestroyed_marker;

void zrsystem_showintro(void*) {}
int zrsystem_run(void*, const char* commandline) { return zrsystem_main(commandline); }
int zrsystem_main(const char* commandline)
{
    GameInit(commandline);
    return 0;
}
