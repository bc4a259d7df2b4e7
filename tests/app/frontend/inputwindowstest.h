// The input windows' fixture: the shipped definition files loaded into a fresh tree as the
// program loads them, on a real OpenGL window of 640 x 480, in a working directory with a
// writable "radio" folder; every COM port points at nothing until a test plugs in the
// simulated cable, and the device list, the current device and the calibration path are put
// back after each test.
#pragma once

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/frontend/frontendstate.h"
#include "app/frontend/inputwindows.h"
#include "engine/input/zrinput.h"
#include "gui/widgets/zrwidget.h"
#include "support/zrtest.h"

struct InputState {
    zrinputdevice list[zrinput_maxdevices];
    int32_t count;
    zrinputdevice* head;
    zrinputdevice scratch;
    int32_t axes, buttons, latch;
    zrinputdevice* current;
    int32_t searched, calibrating;
    char path[zrinput_calibrationpathsize];
    zrcablewaits waits;
    std::vector<std::pair<std::string, std::string>> environment;
    void save();
    void restore() const;
};

class InputWindows : public ZrTempDir {
protected:
    void SetUp() override;
    void TearDown() override;

    // The widget of that name under the display, or null.
    static zrgraphic* widget(const char* name);
    template <class T>
    static T* widgetof(const char* name)
    {
        return static_cast<T*>(widget(name));
    }
    // The lower-left corner of the widget in window pixels.
    static void origin(const zrgraphic* w, int* x, int* y);
    // A click in the middle of the named widget, as the mouse sends it.
    void click(const char* name);
    // A click at (dx, dy) from the named widget's lower-left corner.
    void clickat(const char* name, int dx, int dy);
    // Draws the display, as every frame of the frontend does.
    void drawscreen();
    // The window's pixels, bottom row first, RGBA.
    std::vector<uint8_t> pixels(int x, int y, int w, int h);
    // Keeps the window's picture as PNG (in $ZRTEST_PICTURES, else in the build folder).
    void keeppicture(const std::string& name);

    // Points COM port n (1..8) at path.
    static void plugcable(int n, const std::string& path);
    // The parent the named widget sits in, by name ("" for none).
    static std::string parentof(const char* name);

    InputState saved;
    bool glopen = false;
};

// The log as text, lines ended by "\n".
std::string inputlog();
