// The resident memory that this machine's libraries take before any of the program's content:
// a window with an OpenGL context (640 x 480, as the flight's), the same after it has drawn one
// triangle (the first drawing makes the driver compile its shaders), and after an OpenAL device
// and context are open as well. Each line gives the peak (VmHWM) and the resident anonymous and
// file-backed memory in MB. bench/startup.py runs it on its display beside the program.
//
//     bench_memfloor        (SDL_VIDEODRIVER and ALSOFT_DRIVERS as the program runs with)
#include <AL/al.h>
#include <AL/alc.h>
#include <GL/gl.h>
#include <SDL.h>

#include <cstdio>
#include <cstring>

namespace {

void report(const char* stage)
{
    double hwm = 0, anon = 0, file = 0;
    if (FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        long kb;
        while (std::fgets(line, sizeof line, f)) {
            if (std::sscanf(line, "VmHWM: %ld", &kb) == 1) hwm = kb / 1024.0;
            if (std::sscanf(line, "RssAnon: %ld", &kb) == 1) anon = kb / 1024.0;
            if (std::sscanf(line, "RssFile: %ld", &kb) == 1) file = kb / 1024.0;
        }
        std::fclose(f);
    }
    std::printf("%-34s peak %.1f MB (anonymous %.1f, file %.1f)\n", stage, hwm, anon, file);
}

void frames(SDL_Window* window, bool triangle)
{
    for (int i = 0; i < 30; i++) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {}
        glClearColor(0.4f, 0.6f, 0.9f, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        if (triangle) {
            glBegin(GL_TRIANGLES);
            glColor3f(0.2f, 0.6f, 0.2f);
            glVertex2f(-0.5f, -0.5f);
            glVertex2f(0.5f, -0.5f);
            glVertex2f(0, 0.5f);
            glEnd();
        }
        SDL_GL_SwapWindow(window);
        SDL_Delay(5);
    }
}

}   // namespace

int main(int, char**)
{
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "bench_memfloor: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* window = SDL_CreateWindow("memfloor", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 640,
                                          480, SDL_WINDOW_OPENGL);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    if (!context) {
        std::fprintf(stderr, "bench_memfloor: %s\n", SDL_GetError());
        return 1;
    }
    frames(window, false);
    report("window and OpenGL context");
    frames(window, true);
    report("and one triangle drawn");

    ALCdevice* device = alcOpenDevice(nullptr);
    ALCcontext* sound = device ? alcCreateContext(device, nullptr) : nullptr;
    if (sound) alcMakeContextCurrent(sound);
    frames(window, true);
    report(sound ? "and an OpenAL context" : "(no OpenAL device)");

    if (sound) {
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(sound);
    }
    if (device) alcCloseDevice(device);
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
