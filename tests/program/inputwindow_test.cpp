// The input window of the whole program under an X server, by real mouse clicks, with the
// simulated transmitter on a pseudo-terminal as its COM1: the choice, an assignment, an
// inversion and both calibration steps end up in the saved calibration file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <optional>
#include <thread>
#include <vector>

#include "support/simtransmitter.h"
#include "support/zrtest.h"
#include "support/zrtestx.h"

namespace {

const char* const comnames[] = {"ZELVANE_COM1", "ZELVANE_COM2", "ZELVANE_COM3", "ZELVANE_COM4",
                                "ZELVANE_COM5", "ZELVANE_COM6", "ZELVANE_COM7", "ZELVANE_COM8"};

class InputWindowProgram : public ZrTempDir {
protected:
    void SetUp() override
    {
        for (const char* name : comnames) {
            const char* v = getenv(name);
            saved.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
        }
        ZrTempDir::SetUp();
        std::filesystem::copy(zrtest_sourcedir() + "/data", ".",
                              std::filesystem::copy_options::recursive);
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
    // Keeps a stage's picture as PNG (in $ZRTEST_PICTURES, else in the build folder).
    static void keep(const std::string& stage)
    {
        zrpicture p = zrtest_readppm(stage + ".ppm");
        EXPECT_GT(p.width, 0) << stage;
        if (!p.width) return;
        const char* folder = getenv("ZRTEST_PICTURES");
        std::string where = folder && *folder ? folder : zrtest_binarydir() + "/testwork/pictures";
        std::filesystem::create_directories(where);
        zrtest_writepng(p, where + "/program-input-" + stage + ".png");
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

}   // namespace

TEST_F(InputWindowProgram, TransmitterChosenAssignedInvertedAndCalibratedByMouse)
{
    SimTransmitter sim;
    ASSERT_FALSE(sim.path.empty());
    for (int c = 0; c < 8; c++) sim.values[c] = 120 + c;
    sim.start();
    setenv("ZELVANE_COM1", sim.path.c_str(), 1);
    for (int n = 2; n <= 8; n++)
        setenv(comnames[n - 1], ("/nonexistent/com" + std::to_string(n)).c_str(), 1);

    // The sticks to one end and the other once the scenario has taken the centres.
    const int low[8] = {20, 30, 10, 40, 5, 60, 70, 80};
    const int high[8] = {240, 230, 250, 200, 255, 180, 170, 160};
    const std::string dir = std::filesystem::current_path();
    std::thread sticks([&] {
        if (!simwaitfor(60000, [&] { return std::filesystem::exists(dir + "/sticks-move"); }))
            return;
        for (const int* end : {low, high}) {
            for (int c = 0; c < 8; c++) sim.values[c] = end[c];
            // Long enough for frames to see it on a busy machine.
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        }
        for (int c = 0; c < 8; c++) sim.values[c] = 120 + c;
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        zrtest_writefile(dir + "/sticks-done", "");
    });
    zrrun r = zrtest_underx("inputwindow", zrtest_zelvane());
    sticks.join();
    EXPECT_NE(r.output.find("exit=0"), std::string::npos) << r.output;
    for (const char* stage : {"input", "calibrationstart", "calibrationrange", "closed"})
        keep(stage);

    const std::string log = zrtest_readfile("zr.log");
    EXPECT_NE(log.find("comport 1=found zelvane cable"), std::string::npos) << log;
    EXPECT_NE(log.find("saving inputdevice calibration radio/radio.zrc=ok"), std::string::npos)
        << log;
    const std::string file = zrtest_readfile("radio/radio.zrc");
    EXPECT_NE(file.find("\r\nt\r\n"), std::string::npos) << file;
    EXPECT_NE(file.find("\r\nf 2 5\r\n"), std::string::npos) << file;
    for (int c = 0; c < 8; c++) {
        std::string k = "\r\nk " + std::to_string(c) + " " + std::to_string(120 + c) + " " +
                        std::to_string(low[c]) + " " + std::to_string(high[c]) + " " +
                        (c == 1 ? "1" : "0") + "\r\n";
        EXPECT_NE(file.find(k), std::string::npos) << k << file;
    }
    EXPECT_FALSE(std::filesystem::exists("radio/_cal.zrc"));
}
