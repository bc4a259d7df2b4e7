// The whole program as a pilot meets it, under an X server and driven by real X input, with a
// simulated transmitter on a pseudo-terminal as COM1: a fresh working directory, the frontend,
// both choosers, the input window with the calibration wizard, a flight with a climb, a crash
// and the return to the start, the way back, the options with a new screen size, and Exit.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/simtransmitter.h"
#include "support/zrtest.h"
#include "support/zrtestx.h"
#include "tests/program/logtext.h"

namespace {

const char* const comnames[] = {"ZELVANE_COM1", "ZELVANE_COM2", "ZELVANE_COM3", "ZELVANE_COM4",
                                "ZELVANE_COM5", "ZELVANE_COM6", "ZELVANE_COM7", "ZELVANE_COM8"};

// The transmitter's eight channels: where each stick rests and its two far ends, all different,
// so that a channel or an end written in the wrong place shows.
constexpr int Channels = 8;
int centre(int c) { return 124 + c; }
int low(int c) { return 2 * c; }
int high(int c) { return 255 - 2 * c; }
// The channels the pilot assigns: throttle stays on channel 1 (index 0), aileron goes to 2,
// elevator to 3, rudder to 4; the aileron's channel is inverted.
enum { Throttle = 0, Aileron = 1, Elevator = 2, Rudder = 3 };
constexpr int Inverted = Aileron;
// Elevator for a steady climb at full throttle: 53/128 of the way to its low end.
int climbelevator()
{
    return centre(Elevator) - (53 * (centre(Elevator) - low(Elevator)) + 64) / 128;
}

bool exists(const std::string& path) { return std::filesystem::exists(path); }

struct rgb {
    double r = 0, g = 0, b = 0;
};

// The mean colour of a square of the picture.
rgb meanof(const zrpicture& p, int cx, int cy, int half)
{
    rgb m;
    int n = 0;
    for (int y = cy - half; y <= cy + half; y++)
        for (int x = cx - half; x <= cx + half; x++, n++) {
            m.r += p.at(x, y)[0], m.g += p.at(x, y)[1], m.b += p.at(x, y)[2];
        }
    m.r /= n, m.g /= n, m.b /= n;
    return m;
}

// The mean colour of the middle square of a 24-bit BMP file (rows from the bottom, padded).
rgb bmpmiddle(const std::string& path, int half)
{
    const std::string bmp = zrtest_readfile(path);
    rgb m;
    if (bmp.size() < 54) return m;
    int32_t offset, w, h;
    std::memcpy(&offset, &bmp[10], 4);
    std::memcpy(&w, &bmp[18], 4);
    std::memcpy(&h, &bmp[22], 4);
    const size_t row = ((size_t)w * 3 + 3) & ~(size_t)3;
    int n = 0;
    for (int y = h / 2 - half; y <= h / 2 + half; y++)
        for (int x = w / 2 - half; x <= w / 2 + half; x++, n++) {
            const size_t at = offset + (size_t)y * row + (size_t)x * 3;
            if (at + 2 >= bmp.size()) return {};
            m.b += (uint8_t)bmp[at], m.g += (uint8_t)bmp[at + 1], m.r += (uint8_t)bmp[at + 2];
        }
    m.r /= n, m.g /= n, m.b /= n;
    return m;
}

// The dark pixels (text) in a rectangle of the picture.
int darkpixels(const zrpicture& p, int x0, int y0, int x1, int y1)
{
    int n = 0;
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++)
            n += p.at(x, y)[0] + p.at(x, y)[1] + p.at(x, y)[2] < 150 ? 1 : 0;
    return n;
}

bool samepixels(const zrpicture& a, const zrpicture& b, int x0, int y0, int x1, int y1)
{
    for (int y = y0; y < y1; y++)
        if (std::memcmp(a.at(x0, y), b.at(x0, y), (size_t)(x1 - x0) * 3) != 0) return false;
    return true;
}

bool red(const uint8_t* p) { return p[0] > 200 && p[1] < 60 && p[2] < 60; }

