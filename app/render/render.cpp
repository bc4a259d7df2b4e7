// One frame of the flight: camera and projection, ground plane, sky, scenery objects, the
// aircraft model, shadow and discs, the transparent meshes back to front, then the head-up
// display and the console in window pixels.
#include "app/render/render.h"

#include <GL/gl.h>

#include <cmath>
#include <cstring>

#include "app/gamestate.h"
#include "app/world/scenery.h"
#include "dynamics/parts.h"
#include "dynamics/vecmath.h"
#include "engine/collision/zrcollision.h"
#include "engine/geometry/zrgeometry.h"
#include "engine/gl/zrgltext.h"
#include "engine/gl/zrgltexture.h"
#include "engine/system/zrsystem.h"

namespace {

constexpr int32_t TypePropeller = 2, TypeRotor = 10;
constexpr int32_t ViewAutozoom = 31;
constexpr float GroundExtent = 1.4f;           // of the world size, each way
constexpr int32_t GroundCells = 10;
constexpr float FacingLimit = 0.5f;            // cos 60 degrees
constexpr int32_t InsertionBelow = 7;
constexpr float Tiny = 1e-6f;

// Rebuilt every frame; static so that a frame allocates nothing.
RenderDepthEntry depthlist[RenderDepthListSize];
struct SceneryDraw {
    const SceneryObject* object;
    zrmesh* mesh;
};
constexpr int32_t SceneryDrawLimit = 4096;
SceneryDraw scenerydraws[SceneryDrawLimit];
// The frame's view in world coordinates, where the static scenery lies.
float viewplanes[6][4];
int32_t sortstack[2 * 64];

vec3 load(const float* v) { return {v[0], v[1], v[2]}; }

// False (and v unchanged) for a vector too short to give a direction.
bool normalize(vec3* v)
{
    const float l = length(*v);
    if (!(l > Tiny)) return false;
    *v = (1 / l) * *v;
    return true;
}

const float* position(const AircraftState* a) { return a->model_matrix + 12; }

float fovvalue(const AircraftState* a) { return a && a->fov ? *a->fov : 0.0f; }

}   // namespace

const float* RenderPartFrame(const object* part)
{
    // X, xw, Y, yw, Z, zw, R, ww: sixteen floats in OpenGL's column order.
    static_assert(sizeof(vec3) == 3 * sizeof(float));
    return &part->X.x;
}

void RenderPartMesh(const object* part, zrmesh* m)
{
    zrgeometry_setarrays(m);
    glPopMatrix();
    glPushMatrix();
    glMultMatrixf(RenderPartFrame(part));
    zrgeometry_drawelements(m);
}

bool RenderMeshDrawable(const zrmesh* m)
{
    return zrgeometry_format(m->vertexformat) && m->vertexcount && m->vertices;
}

