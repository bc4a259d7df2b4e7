// The input device window, driven through the shipped definition files: the device choice
// with the simulated cable on a pseudo-terminal and SDL's virtual joystick, the assignment
// grid and the invert boxes clicked with the mouse, Cancel and Close, the calibration steps,
// the device messages and the live bars read back from the window's pixels.
#include "app/frontend/inputwindowstest.h"

#include <algorithm>
#include <filesystem>
#include <functional>

#include "engine/system/zrsystem.h"
#include "support/simtransmitter.h"
#include "support/virtualstick.h"

namespace {

bool exists(const char* path) { return std::filesystem::exists(path); }

// A device record of the list as a search leaves it, made by hand.
zrinputdevice* listdevice(int index, int32_t type, int32_t channels)
{
    zrinputdevice* d = &zrinputdevicelist[index];
    *d = {};
    d->type = type;
    d->channels = channels;
    for (int c = 0; c < zrinput_maxchannels; c++) {
        d->min[c] = -1000;
        d->max[c] = 1000;
    }
    zrinput_devicecount = index + 1;
    zrinput_devicehead = &zrinputdevicelist[0];
    if (index > 0) zrinputdevicelist[index - 1].next = d;
    return d;
}

// The calibration a window can change, as text, for comparing two records.
std::string calibration(const zrinputdevice* d)
{
    std::string s = "type " + std::to_string(d->type) + " channels " + std::to_string(d->channels);
    for (int c = 0; c < zrinput_maxchannels; c++)
        s += " [" + std::to_string(c) + ": " + std::to_string(d->assign[c]) + " " +
             std::to_string(d->zero[c]) + " " + std::to_string(d->min[c]) + " " +
             std::to_string(d->max[c]) + " " + std::to_string(d->invert[c]) + "]";
    return s;
}

const char* const joystickfile = "// devicetype\r\nj\r\n"
                                 "k 0 10 -900 950 0\r\nk 1 -20 -990 1000 1\r\n"
                                 "k 2 0 -1000 1000 0\r\n"
                                 "k 3 0 -1000 1000 0\r\nf 0 2\r\nf 1 0\r\nf 2 1\r\nf 3 3\r\n";
const char* const transmitterfile = "t\r\n"
                                    "k 0 128 20 240 0\r\nk 1 128 20 240 0\r\nk 2 128 20 240 1\r\n"
                                    "k 3 128 20 240 0\r\nk 4 128 20 240 0\r\nk 5 128 20 240 0\r\n"
                                    "k 6 128 20 240 0\r\nk 7 128 20 240 0\r\n"
                                    "f 0 2\r\nf 1 0\r\nf 2 1\r\nf 3 3\r\nf 4 4\r\n";

// The selected radio of function f's row, as its channel; -1 for none.
int selectedchannel(int f)
{
    int found = -1;
    for (int c = 0; c < 10; c++) {
        std::string name = "WindowInputRadio" + std::to_string(f) + std::to_string(c);
        auto* r = static_cast<zrradio*>(zrwidget(zrnode_find(zrdisplay_instance, name.c_str())));
        if (r && r->selected) {
            if (found >= 0) return -2;   // two in one group
            found = c;
        }
    }
    return found;
}

bool invertchecked(int c)
{
    std::string name = "WindowInputInvert" + std::to_string(c);
    auto* b = static_cast<zrcheckbox*>(zrwidget(zrnode_find(zrdisplay_instance, name.c_str())));
    return b && b->checked;
}

}   // namespace

