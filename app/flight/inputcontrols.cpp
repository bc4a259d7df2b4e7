// Control input shaping: the input device's raw channels into the aircraft's control channels.
#include "app/flight/inputcontrols.h"

#include <cmath>

#include "engine/input/zrinput.h"

namespace {

const int shapedfunctions = 8;          // throttle, roll, pitch, yaw, two auxiliaries, two more
const float throttleclosed = -1.0f;     // an unassigned or uncalibrated throttle stays shut
const float curvespan = 1.5f;           // exponent added at sensitivity 0

// The raw position of device channel c against its calibration: -1..1 around the centre, each
// side scaled on its own; the fallback when that side has no range.
float calibrated(const zrinputdevice& d, int c, float fallback)
{
    int64_t offset = (int64_t)d.raw[c] - d.zero[c];
    int64_t side = d.raw[c] >= d.zero[c] ? (int64_t)d.max[c] - d.zero[c]
                                         : (int64_t)d.zero[c] - d.min[c];
    if (side == 0) return fallback;
    return (float)offset / (float)side;
}

}   // namespace

void InputReadControls(GameState& game, AircraftState& aircraft)
{
    zrinputdevice* device = aircraft.input_device;
    if (!device) return;
    zrinput_polldevice(device);
    float exponent = 1.0f + curvespan * (1.0f - game.control_sensitivity);
    for (int f = 0; f < shapedfunctions; f++) {
        float fallback = f == 0 ? throttleclosed : 0.0f;
        int c = device->assign[f];
        // Assignments come from files and the frontend: anything but a device channel is none.
        if (c < 0 || c >= zrinput_maxchannels) {
            aircraft.channels[f] = fallback;
            continue;
        }
        float v = calibrated(*device, c, fallback);
        if (device->invert[c]) v = -v;
        v = v >= 0 ? powf(v, exponent) : -powf(-v, exponent);
        if (v > 1.0f) v = 1.0f;
        if (v < -1.0f) v = -1.0f;
        aircraft.channels[f] = v;
    }
}
