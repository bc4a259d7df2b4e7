// Geometry meshes: the mesh set of one aircraft model or scenery object, read from the text
// geometry format or its binary form ".tgo", drawn with OpenGL vertex arrays, and the vertex
// accessors the model loader, the collision build and the renderer use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/gl/zrgltexture.h"

// Vertex formats: interleaved OpenGL layouts of 32-bit floats.
enum {
    zrvertex_tcnv = 1,
    zrvertex_tcv = 2,
    zrvertex_cnv = 3,
    zrvertex_tnv = 4,
    zrvertex_tv = 5,
    zrvertex_cv = 6,
    zrvertex_nv = 7,
    zrvertex_v = 8,
};

struct zrvertexformat {
    const char* keyword;
    int32_t id;
    uint32_t glformat;
    int32_t stride;                    // bytes per vertex
    int32_t texcoord, colour, normal;  // byte offsets, -1 when absent
    int32_t colours;                   // colour components (3 or 4), 0 when absent
    int32_t position;
};
// The layout of a format id; null for an id outside the table.
const zrvertexformat* zrgeometry_format(int32_t id);

struct zrgeometryinfo;

// A run of a mesh's triangles in its index buffer, and the box around them.
struct zrmeshcluster {
    uint32_t first, count;   // triangles
    float lo[3], hi[3];
};

struct zrmesh {
    uint32_t trianglecount;
    uint32_t vertexcount;
    uint32_t triangleindexcount;   // 3 x trianglecount
    uint32_t stripindexcount;      // strip list without its end mark
    int32_t vertexformat;
    uint32_t glformat;
    int32_t stride;
    uint32_t primitive;            // GL_TRIANGLE_STRIP with strips, else GL_TRIANGLES
    zrgltexture* texture;
    float ambient[4];
    float diffuse[4];
    float specular[4];
    float shininess;
    int32_t transparent;
    uint8_t* vertices;
    float* normalposition;         // per vertex: normal x, y, z, then position x, y, z
    uint32_t* triangleindices;
    uint32_t* stripindices;        // n, then n indices, ...; 0 ends the list
    zrgeometryinfo* info;
    float offset[3];               // placement offset; kept for the scenery and the renderer
    uint32_t hullvertexcount, hullfacecount, hullindexcount;
    double* hullvertices;          // x, y, z per hull vertex
    double* hullvertexcopy;
    uint32_t* hullfaces;           // n, then n hull vertex indices, ...; 0 ends the list
    char name[128];
    char texturename[128];
    // OpenGL buffer objects holding the vertices and the index lists (triangles, then the
    // strip list with its end mark), made on first draw where the driver has them; 0 before.
    uint32_t vertexbuffer, indexbuffer;
    uint32_t buffercontext;        // the context (zrgl_contextserial) they were made in
    int32_t bufferstale;           // the vertices changed since they went into the buffer
    // A large triangle mesh keeps its triangles grouped by place in the index buffer, so that
    // a view draws only the groups it can see; null for other meshes and without buffers.
    zrmeshcluster* clusters;
    uint32_t clustercount;
    zrmesh* next;
};

struct zrgeometryinfo {
    int32_t meshcount;
    int32_t texturecount;          // textures this geometry loaded first
    zrmesh* meshes;
    zrgltexture** textures;
    char path[128];
};

int32_t zrgeometry_load(const char* path, zrmesh** handle, int32_t preferbinary);
void zrgeometry_free(zrmesh** handle);
void zrgeometry_draw(zrmesh* first);
void zrgeometry_drawmesh(zrmesh* mesh);
// Points OpenGL's vertex arrays at the mesh: at its buffer objects where the capability record
// says the driver has them (they are made or refreshed here), else at its memory.
void zrgeometry_setarrays(zrmesh* mesh);
// The strips or triangles of a mesh whose arrays zrgeometry_setarrays set; leaves no buffer
// bound, so that arrays in memory work again after it.
void zrgeometry_drawelements(const zrmesh* mesh);
// As zrgeometry_drawelements, but of a mesh grouped by place only the groups whose boxes reach
// inside every plane (a, b, c, d: inside where a·x + b·y + c·z + d >= 0, in the mesh's frame).
// Leaving out only what lies outside, it draws the picture the whole mesh would.
void zrgeometry_drawelementsinside(const zrmesh* mesh, const float (*planes)[4], int32_t planecount);
// Groups a large triangle mesh's triangles by place: fills *order with its triangle indices in
// the grouped order and sets its clusters; false (and no clusters) for a mesh left as it is.
bool zrgeometry_groupbyplace(zrmesh* mesh, std::vector<uint32_t>* order);
// Whether a box lies wholly outside one of the planes.
bool zrgeometry_boxoutside(const float lo[3], const float hi[3], const float (*planes)[4],
                           int32_t planecount);
// Whether the mesh draws from buffer objects now (they exist in the current context).
bool zrgeometry_hasbuffers(const zrmesh* mesh);

float* zrgeometry_vertexpositionaddress(zrmesh* mesh, uint32_t index);
void zrgeometry_getvertexposition(zrmesh* mesh, uint32_t index, float* out);
void zrgeometry_setvertexposition(zrmesh* mesh, uint32_t index, const float* position);
// Formats without normals (and indices outside the mesh) give a shared zero vector.
const float* zrgeometry_vertexnormaladdress(zrmesh* mesh, uint32_t index);
void zrgeometry_getvertexnormal(zrmesh* mesh, uint32_t index, float* out);
void zrgeometry_setvertexnormal(zrmesh* mesh, uint32_t index, const float* normal);

// The readers behind zrgeometry_load, over a file's bytes; path names the geometry and its
// texture directory. They return the first mesh, or null for a file without meshes;
// *damaged is set when a binary file does not hold what it declares.
zrmesh* zrgeometry_readtext(const char* path, const uint8_t* data, size_t size);
zrmesh* zrgeometry_readtgo(const char* path, const uint8_t* data, size_t size, bool* damaged);
