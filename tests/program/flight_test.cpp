// A whole flight under X, flown through the real input path: a simulated transmitter on a
// pseudo-terminal stands at COM1, and the program reads it as it reads a real cable.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/zrtest.h"
#include "support/zrtestx.h"
#include "tests/program/logtext.h"
#include "tests/support/simtransmitter.h"

namespace {

// Raw transmitter values 0..255 with the centre at 128; the calibration below maps them to -1..1.
enum { Low = 0, Centre = 128, High = 255 };
enum { Throttle = 0, Roll = 1, Pitch = 2, Yaw = 3 };
// Elevator for a steady climb at full throttle: a little down, against the wing's lift.
constexpr int ClimbPitch = 75;

const char* const Calibration =
    "t\n"
    "k 0 128 0 255 0\nk 1 128 0 255 0\nk 2 128 0 255 0\nk 3 128 0 255 0\n"
    "k 4 128 0 255 0\nk 5 128 0 255 0\nk 6 128 0 255 0\nk 7 128 0 255 0\n"
    "f 0 0\nf 1 1\nf 2 2\nf 3 3\nf 4 -1\nf 5 -1\nf 6 -1\nf 7 -1\n";

// The n-th (from 1) log line that starts with the text, from the text on.
size_t nth(const std::string& text, const std::string& piece, int n)
{
    size_t at = std::string::npos;
    for (size_t from = 0; n > 0; n--, from = at + 1) {
        at = text.find(piece, from);
        if (at == std::string::npos) return at;
    }
    return at;
}

class Flight : public ZrTempDir {
protected:
    SimTransmitter sim;
    void SetUp() override
    {
        ZrTempDir::SetUp();
        for (int p = 1; p <= 8; p++)
            setenv(("ZELVANE_COM" + std::to_string(p)).c_str(), p == 1 ? sim.path.c_str() : "/nonexistent", 1);
        int status = 0;
        zrtest_run("cp -r " + zrtest_sourcedir() + "/data/. .", &status);
        zrtest_writefile("radio/radio.zrc", Calibration);
        // A calm day: no wind blows the climb off the runway's line.
        std::string settings = zrtest_readfile("aircraft/cap232.cfg");
        const size_t wind = settings.find("WIND_VELOCITY ");
        if (wind != std::string::npos)
            settings.replace(wind, settings.find('\n', wind) - wind, "WIND_VELOCITY 0.00000");
        zrtest_writefile("aircraft/cap232.cfg", settings);
        for (int i = 0; i < 8; i++) sim.values[i] = Centre;
        sim.values[Throttle] = Low;
        sim.start();
    }
    void TearDown() override
    {
        sim.stop();
        for (int p = 1; p <= 8; p++) unsetenv(("ZELVANE_COM" + std::to_string(p)).c_str());
        ZrTempDir::TearDown();
    }
};

}   // namespace

TEST_F(Flight, TakesOffPausesCrashesReturnsToItsStartAndSavesTheSettings)
{
    // The pilot: follows the log while the scenario presses the keys.
    FlightLog flight;
    flight.settings = "aircraft/cap232.cfg";
    const std::vector<std::string>& saved = flight.saves;   // the aircraft file after each save
    float firstheight = -1;
    std::atomic<bool> done{false};
    std::thread pilot([&] {
        while (!done) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            const FlightLog::News news = flight.read();
            if (news.placed) {
                // The first placement: full throttle and a climb; after the crash: idle.
                const bool first = flight.placements == 1;
                sim.values[Throttle] = first ? High : Low;
                sim.values[Pitch] = first ? ClimbPitch : Centre;
            }
            if (news.saved) {
                const float z = numbersafter(saved.back(), "AIRCRAFTPOSITION")[2];
                if (firstheight < 0) firstheight = z;
                if (z > 5) zrtest_writefile("climbed", "");
            }
            // Two saves after the climb, while paused: then down into the ground.
            if (std::FILE* f = std::fopen("climbed", "r")) {
                std::fclose(f);
                if (flight.placements == 1 && saved.size() >= 3 &&
                    saved[saved.size() - 1] == saved[saved.size() - 2])
                    sim.values[Pitch] = Low;
            }
        }
    });
    zrrun r = zrtest_underx("fly", zrtest_zelvane());
    done = true;
    pilot.join();
    EXPECT_NE(r.output.find("exit=0"), std::string::npos) << r.output;
    const std::string log = zrtest_readfile("zr.log");
    SCOPED_TRACE(log);

    // Start-up, the cable found, the flight started at the isle's first start position.
    size_t at = 0;
    for (const char* piece : {"loading scenery scenery/isle.geo=", "comport 1=found zelvane cable",
                              "loading input device calibration radio/radio.zrc=ok",
                              "loading config file aircraft/cap232.cfg=ok", "generating shadow=",
                              "positioning aircraft at (-140.00,0.00,", "saving aircraft config file",
                              "positioning aircraft at (", "saving main configfile main.zri=ok"}) {
        size_t found = log.find(piece, at);
        ASSERT_NE(found, std::string::npos) << "missing (in order): " << piece;
        at = found + 1;
    }

    // Climbed above 5 m; the first save after 15 s already shows how high.
    ASSERT_GE(saved.size(), 3u);
    std::printf("first save after 15 s: %.1f m\n", firstheight);
    const size_t climbs = saved.size() - 2;
    EXPECT_GT(numbersafter(saved[climbs - 1], "AIRCRAFTPOSITION")[2], 5.0f);
    EXPECT_NE(numbersafter(saved[climbs - 1], "AIRCRAFTVELOCITY")[0], 0.0f);

    // Paused: two saves a second and a half apart hold the same pose and velocity.
    EXPECT_EQ(saved[climbs], saved[climbs + 1]);

    // The dive ended in a crash, and after the crash delay the aircraft stood again where the
    // last save had put its start.
    const std::vector<float> start = numbersafter(saved.back(), "AIRCRAFTPOSITION");
    const std::vector<float> back = numbersafter(log, "positioning aircraft at (", nth(log, "positioning aircraft at", 2));
    EXPECT_NEAR(back[0], start[0], 0.01f);
    EXPECT_NEAR(back[1], start[1], 0.01f);

    // Esc kept what the keys set: speed 104 %, the wind shown, the speed reading off.
    const std::string main = zrtest_readfile("main.zri");
    EXPECT_NE(main.find("simulation_speed 1.04000"), std::string::npos) << main;
    EXPECT_NE(main.find("show_wind 1"), std::string::npos) << main;
    EXPECT_NE(main.find("show_velocity 0"), std::string::npos) << main;
    EXPECT_NE(main.find("aircraft cap232"), std::string::npos) << main;
}