namespace {

// One opaque mesh of a static object, its texture bound unless it still is.
void staticmesh(zrmesh* m, const zrgltexture** bound)
{
    if (m->texture) {
        if (*bound != m->texture) {
            glBindTexture(GL_TEXTURE_2D, m->texture->id);
            glEnable(GL_TEXTURE_2D);
            *bound = m->texture;
        }
    } else {
        glDisable(GL_TEXTURE_2D);
        *bound = nullptr;
    }
    glColor4fv(m->diffuse);
    zrgeometry_setarrays(m);
    zrgeometry_drawelementsinside(m, viewplanes, 6);
}

void groundplane(const SceneryState* s)
{
    const float S = float(s->world_size), c = GroundExtent * S / 5, g = float(s->ground_repeat) / 5;
    glBindTexture(GL_TEXTURE_2D, s->ground_texture ? s->ground_texture->id : 0);
    for (int i = 0; i < GroundCells; i++) {
        const float x = -GroundExtent * S + c * float(i);
        glBegin(GL_QUAD_STRIP);
        for (int j = 0; j <= GroundCells; j++) {
            const float y = -GroundExtent * S + c * float(j);
            glTexCoord2f(g * float(i), g * float(j)), glVertex3f(x, y, 0);
            glTexCoord2f(g * float(i + 1), g * float(j)), glVertex3f(x + c, y, 0);
        }
        glEnd();
    }
}

// Static objects mesh by mesh; a texture still bound from the previous mesh of the same object
// is not bound again.
void sceneryforward(const SceneryState* s)
{
    for (const SceneryObject* o = s->objects; o; o = o->next) {
        if (o->speed != 0) {
            if (!o->geometry) continue;
            glPushMatrix();
            glTranslatef(o->centre[0], o->centre[1], o->centre[2]);
            glRotatef(o->angle, o->axis[0], o->axis[1], o->axis[2]);
            zrgeometry_draw(o->geometry);
            glPopMatrix();
            continue;
        }
        const zrgltexture* bound = nullptr;
        for (zrmesh* m = o->geometry; m; m = m->next) {
            if (m->transparent || !RenderMeshDrawable(m)) continue;
            staticmesh(m, &bound);
        }
    }
}

// The opaque scenery meshes last to first. The terrain comes first in a scenery and everything
// else stands on it, so drawn last its hidden pixels fail the depth test before they are
// textured. With "less" for the depth test the nearest mesh still wins and, where two meshes
// lie at exactly the same depth, the one listed later, as in list order with "less or equal".
// A scenery with more meshes than the table holds is drawn in list order.
void sceneryobjects(const SceneryState* s)
{
    int32_t n = 0;
    for (const SceneryObject* o = s->objects; o; o = o->next)
        for (zrmesh* m = o->geometry; m; m = m->next) {
            if (m->transparent || !RenderMeshDrawable(m)) continue;
            if (n == SceneryDrawLimit) return sceneryforward(s);
            scenerydraws[n++] = {o, m};
        }
    glDepthFunc(GL_LESS);
    const SceneryObject* current = nullptr;
    const zrgltexture* bound = nullptr;
    for (int32_t i = n - 1; i >= 0; i--) {
        const SceneryObject* o = scenerydraws[i].object;
        if (o != current) bound = nullptr, current = o;
        if (o->speed == 0) {
            staticmesh(scenerydraws[i].mesh, &bound);
            continue;
        }
        glPushMatrix();
        glTranslatef(o->centre[0], o->centre[1], o->centre[2]);
        glRotatef(o->angle, o->axis[0], o->axis[1], o->axis[2]);
        zrgeometry_drawmesh(scenerydraws[i].mesh);
        glPopMatrix();
    }
    glDepthFunc(GL_LEQUAL);
}

void transparentpass(const SceneryState* s, const AircraftState* viewer, const float* view)
{
    if (!s->transparent_meshes) return;
    vec3 v = load(position(viewer)) - load(viewer->viewer_position);
    normalize(&v);
    const float direction[3] = {v.x, v.y, v.z}, z[3] = {view[2], view[6], view[10]};
    const int32_t n = RenderGatherTransparent(s, direction, z, depthlist);
    if (n > 1) RenderSortByDepth(depthlist, n);
    for (int32_t i = 1; i <= n; i++) zrgeometry_drawmesh(depthlist[i].mesh);
}

// Ground and sky lie behind everything. Drawn after the opaque scenery at the far end of the
// depth range, without writing depth, they fill only the pixels the scenery left: the picture
// is the one drawing them first would give, and the rasteriser rejects the hidden pixels before
// texturing them. The sky's display list sets the light's direction and leaves culling and the
// depth test on.
void background(const SceneryState* s, const float* eye)
{
    glDepthRange(1, 1);
    glDepthMask(GL_FALSE);
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_CULL_FACE);
    glColor4f(1, 1, 1, 1);
    // An opaque ground covers what lies below alike with blending or without; without, the
    // rasteriser does not read the pixels back.
    const bool opaque = s->ground_texture && s->ground_texture->format == zrgl_formatrgb;
    if (s->ground_type != SceneryGroundSolid) {
        if (!opaque) glEnable(GL_BLEND);
        groundplane(s);
    }
    glEnable(GL_BLEND);
    glPushMatrix();
    glTranslatef(eye[0], eye[1], 0);
    glCallList(SkyListSky);
    glPopMatrix();
    glDepthMask(GL_TRUE);
    glDepthRange(0, 1);
}

