// The aircraft's blob shadow on the ground areas under it, the blur discs of propellers and
// rotors with their blades, and the head-up display.
#include <GL/gl.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/gamestate.h"
#include "app/render/render.h"
#include "dynamics/parts.h"
#include "engine/collision/zrcollision.h"
#include "engine/geometry/zrgeometry.h"
#include "engine/gl/zrgltext.h"
#include "engine/gl/zrgltexture.h"
#include "engine/system/zrsystem.h"

zrgltexture* HudWindArrow = nullptr;
zrgltexture* HudNoWind = nullptr;

namespace {

constexpr int32_t TypePropeller = 2, TypeRotor = 10;
constexpr float ShadowLift = 0.01f;          // m, twice: projected, then drawn
// Capacity in vertices. RenderClipShadow copies its result back into the caller's polygon, so that
// array must have this size too.
constexpr int32_t ShadowBufferSize = 40;
constexpr double Pi = 3.14159265358979323846;
constexpr int32_t ReadingGap = 10;           // pixels between readings
constexpr int32_t VarioPixelsPerMps = 50;
constexpr int32_t VarioHalf = 50;            // pixels

// A vertex is two texture coordinates followed by x, y, z. Both buffers are scratch space,
// overwritten for each area.
float shadowpolygon[ShadowBufferSize][5];
float clipbuffer[ShadowBufferSize][5];
char hudline[RenderHudLineSize];

void quadxy(float x0, float y0, float x1, float y1)
{
    glBegin(GL_QUADS);
    glVertex2f(x0, y0), glVertex2f(x1, y0), glVertex2f(x1, y1), glVertex2f(x0, y1);
    glEnd();
}

// Two squares in the plane z = 0 with opposite normals and windings: the first faces +z in the
// grey upper, the second faces -z in the grey lower.
void disc(float r, float upper, float lower, float alpha)
{
    glColor4f(upper, upper, upper, alpha);
    glBegin(GL_QUADS);
    glNormal3f(0, 0, 1);
    glTexCoord2f(0, 0), glVertex3f(-r, -r, 0);
    glTexCoord2f(1, 0), glVertex3f(r, -r, 0);
    glTexCoord2f(1, 1), glVertex3f(r, r, 0);
    glTexCoord2f(0, 1), glVertex3f(-r, r, 0);
    glEnd();
    glColor4f(lower, lower, lower, alpha);
    glBegin(GL_QUADS);
    glNormal3f(0, 0, -1);
    glTexCoord2f(0, 0), glVertex3f(-r, -r, 0);
    glTexCoord2f(1, 0), glVertex3f(-r, r, 0);
    glTexCoord2f(1, 1), glVertex3f(r, r, 0);
    glTexCoord2f(0, 1), glVertex3f(r, -r, 0);
    glEnd();
}

// The blur opacity the spinning part keeps; a part class without one shows no disc.
template <class Part>
float discalpha(const Part* part)
{
    if constexpr (requires { part->disc_alpha; }) return part->disc_alpha;
    else return 0;
}

// The part must be a rotor or a propeller: whatever is not a rotor is cast to propeller, so
// callers filter by Type first.
float radiusof(const object* part, float* alpha)
{
    if (part->Type == TypeRotor) {
        const auto* r = static_cast<const rotor*>(part);
        *alpha = discalpha(r);
        return r->Radius;
    }
    const auto* p = static_cast<const propeller*>(part);
    *alpha = discalpha(p);
    return p->Radius;
}

// One reading at x; x moves past it.
void reading(int32_t* x, const char* text)
{
    zrgl_drawtext(*x, 1, text);
    *x += (int32_t)zrgl_textwidth(text) + ReadingGap;
}

// Channel 31 holds the wind's strength and channel 30 its direction. Arrow and no-wind picture
// share the square from W - 146 to W - 46 and 8 to 108; a missing texture leaves it empty.
void windindicator(int32_t W, const AircraftState* a)
{
    const float strength = a->channels[31];
    if (strength > 0) {
        if (!HudWindArrow) return;
        // Keeps a faint wind visible: strength 0.2 gives a scale of 0.32, strength 1 the full 100
        // pixels.
        const float s = 0.85f * strength + 0.15f;
        glBindTexture(GL_TEXTURE_2D, HudWindArrow->id);
        glPushMatrix();
        glTranslatef(float(W - 96), 58, 0);
        glRotatef(HudWindAngle(a->model_matrix, a->channels[30]), 0, 0, 1);
        glScalef(s, s, 1);
        glBegin(GL_QUADS);
        glTexCoord2f(0, 0), glVertex2f(-50, -50);
        glTexCoord2f(1, 0), glVertex2f(50, -50);
        glTexCoord2f(1, 1), glVertex2f(50, 50);
        glTexCoord2f(0, 1), glVertex2f(-50, 50);
        glEnd();
        glPopMatrix();
        return;
    }
    if (!HudNoWind) return;
    const float x0 = float(W - 146), x1 = float(W - 46);
    glBindTexture(GL_TEXTURE_2D, HudNoWind->id);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 1), glVertex2f(x0, 8);
    glTexCoord2f(1, 1), glVertex2f(x1, 8);
    glTexCoord2f(1, 0), glVertex2f(x1, 108);
    glTexCoord2f(0, 0), glVertex2f(x0, 108);
    glEnd();
}

