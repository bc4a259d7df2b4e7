// The aircraft model: every part's mesh in the part's frame.
#include "app/render/aircraftmodel.h"

#include <GL/gl.h>

#include "dynamics/parts.h"
#include "engine/geometry/zrgeometry.h"
#include "engine/gl/zrgltexture.h"

namespace {

constexpr int32_t PartTypePropeller = 2, PartTypeRotor = 10;

// Propeller and rotor meshes turn with their discs and are drawn with them.
bool drawnwithmodel(const object* part)
{
    // The mesh test comes first because both passes of RenderAircraftModel read
    // part->mesh->transparent right after this returns true.
    return part->mesh && part->Type != PartTypePropeller && part->Type != PartTypeRotor;
}

// Fills m column by column, as OpenGL expects: the part's axes are the first three columns and R
// the fourth, so R lands in m[12] to m[14].
void partframe(const object* part, float* m)
{
    const vec3* axes[4] = {&part->X, &part->Y, &part->Z, &part->R};
    const float w[4] = {part->xw, part->yw, part->zw, part->ww};
    for (int c = 0; c < 4; c++) {
        m[c * 4 + 0] = axes[c]->x;
        m[c * 4 + 1] = axes[c]->y;
        m[c * 4 + 2] = axes[c]->z;
        m[c * 4 + 3] = w[c];
    }
}

void drawmesh(const object* part, zrmesh* mesh)
{
    if (!zrgeometry_format(mesh->vertexformat) || !mesh->vertexcount || !mesh->vertices) return;
    glMaterialfv(GL_FRONT, GL_AMBIENT, mesh->ambient);
    glMaterialfv(GL_FRONT, GL_DIFFUSE, mesh->diffuse);
    glMaterialfv(GL_FRONT, GL_SPECULAR, mesh->specular);
    // OpenGL takes a shininess from 0 to 128 only; a value outside raises an error and leaves the
    // previous mesh's value in force.
    float shininess = mesh->shininess < 0 ? 0 : mesh->shininess > 128 ? 128 : mesh->shininess;
    glMaterialf(GL_FRONT, GL_SHININESS, shininess);
    glInterleavedArrays(mesh->glformat, 0, mesh->vertices);
    // Returns to the aircraft's matrix, so that part frames do not pile up on each other. This
    // relies on the push RenderAircraftModel made before its loops.
    glPopMatrix();
    glPushMatrix();
    float frame[16];
    partframe(part, frame);
    glMultMatrixf(frame);
    zrgeometry_drawelements(mesh);
}

}   // namespace

void RenderAircraftModel(GameState& game, AircraftState& aircraft)
{
    glPushMatrix();
    // The texture bound last, to save repeated binds. An untextured mesh resets it to null, so
    // that the next textured mesh also turns texturing on again, even with the same texture.
    const zrgltexture* bound = nullptr;
    for (object* part = aircraft.part_list; part; part = part->next) {
        if (!drawnwithmodel(part) || part->mesh->transparent) continue;
        zrmesh* mesh = part->mesh;
        if (!mesh->texture) {
            glDisable(GL_TEXTURE_2D);
            bound = nullptr;
        } else if (mesh->texture != bound) {
            glBindTexture(GL_TEXTURE_2D, mesh->texture->id);
            bound = mesh->texture;
            if (game.run_state != 2) glEnable(GL_TEXTURE_2D);
        }
        drawmesh(part, mesh);
    }
    glDisable(GL_TEXTURE_2D);
    for (object* part = aircraft.part_list; part; part = part->next) {
        if (drawnwithmodel(part) && part->mesh->transparent) drawmesh(part, part->mesh);
    }
    // Drops the last part's frame and brings back the caller's modelview.
    glPopMatrix();
}
