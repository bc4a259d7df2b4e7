/*
 * Gives each input-window test a clean start and puts the process back afterwards. Input devices
 * and the COM port variables are global, so SetUp copies them into `saved` before changing
 * anything, and TearDown restores them as its last step. In between, the GUI files are loaded into
 * a new tree shown in a 640 x 480 OpenGL window. The helpers find widgets by name, feed mouse
 * events to the display and read the drawn pixels back.
 */
#include "app/frontend/inputwindowstest.h"

#include <filesystem>

#include "app/frontend/frontend.h"
#include "engine/gl/zrgl.h"
#include "engine/gl/zrgltext.h"
#include "engine/gl/zrgltexture.h"
#include "engine/system/zrsystem.h"
#include "gui/node/zrnode.h"
#include "support/zrtestgl.h"
#include "support/zrtestx.h"

namespace {

const char* const comnames[] = {"ZELVANE_COM1", "ZELVANE_COM2", "ZELVANE_COM3", "ZELVANE_COM4",
                                "ZELVANE_COM5", "ZELVANE_COM6", "ZELVANE_COM7", "ZELVANE_COM8"};

// The names the frontend registers, as it registers them.
void registeractions()
{
    for (const FrontEndAction* a = FrontEndActions; a->name; a++) {
        if (a->function) zrnode_registerfunction(a->name, a->function);
        if (a->event) zrnode_registerevent(a->name, a->event);
    }
}

}   // namespace

void InputState::save()
{
    // Copies every slot, not just the first `count`. Restoring writes into the same array, so
    // saved pointers into it stay valid.
    for (int i = 0; i < zrinput_maxdevices; i++) list[i] = zrinputdevicelist[i];
    count = zrinput_devicecount;
    head = zrinput_devicehead;
    scratch = zrinput_scratchdevice;
    axes = zrinput_joystickaxes;
    buttons = zrinput_joystickbuttons;
    latch = zrinput_buttonlatch;
    current = CurrentInputDevice;
    searched = InputDevicesSearched;
    calibrating = Calibrating;
    memcpy(path, zrinput_calibrationpath, sizeof path);
    waits = zrinput_cablewaits;
    environment.clear();
    for (const char* name : comnames) {
        const char* v = getenv(name);
        // A lone NUL character marks an unset variable. getenv can't return such a value, so unset
        // stays distinct from set but empty.
        environment.emplace_back(name, v ? v : std::string(1, '\0'));
    }
}

void InputState::restore() const
{
    for (int i = 0; i < zrinput_maxdevices; i++) zrinputdevicelist[i] = list[i];
    zrinput_devicecount = count;
    zrinput_devicehead = head;
    zrinput_scratchdevice = scratch;
    zrinput_joystickaxes = axes;
    zrinput_joystickbuttons = buttons;
    zrinput_buttonlatch = latch;
    CurrentInputDevice = current;
    InputDevicesSearched = searched;
    Calibrating = calibrating;
    memcpy(zrinput_calibrationpath, path, sizeof path);
    zrinput_cablewaits = waits;
    for (const auto& [name, value] : environment) {
        if (value.size() == 1 && value[0] == '\0')
            unsetenv(name.c_str());
        else
            setenv(name.c_str(), value.c_str(), 1);
    }
}

std::string inputlog()
{
    // Entries are separated by NULs, so the length must be passed; building from the pointer alone
    // would stop after the first entry.
    std::string s(zrlogtext, (size_t)zrsystem_logtextlength);
    for (char& c : s) c = c ? c : '\n';
    return s;
}

