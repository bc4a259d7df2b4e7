// Program entry: the splash window, then the engine main.
#include <string>

#include "engine/system/zrsystem.h"

int main(int argc, char** argv)
{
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