// The zero line lies at y = 58 and the bar grows up or down from it by at most 50 pixels, which is
// why the panel runs from 8 to 108. Texturing is off for the plain fills and on again at the end.
void variobar(int32_t W, float vario)
{
    const float v = float(HudVarioPixels(vario)), x0 = float(W - 32), x1 = float(W - 8);
    glDisable(GL_TEXTURE_2D);
    glColor4f(0, 0, 0, 0.3f);
    quadxy(x0, 8, x1, 108);
    glColor4f(0.8f, 0.8f, 0.8f, 0.4f);
    quadxy(x0, 58, x1, 58 + v);
    glColor4f(0, 0, 0, 1);
    glBegin(GL_LINE_LOOP);
    glVertex2f(x0, 8), glVertex2f(x1, 8), glVertex2f(x1, 108), glVertex2f(x0, 108);
    glEnd();
    glBegin(GL_LINES);
    glVertex2f(float(W - 36), 58), glVertex2f(float(W - 4), 58);
    glEnd();
    glEnable(GL_TEXTURE_2D);
}

}   // namespace

// Clips the polygon in place against each edge plane in turn, keeping the side where normal * p >=
// distance, and returns the new vertex count. The count passed in must be at least 1; a result of
// 0 means nothing is left, and poly then holds no usable outline.
int32_t RenderClipShadow(const zrcollisionarea* area, float (*poly)[5], int32_t count)
{
    for (const zrcollisionplane* e = area->edges; e; e = e->next) {
        auto delta = [e](const float* p) {
            return e->distance - (e->normal[0] * p[2] + e->normal[1] * p[3] + e->normal[2] * p[4]);
        };
        int32_t out = 0;
        // Starting from the last vertex makes the closing edge the first one tested.
        const float* prev = poly[count - 1];
        float dp = delta(prev);
        // One step can add two vertices, the kept one and a crossing, so room for both is required
        // before it starts.
        for (int32_t i = 0; i < count && out + 2 <= ShadowBufferSize; i++) {
            const float* cur = poly[i];
            const float dc = delta(cur);
            if (dp <= 0) std::memcpy(clipbuffer[out++], prev, sizeof clipbuffer[0]);
            // Strictly negative, so a vertex lying on the plane is kept once and adds no crossing;
            // it also guarantees that dp - dc is not zero.
            if (dp * dc < 0) {
                // With dp = -1 and dc = 3, t is 0.25. The texture coordinates are interpolated
                // with the position, so the shadow's picture is cut rather than squeezed.
                const float t = dp / (dp - dc);
                for (int k = 0; k < 5; k++) clipbuffer[out][k] = prev[k] + (cur[k] - prev[k]) * t;
                out++;
            }
            prev = cur;
            dp = dc;
        }
        if (out < 3) return 0;
        std::memcpy(poly, clipbuffer, sizeof clipbuffer[0] * (size_t)out);
        count = out;
    }
    return count;
}

