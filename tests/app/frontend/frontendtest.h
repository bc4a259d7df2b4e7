// The frontend's test fixture: a working directory holding a copy of the shipped data, a real
// OpenGL window, no serial ports, and the frontend set up and restored as the program does it.
// Everything the frontend and a start change in the program's globals is put back afterwards.
#pragma once

#include <GL/gl.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/flight/soundrunner.h"
#include "app/frontend/frontend.h"
#include "app/frontend/frontendstate.h"
#include "app/game.h"
#include "app/gamestate.h"
#include "app/world/aircraftprep.h"
#include "app/world/worldstate.h"
#include "dynamics/modelloader.h"
#include "dynamics/modelpool.h"
#include "dynamics/simulation.h"
#include "engine/audio/zrsound.h"
#include "engine/gl/zrgltext.h"
#include "engine/input/zrinput.h"
#include "engine/system/zrsystem.h"
#include "gui/node/zrnode.h"
#include "gui/widgets/zrwidget.h"
#include "support/zrtestgl.h"

// Brings up the whole frontend around each test and gives the test body a way to drive and observe
// it. SetUp first copies the globals into members, then changes them, opens the window and runs
// FrontEndSetup and FrontEndRestore; TearDown frees what was loaded and writes the copies back. In
// between, widgets are found by name from zrdisplay_instance, placed by adding offsets up the
// parent chain, and clicked through zrmousestate. Results are read from pixels, the log text or
// the installed frame callback.
class FrontEndTest : public ZrTempDir {
protected:
    virtual int windowwidth() const { return 640; }
    virtual int windowheight() const { return 480; }
    // Runs in the working directory before the frontend is set up.
    virtual void prepare() {}

    void SetUp() override
    {
        ZrTempDir::SetUp();
        std::filesystem::copy(zrtest_sourcedir() + "/data", ".",
                              std::filesystem::copy_options::recursive);
        // The saving comes before prepare(), so changes an override makes to these globals are
        // undone too.
        savedsystem = zrsystemstate;
        world.save();
        aircraft = TheAircraftState;
        // Records are copied whole and later return to the same slots, so pointers between list
        // entries stay valid.
        for (int i = 0; i < zrinput_maxdevices; i++) devices[i] = zrinputdevicelist[i];
        devicecount = zrinput_devicecount;
        devicehead = zrinput_devicehead;
        for (int i = 0; i < zrsound_slotcount; i++) sounds[i] = zrsound_slots[i];
        for (int p = 1; p <= 8; p++) {
            std::string name = "ZELVANE_COM" + std::to_string(p);
            // For p = 3, ZELVANE_COM3 becomes /nonexistent/com3; the final 1 replaces a value
            // already set.
            setenv(name.c_str(), ("/nonexistent/com" + std::to_string(p)).c_str(), 1);
        }
        // Runs after the port variables are set, so an override can point a port elsewhere.
        prepare();
        zrsystem_resetlog();
        zrsystemstate.appname = "zelvane";
        zrsystemstate.fullscreen = 0;
        zrsystemstate.width = windowwidth();
        zrsystemstate.height = windowheight();
        // A failure returns from SetUp before the frontend is set up; GoogleTest then skips the
        // test body but still calls TearDown.
        ASSERT_TRUE(zrtest_openglwindow(windowwidth(), windowheight()));
        ModelLoaderSetHooks(AircraftLoadObj, RunLoadQueue);
        FrontEndSetup();
        FrontEndRestore();
    }

