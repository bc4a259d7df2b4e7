// Sound slots. The device and the slots come with their own module; until then passes are
// silent.
#include "engine/audio/zrsound.h"

void zrsound_clearslots() {}
void zrsound_init() {}
void zrsound_shutdown() {}