// Drops the shadow quad straight down onto each area of the null-terminated list: m takes the
// corners to the world, x and y stay, and z follows from the area's plane. m is column-major, with
// the translation in m[12] to m[14].
void RenderShadow(AircraftState* a, const float* m)
{
    glColor4f(0.1f, 0.1f, 0.1f, 0.65f);
    glBindTexture(GL_TEXTURE_2D, a->shadow_texture ? a->shadow_texture->id : 0);
    // The shadow is translucent and must not leave depths that would hide what is drawn later.
    glDepthMask(GL_FALSE);
    for (zrcollisionarea** list = zrcollision_world.shadowareas; *list; list++) {
        const zrcollisionarea* area = *list;
        const float* n = area->normal;
        // A vertical area has no height under a given x and y, and n[2] is the divisor below. The
        // negated test turns away NaN as well.
        if (!(std::fabs(n[2]) > 0)) continue;
        for (int i = 0; i < 4; i++) {
            const float* q = a->shadow_quad[i];
            float* p = shadowpolygon[i];
            p[0] = q[0], p[1] = q[1];
            p[2] = m[0] * q[2] + m[4] * q[3] + m[8] * q[4] + m[12];
            p[3] = m[1] * q[2] + m[5] * q[3] + m[9] * q[4] + m[13];
            // For a level area with normal (0, 0, 1) and distance 5 this gives 5.01, and the
            // vertex is drawn at 5.02.
            p[4] = (area->distance - n[0] * p[2] - n[1] * p[3]) / n[2] + ShadowLift;
        }
        const int32_t count = RenderClipShadow(area, shadowpolygon, 4);
        if (count < 3) continue;
        glBegin(GL_POLYGON);
        for (int32_t i = 0; i < count; i++) {
            glTexCoord2f(shadowpolygon[i][0], shadowpolygon[i][1]);
            glVertex3f(shadowpolygon[i][2], shadowpolygon[i][3], shadowpolygon[i][4] + ShadowLift);
        }
        glEnd();
    }
    glDepthMask(GL_TRUE);
}

// Draws in two passes: first the translucent blur discs without depth writes, then the blade
// meshes with them.
void RenderDiscs(AircraftState* a)
{
    glDepthMask(GL_FALSE);
    glPushMatrix();
    glBindTexture(GL_TEXTURE_2D, a->propblur_texture ? a->propblur_texture->id : 0);
    for (object* part = a->part_list; part; part = part->next) {
        if (part->Type != TypeRotor && part->Type != TypePropeller) continue;
        // Back to the matrix the caller set, so each part's frame is applied to it alone.
        glPopMatrix();
        glPushMatrix();
        glMultMatrixf(RenderPartFrame(part));
        float alpha = 0;
        const float r = radiusof(part, &alpha);
        if (part->Type == TypeRotor) disc(r, 0.1f, 0.2f, alpha);
        else disc(r, 0.3f, 0.3f, 0.7f * alpha);
    }
    glDepthMask(GL_TRUE);
    glColor4f(1, 1, 1, 1);
    for (object* part = a->part_list; part; part = part->next) {
        zrmesh* mesh = part->mesh;
        if ((part->Type != TypeRotor && part->Type != TypePropeller) || !mesh) continue;
        if (!RenderMeshDrawable(mesh)) continue;
        if (mesh->texture) {
            glBindTexture(GL_TEXTURE_2D, mesh->texture->id);
            glEnable(GL_TEXTURE_2D);
        } else {
            glDisable(GL_TEXTURE_2D);
        }
        glColor4fv(mesh->diffuse);
        RenderPartMesh(part, mesh);
    }
    glPopMatrix();
}

// Accepts a format only if it holds exactly the given number of conversions and each takes a
// double, since printf would otherwise read arguments that were not passed. "%.1f km/h" passes for
// one double; "%d", "%s" and "%*f" are refused.
bool HudFormatValid(const char* f, int32_t doubles)
{
    if (!f) return false;
    int32_t found = 0;
    for (const char* p = f; *p; p++) {
        if (*p != '%') continue;
        p++;
        if (*p == '%') continue;
        while (*p && std::strchr("-+ #0", *p)) p++;
        for (int digits = 0; *p >= '0' && *p <= '9'; p++)
            if (++digits > 2) return false;   // widths up to 99 keep the line short
        if (*p == '.') {
            p++;
            for (int digits = 0; *p >= '0' && *p <= '9'; p++)
                if (++digits > 2) return false;
        }
        if (*p == 'l') p++;   // "%lf" is a double too
        // The end of the text needs its own test: strchr also finds the terminating zero and would
        // accept a format ending in a bare "%".
        if (!*p || !std::strchr("fFeEgGaA", *p)) return false;
        found++;
    }
    return found == doubles;
}

// out must hold RenderHudLineSize characters. A refused format is copied as plain text, percent
// signs included, and a null one gives an empty line.
void HudFormatReading(char* out, const char* format, int32_t doubles, double a, double b)
{
    if (!HudFormatValid(format, doubles)) {
        std::snprintf(out, RenderHudLineSize, "%s", format ? format : "");
        return;
    }
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    // With a single conversion b is surplus, which printf ignores.
    std::snprintf(out, RenderHudLineSize, format, a, b);
#pragma GCC diagnostic pop
}

