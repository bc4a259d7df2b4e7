// A small application on the real engine, for whole-program tests under an X server. The
// command line names what it does; it prints what it sees on standard output.
//   zrcheck keys            prints every onkey call and every mouse button event until Esc
//   zrcheck recreate        asks for a new window once, then runs one second and ends
//   zrcheck fullscreen W H  starts fullscreen at W x H, runs one second and ends
//   zrcheck idle            runs until it is closed or terminated
#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/system/zrsystem.h"

namespace {

std::string scenario;
int passes;
uint32_t passstart;

void frame()
{
    glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    zrsystem_swapbuffers();
    uint32_t elapsed = zrsystem_microseconds() - passstart;
    if (scenario == "recreate" && passes == 1 && elapsed > 300000)
        zrsystemstate.quitrequest = zrsystem_requestrecreate;
    if ((scenario == "recreate" || scenario == "fullscreen") && passes >= 1 && elapsed > 1000000)
        zrsystemstate.quitrequest = zrsystem_requestexit;
}

void init()
{
    passes++;
    passstart = zrsystem_microseconds();
    std::printf("pass %d %dx%d fullscreen=%d\n", passes, zrsystemstate.width, zrsystemstate.height,
                zrsystemstate.fullscreen);
    std::fflush(stdout);
}

void key(int32_t code, int32_t mods)
{
    std::printf("key %d %d\n", code, mods);
    std::fflush(stdout);
    if (code == zrkey_escape) zrsystemstate.quitrequest = zrsystem_requestexit;
}

void mouse(int32_t event, int32_t value)
{
    if (event == zrmouse_move) return;
    std::printf("mouse %d %d\n", event, value);
    std::fflush(stdout);
}

void shutdown()
{
    std::printf("shutdown after %d passes\n", passes);
    std::fflush(stdout);
}

}   // namespace

void GameInit(const char* commandline)
{
    char name[64] = "", words[3][64] = {};
    std::sscanf(commandline, "%63s %63s %63s %63s", name, words[0], words[1], words[2]);
    scenario = words[0];
    zrsystemstate.appname = "zrcheck";
    zrsystemstate.width = 640;
    zrsystemstate.height = 480;
    if (scenario == "fullscreen") {
        zrsystemstate.fullscreen = 1;
        zrsystemstate.width = std::atoi(words[1]);
        zrsystemstate.height = std::atoi(words[2]);
    }
    zrsystemcallbacks = {};
    zrsystemcallbacks.oninit = init;
    zrsystemcallbacks.onframe = frame;
    zrsystemcallbacks.onkey = key;
    zrsystemcallbacks.onmouse = mouse;
    zrsystemcallbacks.onshutdown = shutdown;
}

int main(int argc, char** argv)
{
    std::string line;
    for (int i = 0; i < argc; i++) line += std::string(i ? " " : "") + argv[i];
    zrsystem_showintro(nullptr);
    return zrsystem_run(nullptr, line.c_str());
}