// Every widget the handlers look up exists with its class, its handler and its parameter,
// each function's radios share one parent, the bars' area holds the bars' volume, and the
// windows shown inside the input window fit it.
TEST_F(InputWindows, TheShippedFilesDefineEveryNameTheWindowsUse)
{
    struct named {
        const char* name;
        const zrtype* cls;
    };
    const named windows[] = {
        {"WindowInput", &zrwindow_class},
        {"WindowDeviceNotFound", &zrwindow_class},
        {"WindowDeviceNotFoundButton", &zrbutton_class},
        {"WindowDeviceNotFound2", &zrwindow_class},
        {"WindowDeviceNotFoundButton2", &zrbutton_class},
        {"WindowCalibrationStart", &zrwindow_class},
        {"WindowCalibrationStartButton", &zrbutton_class},
        {"WindowCalibrationRange", &zrwindow_class},
        {"WindowCalibrationRangeButton", &zrbutton_class},
        {"WindowInputRadio", &zrradio_class},
        {"WindowInputGame", &zrradio_class},
    };
    for (const named& n : windows) {
        zrgraphic* w = widget(n.name);
        ASSERT_NE(w, nullptr) << n.name;
        EXPECT_EQ(w->type, n.cls) << n.name;
    }
    // Hidden until shown: parked under the display.
    for (const char* name : {"WindowInput", "WindowDeviceNotFound", "WindowDeviceNotFound2",
                             "WindowCalibrationStart", "WindowCalibrationRange"})
        EXPECT_EQ(widget(name)->parent, zrdisplay_instance) << name;

    auto* com = widgetof<zrradio>("WindowInputRadio");
    auto* game = widgetof<zrradio>("WindowInputGame");
    EXPECT_EQ(com->parent, game->parent);
    EXPECT_STREQ(com->Parameter, "COM");
    EXPECT_STREQ(game->Parameter, "GAME");
    EXPECT_EQ(com->OnPress, FrontEndSetPort);
    EXPECT_EQ(game->OnPress, FrontEndSetPort);

    for (int f = 0; f < 10; f++) {
        zrnode* group = nullptr;
        for (int c = 0; c < 10; c++) {
            std::string name = "WindowInputRadio" + std::to_string(f) + std::to_string(c);
            auto* r = widgetof<zrradio>(name.c_str());
            ASSERT_NE(r, nullptr) << name;
            ASSERT_EQ(r->type, &zrradio_class) << name;
            EXPECT_EQ(r->OnPress, FrontEndAssign) << name;
            EXPECT_EQ(std::string(r->Parameter), std::to_string(f) + " " + std::to_string(c));
            if (c == 0) group = r->parent;
            EXPECT_EQ(r->parent, group) << name;
        }
    }
    for (int c = 0; c < 10; c++) {
        std::string name = "WindowInputInvert" + std::to_string(c);
        auto* b = widgetof<zrcheckbox>(name.c_str());
        ASSERT_NE(b, nullptr) << name;
        ASSERT_EQ(b->type, &zrcheckbox_class);
        EXPECT_EQ(b->OnChange, FrontEndInvert);
        EXPECT_EQ(std::string(b->Parameter), std::to_string(c));
    }

    // The bars' area: the volume the bars are drawn in, one unit a pixel, z = 0 inside.
    zropenglarea* bars = nullptr;
    for (zrnode* n = widget("WindowInput")->first; n; n = n->next)
        if (n->type == &zropenglarea_class) bars = static_cast<zropenglarea*>(n);
    ASSERT_NE(bars, nullptr);
    EXPECT_EQ(bars->Function, FrontendDrawBars);
    EXPECT_EQ(bars->Left, 0);
    EXPECT_EQ(bars->Right, 180);
    EXPECT_EQ(bars->Lower, 0);
    EXPECT_EQ(bars->Upper, 200);
    EXPECT_LE(bars->Near, 0);
    EXPECT_GE(bars->Far, 0);
    EXPECT_EQ(bars->W, 180);
    EXPECT_EQ(bars->H, 200);

    const struct {
        const char* button;
        zreventfunction handler;
        const char* parameter;
    } buttons[] = {
        {"WindowDeviceNotFoundButton", DisplayHide, "WindowDeviceNotFound"},
        {"WindowDeviceNotFoundButton2", DisplayHide, "WindowDeviceNotFound2"},
        {"WindowCalibrationStartButton", FrontEndSetZero, ""},
        {"WindowCalibrationRangeButton", FrontEndCalEnd, ""},
    };
    for (const auto& b : buttons) {
        auto* w = widgetof<zrbutton>(b.button);
        EXPECT_EQ(w->OnPress, b.handler) << b.button;
        if (*b.parameter) {
            EXPECT_STREQ(w->Parameter, b.parameter) << b.button;
        }
    }
    // Each step can be cancelled by a button and by its close box, and the input window's
    // close box cancels it; the other handlers each have a button.
    std::vector<std::string> pressed;
    std::function<void(zrnode*)> collect = [&](zrnode* n) {
        for (zrnode* c = n->first; c; c = c->next) {
            if (c->type == &zrbutton_class) {
                auto* b = static_cast<zrbutton*>(c);
                if (b->OnPress == FrontEndCalCancel)
                    pressed.push_back(std::string("cancel ") + b->Parameter);
                if (b->OnPress == FrontEndCalStart) pressed.push_back("calibrate");
                if (b->OnPress == FrontEndCloseInput) pressed.push_back("close");
                if (b->OnPress == FrontEndCancelInput) pressed.push_back("cancel input");
            }
            collect(c);
        }
    };
    for (const char* name : {"WindowInput", "WindowCalibrationStart", "WindowCalibrationRange"})
        collect(widget(name));
    std::sort(pressed.begin(), pressed.end());
    EXPECT_EQ(pressed, std::vector<std::string>({"calibrate", "cancel WindowCalibrationRange",
                                                 "cancel WindowCalibrationStart", "cancel input",
                                                 "close"}));
    EXPECT_EQ(widgetof<zrwindow>("WindowInput")->OnClose, FrontEndCancelInput);
    EXPECT_EQ(widgetof<zrwindow>("WindowCalibrationStart")->OnClose, FrontEndCalCancel);
    EXPECT_EQ(widgetof<zrwindow>("WindowCalibrationRange")->OnClose, FrontEndCalCancel);

    // The steps and messages are shown inside the input window at their own places: they must
    // lie inside it, below its title bar. (The shipped files' general checks cover the rest.)
    zrgraphic* input = widget("WindowInput");
    for (const char* name : {"WindowDeviceNotFound", "WindowDeviceNotFound2",
                             "WindowCalibrationStart", "WindowCalibrationRange"}) {
        zrgraphic* w = widget(name);
        EXPECT_GE(w->X, 0) << name;
        EXPECT_GE(w->Y, 0) << name;
        EXPECT_LE(w->X + w->W, input->W) << name;
        EXPECT_LE(w->Y + w->H, input->H - zrwindow_titleheight()) << name;
    }
}

