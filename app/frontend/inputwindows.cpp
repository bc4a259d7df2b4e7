// The input device window: the choice of the transmitter cable or the joystick, the grid that
// assigns device channels to the aircraft functions, the invert boxes, the live channel bars
// and the two calibration steps. Every handler works on CurrentInputDevice.
#include "app/frontend/inputwindows.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/frontend/frontendstate.h"
#include "engine/input/zrinput.h"
#include "engine/system/zrsystem.h"
#include "gui/widgets/zrwidget.h"

int32_t Calibrating = 0;
char CalibrationBackupPath[zrinput_calibrationpathsize];

namespace {

const char* const transmitterfile = "radio/radio.zrc";
const char* const joystickfile = "radio/joystick.zrc";
const char* const temporarycalibration = "radio/_cal.zrc";

const int32_t windowfunctions = 10;   // aircraft functions the grid offers
const int32_t windowchannels = 10;    // device channels the grid, the boxes and the bars show

// The bars' volume: 180 wide, one bar every 20 units, the stick's ends 60 from the centre.
const float barwidth = 180;
const float barpitch = 20;
const float barlow = 4, barhigh = 16;
const double barcentre = 90, barhalfrange = 60;
const float ticks[3] = {30, 90, 150};

// What the window edits, as it was when the window opened: Cancel puts it back from here.
// A file cannot stand in for it: none may have been loaded, or the window may have switched
// to the other device, whose file would then be read into the wrong record.
struct OpenSnapshot {
    bool taken = false;
    zrinputdevice* device = nullptr;
    zrinputdevice record = {};
};
OpenSnapshot opened;

// The calibration as it was when the calibration started, for its cancel; kept in memory
// too, since the temporary file cannot be written in a folder without write access.
OpenSnapshot calibrationstart;

const char* calibrationfile(const zrinputdevice* device)
{
    return device->type == zrinput_typetransmitter ? transmitterfile : joystickfile;
}

// The assignment, inversion and ranges of source copied into device.
void copycalibration(zrinputdevice* device, const zrinputdevice& source)
{
    memcpy(device->assign, source.assign, sizeof device->assign);
    memcpy(device->zero, source.zero, sizeof device->zero);
    memcpy(device->min, source.min, sizeof device->min);
    memcpy(device->max, source.max, sizeof device->max);
    memcpy(device->invert, source.invert, sizeof device->invert);
}

// A calibration file read into a device found by the search: the device stays of the kind it
// was found as, whatever kind the file names, or it would be polled as the other one.
void loaddevicecalibration(const char* path, zrinputdevice* device)
{
    int32_t found = device->type;
    zrinput_loadcalibration(path, device);
    device->type = found;
}

zrgraphic* findwidget(const char* name)
{
    return zrdisplay_instance ? zrwidget(zrnode_find(zrdisplay_instance, name)) : nullptr;
}

// A widget of that name and class, or null.
template <class T>
T* findof(const char* name, const zrtype& cls)
{
    zrgraphic* g = findwidget(name);
    return g && g->type == &cls ? static_cast<T*>(g) : nullptr;
}

zrradio* findradio(const char* name) { return findof<zrradio>(name, zrradio_class); }

void selectonly(zrradio* radio)
{
    zrradio_cleargroup(radio);
    radio->selected = 1;
}

// Puts window into the input window as its first child, on top, and gives the focus to the
// button; a window the files do not define is not shown and the focus becomes null.
void showinside(const char* window, const char* button)
{
    zrgraphic* w = findwidget(window);
    zrgraphic* input = findwidget("WindowInput");
    if (w && input && zrnode_move(w, input, 1)) {
        zrdisplay_focus = findwidget(button);
    } else {
        zrdisplay_focus = nullptr;
    }
}

// Parks a window under the display, where it is not drawn.
void park(const char* window)
{
    if (zrgraphic* w = findwidget(window)) zrdisplay_hidewidget(w);
}

void FrontEndFillInputWindow()
{
    zrinputdevice* d = CurrentInputDevice;
    if (!d) return;
    char name[64];
    for (int32_t f = 0; f < windowfunctions; f++) {
        // A function driven by no channel of the grid shows none selected.
        for (int32_t c = 0; c < windowchannels; c++) {
            snprintf(name, sizeof name, "WindowInputRadio%d%d", f, c);
            if (zrradio* r = findradio(name)) {
                zrradio_cleargroup(r);
                break;
            }
        }
        int32_t c = d->assign[f];
        if (c >= 0 && c < windowchannels) {
            snprintf(name, sizeof name, "WindowInputRadio%d%d", f, c);
            if (zrradio* r = findradio(name)) selectonly(r);
        }
    }
    for (int32_t c = 0; c < windowchannels; c++) {
        snprintf(name, sizeof name, "WindowInputInvert%d", c);
        zrcheckbox* box = findof<zrcheckbox>(name, zrcheckbox_class);
        if (box) box->checked = d->invert[c] ? 1 : 0;
    }
    zrradio* transmitter = findradio("WindowInputRadio");
    zrradio* joystick = findradio("WindowInputGame");
    if (transmitter) zrradio_cleargroup(transmitter);
    if (joystick) zrradio_cleargroup(joystick);
    if (transmitter && d->type == zrinput_typetransmitter) transmitter->selected = 1;
    if (joystick && d->type == zrinput_typejoystick) joystick->selected = 1;
}

// Back to the calibration the calibration started from; the temporary copy goes.
void dropcalibration()
{
    Calibrating = 0;
    if (CurrentInputDevice && CurrentInputDevice == calibrationstart.device)
        copycalibration(CurrentInputDevice, calibrationstart.record);
    calibrationstart.device = nullptr;
    zrsystem_deletefile(temporarycalibration);
}

// The calibration step windows leave with the input window: a range step left running would
// widen the ranges again when the window is next opened.
void endcalibration()
{
    zrgraphic* input = findwidget("WindowInput");
    bool running = false;
    for (const char* step : {"WindowCalibrationStart", "WindowCalibrationRange"}) {
        zrgraphic* w = findwidget(step);
        if (w && input && w->parent == input) {
            running = true;
            park(step);
        }
    }
    if (running) dropcalibration();
    Calibrating = 0;
}

// The position of a bar's end: the channel's calibrated value v as 60 v + 90, truncated and
// held to the bar; 0 when the side of the centre the channel is on has no range.
float barend(const zrinputdevice* d, int32_t k)
{
    if (!d) return (float)barcentre;
    int64_t offset = (int64_t)d->raw[k] - d->zero[k];
    int64_t side = offset > 0 ? (int64_t)d->max[k] - d->zero[k] : (int64_t)d->zero[k] - d->min[k];
    if (side == 0) return 0;
    double v = (double)offset / (double)side;
    if (d->invert[k]) v = -v;
    double x = std::trunc(barhalfrange * v + barcentre);
    if (x < 0) x = 0;
    if (x > barwidth) x = barwidth;
    return (float)x;
}

void line(float x0, float y0, float x1, float y1)
{
    glVertex2f(x0, y0);
    glVertex2f(x1, y1);
}

// The sunken frame of bar k and its ticks at the centre and the two ends.
void drawframe(float b)
{
    glBegin(GL_LINES);
    glColor4f(0, 0, 0, 1);
    line(0, barhigh + b, barwidth, barhigh + b);
    line(0, barlow + b, 0, barhigh + b);
    for (float t : ticks) {
        line(t - 1, barhigh + 1 + b, t - 1, barhigh + 3 + b);
        line(t - 1, barlow - 2 + b, t - 1, barlow + b);
    }
    glColor4f(1, 1, 1, 1);
    line(0, barlow + b, barwidth, barlow + b);
    line(barwidth, barlow + b, barwidth, barhigh + b);
    for (float t : ticks) {
        line(t, barhigh + 1 + b, t, barhigh + 3 + b);
        line(t, barlow - 2 + b, t, barlow + b);
    }
    glEnd();
}

}   // namespace

