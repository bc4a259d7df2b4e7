// The loader's view of the geometry module's meshes: walking a mesh list by name, and
// binding a part to its mesh (PartBindMesh, declared in modelloader.h).
#pragma once

#include "dynamics/parts.h"

zrmesh* PartMeshNext(zrmesh* m);
// The mesh's name, NUL-terminated within its array.
const char* PartMeshName(zrmesh* m);
void PartMeshRename(zrmesh* m, const char* name);
