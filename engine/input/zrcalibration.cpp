// Calibration files (".zrc") and the capture of a calibration from the live device.
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/input/zrinput.h"
#include "engine/system/zrsystem.h"

char zrinput_calibrationpath[zrinput_calibrationpathsize];

namespace {

const int32_t captureslack = 20;   // device units around the centre at the start of a capture

bool isdevicechannel(int32_t c) { return c >= 0 && c < zrinput_maxchannels; }

// The device's channel count as far as the records reach.
int32_t channelsinuse(const zrinputdevice* d)
{
    if (d->channels < 0) return 0;
    return d->channels > zrinput_maxchannels ? zrinput_maxchannels : d->channels;
}

// A "k" line: channel, zero, min, max, invert; fields whose number is missing keep their
// values. Refused when the channel itself is missing or not one of the 32.
bool readrange(const char* numbers, zrinputdevice* d)
{
    int32_t v[5];
    int n = sscanf(numbers, "%d%d%d%d%d", &v[0], &v[1], &v[2], &v[3], &v[4]);
    if (n < 1 || !isdevicechannel(v[0])) return false;
    int32_t c = v[0];
    if (n > 1) d->zero[c] = v[1];
    if (n > 2) d->min[c] = v[2];
    if (n > 3) d->max[c] = v[3];
    if (n > 4) d->invert[c] = v[4];
    return true;
}

// An "f" line: function 0..31 and the device channel driving it, -1 for none.
bool readassign(const char* numbers, zrinputdevice* d)
{
    int32_t f, n;
    if (sscanf(numbers, "%d%d", &f, &n) != 2) return false;
    if (!isdevicechannel(f) || n < -1 || n >= zrinput_maxchannels) return false;
    d->assign[f] = n;
    return true;
}

// The file's lines, ended by CR LF.
std::string layout(const zrinputdevice* d)
{
    std::string text;
    char line[128];
    auto add = [&](const char* l) { text += l; text += "\r\n"; };
    add("// devicetype     j=joystick  t=transmitter");
    add(d->type == zrinput_typetransmitter ? "t" : "j");
    add("");
    add("// devicerange    channelnum zero min max invert exp lim");
    for (int32_t c = 0; c < channelsinuse(d); c++) {
        snprintf(line, sizeof line, "k %d %d %d %d %d", c, d->zero[c], d->min[c], d->max[c],
                 d->invert[c]);
        add(line);
    }
    add("");
    add("// deviceassign   aircraft-channel  inputdevice-channel");
    for (int32_t f = 0; f < zrinput_savedfunctions; f++) {
        snprintf(line, sizeof line, "f %d %d", f, d->assign[f]);
        add(line);
    }
    return text;
}

}   // namespace

int32_t zrinput_loadcalibration(const char* path, zrinputdevice* device)
{
    if (!path) path = "";
    zrsystem_log("loading input device calibration %s=", path);
    if (!device) {
        zrsystem_log("no input device selected");
        return 0;
    }
    // The path is remembered for saving back: one that does not fit would save elsewhere.
    if (strlen(path) >= zrinput_calibrationpathsize) {
        zrsystem_log("fail\n");
        return 0;
    }
    FILE* file = zrsystem_fopen(path, zrsystem_openread);
    if (!file) {
        zrsystem_log("fail\n");
        return 0;
    }
    int32_t count = 0;
    int32_t ignored[8];
    int32_t ignoredcount = 0;
    for (int32_t number = 1; !zrsystem_feof(file); number++) {
        const char* line = zrsystem_freadline(file);
        // The numbers start after the letter and one separator.
        const char* numbers = line[0] && line[1] ? line + 2 : "";
        bool ok = true;
        switch (line[0]) {
        case 'j': device->type = zrinput_typejoystick; break;
        case 't': device->type = zrinput_typetransmitter; break;
        case 'k':
            ok = readrange(numbers, device);
            if (ok) count++;
            break;
        case 'f': ok = readassign(numbers, device); break;
        default: break;
        }
        if (!ok && ignoredcount < 8) ignored[ignoredcount++] = number;
    }
    zrsystem_fclose(file);
    snprintf(zrinput_calibrationpath, sizeof zrinput_calibrationpath, "%s", path);
    device->channels = count > zrinput_maxchannels ? zrinput_maxchannels : count;
    zrsystem_log("ok\n");
    for (int32_t i = 0; i < ignoredcount; i++)
        zrsystem_log("zrinput:  %s line %d ignored: number out of range or missing\n", path,
                     ignored[i]);
    return 1;
}

int32_t zrinput_savecalibration(const char* path, zrinputdevice* device)
{
    if (!path) path = "";
    zrsystem_log("saving inputdevice calibration %s=", path);
    if (!device) {
        zrsystem_log("no inputdevice selected\n");
        return 0;
    }
    // A failed or interrupted save leaves the old calibration whole.
    std::string text = layout(device);
    if (!zrsystem_writefileatomic(path, text.data(), text.size())) {
        zrsystem_log("fail\n");
        return 0;
    }
    zrsystem_log("ok\n");
    return 1;
}

void zrinput_calibrationstart(zrinputdevice* device)
{
    if (!device) return;
    zrinput_polldevice(device);
    for (int32_t c = 0; c < channelsinuse(device); c++) {
        device->zero[c] = device->raw[c];
        device->max[c] = device->raw[c] + captureslack;
        device->min[c] = device->raw[c] - captureslack;
    }
}

void zrinput_calibrationupdate(zrinputdevice* device)
{
    if (!device) return;
    zrinput_polldevice(device);
    for (int32_t c = 0; c < channelsinuse(device); c++) {
        if (device->raw[c] < device->min[c]) device->min[c] = device->raw[c];
        if (device->raw[c] > device->max[c]) device->max[c] = device->raw[c];
    }
}
