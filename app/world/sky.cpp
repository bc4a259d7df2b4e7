// The sky: two procedural textures (the zenith disc "worldtop" and the band "worldaround")
// and two display lists, the sky dome with a high cloud layer (1) and the cloud layer (2).
#include <GL/gl.h>

#include <cmath>
#include <vector>

#include "app/gamestate.h"
#include "app/world/scenery.h"
#include "engine/gl/zrgltexture.h"

namespace {

constexpr float Zenith[3] = {0.02f, 0.12f, 0.67f};
constexpr float Sky[3] = {0.41f, 0.61f, 0.95f};
constexpr float Horizon[3] = {0.65f, 0.75f, 0.78f};
constexpr int32_t DefaultProceduralSize = 256;   // texels, when the settings give none
constexpr float Pi = 3.14159265358979f;
constexpr float RingStep = 2 * Pi / 24;          // radians

void mix(const float* a, const float* b, float t, float* out)
{
    for (int k = 0; k < 3; k++) out[k] = a[k] * (1 - t) + b[k] * t;
}

void writebytes(zrgltexture* t, const std::vector<float>& colours)
{
    if (!t || !t->pixels) return;
    for (size_t i = 0; i < colours.size(); i++) t->pixels[i] = (uint8_t)(colours[i] * 255);
}

// A disc of radius r at height z with texture coordinates scale·(cos a, sin a).
void disc(float r, float z, float scale)
{
    glBegin(GL_POLYGON);
    for (float a = 0; a < 2 * Pi; a += RingStep) {
        glTexCoord2f(scale * std::cos(a), scale * std::sin(a));
        glVertex3f(r * std::cos(a), r * std::sin(a), z);
    }
    glEnd();
}

// The ring from the outer rim (transparent) to the disc's edge (opaque).
void fadingring(float outer, float inner, float z, float outerscale, float innerscale)
{
    glBegin(GL_QUAD_STRIP);
    auto pair = [&](float a) {
        glColor4f(1, 1, 1, 0);
        glTexCoord2f(outerscale * std::cos(a), outerscale * std::sin(a));
        glVertex3f(outer * std::cos(a), outer * std::sin(a), z);
        glColor4f(1, 1, 1, 1);
        glTexCoord2f(innerscale * std::cos(a), innerscale * std::sin(a));
        glVertex3f(inner * std::cos(a), inner * std::sin(a), z);
    };
    for (float a = 0; a < 2 * Pi; a += RingStep) pair(a);
    pair(0);
    glEnd();
}

void bind(const zrgltexture* t) { glBindTexture(GL_TEXTURE_2D, t ? t->id : 0); }

void cloudlayer(const SceneryState* s, float z, float innerscale, float outerscale)
{
    const float S = float(s->world_size), C = float(s->cloud_repeat);
    bind(s->cloud_texture);
    glColor4f(1, 1, 1, 1);
    disc(0.3f * S, z, innerscale * C);
    fadingring(S, 0.3f * S, z, outerscale * C, innerscale * C);
}

}   // namespace

void SkyBuildTextures(SceneryState* s)
{
    int32_t n = TheGameState.gl_procedural_texture_size;
    if (n < 1 || n > zrgl_maxtexturedimension) n = DefaultProceduralSize;
    s->sky_top_texture = zrgl_createtexture("worldtop", zrgl_formatrgb, n, n, zrgl_filterlinear,
                                            zrgl_wrapclamp, zrgl_wrapclamp, 0);
    s->sky_around_texture = zrgl_createtexture("worldaround", zrgl_formatrgb, n, n, zrgl_filterlinear,
                                               zrgl_wraprepeat, zrgl_wraprepeat, 0);

    std::vector<float> colours((size_t)n * n * 3);
    const int32_t h = n / 2;
    const float halfdiagonal = std::sqrt(float((int64_t)n * n / 2));
    for (int32_t i = 0; i < n; i++) {
        for (int32_t j = 0; j < n; j++) {
            const float d = std::sqrt(float((h - i) * (h - i) + (h - j) * (h - j))) / halfdiagonal;
            float* c = &colours[((size_t)i * n + j) * 3];
            if (d > 0.4f) mix(Sky, Sky, 0, c);
            else mix(Zenith, Sky, std::pow(d / 0.4f, 0.7f), c);
        }
    }
    writebytes(s->sky_top_texture, colours);

    for (int32_t r = 0; r < n; r++)
        for (int32_t j = 0; j < n; j++) mix(Horizon, Sky, float(r) / float(n), &colours[((size_t)r * n + j) * 3]);
    writebytes(s->sky_around_texture, colours);
}

void SkyBuildLists(GameState*, SceneryState* s)
{
    for (GLuint list : {SkyListSky, SkyListClouds})
        if (glIsList(list)) glDeleteLists(list, 1);
    zrgl_uploadtexture(s->sky_top_texture);
    zrgl_uploadtexture(s->sky_around_texture);
    zrgl_uploadtexture(s->cloud_texture);

    const float S = float(s->world_size), H = float(s->cloud_height);
    glNewList(SkyListSky, GL_COMPILE);
    glLightfv(GL_LIGHT0, GL_POSITION, s->light_direction);
    // The dome's textures are opaque: without blending the rasteriser does not read back the
    // pixels it covers. The high cloud layer over it blends, and leaves blending on.
    glDisable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
    bind(s->sky_top_texture);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 1), glVertex3f(-S, S, 2.3f * H);
    glTexCoord2f(1, 1), glVertex3f(S, S, 2.3f * H);
    glTexCoord2f(1, 0), glVertex3f(S, -S, 2.3f * H);
    glTexCoord2f(0, 0), glVertex3f(-S, -S, 2.3f * H);
    glEnd();

    // The band around changes only from bottom to top, evenly: the colours of its texture's
    // lowest and highest rows at its rims, shaded between, give the same picture without a
    // texel read for each of the many pixels it covers.
    glDisable(GL_TEXTURE_2D);
    const float R = 0.98f * S;
    glBegin(GL_QUAD_STRIP);
    for (float a = 0; a < 2 * Pi; a += RingStep) {
        glColor3fv(Sky), glVertex3f(R * std::cos(a), R * std::sin(a), 2.3f * H);
        glColor3fv(Horizon), glVertex3f(R * std::cos(a), R * std::sin(a), 0);
    }
    glColor3fv(Sky), glVertex3f(R, 0, 2.3f * H);
    glColor3fv(Horizon), glVertex3f(R, 0, 0);
    glEnd();
    glEnable(GL_TEXTURE_2D);

    glEnable(GL_BLEND);
    cloudlayer(s, 2.2f * H, 0.06f, 0.2f);
    glEnable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    glEndList();

    glNewList(SkyListClouds, GL_COMPILE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_TEXTURE_2D);
    cloudlayer(s, H, 0.3f, 1.0f);
    glEndList();
}