    void TearDown() override
    {
        // Must come before TheAircraftState is overwritten below, which would lose the pointer to
        // the loaded model.
        if (TheAircraftState.dynamics) FreeAircraftModel(&TheSimulation, &TheAircraftState);
        ModelLoaderSetHooks(nullptr, nullptr);
        zrsystemcallbacks = {};
        CurrentInputDevice = nullptr;
        InputDevicesSearched = 0;
        PendingResolution = 0;
        zrinput_closeallports();
        for (int i = 0; i < zrinput_maxdevices; i++) zrinputdevicelist[i] = devices[i];
        zrinput_devicecount = devicecount;
        zrinput_devicehead = devicehead;
        for (int p = 1; p <= 8; p++) unsetenv(("ZELVANE_COM" + std::to_string(p)).c_str());
        for (int i = 0; i < zrsound_slotcount; i++) zrsound_slots[i] = sounds[i];
        world.restore();
        TheAircraftState = aircraft;
        zrtest_closeglwindow();
        zrsystemstate = savedsystem;
        ZrTempDir::TearDown();
    }

    zrnode* find(const char* name) { return zrnode_find(zrdisplay_instance, name); }
    template <class T>
    T* as(const char* name)
    {
        // Gives null for a node of another class as well as for a null node.
        return dynamic_cast<T*>(find(name));
    }
    // The widget's lower-left corner in window pixels, when it is shown.
    bool position(zrgraphic* w, int* x, int* y)
    {
        *x = *y = 0;
        // A button at (10, 20) in a window at (100, 50), on a screen at (0, 0), gives (110, 70).
        for (zrnode* n = w; n && n != zrdisplay_instance; n = n->parent) {
            zrgraphic* g = zrwidget(n);
            if (!g) return false;
            *x += g->X;
            *y += g->Y;
            if (g == zrdisplay_screen()) return true;
        }
        // Hidden windows are parked directly under zrdisplay_instance, so their walk ends here
        // without meeting the screen.
        return false;
    }
    bool shown(const char* name)
    {
        int x, y;
        zrgraphic* w = zrwidget(find(name));
        return w && position(w, &x, &y);
    }
    // A click in the middle of a shown widget, through the toolkit's mouse events.
    void click(const char* name)
    {
        int x, y;
        zrgraphic* w = zrwidget(find(name));
        // A failed assertion leaves only click; the calling test goes on.
        ASSERT_TRUE(w && position(w, &x, &y)) << name << " is not shown";
        // The events below carry no coordinates, so the position has to be set first.
        zrmousestate.x = x + w->W / 2;
        zrmousestate.y = y + w->H / 2;
        zrdisplay_mouseevent(zrmouse_move, 0);
        zrdisplay_mouseevent(zrmouse_leftdown, 0);
        zrdisplay_mouseevent(zrmouse_leftup, 0);
    }
    // The frame as the window shows it: RGBA, bottom row first.
    std::vector<uint8_t> frame()
    {
        FrontEndFrame();
        std::vector<uint8_t> out((size_t)windowwidth() * windowheight() * 4);
        glFinish();
        // The front buffer holds the presented picture; a double-buffered context reads the back
        // buffer by default.
        glReadBuffer(GL_FRONT);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, windowwidth(), windowheight(), GL_RGBA, GL_UNSIGNED_BYTE, out.data());
        return out;
    }
    // Keeps a picture when ZRTEST_PICTURES names a folder.
    void keep(const std::vector<uint8_t>& rgba, const std::string& name)
    {
        if (const char* folder = getenv("ZRTEST_PICTURES"))
            zrtest_writescreenshot(std::string(folder) + "/" + name + ".bmp", rgba, windowwidth(),
                                   windowheight());
    }
    bool inflight() const { return zrsystemcallbacks.onframe == GameFlightFrame; }
    int logcount(const char* text) const
    {
        // Built with an explicit length, so the count doesn't depend on a terminator.
        const std::string log(zrlogtext, zrsystem_logtextlength);
        int n = 0;
        // Searching on from at + 1 counts overlapping matches: "aa" occurs twice in "aaa".
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) n++;
        return n;
    }

    zrsystemstate_t savedsystem;
    ZrWorldState world;
    AircraftState aircraft;
    zrinputdevice devices[zrinput_maxdevices];
    int32_t devicecount = 0;
    zrinputdevice* devicehead = nullptr;
    zrsoundslot sounds[zrsound_slotcount];
};
