// The engine state record, which the clock writes; the rest of the engine main is not part
// of this build.
#include "engine/system/zrsystem.h"

zrsystemstate_t zrsystemstate;