// Opening shows the device's assignment, inversion and kind; a function driven by a channel
// the grid has no column for shows none selected. Close saves to the file of the device's
// kind and keeps that file as the one in use.
TEST_F(InputWindows, OpenShowsTheDeviceAndCloseSavesItsFile)
{
    const struct {
        int32_t type;
        const char* file;
        const char* radio;
    } kinds[] = {
        {zrinput_typetransmitter, "radio/radio.zrc", "WindowInputRadio"},
        {zrinput_typejoystick, "radio/joystick.zrc", "WindowInputGame"},
    };
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.file);
        zrinputdevice* d = listdevice(0, kind.type, 8);
        const int32_t assign[10] = {2, 0, 1, 3, -1, 12, 9, 31, 4, 4};
        for (int f = 0; f < 10; f++) d->assign[f] = assign[f];
        d->invert[1] = 1;
        d->invert[9] = 7;
        CurrentInputDevice = d;
        // What an earlier opening left selected is cleared.
        widgetof<zrradio>("WindowInputRadio55")->selected = 1;
        widgetof<zrcheckbox>("WindowInputInvert3")->checked = 1;
        strcpy(zrinput_calibrationpath, "<none>");

        FrontEndOpenInput(nullptr);
        zrgraphic* input = widget("WindowInput");
        EXPECT_EQ(input->parent, zrdisplay_screen());
        EXPECT_EQ(zrdisplay_modal, input);
        EXPECT_EQ(input->X, (640 - input->W) / 2);
        EXPECT_STREQ(CalibrationBackupPath, "<none>");
        for (int f = 0; f < 10; f++)
            EXPECT_EQ(selectedchannel(f), assign[f] >= 0 && assign[f] < 10 ? assign[f] : -1) << f;
        for (int c = 0; c < 10; c++) EXPECT_EQ(invertchecked(c), c == 1 || c == 9) << c;
        EXPECT_TRUE(widgetof<zrradio>(kind.radio)->selected);
        EXPECT_EQ(widgetof<zrradio>("WindowInputRadio")->selected +
                      widgetof<zrradio>("WindowInputGame")->selected,
                  1);

        FrontEndCloseInput(nullptr);
        EXPECT_EQ(input->parent, zrdisplay_instance);
        EXPECT_EQ(zrdisplay_modal, nullptr);
        EXPECT_STREQ(zrinput_calibrationpath, kind.file);
        zrinputdevice back = {};
        ASSERT_EQ(zrinput_loadcalibration(kind.file, &back), 1);
        EXPECT_EQ(back.type, kind.type);
        for (int f = 0; f < 10; f++) EXPECT_EQ(back.assign[f], assign[f]) << f;
        EXPECT_EQ(back.invert[1], 1);
    }
}

