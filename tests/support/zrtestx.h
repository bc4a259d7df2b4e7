// Whole-program runs: the program as a process, and under an X server of its own (Xvfb, SDL's
// x11 driver) with the window's picture read back from the X server.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct zrpicture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;   // rows from the top, 3 bytes a pixel
    const uint8_t* at(int x, int y) const { return &rgb[((size_t)y * width + x) * 3]; }
    // How many pixels lie within tolerance of the colour in every channel.
    int count(int r, int g, int b, int tolerance) const;
};
// Reads a binary PPM; an empty picture when the file is missing or malformed.
zrpicture zrtest_readppm(const std::string& path);
// Writes the picture as PNG, for a person to look at.
void zrtest_writepng(const zrpicture& p, const std::string& path);

struct zrrun {
    int status = -1;
    std::string output;   // standard output and standard error
    zrpicture picture;    // what the scenario grabbed (under X only)
};

// Runs a shell command in the working directory; the sanitizers of the build stay on, the leak
// check at exit is off (the drivers unloaded before it leave unnamed blocks behind).
zrrun zrtest_program(const std::string& command);

// Runs tests/program/xvfb_scenario.sh <scenario> <program...> on a new Xvfb (1024x768x24) with
// SDL_VIDEODRIVER=x11, in the working directory. Scenarios that grab the window's picture
// return it; $ZRTEST_PICTURES names a folder to keep a PNG copy in, for looking at it.
zrrun zrtest_underx(const std::string& scenario, const std::string& program);

// The programs built for the tests.
std::string zrtest_zelvane();
std::string zrtest_zrcheck();
