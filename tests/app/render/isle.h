// The isle scenery with an aircraft in the air over the runway (by default a stand-in glider,
// or a shipped one by name), seen from the first start position's pilot, in a window of its
// own: shared by the renderer's tests and its benchmark.
// The working directory must be an empty temporary one; the scene links the shipped content in.
#pragma once

#include <GL/gl.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/gamestate.h"
#include "app/render/render.h"
#include "app/world/aircraftprep.h"
#include "app/world/scenery.h"
#include "dynamics/modelloader.h"
#include "dynamics/simulation.h"
#include "engine/collision/zrcollision.h"
#include "engine/geometry/zrgeometry.h"
#include "engine/gl/zrgl.h"
#include "engine/gl/zrgltext.h"
#include "engine/gl/zrgltexture.h"
#include "engine/platform/zrplatform.h"
#include "engine/system/zrsystem.h"

struct IsleScene {
    GameState g;
    AircraftState a;
    zrfont font = {};
    float fov = 0.7f;
    float lift = 3;   // m above the start position
    int width = 0, height = 0;
    // "glider" is the stand-in with a hand-made shadow; another name is a shipped aircraft,
    // prepared as for a flight.
    std::string aircraft = "glider";

    // Everything up to the first frame; false with a reason in *why.
    bool open(const std::string& source, int w, int h, std::string* why)
    {
        width = w, height = h;
        std::error_code error;
        std::filesystem::create_directory_symlink(source + "/data/scenery", "scenery", error);
        std::filesystem::create_directory_symlink(source + "/data/texture", "texture", error);
        std::filesystem::create_directory("aircraft", error);
        const bool standin = aircraft == "glider";
        std::filesystem::copy_file(source + "/data/aircraft/" + aircraft + ".dns",
                                   "aircraft/" + aircraft + ".dns", error);
        std::filesystem::copy_file(source + (standin ? "/tests/app/render/fixtures/glider.obj"
                                                     : "/data/aircraft/" + aircraft + ".obj"),
                                   "aircraft/" + aircraft + ".obj", error);
        if (!zrplatform_init()) return *why = zrplatform_error(), false;
        zrplatformwindow desc = {};
        desc.width = w, desc.height = h;
        desc.style = zrwindowstyle_windowed;
        desc.title = "isle";
        int32_t pixelformat = 0;
        zrsystemstate.window = zrplatform_createwindow(desc, &pixelformat);
        if (!zrsystemstate.window) return *why = "no window", false;
        zrsystemstate.width = w, zrsystemstate.height = h;
        zrsystemstate.aspect = float(w) / float(h);
        zrgl_setpixelformatresult(pixelformat);
        zrgl_inittextures();
        if (zrgl_createcontext() != 1) return *why = "no context", false;
        zrglcaps.anisotropic = 0;   // the software rasteriser crawls with it
        glViewport(0, 0, w, h);

        SceneryState* s = &TheSceneryState;
        g.gl_procedural_texture_size = 256;
        std::strcpy(s->name, "isle");
        SceneryLoad(&g, s);
        if (!s->objects) return *why = "isle did not load", false;
        if (!zrgl_loadfont("texture/arial8b.zrf", &font, zrgl_filternearest))
            return *why = "no font", false;
        zrgl_setfont(&font);

        ModelLoaderSetHooks(AircraftLoadObj, nullptr);
        std::snprintf(a.name, sizeof a.name, "%s", aircraft.c_str());
        if (!LoadAircraftModel(&TheSimulation, &a) || !a.meshes)
            return *why = "no " + aircraft, false;
        if (standin)
            shadowstandin();
        else
            AircraftPrepare(g, a, AircraftPrepareTextures);
        HudWindArrow = zrgl_loadtexture("texture/warrow.zrt", zrgl_formatrgba, zrgl_filterlinear,
                                        zrgl_wrapclamp, zrgl_wrapclamp, 0, 0);
        HudNoWind = zrgl_loadtexture("texture/woff.zrt", zrgl_formatrgba, zrgl_filterlinear,
                                     zrgl_wrapclamp, zrgl_wrapclamp, 0, 0);
        zrgl_uploadalltextures();
        SkyBuildLists(&g, s);

        const float* p = s->start_positions[0];
        const float* e = s->start_viewers[0];
        const float h0 = s->start_headings[0] * 3.14159265f / 180;
        const float m[16] = {std::cos(h0), -std::sin(h0), 0, 0, std::sin(h0), std::cos(h0), 0, 0,
                             0, 0, 1, 0, p[0], p[1], p[2] + lift, 1};
        std::memcpy(a.model_matrix, m, sizeof m);
        std::memcpy(a.viewer_position, e, 12);
        a.viewer_up[2] = 1;
        a.VIEW_MODE = 30;
        a.fov = &fov;
        a.velocity[0] = 8;
        a.gather_radius = 10;
        a.ground_height = p[2];
        g.aircraft_list = g.current_aircraft = &a;
        g.fps = 60;
        g.show_velocity = g.show_height = g.show_altitude = g.show_fps = 1;
        g.show_wind = g.show_vario = 1;
        a.channels[30] = 0.25f;   // wind from the side
        a.channels[31] = 0.5f;
        a.vario = 0.6f;
        static const char* formats[4] = {"%.0f km/h", "height %.1f m over %.0f m", "altitude %.0f m", "%.0f fps"};
        std::memcpy(g.hud_formats, formats, sizeof formats);
        GlDefaultState();
        return true;
    }

