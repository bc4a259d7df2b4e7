// Aircraft preparation: mesh file, model, shadow and propeller blur textures, moves by hand.
#include "app/world/aircraftprep.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/config/config.h"
#include "app/flight/soundrunner.h"
#include "app/flight/views.h"
#include "app/render/render.h"
#include "dynamics/modelloader.h"
#include "dynamics/simulation.h"
#include "engine/audio/zrsound.h"
#include "engine/collision/zrcollision.h"
#include "engine/geometry/zrgeometry.h"
#include "engine/gl/zrgltexture.h"
#include "engine/input/zrinput.h"
#include "engine/system/zrsystem.h"

namespace {

char objpath[160];   // the mesh file path of the last AircraftLoadObj

constexpr float BoundsGrowth = 1.1f;
constexpr int32_t ShadowBlurRadius = 4;       // texels
constexpr float ShadowBlurScale = 200.0f;     // the blurred shadow's strongest alpha
constexpr float ShadowDepth = 400.0f;         // the model's distance in the ortho view
constexpr double ShadowFar = 2000.0;

// Placing: an aircraft whose lowest point is less than PlaceMinClearance above the ground is
// lifted to PlaceRaise above it before the settle; one the settle would drop by more than
// PlaceKeepDrop keeps its pose (m). The follow view's eye starts behind and above it (m).
constexpr float PlaceMinClearance = 1.0f, PlaceRaise = 0.1f, PlaceKeepDrop = 3.0f;
constexpr float FollowStartBack = 5.0f, FollowStartUp = 2.0f;

// The propeller disc: opaque share at the hub and at the rim, and the band along the v axis.
constexpr double BlurHub = 0.3, BlurRim = 0.2, BlurBand = 0.85;

zrgltexture* alphatexture(const char* name, int32_t n)
{
    return zrgl_createtexture(name, zrgl_formatalpha, n, n, zrgl_filterlinear, zrgl_wrapclamp,
                              zrgl_wrapclamp, 0);
}

void measure(AircraftState& a)
{
    for (int i = 0; i < 3; i++) a.bounds_min[i] = a.bounds_max[i] = 0;
    for (object* part = a.part_list; part; part = part->next) {
        zrmesh* mesh = part->mesh;
        if (!mesh) continue;
        for (uint32_t v = 0; v < mesh->vertexcount; v++) {
            float p[3];
            zrgeometry_getvertexposition(mesh, v, p);
            vec3 axes[3] = {part->X, part->Y, part->Z};
            float m[3] = {part->R.x, part->R.y, part->R.z};
            for (int k = 0; k < 3; k++) {
                m[0] += axes[k].x * p[k];
                m[1] += axes[k].y * p[k];
                m[2] += axes[k].z * p[k];
            }
            for (int i = 0; i < 3; i++) {
                if (m[i] < a.bounds_min[i])
                    a.bounds_min[i] = m[i];
                else if (m[i] > a.bounds_max[i])
                    a.bounds_max[i] = m[i];
            }
        }
    }
    auto length = [](const float* v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); };
    a.gather_radius = std::max(length(a.bounds_min), length(a.bounds_max));
    for (int i = 0; i < 3; i++) {
        a.bounds_min[i] *= BoundsGrowth;
        a.bounds_max[i] *= BoundsGrowth;
    }
    zrsystem_log("%f max radius\n", a.gather_radius);

    const float* lo = a.bounds_min;
    const float* hi = a.bounds_max;
    const float quad[4][5] = {{0, 0, lo[0], lo[1], 0},
                              {1, 0, hi[0], lo[1], 0},
                              {1, 1, hi[0], hi[1], 0},
                              {0, 1, lo[0], hi[1], 0}};
    memcpy(a.shadow_quad, quad, sizeof quad);
}

// The shadow is rendered into the window's back buffer: it must fit there, in a power of two.
int32_t shadowsize(int32_t n)
{
    int32_t fit = std::min(zrsystemstate.width, zrsystemstate.height);
    while (n > 1 && n > fit) n /= 2;
    return n;
}

// The model from above, white on black, filling the n x n square at the lower left; its red
// channel read back as the shadow's alpha.
void rendershadow(GameState& game, AircraftState& a, zrgltexture* texture, int32_t n)
{
    float wx = a.bounds_max[0] - a.bounds_min[0];
    float wy = a.bounds_max[1] - a.bounds_min[1];
    float wz = a.bounds_max[2] - a.bounds_min[2];
    // A flat or empty model has no extent to scale by: its shadow stays empty.
    if (!(wx > 0 && wy > 0 && wz > 0)) return;

    GLfloat clear[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_CURRENT_BIT | GL_PIXEL_MODE_BIT |
                 GL_TEXTURE_BIT);
    glDisable(GL_CULL_FACE);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    // The silhouette, whatever the paint: textures add to the white (a texture not uploaded
    // yet reads black, and the model's own would make a dark aircraft cast no shadow).
    // Opaque white: the flight's blending would weigh it by an alpha the texture decides.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_ADD);
    glDisable(GL_BLEND);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, zrsystemstate.width, 0, zrsystemstate.height, 0, ShadowFar);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glDrawBuffer(GL_BACK);
    glReadBuffer(GL_BACK);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glTranslatef(-a.bounds_min[0] * n / wx, -a.bounds_min[1] * n / wy, -ShadowDepth);
    glScalef(n / wx, n / wy, n / wz);
    glColor4f(1, 1, 1, 1);
    RenderAircraftModel(&game, &a);

    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, n, n, GL_RED, GL_UNSIGNED_BYTE, texture->pixels);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopAttrib();
    glClearColor(clear[0], clear[1], clear[2], clear[3]);
    zrgl_blurtexture(texture, ShadowBlurRadius, ShadowBlurScale);
}

}   // namespace

