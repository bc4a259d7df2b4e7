// sceneryview: renders a scenery as the pilot sees it, into a 24-bit BMP picture.
//   sceneryview DIR NAME OUT.bmp [--start K] [--size WxH] [--fov F] [--lift M]
// DIR is a working directory holding scenery/NAME.geo (and texture/); the log is kept apart. The eye is start position K's pilot
// eye, looking at its aircraft position raised by M metres (default 0); F is the view's field
// number (default 0.7, larger is narrower). Drawn with plain fixed-function OpenGL the way the
// flight draws the world: sea plane, sky, objects (turning ones at angle 0), transparent meshes
// and the cloud layer. Needs an OpenGL context; SDL_VIDEODRIVER=offscreen gives one headless.
// It also writes the scenery previews (256x128) and lets authors look at their work.
#include <GL/gl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/gamestate.h"
#include "app/world/scenery.h"
#include "engine/geometry/zrgeometry.h"
#include "engine/gl/zrgl.h"
#include "engine/gl/zrgltexture.h"
#include "engine/platform/zrplatform.h"
#include "engine/system/zrsystem.h"

namespace {

int usage(const char* why)
{
    std::fprintf(stderr, "sceneryview: %s\nusage: sceneryview DIR NAME OUT.bmp [--start K] "
                         "[--size WxH] [--fov F] [--lift M]\n", why);
    return 2;
}

bool writebmp(const std::string& path, int w, int h, const std::vector<uint8_t>& rgba)
{
    const int row = (w * 3 + 3) & ~3;
    std::vector<uint8_t> file(54 + (size_t)row * h, 0);
    auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&file[at], &v, 4); };
    file[0] = 'B', file[1] = 'M';
    put32(2, (uint32_t)file.size());
    put32(10, 54);
    put32(14, 40);
    put32(18, (uint32_t)w);
    put32(22, (uint32_t)h);
    file[26] = 1, file[28] = 24;
    put32(34, (uint32_t)(row * h));
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            for (int c = 0; c < 3; c++)
                file[54 + (size_t)y * row + x * 3 + c] = rgba[((size_t)y * w + x) * 4 + 2 - c];
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(file.data(), 1, file.size(), f) == file.size();
    return std::fclose(f) == 0 && ok;
}

void lookat(const float* e, const float* p)
{
    float z[3] = {e[0] - p[0], e[1] - p[1], e[2] - p[2]};
    float l = std::sqrt(z[0] * z[0] + z[1] * z[1] + z[2] * z[2]);
    for (float& v : z) v /= l;
    float x[3] = {-z[1], z[0], 0};   // up (0, 0, 1) x z
    l = std::sqrt(x[0] * x[0] + x[1] * x[1]);
    for (float& v : x) v /= l;
    const float y[3] = {z[1] * x[2] - z[2] * x[1], z[2] * x[0] - z[0] * x[2], z[0] * x[1] - z[1] * x[0]};
    const float m[16] = {x[0], y[0], z[0], 0, x[1], y[1], z[1], 0, x[2], y[2], z[2], 0,
                         -(x[0] * e[0] + x[1] * e[1] + x[2] * e[2]),
                         -(y[0] * e[0] + y[1] * e[1] + y[2] * e[2]),
                         -(z[0] * e[0] + z[1] * e[1] + z[2] * e[2]), 1};
    glLoadMatrixf(m);
}

void groundplane(const SceneryState* s)
{
    const float S = float(s->world_size), c = 1.4f * S / 5, g = float(s->ground_repeat) / 5;
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, s->ground_texture ? s->ground_texture->id : 0);
    glColor3f(1, 1, 1);
    for (int i = 0; i < 10; i++) {
        const float x = -1.4f * S + c * float(i);
        glBegin(GL_QUAD_STRIP);
        for (int j = 0; j <= 10; j++) {
            const float y = -1.4f * S + c * float(j);
            glTexCoord2f(g * float(i), g * float(j)), glVertex3f(x, y, 0);
            glTexCoord2f(g * float(i + 1), g * float(j)), glVertex3f(x + c, y, 0);
        }
        glEnd();
    }
}

void objects(const SceneryState* s)
{
    for (SceneryObject* o = s->objects; o; o = o->next) {
        if (!o->geometry) continue;
        glPushMatrix();
        if (o->speed != 0) {
            glTranslatef(o->centre[0], o->centre[1], o->centre[2]);
            glRotatef(o->angle, o->axis[0], o->axis[1], o->axis[2]);
            glTranslatef(-o->centre[0], -o->centre[1], -o->centre[2]);
        }
        zrgeometry_draw(o->geometry);
        glPopMatrix();
    }
}

}   // namespace

