// Placeholder until the geometry module lands: no mesh list can be loaded yet, so no part is
// ever bound.
#include "dynamics/partmesh.h"

#include "dynamics/modelloader.h"

zrmesh* PartMeshNext(zrmesh*) { return nullptr; }
const char* PartMeshName(zrmesh*) { return ""; }
void PartMeshRename(zrmesh*, const char*) {}
void PartBindMesh(object* part, AircraftState*) { part->mesh = nullptr; }
