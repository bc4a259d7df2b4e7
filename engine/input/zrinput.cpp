// Input devices: the device search and list, the joystick and the polling rules that turn a
// device's state into raw channel values.
#include "engine/input/zrinput.h"

#include <cmath>

#include "engine/platform/zrplatform_joystick.h"
#include "engine/system/zrsystem.h"

// Keeps the input device records in a fixed table linked into a list, and turns a polled device's
// state into raw channel values. The joystick service has to run before zrinput_findjoystick can
// open a stick, and the stick has to be open before zrinput_searchdevices, which only checks the
// handle. The search copies the scratch record into the table and then ends the chain. Polling
// goes by the record's type: a transmitter's values come from its port's atomics, a joystick's
// from the one global handle. Zero, min, max and invert are stored here but not applied to raw.
zrinputdevice zrinputdevicelist[zrinput_maxdevices];
int32_t zrinput_devicecount;
zrinputdevice* zrinput_devicehead;
zrinputdevice zrinput_scratchdevice;

int32_t zrinput_directinput;
void* zrinput_joystick;
int32_t zrinput_joystickaxes;
int32_t zrinput_joystickbuttons;
// 1 while button 0 is held, so that a later poll can notice its release.
int32_t zrinput_buttonlatch;

namespace {

const int32_t axisrange = 1000;          // device units at full deflection
const double deadzone = 0.005;           // of full deflection, around the centre
// The way from -1000 to 1000 takes 100 polls, so the throttle's speed follows the poll rate.
const int32_t throttlestep = 20;         // per poll, for a stick with only two axes
const int32_t transmitterchannels = 8;
const int32_t firstbuttonchannel = 10;   // buttons 2..6 drive channels 10..14

void setjoystickdefaults(zrinputdevice* d)
{
    for (int c = 0; c < zrinput_maxchannels; c++) {
        d->zero[c] = 0;
        d->min[c] = -axisrange;
        d->max[c] = axisrange;
        d->invert[c] = 0;
        d->raw[c] = 0;
    }
}

// Adds a copy of the scratch record to the list.
zrinputdevice* adddevice()
{
    zrinputdevice* d = &zrinputdevicelist[zrinput_devicecount];
    *d = zrinput_scratchdevice;
    // Points at the next slot before anything is in it; zrinput_searchdevices has to end the chain
    // at the last record.
    d->next = d + 1;
    zrinput_devicecount++;
    return d;
}

}   // namespace

// Half travel, 16384, is 0.50002 of full deflection, and (0.50002 - 0.005) / 0.995 * 1000 rounds
// to 498. Measuring from the edge of the dead zone avoids a jump there.
int32_t zrinput_scaleaxis(int32_t value)
{
    double v = value / 32767.0;
    if (v > 1) v = 1;
    if (v < -1) v = -1;
    double size = std::fabs(v);
    if (size <= deadzone) return 0;
    // Outside the dead zone the rest of the travel still spans the whole range.
    double scaled = (size - deadzone) / (1 - deadzone) * axisrange;
    return (int32_t)std::lround(v < 0 ? -scaled : scaled);
}

void zrinput_init()
{
    for (zrcomport& port : zrinput_comports) {
        if (port.handle >= 0) zrinput_closecomport(&port);
        // The test above takes 0 for an open descriptor, so a closed port has to hold -1.
        port.handle = -1;
    }
    zrinput_initdirectinput();
}

void zrinput_initdirectinput()
{
    zrinput_directinput = 0;
    zrinput_joystick = nullptr;
    zrsystem_log("directinput:  init=");
    if (zrplatform_joystickinit()) {
        zrinput_directinput = 1;
        zrsystem_log("ok\n");
    } else {
        zrsystem_log("directinputcreate failed\n");
        zrsystem_log("fail\n");
    }
}

int32_t zrinput_findjoystick()
{
    zrsystem_log("directinput:  searching joystick=");
    // The old stick is closed first, so a repeated search does not hold two handles.
    if (zrinput_joystick) {
        zrplatform_joystickclose(zrinput_joystick);
        zrinput_joystick = nullptr;
    }
    if (zrinput_directinput) {
        int32_t count = zrplatform_joystickcount();
        // A controller that cannot be opened (no permission on its device) gives way to
        // the next one.
        for (int32_t i = 0; i < count && !zrinput_joystick; i++) {
            zrinput_joystick =
                zrplatform_joystickopen(i, &zrinput_joystickaxes, &zrinput_joystickbuttons);
        }
    }
    if (zrinput_joystick) {
        zrsystem_log("found (%d axes, %d buttons)\n", zrinput_joystickaxes, zrinput_joystickbuttons);
        return 1;
    }
    zrsystem_log("none\n");
    return 0;
}

// The joystick subsystem keeps running, so zrinput_findjoystick can open a stick again.
void zrinput_releasejoystick()
{
    if (!zrinput_joystick) return;
    zrsystem_log("directinput:  shutting down joystick\n");
    zrplatform_joystickclose(zrinput_joystick);
    zrinput_joystick = nullptr;
}

void zrinput_acquirejoystick() {}

void zrinput_shutdowndirectinput()
{
    if (!zrinput_directinput) return;
    zrsystem_log("directinput:  shutdown\n");
    // The stick is closed while its subsystem still runs.
    if (zrinput_joystick) zrplatform_joystickclose(zrinput_joystick);
    zrinput_joystick = nullptr;
    zrplatform_joystickquit();
    zrinput_directinput = 0;
}

