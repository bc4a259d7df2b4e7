// Cost of one mouse event over a GUI of the frontend's size: every event hit-tests the shown
// tree, processes the messages, lays out and draws the screen anew.
#include <benchmark/benchmark.h>

#include "engine/system/zrsystem.h"
#include "gui/node/zrnode.h"
#include "gui/widgets/zrwidget.h"

#include <string>

void GameInit(const char*) {}

namespace {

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

// A screen with a few buttons and the input window shown: ten rows of ten radio buttons with
// a label each, ten check boxes, and a list of sixty names.
void buildgui()
{
    zrnode_inittree();
    zrdisplay_init();
    zrgraphic* screen = add("zrscreen", zrdisplay_instance, 0, 0, 800, 600);
    zrdisplay_instance->Screen = screen;
    for (int i = 0; i < 7; i++) add("zrbutton", screen, 10 + 70 * i, 10, 64, 24);
    zrgraphic* window = add("zrwindow", screen, 50, 50, 700, 500);
    zrgraphic* column = add("zrcolumn", window, 10, 10, 0, 0);
    for (int f = 0; f < 10; f++) {
        zrgraphic* row = add("zrrow", column, 0, 0, 0, 0);
        add("zrtext", row, 0, 0, 120, 16);
        for (int c = 0; c < 10; c++) add("zrradio", row, 0, 0, 16, 16);
        add("zrcheckbox", row, 0, 0, 100, 16);
    }
    auto* list = static_cast<zrlistbox*>(add("zrlistbox", window, 450, 100, 200, 300));
    std::string names;
    for (int i = 0; i < 60; i++) names += "Aircraft " + std::to_string(i) + '\0';
    zrlistbox_setitems(list, (names + '\0').c_str());
    screen->update();
}

void BM_MouseMove(benchmark::State& state)
{
    buildgui();
    int i = 0;
    for (auto _ : state) {
        zrmousestate.x = 60 + (i * 37) % 600;
        zrmousestate.y = 60 + (i * 53) % 400;
        zrdisplay_mouseevent(zrmouse_move, 0);
        i++;
    }
}
BENCHMARK(BM_MouseMove);

} // namespace

BENCHMARK_MAIN();