void InputWindows::SetUp()
{
    saved.save();
    ZrTempDir::SetUp();
    namespace fs = std::filesystem;
    const std::string data = zrtest_sourcedir() + "/data/";
    fs::create_directory("texture");
    fs::create_directory("radio");
    for (const char* name : {"texture/arial8b.zrf", "texture/zricons.bmp",
                             "texture/zricons_trans.bmp", "radio/cablekeys.txt", "zelvane.zrd",
                             "language.zrd"})
        fs::copy_file(data + name, name);
    // Must follow save(), which records the previous values, and precede zrinput_init().
    for (int n = 1; n <= 8; n++) plugcable(n, "/nonexistent/com" + std::to_string(n));
    zrinput_cablewaits.wake = 50000;
    zrsystem_resetlog();
    CurrentInputDevice = nullptr;
    Calibrating = 0;
    zrinput_calibrationpath[0] = 0;
    zrinput_devicecount = 0;
    zrinput_devicehead = nullptr;
    zrinput_init();

    zrgl_freealltextures();
    glopen = zrtest_openglwindow(640, 480);
    // A failed assertion leaves SetUp, yet TearDown still runs; `glopen` tells it whether there is
    // a window to close.
    ASSERT_TRUE(glopen);
    zrsystemstate.width = 640;
    zrsystemstate.height = 480;
    // As the frontend starts: the tree, the toolkit, the names, then the two files.
    zrnode_inittree();
    zrdisplay_init(nullptr);
    // Must come before the files load, since a handler name that isn't registered is silently
    // dropped then.
    registeractions();
    ASSERT_NE(zrnode_loadfile("zelvane.zrd", zrdisplay_instance), nullptr);
    ASSERT_NE(zrnode_loadfile("language.zrd", zrdisplay_instance), nullptr);
    ASSERT_NE(zrdisplay_screen(), nullptr);
    zrgl_loadguiresources();
    zrdisplay_open();
}

void InputWindows::TearDown()
{
    // The input is shut down while the globals still describe this test's devices; restore() then
    // overwrites them.
    zrinput_releasejoystick();
    zrinput_shutdowndirectinput();
    zrinput_closeallports();
    if (glopen) zrtest_closeglwindow();
    zrgl_freealltextures();
    ZrTempDir::TearDown();
    saved.restore();
}

zrgraphic* InputWindows::widget(const char* name)
{
    return zrwidget(zrnode_find(zrdisplay_instance, name));
}

void InputWindows::origin(const zrgraphic* w, int* x, int* y)
{
    *x = *y = 0;
    // Adds up offsets from the widget to just below the display: a button at (10, 20) in a window
    // at (100, 50) gives (110, 70).
    for (const zrnode* n = w; n; n = n->parent) {
        const zrgraphic* g = zrwidget(const_cast<zrnode*>(n));
        if (!g || g == zrdisplay_instance) break;
        *x += g->X;
        *y += g->Y;
    }
}

void InputWindows::click(const char* name)
{
    zrgraphic* w = widget(name);
    ASSERT_NE(w, nullptr) << name;
    clickat(name, w->W / 2, w->H / 2);
}

void InputWindows::clickat(const char* name, int dx, int dy)
{
    zrgraphic* w = widget(name);
    ASSERT_NE(w, nullptr) << name;
    int x, y;
    origin(w, &x, &y);
    // The position is set first because the event calls aren't given x and y.
    zrmousestate.x = x + dx;
    zrmousestate.y = y + dy;
    zrdisplay_mouseevent(zrmouse_leftdown, 0);
    zrdisplay_mouseevent(zrmouse_leftup, 0);
}

void InputWindows::drawscreen()
{
    zrdisplay_begindraw();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    zrdisplay_drawscreen();
    glFinish();
}

std::vector<uint8_t> InputWindows::pixels(int x, int y, int w, int h)
{
    std::vector<uint8_t> out((size_t)w * h * 4);
    glFinish();
    // Packs rows without padding, to match the size of `out`. With an alignment of 8, a 3-pixel
    // row of 12 bytes would take 16.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    return out;
}

void InputWindows::keeppicture(const std::string& name)
{
    const int w = 640, h = 480;
    std::vector<uint8_t> rgba = pixels(0, 0, w, h);
    zrpicture p;
    p.width = w;
    p.height = h;
    p.rgb.resize((size_t)w * h * 3);
    // OpenGL's first row is the bottom one, so rows are flipped: picture row 0 comes from row 479.
    // Alpha is dropped.
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            for (int c = 0; c < 3; c++)
                p.rgb[((size_t)y * w + x) * 3 + c] = rgba[((size_t)(h - 1 - y) * w + x) * 4 + c];
    const char* keep = getenv("ZRTEST_PICTURES");
    std::string folder = keep ? keep : zrtest_binarydir() + "/testwork/pictures";
    std::filesystem::create_directories(folder);
    zrtest_writepng(p, folder + "/" + name + ".png");
}

void InputWindows::plugcable(int n, const std::string& path)
{
    // Ports count from 1 and the array from 0, so n must be 1 to 8.
    setenv(comnames[n - 1], path.c_str(), 1);
}

std::string InputWindows::parentof(const char* name)
{
    zrgraphic* w = widget(name);
    // A missing widget also gives "", just like one without a parent.
    return w && w->parent ? w->parent->Name : "";
}