// Rebuilds the list in place, so pointers kept from an earlier search refer to slots that may be
// overwritten. At most one transmitter and one joystick are added, the transmitter first, which
// makes it the head when both exist.
void zrinput_searchdevices()
{
    zrinput_devicecount = 0;
    zrinput_devicehead = nullptr;
    zrsystem_log("zrinput:  searching devices\n");
    zrinput_loadcablekeys();
    for (int32_t port = 0; port < zrinput_comportcount; port++) {
        if (!zrinput_opendevice(zrinput_typetransmitter, port, &zrinput_scratchdevice)) continue;
        zrinputdevice* d = adddevice();
        d->type = zrinput_typetransmitter;
        d->port = port;
        d->channels = transmitterchannels;
        d->buttons = 0;
        break;
    }
    if (zrinput_opendevice(zrinput_typejoystick, 0, &zrinput_scratchdevice)) {
        zrinputdevice* d = adddevice();
        d->type = zrinput_typejoystick;
        d->port = 0;
    }
    if (zrinput_devicecount >= 1) {
        zrinput_devicehead = &zrinputdevicelist[0];
        zrinputdevicelist[zrinput_devicecount - 1].next = nullptr;
    }
    zrsystem_log("zrinput:  %d devices found\n", zrinput_devicecount);
}

// Opens nothing for a joystick: it describes the stick that zrinput_findjoystick left open. The
// defaults are written before that check, so the record loses its calibration values even when the
// result is 0.
int32_t zrinput_opendevice(int32_t type, int32_t port, zrinputdevice* device)
{
    if (type == zrinput_typetransmitter) return zrinput_opentransmitter(port);
    if (type != zrinput_typejoystick || !device) return 0;
    setjoystickdefaults(device);
    zrsystem_log("zrinput:  checking for joystick=");
    if (!zrinput_joystick) {
        zrsystem_log("fail\n");
        return 0;
    }
    // Some controllers report dozens of axes; the records hold 32 channels.
    device->channels = zrinput_joystickaxes + 2;
    // Three axes give 5 channels; 40 axes would give 42 and are cut to 32.
    if (device->channels > zrinput_maxchannels) device->channels = zrinput_maxchannels;
    device->buttons = zrinput_joystickbuttons;
    zrsystem_log("%d axes  %d buttons\n", device->channels, device->buttons);
    return 1;
}

zrinputdevice* zrinput_finddevice(int32_t type)
{
    for (zrinputdevice* d = zrinput_devicehead; d; d = d->next) {
        if (d->type == type) return d;
    }
    return nullptr;
}

void zrinput_poll(zrinputdevice* device)
{
    if (device) zrinput_polldevice(device);
}

void zrinput_polldevice(zrinputdevice* device)
{
    if (!device) return;
    if (device->type == zrinput_typetransmitter) {
        if (device->port < 0 || device->port >= zrinput_comportcount) return;
        const zrcomport& port = zrinput_comports[device->port];
        // The reader thread may store between two of these loads: each value is whole, but the
        // eight can come from different frames.
        for (int i = 0; i < 8; i++) device->raw[i] = port.channel[i].load(std::memory_order_relaxed);
    } else if (device->type == zrinput_typejoystick) {
        if (zrinput_joystick) zrinput_polljoystick(device);
    }
}

void zrinput_polljoystick(zrinputdevice* device)
{
    // An unplugged stick keeps its last values; a later search finds it again.
    if (!device || !zrplatform_joystickupdate(zrinput_joystick)) return;
    int32_t* raw = device->raw;
    auto held = [](int32_t b) { return zrplatform_joystickbutton(zrinput_joystick, b) != 0; };
    auto axis = [](int32_t a) { return zrinput_scaleaxis(zrplatform_joystickaxis(zrinput_joystick, a)); };
    if (zrinput_joystickaxes == 2) {
        raw[0] = axis(0);
        raw[1] = axis(1);
        // Set again on each poll, so a captured or loaded calibration cannot narrow the range of
        // the button-driven throttle. From 0, holding button 0 reaches 1000 in 50 polls; button 0
        // wins when both are held.
        device->min[2] = -axisrange;
        device->max[2] = axisrange;
        device->zero[2] = 0;
        if (held(0) && raw[2] < axisrange)
            raw[2] += throttlestep;
        else if (held(1) && raw[2] > -axisrange)
            raw[2] -= throttlestep;
    } else {
        for (int a = 0; a < 8; a++) raw[a] = axis(a);
        if (zrinput_joystickaxes == 3) raw[8] = held(0) ? axisrange : held(1) ? -axisrange : 0;
    }
    // Channel 8 flips when button 0 is released, not when it is pressed. Outside the three-axis
    // case the first release takes it from 0 to 1000, the next to -1000.
    if (held(0)) {
        zrinput_buttonlatch = 1;
    } else if (zrinput_buttonlatch) {
        zrinput_buttonlatch = 0;
        raw[8] = raw[8] == axisrange ? -axisrange : axisrange;
    }
    // These channels hold 0 or 1, not device units. Their indices are fixed and may lie beyond
    // device->channels, but stay inside the 32 entries of raw.
    for (int b = 2; b <= 6; b++) raw[firstbuttonchannel + b - 2] = held(b) ? 1 : 0;
}
