// Collision tree of the static scenery: the triangles split into an octree of boxes whose
// leaves hold the triangle pieces clipped to them ("areas"), and the queries on it: gathering
// the areas near an aircraft, the contact probe, the shadow areas and the ground height.
#pragma once

#include <cstdint>

struct zrmesh;
struct ContactRecord;

enum {
    zrcollision_maxnodes = 7000,
    zrcollision_listsize = 2000,      // places of each list, the terminating null included
    zrcollision_leaflimit = 50,       // a box with this many pieces or more is split
    zrcollision_surfacescenery = 1,
    zrcollision_surfaceground = 6,    // the bit of value 4 marks water
};

struct zrcollisionplane {
    float point[3];
    float normal[3];     // unit, towards the inside
    float distance;      // normal . point; p is inside when normal . p >= distance
    zrcollisionplane* next;
};

struct zrcollisiontriangle {
    float corner[3][3];
    float normal[3];
    zrcollisiontriangle* next;
};

struct zrcollisionarea {
    float normal[3];
    float distance;
    float maxz, minz;
    float radius;
    float centre[3];
    zrcollisionplane* edges;
    int32_t surface;
    zrcollisionarea* next;
};

struct zrcollisionnode {
    float min[3], max[3];
    zrcollisionplane faces[6];   // x min, y min, x max, y max, z min, z max; chained by next
    int32_t areacount;
    int32_t edgecount;
    int32_t zsplit;
    zrcollisionarea* arealist;
    zrcollisionnode* low;
    zrcollisionnode* high;
};

struct zrcollisionworld {
    zrcollisiontriangle* tris;       // reserve "triangles", only while the tree is built
    zrcollisionnode* nodes;          // reserve "colloctn": zrcollision_maxnodes records while
                                     // the tree is built, then the nodes in use
    zrcollisionarea* areas;          // reserve "collarea"
    zrcollisionplane* edgeplanes;    // reserve "collcp"
    zrcollisionnode* nodecursor;
    zrcollisionarea* areacursor;
    zrcollisionplane* planecursor;
    zrcollisionarea* candidates[zrcollision_listsize];
    zrcollisionarea* shadowareas[zrcollision_listsize];
    zrcollisionarea* groundareas[zrcollision_listsize];
    int32_t trianglecount;
    int32_t areacount;
    int32_t planecount;
    int32_t nodecount;
    int32_t depth;
    int32_t maxdepth;
    int32_t maxareas;
    float min[3], max[3];
    float size[3];
    float cube[3];
    float minleafsize[3];
    float querypoint[3];
    float queryradius;
    float querymin[3], querymax[3];
};

extern zrcollisionworld zrcollision_world;
// The default ground: a square of 200 km at height 0, surface 6 (water), made by every build.
extern zrcollisionarea zrcollision_groundquad;
extern int32_t zrcollision_groundquadready;

// Where the build takes its triangles from: each(context, sink, user) calls sink once per
// triangle, in the same order every time it is called.
using zrcollisiontrianglesink = void (*)(void* user, const float* c0, const float* c1,
                                         const float* c2);
struct zrcollisionsource {
    void* context;
    void (*each)(void* context, zrcollisiontrianglesink sink, void* user);
};
// The triangles of every mesh of a geometry in list order; triangles whose indices fall outside
// their mesh are left out.
void zrcollision_eachmeshtriangle(zrmesh* geometry, zrcollisiontrianglesink sink, void* user);

// Builds the tree; cube is the smallest box size per axis (metres).
void zrcollision_build(zrcollisionworld* w, const zrcollisionsource* source, const float cube[3]);
void zrcollision_free(zrcollisionworld* w);
// 1 (the default) gives every child box only the triangles that can reach it; 0 clips every
// triangle at every box. Both give the same tree.
extern int32_t zrcollision_prefilter;

// Internal steps, open to the tests.
void zrcollision_initnode(zrcollisionworld* w, zrcollisionnode* node);
void zrcollision_makearea(const float (*corners)[3], zrcollisionarea* area,
                          zrcollisionplane* planes, int32_t n, int32_t surface);
// Clips a triangle to a node's six faces; returns the corners left (0 when fewer than 3).
int32_t zrcollision_clip(const zrcollisionnode* node, const float (*triangle)[3],
                         float (*out)[3]);
enum { zrcollision_maxcorners = 12 };

// Queries.
void zrcollision_gather(zrcollisionworld* w, const float p[3], float r);
void zrcollision_probe(zrcollisionworld* w, ContactRecord* first);
void zrcollision_gathershadow(zrcollisionworld* w, const float p[3], float r);
float zrcollision_groundheight(zrcollisionworld* w, const float p[3], float* normal);
// The probe on zrcollision_world: the function the dynamics' contact seam takes.
void zrcollision_probeworld(ContactRecord* first);
// 1 when p lies inside every edge plane of the area.
int32_t zrcollision_insidearea(const zrcollisionarea* area, const float p[3]);
