// zrinput: searches the transmitter cable and the joystick as the simulator does, and shows
// the raw values and the shaped control channels of the first device found.
//
//   zrinput list
//   zrinput watch [--calibration FILE] [--seconds T] [--every T]
//
// Run it in the simulator's working directory: it reads radio/cablekeys.txt and the
// calibration files from there, and logs to zr.log there as the simulator does.
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "app/flight/inputcontrols.h"
#include "app/gamestate.h"
#include "engine/input/zrinput.h"
#include "engine/system/zrsystem.h"

namespace {

volatile sig_atomic_t stopped;
const float defaultsensitivity = 0.75f;   // the simulator's own default

void onsignal(int) { stopped = 1; }

int usage()
{
    fprintf(stderr,
            "usage: zrinput list\n"
            "       zrinput watch [--calibration FILE] [--seconds T] [--every T]\n");
    return 2;
}

// Prints the log written since the last call.
void printlog(int32_t* from)
{
    for (int32_t i = *from; i < zrsystem_logtextlength; i++) putchar(zrlogtext[i] ? zrlogtext[i] : '\n');
    *from = zrsystem_logtextlength;
    fflush(stdout);
}

void describe(const zrinputdevice* d)
{
    if (d->type == zrinput_typetransmitter) {
        char path[256];
        printf("transmitter on COM%d (%s), %d channels\n", d->port + 1,
               zrinput_comportpath(d->port, path, sizeof path), d->channels);
    } else {
        printf("joystick, %d channels, %d buttons\n", d->channels, d->buttons);
    }
}

void finish()
{
    zrinput_releasejoystick();
    zrinput_shutdowndirectinput();
    zrinput_closeallports();
}

bool number(const char* text, double* out)
{
    char* end;
    double v = strtod(text, &end);
    if (end == text || *end || !(v >= 0)) return false;
    *out = v;
    return true;
}

int watch(int argc, char** argv, int32_t* logfrom)
{
    const char* calibration = nullptr;
    double seconds = 10, every = 0.1;
    for (int i = 2; i < argc; i++) {
        if (i + 1 >= argc) return usage();
        if (!strcmp(argv[i], "--calibration")) {
            calibration = argv[++i];
        } else if (!strcmp(argv[i], "--seconds")) {
            if (!number(argv[++i], &seconds)) return usage();
        } else if (!strcmp(argv[i], "--every")) {
            if (!number(argv[++i], &every) || every <= 0) return usage();
        } else {
            return usage();
        }
    }
    zrinput_init();
    zrinput_findjoystick();
    zrinput_searchdevices();
    zrinputdevice* d = zrinput_devicehead;
    if (d) {
        // Without a file named, the one the simulator keeps for this kind of device, if any.
        const char* file = calibration ? calibration
                           : d->type == zrinput_typetransmitter ? "radio/radio.zrc"
                                                                : "radio/joystick.zrc";
        if (calibration || zrsystem_filesize(file) >= 0) zrinput_loadcalibration(file, d);
    }
    printlog(logfrom);
    if (!d) {
        finish();
        return 1;
    }
    describe(d);
    GameState game;
    game.control_sensitivity = defaultsensitivity;
    AircraftState aircraft;
    aircraft.input_device = d;
    auto start = std::chrono::steady_clock::now();
    auto next = start;
    while (!stopped) {
        InputReadControls(game, aircraft);
        printf("raw");
        for (int c = 0; c < d->channels && c < zrinput_maxchannels; c++) printf(" %d", d->raw[c]);
        printf("  |  channels");
        for (int f = 0; f < 8; f++) printf(" %+.3f", aircraft.channels[f]);
        printf("\n");
        fflush(stdout);
        next += std::chrono::microseconds((int64_t)(every * 1e6));
        if (next - start >= std::chrono::microseconds((int64_t)(seconds * 1e6))) break;
        std::this_thread::sleep_until(next);
    }
    finish();
    printlog(logfrom);
    return 0;
}

int list(int32_t* logfrom)
{
    zrinput_init();
    zrinput_findjoystick();
    zrinput_searchdevices();
    printlog(logfrom);
    for (zrinputdevice* d = zrinput_devicehead; d; d = d->next) describe(d);
    int found = zrinput_devicecount;
    finish();
    printlog(logfrom);
    return found ? 0 : 1;
}

}   // namespace

int main(int argc, char** argv)
{
    if (argc < 2) return usage();
    signal(SIGINT, onsignal);
    signal(SIGTERM, onsignal);
    zrsystem_resetlog();
    zrsystem_inittimer();
    int32_t logfrom = 0;
    if (!strcmp(argv[1], "list") && argc == 2) return list(&logfrom);
    if (!strcmp(argv[1], "watch")) return watch(argc, argv, &logfrom);
    return usage();
}
