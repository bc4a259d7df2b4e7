// The zrinput tool: its device list and its watch lines, with a simulated transmitter on a
// pseudo-terminal as COM2.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "support/zrtest.h"
#include "tests/support/simtransmitter.h"

namespace {

// The tool is built beside this test program: <build>/tests/test_tools_zrinput and
// <build>/tools/zrinput/zrinput.
std::string toolpath()
{
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string path(self, n > 0 ? (size_t)n : 0);
    path = path.substr(0, path.rfind('/'));
    return path.substr(0, path.rfind('/')) + "/tools/zrinput/zrinput";
}

// Every COM port but the ones a test sets points at nothing.
std::string ports(const std::string& com2)
{
    std::string env;
    for (int p = 1; p <= 8; p++)
        env += "ZELVANE_COM" + std::to_string(p) + "=" + (p == 2 && !com2.empty() ? com2 : "/nonexistent") + " ";
    return env;
}

class ZrInputTool : public ZrTempDir {};

}   // namespace

TEST_F(ZrInputTool, ListsNothingWhenNothingAnswers)
{
    int status;
    std::string out = zrtest_run(ports("") + toolpath() + " list 2>&1", &status);
    EXPECT_EQ(status, 1) << out;
    EXPECT_NE(out.find("zrinput:  checking for transmitter on comport 8=createfile failed\n"), std::string::npos) << out;
    EXPECT_NE(out.find("zrinput:  0 devices found\n"), std::string::npos) << out;
    std::string bad = zrtest_run(toolpath() + " watch --every 2>&1", &status);
    EXPECT_EQ(status, 2);
    EXPECT_NE(bad.find("usage: zrinput list"), std::string::npos);
}

TEST_F(ZrInputTool, FindsTheCableAndWatchesItsShapedChannels)
{
    SimTransmitter sim;
    for (int i = 0; i < 8; i++) sim.values[i] = 128;
    sim.values[1] = 235;   // roll full right
    sim.start();
    int status;
    std::string out = zrtest_run(ports(sim.path) + toolpath() + " list 2>&1", &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("comport 2=found zelvane cable (65,65,"), std::string::npos) << out;
    EXPECT_NE(out.find("transmitter on COM2 (" + sim.path + "), 8 channels\n"), std::string::npos) << out;
    EXPECT_NE(out.find("zrinput:  closing comport\n"), std::string::npos) << out;

    // Roll on channel 1, throttle unassigned, the rest on channel 0 (at its centre).
    zrtest_writefile("radio/mine.zrc",
                     "t\nk 0 128 20 235 0\nk 1 128 20 235 0\nf 0 -1\nf 1 1\nf 2 0\nf 3 0\nf 4 0\n"
                     "f 5 0\nf 6 0\nf 7 0\n");
    std::string watched = zrtest_run(ports(sim.path) + toolpath() +
                                         " watch --calibration radio/mine.zrc --seconds 0.3 --every 0.1 2>&1",
                                     &status);
    EXPECT_EQ(status, 0) << watched;
    EXPECT_NE(watched.find("loading input device calibration radio/mine.zrc=ok\n"), std::string::npos) << watched;
    // The last line shows the values of the frames (the first may come before any frame).
    size_t last = watched.rfind("raw ");
    ASSERT_NE(last, std::string::npos) << watched;
    std::string line = watched.substr(last, watched.find('\n', last) - last);
    EXPECT_EQ(line, "raw 128 235  |  channels -1.000 +1.000 +0.000 +0.000 +0.000 +0.000 +0.000 +0.000")
        << watched;
}