// Returns degrees for glRotatef. The heading phi comes from the model's x axis in the ground
// plane, and a direction of 1 is half a turn: axis (0, 1) with direction 0.5 gives -90 - 90 =
// -180.
float HudWindAngle(const float* m, float direction)
{
    const double fx = m[0], fy = m[1];
    double phi;
    // atan covers only the right half plane, so a negative fx adds half a turn; fx = 0 is kept
    // apart from the division.
    if (fx > 0) phi = std::atan(fy / fx);
    else if (fx < 0) phi = std::atan(fy / fx) + Pi;
    else phi = fy > 0 ? Pi / 2 : -Pi / 2;
    return float((-Pi * direction - phi) * 180 / Pi);
}

int32_t HudVarioPixels(float vario)
{
    const float v = vario * VarioPixelsPerMps;
    // NaN would slip through both comparisons, and converting it to an integer is undefined.
    // Infinity also shows as 0, not as a full bar.
    if (!std::isfinite(v)) return 0;
    if (v >= VarioHalf) return VarioHalf;
    if (v <= -VarioHalf) return -VarioHalf;
    // Truncates toward zero: 0.5 m/s gives 25 pixels, and the bar is full from 1 m/s on.
    return (int32_t)v;
}

// A refused format is logged once, not every frame, until another format takes its place.
namespace {
// One entry per reading, in the order of hud_formats. Addresses are compared, not texts, so a new
// text at an old address counts as already logged until RenderHudForgetRefusals clears the
// entries.
const char* HudRefusedFormats[4];
}

void RenderHudForgetRefusals()
{
    for (const char*& f : HudRefusedFormats) f = nullptr;
}

// Works in window pixels and expects texturing to be on. It also counts the message timer down by
// dt, so it should run once per frame.
void RenderHud(GameState* g, AircraftState* a)
{
    const zrfont* font = zrgl_currentfont();
    const int32_t W = zrsystemstate.width, H = zrsystemstate.height;
    const int32_t h = font ? zrgl_fontlineheight(font) : 0;
    if (g->message_timer > 0) {
        // Ends the text before it is measured, in case it fills the whole array.
        g->message_text[sizeof g->message_text - 1] = 0;
        const int32_t w = (int32_t)zrgl_textwidth(g->message_text);
        // The box is centred on H / 5 with 16 pixels of margin at the sides: W = 800 and w = 200
        // put the text at 300 and the box from 284 to 516.
        const int32_t x0 = (W - w) / 2, y0 = H / 5 - h, y1 = H / 5 + h;
        g->message_timer -= g->dt;
        glDisable(GL_TEXTURE_2D);
        glColor4f(0, 0, 0, 0.8f);
        quadxy(float(x0 - 16), float(y0), float((W + w) / 2 + 16), float(y1));
        glColor4f(1, 1, 1, 1);
        glEnable(GL_TEXTURE_2D);
        zrgl_drawtext(x0, y0 + h / 2, g->message_text);
    } else {
        glColor4f(1, 1, 1, 1);
    }

    int32_t x = 3;
    if (g->run_state != 0) reading(&x, "Pause");
    const float* p = a->model_matrix + 12;
    const double speed = std::sqrt(double(a->velocity[0]) * a->velocity[0] +
                                   double(a->velocity[1]) * a->velocity[1] +
                                   double(a->velocity[2]) * a->velocity[2]);
    // The rows must keep the order of hud_formats, and doubles is the number of conversions that
    // format must have. Speed is turned from m/s into km/h; the height row gives the height above
    // the ground, then the ground's own.
    const struct {
        int32_t on;
        int32_t doubles;
        double a, b;
    } readings[4] = {
        {g->show_velocity, 1, speed * 3.6, 0},
        {g->show_height, 2, double(p[2]) - a->ground_height, a->ground_height},
        {g->show_altitude, 1, p[2], 0},
        {g->show_fps, 1, g->fps, 0},
    };
    const char** refused = HudRefusedFormats;
    for (int i = 0; i < 4; i++) {
        if (!readings[i].on || !g->hud_formats[i]) continue;
        if (HudFormatValid(g->hud_formats[i], readings[i].doubles)) {
            // Clearing the entry lets a later refusal of the same format be logged again.
            refused[i] = nullptr;
        } else if (refused[i] != g->hud_formats[i]) {
            refused[i] = g->hud_formats[i];
            zrsystem_log("hud: format '%.40s' refused, drawn as text\n", g->hud_formats[i]);
        }
        HudFormatReading(hudline, g->hud_formats[i], readings[i].doubles, readings[i].a,
                         readings[i].b);
        reading(&x, hudline);
    }
    if (g->show_wind) windindicator(W, a);
    if (g->show_vario) variobar(W, a->vario);
}