class Pilot : public ZrTempDir {
protected:
    void SetUp() override
    {
        for (const char* name : comnames) {
            const char* v = std::getenv(name);
            saved.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
        }
        ZrTempDir::SetUp();
    }
    void TearDown() override
    {
        ZrTempDir::TearDown();
        for (const auto& [name, value] : saved) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }
    // A stage's picture, of the window's size then; kept as PNG in $ZRTEST_PICTURES, numbered
    // in the order of the stages.
    zrpicture stage(const std::string& name, int width = 640, int height = 480)
    {
        zrpicture p = zrtest_readppm(name + ".ppm");
        EXPECT_EQ(p.width, width) << name;
        EXPECT_EQ(p.height, height) << name;
        const char* keep = std::getenv("ZRTEST_PICTURES");
        if (keep && *keep && p.width) {
            char number[8];
            std::snprintf(number, sizeof number, "%02d", ++stages);
            zrtest_writepng(p, std::string(keep) + "/pilot-" + number + "-" + name + ".png");
        }
        return p;
    }
    // The frontend's main screen: the background's sky at the top, the dark panel in the middle.
    static void expectmainscreen(const zrpicture& p, const char* when)
    {
        ASSERT_EQ(p.width, 640) << when;
        ASSERT_EQ(p.height, 480) << when;
        const uint8_t* sky = p.at(20, 10);
        EXPECT_GT(sky[2], sky[0] + 20) << when << ": blue sky at the top left";
        const uint8_t* panel = p.at(200, 240);
        EXPECT_LT(panel[0] + panel[1] + panel[2], 200) << when << ": the dark panel";
    }
    // A chooser's preview (its middle against the file's middle) and description (text).
    static void expectchooser(const zrpicture& p, const std::string& preview, const char* when)
    {
        ASSERT_EQ(p.width, 640) << when;
        const rgb file = bmpmiddle(preview, 8);
        const rgb shown = meanof(p, 423, 197, 10);
        EXPECT_NEAR(shown.r, file.r, 16) << when;
        EXPECT_NEAR(shown.g, file.g, 16) << when;
        EXPECT_NEAR(shown.b, file.b, 16) << when;
        EXPECT_GT(darkpixels(p, 260, 286, 590, 346), 200) << when << ": the description";
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
    int stages = 0;
};

}   // namespace

