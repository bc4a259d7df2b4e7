// Drawing a screen of about 300 widgets (the frontend's largest window) on the machine's
// OpenGL, by default the offscreen driver's software renderer, at 1024 x 768.
#include <benchmark/benchmark.h>

#include <ctime>

#include <GL/gl.h>

#include "engine/gl/zrgl.h"
#include "engine/gl/zrgltext.h"
#include "engine/gl/zrgltexture.h"
#include "engine/platform/zrplatform.h"
#include "engine/system/zrsystem.h"
#include "gui/node/zrnode.h"
#include "gui/widgets/zrwidget.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

void GameInit(const char*) {}

namespace {

// Seconds of processor time of all the process's threads (the renderer's own included): on a
// busy machine a steadier measure of the work a frame takes than the time on the clock.
double processcpu()
{
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

enum { benchwidth = 1024, benchheight = 768 };

zrgraphic* add(const char* cls, zrnode* parent, int x, int y, int w, int h)
{
    zrgraphic* g = zrwidget_create(cls, nullptr);
    g->X = x;
    g->Y = y;
    g->W = w;
    g->H = h;
    zrnode_append(parent, g);
    return g;
}

template <class T>
T* labelled(const char* cls, zrnode* parent, int x, int y, int w, int h, const char* text)
{
    T* g = static_cast<T*>(add(cls, parent, x, y, w, h));
    snprintf(g->Text, sizeof g->Text, "%s", text);
    return g;
}

int count(zrnode* node)
{
    int n = zrwidget(node) ? 1 : 0;
    for (zrnode* c = node->first; c; c = c->next) n += count(c);
    return n;
}

// The input window's worth of widgets: ten rows of a label, ten radio buttons and a check
// box; a list of sixty names; buttons, edits, combo boxes, sliders and labels around them.
void buildgui()
{
    zrnode_inittree();
    zrdisplay_init();
    zrgraphic* screen = add("zrscreen", zrdisplay_instance, 0, 0, benchwidth, benchheight);
    zrdisplay_instance->Screen = screen;
    auto* main = static_cast<zrscreenwindow*>(
        add("zrscreenwindow", screen, 0, 0, benchwidth, benchheight));
    snprintf(main->Title, sizeof main->Title, "Input");
    for (int i = 0; i < 7; i++) labelled<zrbutton>("zrbutton", main, 10 + 90 * i, 10, 84, 24, "Button");
    auto* window = static_cast<zrwindow*>(add("zrwindow", main, 40, 60, 940, 660));
    snprintf(window->Title, sizeof window->Title, "Channels");
    window->Icon = 64;
    zrgraphic* column = add("zrcolumn", window, 10, 200, 0, 0);
    for (int f = 0; f < 10; f++) {
        zrgraphic* row = add("zrrow", column, 0, 0, 0, 0);
        labelled<zrtext>("zrtext", row, 0, 0, 120, 18, "Channel");
        for (int c = 0; c < 10; c++) labelled<zrradio>("zrradio", row, 0, 0, 18, 18, "");
        labelled<zrcheckbox>("zrcheckbox", row, 0, 0, 100, 18, "Invert");
    }
    auto* list = static_cast<zrlistbox*>(add("zrlistbox", window, 520, 200, 200, 300));
    std::string names;
    for (int i = 0; i < 60; i++) names += "Aircraft " + std::to_string(i) + '\0';
    zrlistbox_setitems(list, (names + '\0').c_str());
    for (int i = 0; i < 8; i++) {
        labelled<zrtext>("zrtext", window, 740, 560 - 30 * i, 180, 18, "A label of some length");
        labelled<zredit>("zredit", window, 740, 300 - 26 * i, 180, 20, "edit");
    }
    for (int i = 0; i < 6; i++) {
        add("zrcombo", window, 10 + 150 * i, 150, 140, 20);
        add("zrslider", window, 10 + 150 * i, 120, 140, 20);
        add("zrframe", window, 10 + 150 * i, 20, 140, 90);
        labelled<zrtextmultiline>("zrtextmultiline", window, 14 + 150 * i, 24, 130, 80,
                                  "Several words that wrap over more than one line here");
    }
    // A strip of icons along the bottom of the screen.
    for (int i = 0; i < 51; i++) {
        auto* icon = static_cast<zricon*>(add("zricon", main, 10 + 18 * i, 36, 16, 16));
        icon->Icon = 4 + i % 19;
    }
    screen->update();
    screen->update();
}

void BM_DrawScreen(benchmark::State& state)
{
    // Read the shipped font and icons from a scratch copy; nothing is written to the tree.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    const std::filesystem::path work = std::filesystem::temp_directory_path() / "zrbenchgui";
    std::filesystem::create_directories(work / "texture");
    for (const char* f : {"arial8b.zrf", "zricons.bmp", "zricons_trans.bmp"})
        std::filesystem::copy_file(std::string(ZR_SOURCE_DIR) + "/data/texture/" + f,
                                   work / "texture" / f,
                                   std::filesystem::copy_options::overwrite_existing);
    std::filesystem::current_path(work);
    if (const char* failed = zrgl_openplainwindow(benchwidth, benchheight, "bench")) {
        state.SkipWithError(failed);
        return;
    }
    buildgui();
    zrsystemstate.width = benchwidth;
    zrsystemstate.height = benchheight;
    zrdisplay_open();
    state.SetLabel((const char*)glGetString(GL_RENDERER));
    const bool draw = state.range(0) != 0;
    // The renderer compiles its shader variants during the first frames.
    for (int i = 0; i < 20; i++) zrdisplay_drawscreen();
    glFinish();
    const double cpu0 = processcpu();
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT);
        if (draw) zrdisplay_drawscreen();
        glFinish();
    }
    state.counters["cpu_ms"] = (processcpu() - cpu0) * 1e3 / double(state.iterations());
    state.counters["widgets"] = count(zrdisplay_screen());
    zrgl_deletegltextures();
    zrgl_deletecontext();
    zrplatform_destroywindow(zrsystemstate.window);
    zrsystemstate.window = nullptr;
    zrplatform_quit();
    std::filesystem::remove_all(work);
}
// Argument 0 only clears the frame: the floor the renderer sets.
BENCHMARK(BM_DrawScreen)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