void blackband(float x0, float y0, float x1, float y1, float alpha)
{
    glDisable(GL_TEXTURE_2D);
    glColor4f(0, 0, 0, alpha);
    glRecti((GLint)x0, (GLint)y0, (GLint)x1, (GLint)y1);
}

}   // namespace

void GlDefaultState()
{
    static const float ambient[4] = {0.25f, 0.25f, 0.25f, 1};
    static const float diffuse[4] = {0.6f, 0.6f, 0.6f, 1};
    static const float specular[4] = {1, 1, 0.9f, 1};
    static const float material[4] = {0.7f, 0.7f, 0.7f, 1};
    glFrontFace(GL_CCW);
    glCullFace(GL_BACK);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_DITHER);
    glShadeModel(GL_SMOOTH);
    glDisable(GL_FOG);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glDisable(GL_POINT_SMOOTH);
    glDisable(GL_LINE_SMOOTH);
    glDisable(GL_POLYGON_SMOOTH);
    glHint(GL_POINT_SMOOTH_HINT, GL_FASTEST);
    glHint(GL_LINE_SMOOTH_HINT, GL_FASTEST);
    glHint(GL_POLYGON_SMOOTH_HINT, GL_FASTEST);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, GL_FALSE);
    glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
    glLightfv(GL_LIGHT0, GL_SPECULAR, specular);
    glMaterialfv(GL_FRONT, GL_SPECULAR, material);
    glMaterialf(GL_FRONT, GL_SHININESS, 16);
    glEnable(GL_LIGHT0);
    glDisable(GL_LIGHTING);
    glDepthFunc(GL_LEQUAL);
    glClearColor(0, 0, 0, 0);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glPointSize(1);
}

void RenderLookAt(const float eye[3], const float target[3], const float up[3], float view[16])
{
    const vec3 e = load(eye);
    vec3 z = e - load(target);
    // An aircraft at the eye has no direction: look along the horizontal x axis.
    if (!normalize(&z)) z = {1, 0, 0};
    vec3 x = cross(load(up), z);
    // Up along the sight line (an aircraft straight overhead): take world y, then x, as up.
    static const vec3 fallback[2] = {{0, 1, 0}, {1, 0, 0}};
    for (int k = 0; k < 2 && !normalize(&x); k++) x = cross(fallback[k], z);
    const vec3 y = cross(z, x);
    const float m[16] = {x.x, y.x, z.x, 0, x.y, y.y, z.y, 0, x.z, y.z, z.z, 0,
                         -dot(x, e), -dot(y, e), -dot(z, e), 1};
    std::memcpy(view, m, sizeof m);
}

void RenderViewPlanes(const float view[16], float halfwidth, float halfheight, float nearplane,
                      float farplane, float planes[6][4])
{
    // In eye coordinates (looking along -z) the view lies inside n·x + l·z >= 0 and its
    // mirror images for the sides, -z >= near and -z <= far.
    const float eye[6][4] = {{nearplane, 0, -halfwidth, 0}, {-nearplane, 0, -halfwidth, 0},
                             {0, nearplane, -halfheight, 0}, {0, -nearplane, -halfheight, 0},
                             {0, 0, -1, -nearplane},         {0, 0, 1, farplane}};
    // A plane p over eye coordinates V·x is the plane p·V over world coordinates x.
    for (int i = 0; i < 6; i++)
        for (int j = 0; j < 4; j++)
            planes[i][j] = eye[i][0] * view[4 * j] + eye[i][1] * view[4 * j + 1] +
                           eye[i][2] * view[4 * j + 2] + eye[i][3] * view[4 * j + 3];
}

float RenderNearPlane(const GameState* g, const AircraftState* a, const SceneryState* s)
{
    const float b = s->fov_base, k = s->fov_factor;
    if (a->VIEW_MODE == ViewAutozoom) {
        const float distance = length(load(position(a)) - load(a->viewer_position));
        float t = g->AUTOZOOM_DISTRANGE > 0
                      ? (distance - g->AUTOZOOM_DISTMIN) / g->AUTOZOOM_DISTRANGE
                      : (distance > g->AUTOZOOM_DISTMIN ? 1.0f : 0.0f);
        t = t < 0 ? 0 : t > 1 ? 1 : t;
        const float f = fovvalue(a);
        return b + (k + g->AUTOZOOM_FACTOR * t * t) * f * f / (f * f + 1);
    }
    const float f = fovvalue(g->current_aircraft ? g->current_aircraft : a);
    return b + k * f * f / (f * f + 1);
}