    // The blob the shadow texture holds, and the quad under the model it is laid on.
    void shadowstandin()
    {
        const int n = 32;
        a.shadow_texture = zrgl_createtexture("Shadow", zrgl_formatalpha, n, n, zrgl_filterlinear,
                                              zrgl_wrapclamp, zrgl_wrapclamp, 0);
        for (int y = 0; y < n; y++)
            for (int x = 0; x < n; x++) {
                const float dx = (x + 0.5f) / n - 0.5f, dy = (y + 0.5f) / n - 0.5f;
                a.shadow_texture->pixels[y * n + x] = (std::fabs(dy) < 0.45f && std::fabs(dx) < 0.08f) ||
                                                              (std::fabs(dx) < 0.48f && std::fabs(dy) < 0.05f)
                                                          ? 255 : 0;
            }
        const float quad[4][5] = {{0, 0, -0.85f, -0.8f, 0}, {1, 0, -0.85f, 0.8f, 0},
                                  {1, 1, 0.75f, 0.8f, 0}, {0, 1, 0.75f, -0.8f, 0}};
        std::memcpy(a.shadow_quad, quad, sizeof quad);
    }

    void frame()
    {
        RenderFrame(&g, &a);
    }

    std::vector<uint8_t> pixels()
    {
        std::vector<uint8_t> out((size_t)width * height * 4);
        glFinish();
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
        return out;
    }

    // Where a world point lands in the window (pixels from the bottom left).
    void project(const float* p, float* x, float* y) const
    {
        float v[16];
        const float target[3] = {a.model_matrix[12], a.model_matrix[13], a.model_matrix[14]};
        RenderLookAt(a.viewer_position, target, a.viewer_up, v);
        float e[3];
        for (int r = 0; r < 3; r++) e[r] = v[r] * p[0] + v[4 + r] * p[1] + v[8 + r] * p[2] + v[12 + r];
        const float b = TheSceneryState.fov_base, n = RenderNearPlane(&g, &a, &TheSceneryState);
        const float aspect = float(width) / float(height);
        *x = (n * e[0] / -e[2] / (aspect * b) + 1) * 0.5f * float(width);
        *y = (n * e[1] / -e[2] / b + 1) * 0.5f * float(height);
    }

    void close()
    {
        // The font and the readings' logged refusals belong to this scene, not the next test's.
        zrgl_setfont(nullptr);
        RenderHudForgetRefusals();
        FreeAircraftModel(&TheSimulation, &a);
        zrgeometry_free(&a.meshes);
        zrgl_releasetexture(a.shadow_texture);
        zrgl_releasetexture(a.propblur_texture);
        zrgl_releasetexture(HudWindArrow);
        zrgl_releasetexture(HudNoWind);
        HudWindArrow = HudNoWind = nullptr;
        SceneryFree(&g, &TheSceneryState);
        zrcollision_free(&zrcollision_world);
        zrgl_deletegltextures();
        zrgl_deletecontext();
        zrgl_freealltextures();
        if (zrsystemstate.window) zrplatform_destroywindow(zrsystemstate.window);
        zrsystemstate.window = nullptr;
        zrplatform_quit();
    }
};
