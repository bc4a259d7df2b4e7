#include "dynamics/partmesh.h"

#include "dynamics/modelloader.h"
#include "dynamics/vecmath.h"
#include "engine/geometry/zrgeometry.h"

#include <cstdio>
#include <cstring>

namespace {

inline constexpr float DegenerateLength = 1e-6f;

bool meshnamed(zrmesh* m, const char* name)
{
    const size_t n = std::strlen(name);
    return strnlen(m->name, sizeof m->name) == n && std::memcmp(m->name, name, n) == 0;
}

}   // namespace

zrmesh* PartMeshNext(zrmesh* m) { return m ? m->next : nullptr; }

const char* PartMeshName(zrmesh* m)
{
    if (!m) return "";
    m->name[sizeof m->name - 1] = 0;
    return m->name;
}

void PartMeshRename(zrmesh* m, const char* name)
{
    if (m) std::snprintf(m->name, sizeof m->name, "%s", name);
}

void PartBindMesh(object* part, AircraftState* a)
{
    part->mesh = nullptr;
    for (zrmesh* m = a->meshes; m; m = m->next) {
        if (meshnamed(m, part->Name)) {
            part->mesh = m;
            break;
        }
    }
    zrmesh* m = part->mesh;
    if (!m) return;

    // Orthonormal with Z leading. A frame that cannot be made so (Z unset, or along X) is left
    // as it is and the mesh stays in aircraft coordinates: dividing by its zero length would
    // write NaN into every vertex.
    const float zl = length(part->Z);
    if (!(zl > DegenerateLength) || !vecfinite(part->X)) return;
    const vec3 Z = (1 / zl) * part->Z;
    const vec3 zx = cross(Z, part->X);
    const float zxl = length(zx);
    if (!(zxl > DegenerateLength)) return;
    const vec3 Y = (1 / zxl) * zx;
    const vec3 X = cross(Y, Z);
    part->X = X;
    part->Y = Y;
    part->Z = Z;

    // The mesh is given in aircraft coordinates: re-express it in the part's frame, so that
    // drawing it with the part's matrix puts it back where it was.
    const vec3 R = part->R;
    for (uint32_t i = 0; i < m->vertexcount; i++) {
        float v[3];
        zrgeometry_getvertexposition(m, i, v);
        const vec3 q = vec3{v[0], v[1], v[2]} - R;
        const float qp[3] = {dot(X, q), dot(Y, q), dot(Z, q)};
        zrgeometry_setvertexposition(m, i, qp);
        zrgeometry_getvertexnormal(m, i, v);
        const vec3 n = {v[0], v[1], v[2]};
        const float np[3] = {dot(X, n), dot(Y, n), dot(Z, n)};
        zrgeometry_setvertexnormal(m, i, np);
    }
}