int32_t RenderGatherTransparent(const SceneryState* s, const float v[3], const float z[3],
                                RenderDepthEntry* entries)
{
    int32_t n = 0;
    const SceneryTransparentMesh* t = s->transparent_meshes;
    for (; t && t->mesh && n < RenderMaxTransparent; t++) {
        if (dot(load(zrgeometry_vertexnormaladdress(t->mesh, 0)), load(v)) >= FacingLimit) continue;
        n++;
        entries[n].mesh = t->mesh;
        entries[n].key = dot(load(z), load(t->mesh->offset));
    }
    entries[n + 1].mesh = nullptr;
    return n;
}

void RenderSortByDepth(RenderDepthEntry* e, int32_t n)
{
    int32_t top = 0, l = 1, r = n;
    for (;;) {
        if (r - l < InsertionBelow) {
            for (int32_t j = l + 1; j <= r; j++) {
                const RenderDepthEntry a = e[j];
                int32_t i = j - 1;
                for (; i >= l && e[i].key > a.key; i--) e[i + 1] = e[i];
                e[i + 1] = a;
            }
            if (top == 0) return;
            r = sortstack[--top];
            l = sortstack[--top];
            continue;
        }
        const int32_t mid = (l + r) / 2;
        std::swap(e[mid], e[l + 1]);
        if (e[l].key > e[r].key) std::swap(e[l], e[r]);
        if (e[l + 1].key > e[r].key) std::swap(e[l + 1], e[r]);
        if (e[l].key > e[l + 1].key) std::swap(e[l], e[l + 1]);
        int32_t i = l + 1, j = r;
        const RenderDepthEntry pivot = e[l + 1];
        for (;;) {
            do i++; while (e[i].key < pivot.key);
            do j--; while (e[j].key > pivot.key);
            if (j < i) break;
            std::swap(e[i], e[j]);
        }
        e[l + 1] = e[j];
        e[j] = pivot;
        // The larger part waits on the stack; the smaller is sorted next, so the stack stays
        // within twice the logarithm of the count.
        if (r - i + 1 >= j - l) {
            sortstack[top++] = i;
            sortstack[top++] = r;
            r = j - 1;
        } else {
            sortstack[top++] = l;
            sortstack[top++] = j - 1;
            l = i;
        }
    }
}

void RenderAircraftModel(GameState* g, AircraftState* aircraft)
{
    glPushMatrix();
    const zrgltexture* remembered = nullptr;
    for (int pass = 0; pass < 2; pass++) {
        if (pass == 1) glDisable(GL_TEXTURE_2D);
        for (object* part = aircraft->part_list; part; part = part->next) {
            zrmesh* m = part->mesh;
            if (part->Type == TypePropeller || part->Type == TypeRotor || !m) continue;
            if ((m->transparent != 0) != (pass == 1) || !RenderMeshDrawable(m)) continue;
            if (pass == 0) {
                if (!m->texture) {
                    glDisable(GL_TEXTURE_2D);
                    remembered = nullptr;
                } else if (m->texture != remembered) {
                    glBindTexture(GL_TEXTURE_2D, m->texture->id);
                    remembered = m->texture;
                    // Run state 4 is the untextured model view; 2 shows the model textured.
                    if (g->run_state != 4) glEnable(GL_TEXTURE_2D);
                }
            }
            glMaterialfv(GL_FRONT, GL_AMBIENT, m->ambient);
            glMaterialfv(GL_FRONT, GL_DIFFUSE, m->diffuse);
            glMaterialfv(GL_FRONT, GL_SPECULAR, m->specular);
            glMaterialf(GL_FRONT, GL_SHININESS, m->shininess < 0     ? 0
                                                : m->shininess > 128 ? 128
                                                                     : m->shininess);
            RenderPartMesh(part, m);
        }
    }
    glPopMatrix();
}

