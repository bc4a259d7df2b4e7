// Program entry: the splash window, then the engine main.
#include <malloc.h>

#include <string>

#include "engine/system/zrsystem.h"

// Blocks from 128 KiB up come straight from the system and go back to it when freed. Left to
// itself the C library raises this bound to the largest block freed so far: the big transient
// buffers of loading then stay in the heap, and the large zero-filled blocks the drivers ask
// for are cleared page by page instead of arriving as untouched zero pages.
constexpr int SystemBlockBytes = 128 * 1024;

int main(int argc, char** argv)
{
    mallopt(M_MMAP_THRESHOLD, SystemBlockBytes);
    // The whole command line is handed to the application as one text, as it was typed.
    std::string commandline;
    for (int i = 0; i < argc; i++) {
        if (i) commandline += ' ';
        std::string arg = argv[i];
        if (arg.find(' ') != std::string::npos) arg = "\"" + arg + "\"";
        commandline += arg;
    }
    zrsystem_showintro(nullptr);
    return zrsystem_run(nullptr, commandline.c_str());
}
