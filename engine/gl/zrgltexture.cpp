// Texture table.
#include "engine/gl/zrgl.h"

void zrgl_deletegltextures()
{
    // No textures are kept yet.
}