TEST_F(Pilot, CalibratesChoosesFliesCrashesComesBackResizesAndLeaves)
{
    // A fresh working directory: the shipped content as scripts/run copies it, no settings.
    std::filesystem::copy(zrtest_sourcedir() + "/data", ".", std::filesystem::copy_options::recursive);
    for (const char* none : {"main.zri", "zr.log", "radio/radio.zrc", "radio/joystick.zrc"})
        ASSERT_FALSE(exists(none)) << none;

    SimTransmitter sim;
    ASSERT_FALSE(sim.path.empty());
    for (int c = 0; c < Channels; c++) sim.values[c] = centre(c);
    sim.start();
    for (int n = 1; n <= 8; n++)
        setenv(comnames[n - 1], n == 1 ? sim.path.c_str() : "/nonexistent", 1);

    // The hands on the transmitter: the sweep of the calibration, then the flight, following
    // the scenario's files and the program's log.
    FlightLog flight;
    flight.settings = "aircraft/cap232.cfg";
    std::atomic<bool> done{false};
    std::thread hands([&] {
        auto waitfile = [&](const char* name, int ms) {
            return simwaitfor(ms, [&] { return done || exists(name); }) && !done;
        };
        if (!waitfile("sticks-move", 90000)) return;
        for (int c = 0; c < Channels; c++) sim.values[c] = low(c);
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        for (int c = 0; c < Channels; c++) sim.values[c] = high(c);
        // Long enough for frames to see it on a busy machine.
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        zrtest_writefile("sticks-high", "");
        if (!waitfile("range-shot", 20000)) return;
        for (int c = 0; c < Channels; c++) sim.values[c] = centre(c);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        zrtest_writefile("sticks-done", "");

        while (!done) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            const FlightLog::News news = flight.read();
            if (news.placed) {
                // The first placement: full throttle and a climb; after the crash: idle.
                const bool first = flight.placements == 1;
                sim.values[Throttle] = first ? high(Throttle) : low(Throttle);
                sim.values[Elevator] = first ? climbelevator() : centre(Elevator);
            }
            if (news.saved && flight.placements == 1 &&
                numbersafter(flight.saves.back(), "AIRCRAFTPOSITION")[2] > 5)
                zrtest_writefile("climbed", "");
            // Once the climb is on the picture: down into the ground.
            if (flight.placements == 1 && exists("flight-shot")) sim.values[Elevator] = low(Elevator);
        }
    });
    zrrun r = zrtest_underx("pilot", zrtest_zelvane());
    done = true;
    hands.join();
    EXPECT_NE(r.output.find("exit=0"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("timeout"), std::string::npos) << r.output;
    const std::string log = zrtest_readfile("zr.log");
    SCOPED_TRACE(log);

    // The frontend came up with the transmitter found.
    expectmainscreen(stage("main"), "at the start");
    EXPECT_NE(log.find("zrinput:  1 devices found"), std::string::npos);
    EXPECT_NE(log.find("comport 1=found zelvane cable"), std::string::npos);

    // The choosers showed each model's and the scenery's picture and description; the isle
    // loaded at the start and again, at once, on OK in the scenery chooser.
    const zrpicture pellora = stage("aircraft");
    const zrpicture cap232 = stage("aircraft2");
    expectchooser(pellora, "aircraft/pellora_preview.bmp", "pellora");
    expectchooser(cap232, "aircraft/cap232_preview.bmp", "cap232");
    EXPECT_FALSE(samepixels(pellora, cap232, 260, 286, 590, 346)) << "one description for both";
    expectchooser(stage("scenery"), "scenery/isle_preview.bmp", "isle");
    EXPECT_EQ(logcount(log, "loading scenery scenery/isle.geo="), 2);

    // The calibration's range step with the sticks at their far ends: every transmitter
    // channel's bar reaches the outer tick (150 of 180), the inverted one the inner (30); the
    // bars 9 and 10, worked by keys, stay in the middle. Bar k: row 316 - 20 k, from x 424.
    stage("input");
    stage("calibrationstart");
    const zrpicture range = stage("calibrationrange");
    ASSERT_EQ(range.width, 640);
    for (int k = 0; k < 10; k++) {
        const int y = 316 - 20 * k;
        const int end = k >= Channels ? 90 : k == Inverted ? 30 : 150;
        EXPECT_TRUE(red(range.at(424 + end - 6, y))) << "bar " << k + 1 << " short of " << end;
        EXPECT_FALSE(red(range.at(424 + end + 6, y))) << "bar " << k + 1 << " beyond " << end;
    }
    stage("closed");

    // OK saved what the window set: the transmitter, the assignments, the inversion and every
    // channel's centre and ends as the sticks gave them.
    EXPECT_NE(log.find("saving inputdevice calibration radio/radio.zrc=ok"), std::string::npos);
    const std::string zrc = zrtest_readfile("radio/radio.zrc");
    EXPECT_NE(zrc.find("\r\nt\r\n"), std::string::npos) << zrc;
    for (int f = 0; f < 10; f++) {
        const int c = f == Aileron || f == Elevator || f == Rudder ? f : 0;
        const std::string line = "\r\nf " + std::to_string(f) + " " + std::to_string(c) + "\r\n";
        EXPECT_NE(zrc.find(line), std::string::npos) << line << zrc;
    }
    for (int c = 0; c < Channels; c++) {
        const std::string k = "\r\nk " + std::to_string(c) + " " + std::to_string(centre(c)) + " " +
                              std::to_string(low(c)) + " " + std::to_string(high(c)) + " " +
                              (c == Inverted ? "1" : "0") + "\r\n";
        EXPECT_NE(zrc.find(k), std::string::npos) << k << zrc;
    }
    EXPECT_FALSE(exists("radio/_cal.zrc"));

    // The flight: the chosen aircraft started; with the wind taken away by the keys it climbed
    // on the calibrated transmitter, and F4 saved a pose above 5 m.
    EXPECT_NE(log.find("loading config file aircraft/cap232.cfg=ok"), std::string::npos);
    const zrpicture climb = stage("flight");
    ASSERT_EQ(climb.width, 640);
    const uint8_t* air = climb.at(200, 240);
    EXPECT_GT(air[2], air[0] + 20) << "the sky around the climbing aircraft, not the frontend";
    ASSERT_FALSE(flight.saves.empty());
    const std::string& last = flight.saves.back();
    EXPECT_GT(numbersafter(last, "AIRCRAFTPOSITION")[2], 5.0f) << last;
    EXPECT_NE(numbersafter(last, "AIRCRAFTVELOCITY")[0], 0.0f) << last;
    EXPECT_NE(last.find("WIND_VELOCITY 0.00000"), std::string::npos) << last;
    // The dive ended in a crash, and after the crash delay the aircraft stood again where the
    // last save had put its start.
    stage("reset");
    const size_t second = log.find("positioning aircraft at (", log.find("positioning aircraft at") + 1);
    const std::vector<float> start = numbersafter(last, "AIRCRAFTPOSITION");
    const std::vector<float> back = numbersafter(log, "positioning aircraft at (", second);
    EXPECT_NEAR(back[0], start[0], 0.01f);
    EXPECT_NEAR(back[1], start[1], 0.01f);

    // Esc saved the main settings and came back to the frontend without a new device search
    // (the start's and the Transmitter button's are the only ones).
    expectmainscreen(stage("back"), "after the flight");
    EXPECT_NE(log.find("saving main configfile main.zri=ok"), std::string::npos);
    EXPECT_EQ(logcount(log, "zrinput:  searching devices"), 2);

    // The new screen size made the window again at 1024 x 768.
    stage("options");
    stage("resized", 1024, 768);

    // Exit saved the options and the choices and left the aircraft's settings as F4 saved
    // them; the shutdown report finds nothing left.
    EXPECT_EQ(zrtest_readfile("aircraft/cap232.cfg"), last);
    const std::string zri = zrtest_readfile("main.zri");
    for (const char* line : {"show_velocity 0", "fullscreen 1", "aircraft cap232", "scenery isle",
                             "inputdevice_calibration radio/radio.zrc"})
        EXPECT_NE(zri.find(line), std::string::npos) << line << "\n" << zri;
    EXPECT_NE(log.find("zrsystem:  shutdown, 0 memory blocks left"), std::string::npos);
}
