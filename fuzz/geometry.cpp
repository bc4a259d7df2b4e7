// Fuzzes the geometry readers. Byte 0 picks the form: even for text, odd for ".tgo". Every
// index the loaded meshes hold must lie inside the list it points into.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/geometry/zrgeometry.h"
#include "engine/system/zrsystem.h"

// The engine's objects reach for the application's init; this program has none.
void GameInit(const char*) {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    zrsystem_resetlog();
    const bool binary = data[0] & 1;
    bool damaged = false;
    zrmesh* geometry = binary ? zrgeometry_readtgo("fuzz/x.tgo", data + 1, size - 1, &damaged)
                              : zrgeometry_readtext("fuzz/x.obj", data + 1, size - 1);
    for (zrmesh* m = geometry; m; m = m->next) {
        for (uint32_t i = 0; i < m->triangleindexcount; i++)
            if (m->triangleindices[i] >= m->vertexcount) abort();
        uint32_t entries = 0;
        for (const uint32_t* s = m->stripindices; s && *s; s += *s + 1) {
            entries += *s + 1;
            if (entries > m->stripindexcount) abort();
            for (uint32_t k = 1; k <= *s; k++)
                if (s[k] >= m->vertexcount) abort();
        }
        if (entries != m->stripindexcount) abort();
        for (const uint32_t* f = m->hullfaces; f && *f; f += *f + 1)
            for (uint32_t k = 1; k <= *f; k++)
                if (f[k] >= m->hullvertexcount) abort();
        float p[3];
        for (uint32_t i = 0; i < m->vertexcount; i++) {
            zrgeometry_getvertexposition(m, i, p);
            zrgeometry_setvertexnormal(m, i, p);
        }
    }
    zrgeometry_free(&geometry);
    return 0;
}