void RenderWorld(GameState* g, AircraftState* aircraft, const float view[16])
{
    SceneryState* s = &TheSceneryState;
    AircraftState* first = g->aircraft_list ? g->aircraft_list : aircraft;
    const AircraftState* viewer = g->current_aircraft ? g->current_aircraft : aircraft;
    glDisable(GL_BLEND);
    glDisable(GL_LIGHTING);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    sceneryobjects(s);
    background(s, aircraft->viewer_position);

    glEnable(GL_BLEND);
    glPushMatrix();
    glEnable(GL_LIGHTING);
    glMultMatrixf(first->model_matrix);
    RenderAircraftModel(g, first);
    glDisable(GL_LIGHTING);
    glPopMatrix();

    // Below the cloud layer the clouds go first, as background; at or above it, last.
    const bool cloudsbefore = float(s->cloud_height) > viewer->viewer_position[2];
    if (cloudsbefore) {
        glCallList(SkyListClouds);
    } else {
        glDisable(GL_CULL_FACE);
        glEnable(GL_TEXTURE_2D);
    }
    zrcollision_gathershadow(&zrcollision_world, position(first), first->gather_radius);
    RenderShadow(first, first->model_matrix);

    glPushMatrix();
    glMultMatrixf(first->model_matrix);
    RenderDiscs(first);
    glPopMatrix();

    glEnable(GL_CULL_FACE);
    transparentpass(s, viewer, view);
    glDisable(GL_CULL_FACE);
    if (!cloudsbefore) glCallList(SkyListClouds);
}

void RenderFrame(GameState* g, AircraftState* aircraft)
{
    const SceneryState* s = &TheSceneryState;
    const float* eye = aircraft->viewer_position;
    float view[16];
    RenderLookAt(eye, position(aircraft), aircraft->viewer_up, view);
    const double a = zrsystemstate.aspect, b = s->fov_base;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    const float nearplane = RenderNearPlane(g, aircraft, s);
    glFrustum(-a * b, a * b, -b, b, nearplane, double(2 * s->world_size));
    glMatrixMode(GL_MODELVIEW);
    RenderViewPlanes(view, float(a * b), float(b), nearplane, float(2 * s->world_size), viewplanes);

    // The stencil buffer is unused, but clearing it with the depth clears whole depth-stencil
    // words: the software rasteriser fills them instead of keeping the stencil byte of each.
    if (g->run_state <= 1) {
        // Ground and sky cover every pixel the world leaves, so the colour buffer is not
        // cleared.
        glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        glLoadMatrixf(view);
        glColor4f(1, 1, 1, 1);
        RenderWorld(g, aircraft, view);
    } else {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        glEnable(GL_CULL_FACE);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_BLEND);
        glEnable(GL_LIGHTING);
        glLoadMatrixf(view);
        glMultMatrixf(aircraft->model_matrix);
        if (g->run_state == 4) glDisable(GL_TEXTURE_2D);
        RenderAircraftModel(g, aircraft);
        glDisable(GL_LIGHTING);
    }

    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_TEXTURE_2D);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, zrsystemstate.width, 0, zrsystemstate.height, 0, 2000);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    RenderHud(g, aircraft);
    if (g->console) RenderTextLines(RenderConsoleLines);
}

void RenderTextLines(int32_t n)
{
    const zrfont* font = zrgl_currentfont();
    if (!font || n <= 0) return;   // without a font there is no line height to lay out by
    const int32_t h = zrgl_fontlineheight(font), W = zrsystemstate.width, H = zrsystemstate.height;
    blackband(0, float(H - n * h), float(W), float(H), 0.5f);
    glColor4f(1, 1, 1, 1);
    glEnable(GL_TEXTURE_2D);
    const char* text = zrsystem_loglinefromend(n);
    const char* end = zrlogtext + zrsystem_logtextlength;
    for (int32_t i = 0; i < n && text && text < end; i++) {
        zrgl_drawtext(0, H - h * (i + 1), text);
        text += std::strlen(text) + 1;
    }
}
