// Sceneries: the ".geo" file with its object folder, read into the one SceneryState (objects,
// transparent meshes, start positions, ground, sky and clouds, projection numbers, collision
// cell size), and the sky's textures and display lists.
#pragma once

#include <cstdint>

struct GameState;
struct zrmesh;
struct zrgltexture;

enum {
    SceneryMaxStarts = 32,
    SceneryGroundSolid = 80,   // no ground plane: the ground is an object
    SceneryGroundPlane = 81,   // a ground plane with the tinted ground texture
    SceneryNameSize = 128,
    SceneryWordSize = 64,      // a word of a statement, its end included
    SkyListSky = 1,            // display list names
    SkyListClouds = 2,
};

struct SceneryObject {
    float speed;          // degrees per second; 0 = static
    float angle;          // degrees
    float axis[3];
    float centre[3];
    zrmesh* geometry;     // null when its file was missing
    char path[SceneryNameSize];
    SceneryObject* next;
};

struct SceneryTransparentMesh {
    float depth;          // the renderer's sort key
    zrmesh* mesh;         // null ends the list
};

struct SceneryState {
    SceneryObject* objects;
    SceneryTransparentMesh* transparent_meshes;
    int32_t transparent_count;
    int32_t start_index;
    int32_t start_count;
    float start_positions[SceneryMaxStarts][3];
    float start_viewers[SceneryMaxStarts][3];
    float start_headings[SceneryMaxStarts];   // degrees
    int32_t world_size;                       // m
    int32_t half_size;
    zrgltexture* ground_texture;
    zrgltexture* cloud_texture;
    zrgltexture* sky_top_texture;
    zrgltexture* sky_around_texture;
    int32_t ground_repeat;
    int32_t ground_type;
    int32_t cloud_repeat;
    int32_t cloud_height;                     // m
    float cloud_density;
    float cloud_exponent;
    float fov_base;
    float fov_factor;
    float cube[3];                            // m
    float light_direction[4];
    char name[SceneryNameSize];
};

extern SceneryState TheSceneryState;

// Loads "scenery/<name>.geo" for the name the caller put into s->name.
void SceneryLoad(GameState* g, SceneryState* s);
void SceneryFree(GameState* g, SceneryState* s);
void SkyBuildTextures(SceneryState* s);
// Needs the OpenGL context: compiles display lists 1 (sky) and 2 (cloud layer).
void SkyBuildLists(GameState* g, SceneryState* s);