int main(int argc, char** argv)
{
    if (argc < 4) return usage("three arguments needed");
    int start = 0, width = 640, height = 400;
    float fov = 0.7f, lift = 0;
    for (int i = 4; i + 1 < argc + 1; i++) {
        const std::string a = argv[i];
        if (i + 1 >= argc) return usage(("no value for " + a).c_str());
        const char* v = argv[++i];
        if (a == "--start") start = std::atoi(v);
        else if (a == "--size" && std::sscanf(v, "%dx%d", &width, &height) == 2) {}
        else if (a == "--fov") fov = std::strtof(v, nullptr);
        else if (a == "--lift") lift = std::strtof(v, nullptr);
        else return usage(("unknown option " + a).c_str());
    }
    if (width < 16 || height < 16 || width > 4096 || height > 4096) return usage("bad size");
    const std::string out = std::filesystem::absolute(argv[3]).string();
    // The log goes to the working directory: work in a temporary one that sees DIR's content.
    const std::filesystem::path dir = std::filesystem::absolute(argv[1]);
    char work[] = "/tmp/sceneryviewXXXXXX";
    if (!mkdtemp(work)) return usage("no temporary directory");
    const std::filesystem::path workdir = work;
    std::error_code error;
    for (const char* sub : {"scenery", "texture"})
        std::filesystem::create_directory_symlink(dir / sub, workdir / sub, error);
    if (chdir(work) != 0) return usage("cannot enter the temporary directory");
    struct cleanup {
        std::filesystem::path path;
        ~cleanup() { std::filesystem::remove_all(path); }
    } removework{workdir};
    if (std::strlen(argv[2]) >= sizeof TheSceneryState.name) return usage("name too long");

    if (!zrplatform_init()) return usage(zrplatform_error());
    zrplatformwindow desc = {};
    desc.width = width;
    desc.height = height;
    desc.style = zrwindowstyle_windowed;
    desc.title = "sceneryview";
    int32_t pixelformat = 0;
    zrsystemstate.window = zrplatform_createwindow(desc, &pixelformat);
    if (!zrsystemstate.window) return usage("no window");
    zrgl_setpixelformatresult(pixelformat);
    zrgl_inittextures();
    if (zrgl_createcontext() != 1) return usage("no OpenGL context");
    zrglcaps.anisotropic = 0;

    SceneryState* s = &TheSceneryState;
    GameState* g = &TheGameState;
    g->gl_procedural_texture_size = 256;
    std::strcpy(s->name, argv[2]);
    SceneryLoad(g, s);
    if (start < 0 || start >= std::max(1, s->start_count)) return usage("no such start position");
    zrgl_uploadalltextures();
    SkyBuildLists(g, s);

    const float* eye = s->start_viewers[start];
    const float target[3] = {s->start_positions[start][0], s->start_positions[start][1],
                             s->start_positions[start][2] + lift};
    const float a = float(width) / float(height), b = s->fov_base;
    const float nearplane = b + s->fov_factor * fov * fov / (fov * fov + 1);
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-a * b, a * b, -b, b, nearplane, 2.0 * s->world_size);
    glMatrixMode(GL_MODELVIEW);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthFunc(GL_LEQUAL);
    glShadeModel(GL_SMOOTH);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_CULL_FACE);
    lookat(eye, target);
    glEnable(GL_DEPTH_TEST);
    if (s->ground_type != SceneryGroundSolid) groundplane(s);
    // The frame before left blending on, as the head-up display needs it.
    glEnable(GL_BLEND);
    glPushMatrix();
    glTranslatef(eye[0], eye[1], 0);
    glCallList(SkyListSky);
    glPopMatrix();
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    objects(s);
    glEnable(GL_BLEND);
    const bool belowclouds = float(s->cloud_height) > eye[2];
    if (belowclouds) glCallList(SkyListClouds);
    for (SceneryTransparentMesh* t = s->transparent_meshes; t && t->mesh; t++) zrgeometry_drawmesh(t->mesh);
    glDisable(GL_CULL_FACE);
    if (!belowclouds) glCallList(SkyListClouds);
    glFinish();

    std::vector<uint8_t> pixels((size_t)width * height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    const bool ok = writebmp(out, width, height, pixels);
    if (!ok) std::fprintf(stderr, "sceneryview: cannot write %s\n", out.c_str());

    SceneryFree(g, s);
    zrgl_deletegltextures();
    zrgl_deletecontext();
    zrgl_freealltextures();
    // The window and SDL go with the process: shutting SDL down unloads the OpenGL driver,
    // and the blocks it keeps could no longer be told apart from ours.
    return ok ? 0 : 1;
}