int32_t FrontendDrawBars(void*)
{
    zrinputdevice* d = CurrentInputDevice;
    zrinput_poll(d);
    if (Calibrating == 1) zrinput_calibrationupdate(d);
    for (int32_t k = 0; k < windowchannels; k++) {
        float b = barpitch * (float)k;
        drawframe(b);
        glColor4f(1, 0, 0, 1);
        glBegin(GL_QUADS);
        float x = barend(d, k);
        glVertex2f(0, barlow + b);
        glVertex2f(x, barlow + b);
        glVertex2f(x, barhigh + b);
        glVertex2f(0, barhigh + b);
        glEnd();
    }
    return 0;
}

void FrontEndOpenInput(const char*)
{
    snprintf(CalibrationBackupPath, sizeof CalibrationBackupPath, "%s", zrinput_calibrationpath);
    opened.taken = true;
    opened.device = CurrentInputDevice;
    if (CurrentInputDevice) opened.record = *CurrentInputDevice;
    FrontEndFillInputWindow();
    DisplayShowCentered("WindowInput");
    zrdisplay_modal = findwidget("WindowInput");
}

void FrontEndCloseInput(const char*)
{
    endcalibration();
    if (zrinputdevice* d = CurrentInputDevice) {
        snprintf(zrinput_calibrationpath, sizeof zrinput_calibrationpath, "%s", calibrationfile(d));
        zrinput_savecalibration(zrinput_calibrationpath, d);
    }
    opened.taken = false;
    park("WindowInput");
    zrdisplay_modal = nullptr;
}

