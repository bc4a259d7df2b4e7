// Loading the processor rasteriser's OpenGL driver ahead of the first OpenGL window. Mapping
// and relocating it (with the compiler library it links) is the longest single step of the
// start; on a thread of its own it runs while the program reads its files and shows the
// intro. The OpenGL library later opens the same file and finds it loaded.
#include "engine/platform/zrplatform_preload.h"

#include <GL/gl.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <thread>

namespace {

// Joined at the latest when the program ends, whichever way it ends.
struct joiningthread {
    std::thread thread;
    ~joiningthread()
    {
        if (thread.joinable()) thread.join();
    }
};
joiningthread preloader;
bool preloaded;

// The driver the OpenGL library will open for a display without a graphics device: from the
// driver folder the user names, or the one beside the OpenGL library itself. Empty when a
// graphics device may take the display (its driver is not ours to guess) or no file is there.
std::string driverpath()
{
    const char* software = std::getenv("LIBGL_ALWAYS_SOFTWARE");
    const bool forced = software && *software && std::string(software) != "0";
    if (!forced && (access("/dev/dri", F_OK) == 0 || access("/dev/nvidiactl", F_OK) == 0))
        return {};
    std::string folder;
    if (const char* named = std::getenv("LIBGL_DRIVERS_PATH"); named && *named) {
        folder = named;
        folder = folder.substr(0, folder.find(':'));
    } else {
        Dl_info info = {};
        if (!dladdr(reinterpret_cast<void*>(&glGetString), &info) || !info.dli_fname) return {};
        folder = info.dli_fname;
        const size_t slash = folder.rfind('/');
        if (slash == std::string::npos) return {};
        folder = folder.substr(0, slash) + "/dri";
    }
    std::string path = folder + "/swrast_dri.so";
    return access(path.c_str(), R_OK) == 0 ? path : std::string();
}

}   // namespace

void zrplatform_preloadgl()
{
    if (preloaded) return;
    preloaded = true;
    const std::string path = driverpath();
    if (path.empty()) return;
    // The handle stays open: the driver lives as long as the program's OpenGL does.
    preloader.thread = std::thread([path] { dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL); });
}

void zrplatform_joinpreload()
{
    if (preloader.thread.joinable()) preloader.thread.join();
}