int32_t AircraftLoadObj(AircraftState* aircraft)
{
    if (!aircraft || !ConfigNameIsPlain(aircraft->name)) return 0;
    snprintf(objpath, sizeof objpath, "%s%s.obj", "aircraft/", aircraft->name);
    return zrgeometry_load(objpath, &aircraft->meshes, 0) ? 1 : 0;
}

void AircraftPrepare(GameState& game, AircraftState& aircraft, int32_t mode)
{
    if (mode == AircraftPrepareAll || mode == AircraftPrepareModel)
        LoadAircraftModel(&TheSimulation, &aircraft);
    if (mode == AircraftPrepareAll || mode == AircraftPrepareTextures) {
        ShadowGenerate(game, aircraft);
        PropBlurrGenerate(game, aircraft);
    }
}

void ShadowGenerate(GameState& game, AircraftState& aircraft)
{
    zrsystem_log("generating shadow=");
    measure(aircraft);
    int32_t n = shadowsize(game.gl_procedural_texture_size);
    aircraft.shadow_texture = n > 0 ? alphatexture("Shadow", n) : nullptr;
    if (aircraft.shadow_texture && aircraft.shadow_texture->pixels)
        rendershadow(game, aircraft, aircraft.shadow_texture, n);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_CULL_FACE);
}

void PropBlurrFill(uint8_t* pixels, int32_t n)
{
    int32_t h = n / 2;
    if (!pixels || h < 1) return;
    for (int32_t i = 0; i < n; i++) {
        for (int32_t j = 0; j < n; j++) {
            double u = double(i - h + 1) / h, v = double(j - h + 1) / h;
            double r = std::sqrt(u * u + v * v);
            uint8_t alpha = 0;
            if (r <= 1) {
                // sin squared of the angle of (u, v); along the v axis (and at the hub) 1.
                double s2 = r > 0 ? v * v / (r * r) : 1.0;
                double a = BlurHub * (1 - r) + BlurRim * r + std::max(0.0, s2 - BlurBand);
                alpha = (uint8_t)(std::min(1.0, a) * 255);
            }
            pixels[(size_t)j * n + i] = alpha;
        }
    }
}

void PropBlurrGenerate(GameState& game, AircraftState& aircraft)
{
    int32_t n = game.gl_procedural_texture_size;
    aircraft.propblur_texture = n > 1 ? alphatexture("PropBlurr", n) : nullptr;
    if (aircraft.propblur_texture) PropBlurrFill(aircraft.propblur_texture->pixels, n);
}

void AircraftSetPose(GameState& game, float x, float y, float z, float angle)
{
    AircraftState* a = game.current_aircraft;
    if (!a) return;
    float* m = a->model_matrix;
    if (angle != 0) {
        float c = std::cos(angle), s = std::sin(angle);
        for (int axis = 0; axis < 3; axis++) {
            float* v = &m[axis * 4];
            float turned[2] = {v[0] * c + v[1] * s, -v[0] * s + v[1] * c};
            v[0] = turned[0];
            v[1] = turned[1];
        }
    }
    m[12] = x;
    m[13] = y;
    m[14] = z;
    AircraftPoseRowsFromMatrix(*a);
    SimulationSetPose(&TheSimulation, a);
    AircraftMatrixFromPoseRows(*a);
    // The dynamics fly again: a crash moved by hand is over, and the next one starts its
    // timer (and its sound) afresh.
    a->crash_timer = 0;
}

void AircraftPlaceAtStart(GameState& game, AircraftState& a)
{
    zrsystem_log("positioning aircraft at ");
    zrsound_stopall(zrsound_stopclear);
    // The keyboard-driven extra channels start switched one way and dialled down.
    if (zrinputdevice* d = a.input_device) {
        d->raw[8] = 1000;
        d->raw[9] = -1000;
        d->raw[10] = -1000;
    }
    float kept_matrix[16], kept_velocity[3];
    memcpy(kept_matrix, a.model_matrix, sizeof kept_matrix);
    memcpy(kept_velocity, a.velocity, sizeof kept_velocity);
    a.crash_timer = 0;

    float* p = &a.model_matrix[12];
    zrcollision_gather(&zrcollision_world, p, 2 * a.gather_radius);
    const float g = zrcollision_groundheight(&zrcollision_world, p, a.ground_normal);
    if (p[2] - g + a.bounds_min[2] < PlaceMinClearance) p[2] = g - a.bounds_min[2] + PlaceRaise;

    AircraftPoseRowsFromMatrix(a);
    SimulationReset(&TheSimulation, &a);
    if (a.pose_rows[11] < kept_matrix[14] - PlaceKeepDrop) {
        memcpy(a.model_matrix, kept_matrix, sizeof kept_matrix);
        memcpy(a.velocity, kept_velocity, sizeof kept_velocity);
        AircraftPoseRowsFromMatrix(a);
        SimulationSetPose(&TheSimulation, &a);
    }
    AircraftMatrixFromPoseRows(a);
    zrsystem_log("(%.2f,%.2f,%.2f)\n", p[0], p[1], p[2]);

    if (a.VIEW_MODE == ViewFollow) {
        for (int i = 0; i < 3; i++) {
            a.viewer_position[i] = p[i] - FollowStartBack * a.model_matrix[i];
            a.viewer_velocity[i] = 0;
        }
        a.viewer_position[2] += FollowStartUp;
    }
    SoundUpdate(&game, &a);
}
