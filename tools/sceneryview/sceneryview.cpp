// sceneryview: renders a scenery as the pilot sees it, into a 24-bit BMP picture.
//   sceneryview DIR NAME OUT.bmp [--start K] [--size WxH] [--fov F] [--lift M]
// DIR is a working directory holding scenery/NAME.geo (and texture/); the log is kept apart. The eye is start position K's pilot
// eye, looking at its aircraft position raised by M metres (default 0); F is the view's field
// number (default 0.7, larger is narrower). Drawn by the flight's renderer with no aircraft and
// no readings: ground plane, sky, objects (turning ones at angle 0), transparent meshes and the
// cloud layer. Needs an OpenGL context; SDL_VIDEODRIVER=offscreen gives one headless.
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
#include "app/render/render.h"
#include "app/world/scenery.h"
#include "engine/geometry/zrgeometry.h"
#include "engine/gl/zrgl.h"
#include "engine/gl/zrgltexture.h"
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

    if (const char* failed = zrgl_openplainwindow(width, height, "sceneryview")) return usage(failed);

    SceneryState* s = &TheSceneryState;
    GameState* g = &TheGameState;
    g->gl_procedural_texture_size = 256;
    std::strcpy(s->name, argv[2]);
    SceneryLoad(g, s);
    if (start < 0 || start >= std::max(1, s->start_count)) return usage("no such start position");
    zrgl_uploadalltextures();
    SkyBuildLists(g, s);

    // An aircraft without parts at the target stands for the camera: the renderer draws the
    // world around it and nothing of it.
    AircraftState* camera = &TheAircraftState;
    std::memcpy(camera->viewer_position, s->start_viewers[start], sizeof camera->viewer_position);
    for (int i = 0; i < 3; i++) camera->model_matrix[12 + i] = s->start_positions[start][i];
    camera->model_matrix[14] += lift;
    camera->model_matrix[0] = camera->model_matrix[5] = camera->model_matrix[10] = 1;
    camera->model_matrix[15] = 1;
    camera->viewer_up[2] = 1;
    camera->VIEW_MODE = 30;
    camera->fov = &fov;
    g->aircraft_list = g->current_aircraft = camera;
    zrsystemstate.width = width, zrsystemstate.height = height;
    zrsystemstate.aspect = float(width) / float(height);
    glViewport(0, 0, width, height);
    GlDefaultState();
    glClear(GL_COLOR_BUFFER_BIT);
    RenderFrame(g, camera);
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
