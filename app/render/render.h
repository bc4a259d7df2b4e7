// Flight rendering: the default OpenGL state, one frame of the flight (camera, ground, sky,
// scenery objects, the aircraft, its shadow and discs, the transparent meshes back to front),
// the head-up display and the log console.
#pragma once

#include <cstdint>

struct GameState;
struct AircraftState;
struct SceneryState;
struct zrmesh;
struct zrgltexture;
struct object;

struct RenderDepthEntry {
    float key;      // eye-space depth up to a constant: smaller is farther
    zrmesh* mesh;   // null ends the list
};

enum {
    RenderDepthListSize = 4000,                     // entry 0 unused, one end mark
    RenderMaxTransparent = RenderDepthListSize - 2,
    RenderHudLineSize = 128,
    RenderConsoleLines = 30,
};

void GlDefaultState();
void RenderFrame(GameState* g, AircraftState* aircraft);
void RenderWorld(GameState* g, AircraftState* aircraft, const float view[16]);
// Draws the part meshes other than propellers and rotors; the modelview holds the model matrix.
void RenderAircraftModel(GameState* g, AircraftState* aircraft);
// Sorts entries 1..n by key, ascending.
void RenderSortByDepth(RenderDepthEntry* entries, int32_t n);
void RenderTextLines(int32_t n);

void RenderShadow(AircraftState* aircraft, const float* model_matrix);
void RenderDiscs(AircraftState* aircraft);
void RenderHud(GameState* g, AircraftState* aircraft);
// Forgets the formats already logged as refused: the next refusal is logged again.
void RenderHudForgetRefusals();

// The wind textures the head-up display shows; loaded by the application's start.
extern zrgltexture* HudWindArrow;
extern zrgltexture* HudNoWind;

// ---------------------------------------------------------------------------------------------
// The numbers behind the drawing, open to the tests and the tools.

// The view matrix (column order) looking from eye at target with up; a degenerate sight line
// (eye at the target, or up along it) falls back to another axis instead of giving NaN.
void RenderLookAt(const float eye[3], const float target[3], const float up[3], float view[16]);
// The planes bounding the view (a, b, c, d: inside where a·x + b·y + c·z + d >= 0) in world
// coordinates, for the view matrix and a frustum of the given half sizes at the near plane.
void RenderViewPlanes(const float view[16], float halfwidth, float halfheight, float nearplane,
                      float farplane, float planes[6][4]);
// Distance of the near plane for the aircraft's view mode and field of view.
float RenderNearPlane(const GameState* g, const AircraftState* aircraft, const SceneryState* s);
// Fills entries 1.. with the transparent meshes facing the viewer (view direction v, camera
// axis z), ends the list and returns how many it took (at most RenderMaxTransparent).
int32_t RenderGatherTransparent(const SceneryState* s, const float v[3], const float z[3],
                                RenderDepthEntry* entries);

// The HUD's formats come from data files: a format is used only when its conversions are
// exactly `doubles` floating-point ones (and "%%"); anything else is drawn as plain text.
bool HudFormatValid(const char* format, int32_t doubles);
// Formats one reading into out (RenderHudLineSize bytes).
void HudFormatReading(char* out, const char* format, int32_t doubles, double a, double b);
// Heading of the forward axis and the wind arrow's angle in degrees.
float HudWindAngle(const float* model_matrix, float direction);
// Vario bar height in pixels, -50..50.
int32_t HudVarioPixels(float vario);
// Clips the shadow polygon (count vertices of s, t, x, y, z) by the area's edge planes;
// returns the vertices left, 0 when fewer than 3.
struct zrcollisionarea;
int32_t RenderClipShadow(const zrcollisionarea* area, float (*polygon)[5], int32_t count);

// Shared by the drawing steps: a part's frame as an OpenGL matrix, whether a mesh has arrays to
// draw, and a part's mesh in the part's frame.
const float* RenderPartFrame(const object* part);
bool RenderMeshDrawable(const zrmesh* m);
// A part's mesh in the part's frame; the modelview stack's top holds the model matrix pushed.
void RenderPartMesh(const object* part, zrmesh* m);