void FrontEndCancelInput(const char*)
{
    endcalibration();
    // The device the window opened with, as the search lists it now (a search in the window
    // may have rebuilt the list), gets back what it had.
    if (!opened.taken) {
        // Not opened: nothing to give back.
    } else if (!opened.device) {
        CurrentInputDevice = nullptr;
    } else if (zrinputdevice* d = zrinput_finddevice(opened.record.type)) {
        copycalibration(d, opened.record);
        d->channels = opened.record.channels;
        CurrentInputDevice = d;
    } else {
        zrsystem_log("input device of the window's start no longer found\n");
    }
    if (opened.taken)
        snprintf(zrinput_calibrationpath, sizeof zrinput_calibrationpath, "%s",
                 CalibrationBackupPath);
    opened.taken = false;
    park("WindowInput");
    zrdisplay_modal = nullptr;
}

void FrontEndSetPort(const char* argument)
{
    const char* file = nullptr;
    int32_t asked = 0;
    if (argument && strcmp(argument, "COM") == 0) {
        file = transmitterfile;
        asked = zrinput_typetransmitter;
    } else if (argument && strcmp(argument, "GAME") == 0) {
        file = joystickfile;
        asked = zrinput_typejoystick;
    }
    if (file) {
        // A record of its own, so that no type of an earlier file is taken for this one's;
        // a file that names none stands for the device the button asks for.
        zrinputdevice scratch = {};
        zrinput_loadcalibration(file, &scratch);
        int32_t type = scratch.type ? scratch.type : asked;
        CurrentInputDevice = zrinput_finddevice(type);
        if (!CurrentInputDevice || CurrentInputDevice->type != zrinput_typejoystick) {
            zrinput_searchdevices();
            InputDevicesSearched = 1;
            CurrentInputDevice = zrinput_finddevice(type);
            if (!CurrentInputDevice) CurrentInputDevice = zrinput_devicehead;
        }
        if (CurrentInputDevice) {
            loaddevicecalibration(calibrationfile(CurrentInputDevice), CurrentInputDevice);
            FrontEndFillInputWindow();
        }
    }
    if (!CurrentInputDevice) {
        showinside("WindowDeviceNotFound", "WindowDeviceNotFoundButton");
    } else if (asked == zrinput_typetransmitter &&
               CurrentInputDevice->type == zrinput_typejoystick) {
        showinside("WindowDeviceNotFound2", "WindowDeviceNotFoundButton2");
    }
}

void FrontEndAssign(const char* argument)
{
    int32_t f, c;
    if (!argument || sscanf(argument, "%d %d", &f, &c) != 2) return;
    // A function of the record and a device channel, or -1 for none.
    if (f < 0 || f >= zrinput_maxchannels || c < -1 || c >= zrinput_maxchannels) return;
    if (CurrentInputDevice) CurrentInputDevice->assign[f] = c;
}

void FrontEndInvert(const char* argument)
{
    if (!argument) return;
    char* end = nullptr;
    long c = strtol(argument, &end, 10);
    if (end == argument || c < 0 || c >= zrinput_maxchannels) return;
    // The check box's new state, in the byte behind the text's end.
    signed char state = (signed char)argument[strlen(argument) + 1];
    if (CurrentInputDevice) CurrentInputDevice->invert[c] = state;
}

void FrontEndCalStart(const char*)
{
    showinside("WindowCalibrationStart", "WindowCalibrationStartButton");
    calibrationstart.device = CurrentInputDevice;
    if (CurrentInputDevice) {
        calibrationstart.record = *CurrentInputDevice;
        zrinput_savecalibration(temporarycalibration, CurrentInputDevice);
    }
}

void FrontEndSetZero(const char*)
{
    if (CurrentInputDevice) {
        zrinput_poll(CurrentInputDevice);
        zrinput_calibrationstart(CurrentInputDevice);
    }
    park("WindowCalibrationStart");
    showinside("WindowCalibrationRange", "WindowCalibrationRangeButton");
    Calibrating = 1;
}

void FrontEndCalEnd(const char*)
{
    park("WindowCalibrationRange");
    Calibrating = 0;
    calibrationstart.device = nullptr;
    zrdisplay_focus = findwidget("WindowInput");
    zrsystem_deletefile(temporarycalibration);
}

void FrontEndCalCancel(const char* argument)
{
    if (argument && *argument) DisplayHide(argument);
    dropcalibration();
    zrdisplay_focus = findwidget("WindowInput");
}