// The grid and the boxes clicked with the mouse: a radio makes its channel drive its
// function, a box flips its channel's inversion, and Close writes both to the file.
TEST_F(InputWindows, ClicksAssignAndInvert)
{
    zrinputdevice* d = listdevice(0, zrinput_typejoystick, 6);
    CurrentInputDevice = d;
    FrontEndOpenInput(nullptr);
    drawscreen();
    click("WindowInputRadio25");
    EXPECT_EQ(d->assign[2], 5);
    EXPECT_EQ(selectedchannel(2), 5);
    click("WindowInputRadio70");
    EXPECT_EQ(d->assign[7], 0);
    click("WindowInputInvert1");
    EXPECT_EQ(d->invert[1], 1);
    click("WindowInputInvert4");
    click("WindowInputInvert4");
    EXPECT_EQ(d->invert[4], 0);
    click("WindowInputOk");
    EXPECT_EQ(widget("WindowInput")->parent, zrdisplay_instance);
    std::string file = zrtest_readfile("radio/joystick.zrc");
    EXPECT_NE(file.find("\nf 2 5"), std::string::npos) << file;
    EXPECT_NE(file.find("\nf 7 0"), std::string::npos) << file;
    EXPECT_NE(file.find("\nk 1 0 -1000 1000 1"), std::string::npos) << file;
    EXPECT_NE(file.find("\nk 4 0 -1000 1000 0"), std::string::npos) << file;
}

// Texts from the windows and the files are refused unless they name a function and a channel
// of the record; "no channel" (-1) is an assignment too.
TEST_F(InputWindows, AssignAndInvertTakeOnlyNumbersInRange)
{
    zrinputdevice* d = listdevice(0, zrinput_typejoystick, 6);
    CurrentInputDevice = d;
    const struct {
        const char* text;
        int f, c;   // f < 0: refused
    } assigns[] = {
        {"2 5", 2, 5},   {"31 31", 31, 31}, {"0 -1", 0, -1}, {" 4   7", 4, 7}, {"32 1", -1, 0},
        {"-1 0", -1, 0}, {"0 32", -1, 0},   {"0 -2", -1, 0}, {"x 1", -1, 0},  {"5", -1, 0},
        {"", -1, 0},     {"99999999999 1", -1, 0},
    };
    for (const auto& a : assigns) {
        zrinputdevice before = *d;
        FrontEndAssign(a.text);
        if (a.f >= 0) {
            EXPECT_EQ(d->assign[a.f], a.c) << a.text;
            d->assign[a.f] = before.assign[a.f];
        }
        EXPECT_EQ(calibration(d), calibration(&before)) << a.text;
    }
    FrontEndAssign(nullptr);

    const struct {
        const char* text;
        int c;   // < 0: refused
        char state;
    } inverts[] = {
        {"3", 3, 1}, {"31", 31, 1}, {"0", 0, 0}, {"32", -1, 1}, {"-1", -1, 1}, {"abc", -1, 1},
        {"", -1, 1},
    };
    for (const auto& i : inverts) {
        d->invert[i.c >= 0 ? i.c : 0] = 5;
        zrinputdevice before = *d;
        std::string argument = std::string(i.text) + '\0' + i.state;
        FrontEndInvert(argument.c_str());
        if (i.c >= 0) {
            EXPECT_EQ(d->invert[i.c], i.state) << i.text;
            d->invert[i.c] = before.invert[i.c];
        }
        EXPECT_EQ(calibration(d), calibration(&before)) << i.text;
    }
    // Without a device nothing is written anywhere.
    CurrentInputDevice = nullptr;
    FrontEndAssign("1 1");
    FrontEndInvert("1\0\1");
}

// Cancel gives back exactly what the window opened with, in memory: the current device, its
// assignment, inversion and ranges, and the calibration file in use, whether that device came
// from a file, from no file at all, or the window switched to the other device meanwhile.
TEST_F(InputWindows, CancelGivesBackWhatTheWindowOpenedWith)
{
    const struct {
        const char* name;
        bool fromfile;      // the transmitter's calibration was loaded from its file
        bool switchdevice;  // the window chooses the joystick before Cancel
        bool nodevice;      // no device was current at the opening
    } cases[] = {
        {"loaded from its file", true, false, false},
        {"no file was loaded", false, false, false},
        {"switched to the joystick", true, true, false},
        {"no device at the opening", false, true, true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        zrtest_writefile("radio/radio.zrc", transmitterfile);
        zrtest_writefile("radio/joystick.zrc", joystickfile);
        zrinputdevice* t = listdevice(0, zrinput_typetransmitter, 8);
        zrinputdevice* j = listdevice(1, zrinput_typejoystick, 6);
        strcpy(zrinput_calibrationpath, "<none>");
        if (k.fromfile) {
            ASSERT_EQ(zrinput_loadcalibration("radio/radio.zrc", t), 1);
        }
        CurrentInputDevice = k.nodevice ? nullptr : t;
        const std::string before = calibration(t);
        const std::string path = zrinput_calibrationpath;
        const std::string joystickbefore = calibration(j);

        FrontEndOpenInput(nullptr);
        drawscreen();
        if (!k.nodevice) {
            click("WindowInputRadio07");
            click("WindowInputInvert5");
            click("WindowInputCalibrate");
            click("WindowCalibrationStartButton");
            click("WindowCalibrationRangeButton");
        }
        if (k.switchdevice) {
            click("WindowInputGame");
            ASSERT_EQ(CurrentInputDevice, j);
            click("WindowInputRadio13");
        }
        ASSERT_NE(calibration(k.switchdevice ? j : t), k.switchdevice ? joystickbefore : before);
        click("WindowInputCancel");

        EXPECT_EQ(CurrentInputDevice, k.nodevice ? nullptr : t);
        EXPECT_EQ(calibration(t), before);
        EXPECT_EQ(zrinput_calibrationpath, path);
        EXPECT_EQ(widget("WindowInput")->parent, zrdisplay_instance);
        EXPECT_EQ(zrdisplay_modal, nullptr);
        // Nothing was saved.
        EXPECT_EQ(zrtest_readfile("radio/radio.zrc"), transmitterfile);
        EXPECT_EQ(zrtest_readfile("radio/joystick.zrc"), joystickfile);
    }
}

// The device choice with real devices: SDL's virtual joystick and the simulated cable on a
// pseudo-terminal. "GAME" with a joystick listed takes it without a search; "COM" always
// searches; without a transmitter the joystick stands in and says so; without any device the
// window says that. The device keeps the kind it was found as, whatever its file names.
TEST_F(InputWindows, ChoosingTheDevice)
{
    SimTransmitter sim;
    for (int i = 0; i < 8; i++) sim.values[i] = 128;
    sim.start();
    const char* const t = "t\r\nk 0 100 10 250 1\r\nf 2 5\r\n";
    const char* const j = "j\r\nk 0 100 10 250 1\r\nf 2 5\r\n";
    const struct {
        const char* name;
        const char* argument;
        bool cable, stick;
        const char* radiofile;    // radio/radio.zrc, or null for none
        bool joystickfile;
        int32_t chosen;           // the kind of the current device; 0: none
        bool searched;            // the device list was searched again
        const char* shown;        // the message shown inside the input window, or ""
        const char* focus;
    } cases[] = {
        {"joystick listed", "GAME", false, true, t, true, zrinput_typejoystick, false, "", ""},
        {"joystick without its file", "GAME", true, true, t, false, zrinput_typejoystick, false,
         "", ""},
        {"cable and joystick", "COM", true, true, t, true, zrinput_typetransmitter, true, "", ""},
        {"only a joystick", "COM", false, true, t, true, zrinput_typejoystick, true,
         "WindowDeviceNotFound2", "WindowDeviceNotFoundButton2"},
        {"cable, its file naming a joystick", "COM", true, false, j, false,
         zrinput_typetransmitter, true, "", ""},
        {"nothing attached", "COM", false, false, t, true, 0, true, "WindowDeviceNotFound",
         "WindowDeviceNotFoundButton"},
        {"nothing attached, joystick asked", "GAME", false, false, nullptr, false, 0, true,
         "WindowDeviceNotFound", "WindowDeviceNotFoundButton"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        std::filesystem::remove("radio/radio.zrc");
        std::filesystem::remove("radio/joystick.zrc");
        if (k.radiofile) zrtest_writefile("radio/radio.zrc", k.radiofile);
        if (k.joystickfile) zrtest_writefile("radio/joystick.zrc", joystickfile);
        plugcable(2, k.cable ? sim.path : "/nonexistent/com2");
        std::unique_ptr<VirtualStick> stick;
        if (k.stick) stick = std::make_unique<VirtualStick>(4, 4);
        zrinput_findjoystick();
        zrinput_searchdevices();
        CurrentInputDevice = nullptr;
        FrontEndOpenInput(nullptr);
        zrsystem_resetlog();

        zrdisplay_focus = nullptr;
        click(strcmp(k.argument, "COM") == 0 ? "WindowInputRadio" : "WindowInputGame");
        std::string log = inputlog();
        EXPECT_EQ(log.find("zrinput:  searching devices") != std::string::npos, k.searched) << log;
        if (k.chosen) {
            ASSERT_NE(CurrentInputDevice, nullptr);
            EXPECT_EQ(CurrentInputDevice->type, k.chosen);
            const char* file = k.chosen == zrinput_typetransmitter ? "radio/radio.zrc"
                                                                   : "radio/joystick.zrc";
            EXPECT_EQ(CurrentInputDevice, zrinput_finddevice(k.chosen));
            if (k.chosen == zrinput_typetransmitter) {
                EXPECT_EQ(CurrentInputDevice->port, 1);
                EXPECT_EQ(CurrentInputDevice->assign[2], 5);
                EXPECT_EQ(CurrentInputDevice->invert[0], 1);
                EXPECT_TRUE(widgetof<zrradio>("WindowInputRadio")->selected);
            } else {
                EXPECT_EQ(CurrentInputDevice->assign[2], k.joystickfile ? 1 : 0);
                EXPECT_TRUE(widgetof<zrradio>("WindowInputGame")->selected);
            }
            EXPECT_EQ(selectedchannel(2), CurrentInputDevice->assign[2]);
            EXPECT_NE(log.find(std::string("loading input device calibration ") + file),
                      std::string::npos) << log;
        } else {
            EXPECT_EQ(CurrentInputDevice, nullptr);
        }
        for (const char* message : {"WindowDeviceNotFound", "WindowDeviceNotFound2"})
            EXPECT_EQ(parentof(message),
                      strcmp(message, k.shown) == 0 ? "WindowInput" : "zrDisplay")
                << message;
        if (*k.shown) {
            drawscreen();
            keeppicture(std::string("input-") + k.shown);
            EXPECT_EQ(widget("WindowInput")->first, widget(k.shown));
            EXPECT_EQ(zrdisplay_focus, widget(k.focus));
            // Its OK parks it again; the input window stays open and modal.
            click(k.focus);
            EXPECT_EQ(parentof(k.shown), "zrDisplay");
            EXPECT_EQ(zrdisplay_modal, widget("WindowInput"));
        }
        FrontEndCancelInput(nullptr);
        zrinput_releasejoystick();
        zrinput_closeallports();
    }
}

// The two calibration steps by the buttons, with the simulated transmitter and with SDL's
// virtual joystick: the sticks' positions at Next become the centres (20 either side), the bars
// drawn while they move to their ends widen the ranges, Finish ends the step, and OK saves the
// new calibration to the device's file.
TEST_F(InputWindows, CalibratingByTheButtons)
{
    SimTransmitter sim;
    for (int i = 0; i < 8; i++) sim.values[i] = 120 + i;
    sim.start();
    // Cable values 0..255; stick axes -32768..32767, read as -1000..1000.
    const int cablecentre[8] = {120, 121, 122, 123, 124, 125, 126, 127};
    const int cablelow[8] = {20, 30, 10, 40, 5, 60, 70, 80};
    const int cablehigh[8] = {240, 230, 250, 200, 255, 180, 170, 160};
    const int axiscentre[8] = {3277, -1200, 0, 900};
    const int axislow[8] = {-32768, -20000, -30000, -1000};
    const int axishigh[8] = {32767, 16384, 25000, 31000};
    for (bool transmitter : {true, false}) {
        SCOPED_TRACE(transmitter ? "transmitter" : "joystick");
        std::unique_ptr<VirtualStick> stick;
        if (transmitter) {
            plugcable(1, sim.path);
        } else {
            plugcable(1, "/nonexistent/com1");
            stick = std::make_unique<VirtualStick>(4, 2);
            ASSERT_EQ(zrinput_findjoystick(), 1);
        }
        zrinput_searchdevices();
        zrinputdevice* d = zrinput_finddevice(transmitter ? zrinput_typetransmitter
                                                          : zrinput_typejoystick);
        ASSERT_NE(d, nullptr);
        CurrentInputDevice = d;
        const int channels = transmitter ? 8 : 4;   // the channels that move
        ASSERT_GE(d->channels, channels);
        // The sticks to the given places, and the raw values that gives.
        auto move = [&](const int* cable, const int* axis, int* raw) {
            for (int c = 0; c < channels; c++) {
                if (transmitter) {
                    sim.values[c] = cable[c];
                    raw[c] = cable[c];
                } else {
                    stick->axis(c, axis[c]);
                    raw[c] = zrinput_scaleaxis(axis[c]);
                }
            }
        };
        auto arrived = [&](const int* raw) {
            return simwaitfor(2000, [&] {
                drawscreen();
                for (int c = 0; c < channels; c++)
                    if (d->raw[c] != raw[c]) return false;
                return true;
            });
        };
        int centre[8], low[8], high[8];
        move(cablecentre, axiscentre, centre);
        FrontEndOpenInput(nullptr);
        ASSERT_TRUE(arrived(centre));

        click("WindowInputCalibrate");
        EXPECT_EQ(widget("WindowInput")->first, widget("WindowCalibrationStart"));
        EXPECT_EQ(zrdisplay_focus, widget("WindowCalibrationStartButton"));
        EXPECT_TRUE(exists("radio/_cal.zrc"));
        EXPECT_EQ(Calibrating, 0);
        if (transmitter) keeppicture("input-calibration-start");

        click("WindowCalibrationStartButton");
        EXPECT_EQ(parentof("WindowCalibrationStart"), "zrDisplay");
        EXPECT_EQ(widget("WindowInput")->first, widget("WindowCalibrationRange"));
        EXPECT_EQ(zrdisplay_focus, widget("WindowCalibrationRangeButton"));
        EXPECT_EQ(Calibrating, 1);
        for (int c = 0; c < channels; c++) {
            EXPECT_EQ(d->zero[c], centre[c]) << c;
            EXPECT_EQ(d->min[c], centre[c] - 20) << c;
            EXPECT_EQ(d->max[c], centre[c] + 20) << c;
        }
        // Each stick to one end, then to the other, while the frontend draws its frames.
        move(cablelow, axislow, low);
        ASSERT_TRUE(arrived(low));
        move(cablehigh, axishigh, high);
        ASSERT_TRUE(arrived(high));
        if (transmitter) keeppicture("input-calibration-range");
        for (int c = 0; c < channels; c++) {
            EXPECT_EQ(d->min[c], low[c]) << c;
            EXPECT_EQ(d->max[c], high[c]) << c;
        }
        click("WindowCalibrationRangeButton");
        EXPECT_EQ(Calibrating, 0);
        EXPECT_EQ(parentof("WindowCalibrationRange"), "zrDisplay");
        EXPECT_EQ(zrdisplay_focus, widget("WindowInput"));
        EXPECT_FALSE(exists("radio/_cal.zrc"));
        // No longer calibrating: the ranges stay as they are.
        move(cablecentre, axiscentre, centre);
        ASSERT_TRUE(arrived(centre));
        EXPECT_EQ(d->min[0], low[0]);
        EXPECT_EQ(d->max[0], high[0]);
        const char* file = transmitter ? "radio/radio.zrc" : "radio/joystick.zrc";
        EXPECT_FALSE(exists(file));   // saved by OK only

        click("WindowInputOk");
        std::string saved = zrtest_readfile(file);
        for (int c = 0; c < channels; c++) {
            std::string k = "\nk " + std::to_string(c) + " " + std::to_string(centre[c]) + " " +
                            std::to_string(low[c]) + " " + std::to_string(high[c]) + " 0";
            EXPECT_NE(saved.find(k), std::string::npos) << k << "\n" << saved;
        }
        zrinput_releasejoystick();
        zrinput_closeallports();
    }
}

// Cancel from either step, by its button or its close box, or the input window closed while
// a step runs: the calibration is the one the step started from, nothing widens any more, and
// the temporary copy is gone; also where the folder cannot be written.
TEST_F(InputWindows, CancellingTheCalibration)
{
    const struct {
        const char* name;
        bool secondstep;
        const char* how;      // "button", "close box", "OK", "Cancel"
        bool readonly;
    } cases[] = {
        {"first step, its button", false, "button", false},
        {"second step, its button", true, "button", false},
        {"second step, its close box", true, "close box", false},
        {"second step, temporary copy not writable", true, "button", true},
        {"second step, input window OK", true, "OK", false},
        {"second step, input window Cancel", true, "Cancel", false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        zrinputdevice* d = listdevice(0, zrinput_typejoystick, 6);
        for (int c = 0; c < 6; c++) {
            d->zero[c] = 10 * c;
            d->min[c] = -900 + c;
            d->max[c] = 800 + c;
            d->raw[c] = 333;
        }
        d->assign[3] = 4;
        CurrentInputDevice = d;
        const std::string before = calibration(d);
        std::filesystem::remove("radio/radio.zrc");
        std::filesystem::remove("radio/joystick.zrc");
        // A folder where the temporary copy's own temporary file would go: no copy is written.
        if (k.readonly) std::filesystem::create_directory("radio/_cal.zrc.tmp");
        FrontEndOpenInput(nullptr);
        drawscreen();
        click("WindowInputCalibrate");
        EXPECT_EQ(exists("radio/_cal.zrc"), !k.readonly);
        const char* step = "WindowCalibrationStart";
        if (k.secondstep) {
            click("WindowCalibrationStartButton");
            step = "WindowCalibrationRange";
            drawscreen();
            EXPECT_EQ(Calibrating, 1);
        }
        FrontEndAssign("3 5");
        ASSERT_NE(calibration(d), before);
        std::string how = k.how;
        if (how == "button") {
            click((std::string(step) + "Cancel").c_str());
        } else if (how == "close box") {
            zrgraphic* w = widget(step);
            clickat(step, w->W - 10, w->H - 8);
        } else {
            click(how == "OK" ? "WindowInputOk" : "WindowInputCancel");
            EXPECT_EQ(parentof("WindowInput"), "zrDisplay");
        }
        EXPECT_EQ(Calibrating, 0);
        EXPECT_EQ(parentof(step), "zrDisplay");
        EXPECT_EQ(calibration(d), before);
        EXPECT_FALSE(exists("radio/_cal.zrc"));
        if (how == "button") {
            EXPECT_EQ(zrdisplay_focus, widget("WindowInput"));
        }
        // The bars no longer widen the ranges, and a new opening shows no step.
        d->raw[0] = -1000;
        drawscreen();
        EXPECT_EQ(d->min[0], -900);
        if (how == "OK" || how == "Cancel") {
            FrontEndOpenInput(nullptr);
            EXPECT_EQ(widget("WindowInput")->first->type, &zrtext_class);
        }
        FrontEndCancelInput(nullptr);
        std::filesystem::remove("radio/_cal.zrc.tmp");
    }
}

// The live bars as the window shows them, one unit a pixel: each bar is red from its left end
// to 60 v + 90 (truncated, held to the bar), v the channel's calibrated and inverted value,
// each side of the centre scaled on its own; a side without range leaves the bar empty.
TEST_F(InputWindows, TheBarsShowTheCalibratedChannels)
{
    const struct {
        const char* name;
        int32_t zero, min, max, raw, invert;
        int end;   // the bar's red pixels end here; 0: none
    } cases[] = {
        {"at the maximum", 0, -1000, 1000, 1000, 0, 150},
        {"at the minimum", 0, -1000, 1000, -1000, 0, 30},
        {"centred", 0, -1000, 1000, 0, 0, 90},
        {"upper side of its own", 100, 0, 300, 200, 0, 120},
        {"lower side of its own", 100, 0, 300, 50, 0, 60},
        {"inverted", 0, -1000, 1000, 250, 1, 75},
        {"truncated above", 0, -600, 600, 319, 0, 121},
        {"truncated below", 0, -600, 600, -319, 0, 58},
        {"held at the right end", 0, -1000, 1000, 3000, 0, 180},
        {"held at the left end", 0, -1000, 1000, -3000, 0, 0},
        {"inverted beyond the minimum", 0, -1000, 1000, -3000, 1, 180},
        {"the centre with no lower range", 50, 50, 1000, 50, 0, 0},
        {"above the centre with no upper range", 0, -1000, 0, 10, 0, 0},
        {"just above the centre", 0, -1000, 1000, 1, 0, 90},
        {"just below the centre", 0, -1000, 1000, -1, 0, 89},
    };
    zrinputdevice* d = listdevice(0, zrinput_typejoystick, 10);
    FrontEndOpenInput(nullptr);
    zrgraphic* area = widget("WindowInputBars");
    ASSERT_NE(area, nullptr);
    int ax, ay;
    origin(area, &ax, &ay);
    // The red run of bar k along its middle row.
    auto redend = [&](int k) {
        std::vector<uint8_t> row = pixels(ax, ay + 20 * k + 10, 180, 1);
        int end = 0;
        for (int x = 0; x < 180; x++) {
            const uint8_t* p = &row[(size_t)x * 4];
            if (p[0] == 255 && p[1] == 0 && p[2] == 0) end = x + 1;
        }
        return end;
    };
    const int n = (int)(sizeof cases / sizeof cases[0]);
    for (int first = 0; first < n; first += 10) {
        CurrentInputDevice = d;
        for (int k = 0; k < 10 && first + k < n; k++) {
            const auto& c = cases[first + k];
            d->zero[k] = c.zero;
            d->min[k] = c.min;
            d->max[k] = c.max;
            d->raw[k] = c.raw;
            d->invert[k] = c.invert;
        }
        drawscreen();
        if (first == 0) keeppicture("input-window-bars");
        for (int k = 0; k < 10 && first + k < n; k++) {
            int end = cases[first + k].end;
            // The frame's right edge covers the bar's last column.
            EXPECT_EQ(redend(k), end == 180 ? 179 : end) << cases[first + k].name;
        }
    }
    // Without a device every bar shows the centre.
    CurrentInputDevice = nullptr;
    drawscreen();
    for (int k = 0; k < 10; k++) EXPECT_EQ(redend(k), 90) << k;
}
