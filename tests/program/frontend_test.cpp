// The whole program through its frontend under an X server, driven by real X input: the main
// screen, the choosers, a start and the way back, the options with a new screen size, Exit.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/simtransmitter.h"
#include "support/zrtest.h"
#include "support/zrtestx.h"

namespace {

class ProgramFrontEnd : public ZrTempDir {
protected:
    zrpicture stage(const std::string& name)
    {
        zrpicture p = zrtest_readppm(name + ".ppm");
        const char* keep = std::getenv("ZRTEST_PICTURES");
        if (keep && *keep && p.width) zrtest_writepng(p, std::string(keep) + "/program-" + name + ".png");
        return p;
    }
    int count(const std::string& text, const std::string& piece)
    {
        int n = 0;
        for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) n++;
        return n;
    }
};

}   // namespace

// A transmitter on the first serial port with its sticks centred, nothing on the others.
class WithTransmitter {
public:
    SimTransmitter transmitter;
    WithTransmitter()
    {
        if (transmitter.path.empty()) return;
        for (auto& v : transmitter.values) v = 128;
        transmitter.start();
        setenv("ZELVANE_COM1", transmitter.path.c_str(), 1);
        for (int p = 2; p <= 8; p++)
            setenv(("ZELVANE_COM" + std::to_string(p)).c_str(), "/nonexistent", 1);
    }
    ~WithTransmitter()
    {
        for (int p = 1; p <= 8; p++) unsetenv(("ZELVANE_COM" + std::to_string(p)).c_str());
        transmitter.stop();
    }
};

TEST_F(ProgramFrontEnd, APilotChoosesStartsComesBackResizesAndLeaves)
{
    std::filesystem::copy(zrtest_sourcedir() + "/data", ".", std::filesystem::copy_options::recursive);
    zrrun r;
    {
        WithTransmitter t;
        ASSERT_FALSE(t.transmitter.path.empty());
        r = zrtest_underx("frontend", zrtest_zelvane());
    }
    EXPECT_NE(r.output.find("exit=0"), std::string::npos) << r.output;
    const std::string log = zrtest_readfile("zr.log");

    // The main screen: the background's sky at the top, the panel in the middle.
    zrpicture main = stage("main");
    ASSERT_EQ(main.width, 640) << r.output;
    ASSERT_EQ(main.height, 480);
    const uint8_t* sky = main.at(20, 10);
    EXPECT_GT(sky[2], sky[0] + 20) << "blue sky at the top left";
    const uint8_t* panel = main.at(200, 240);
    EXPECT_LT(panel[0] + panel[1] + panel[2], 200) << "the dark panel";
    EXPECT_NE(log.find("zrinput:  1 devices found"), std::string::npos) << log;

    // The aircraft chooser showed the indoor helicopter's picture: its middle in the middle of
    // the chooser's image (window pixel 423, 197 from the top).
    zrpicture aircraft = stage("aircraft");
    ASSERT_EQ(aircraft.width, 640);
    const std::string bmp = zrtest_readfile("aircraft/pellora_preview.bmp");
    ASSERT_GT(bmp.size(), 54u);
    int32_t offset, w, h;
    memcpy(&offset, &bmp[10], 4);
    memcpy(&w, &bmp[18], 4);
    memcpy(&h, &bmp[22], 4);
    const size_t centre = offset + ((size_t)(h / 2) * w + w / 2) * 3;
    for (int c = 0; c < 3; c++)
        EXPECT_NEAR(aircraft.at(423, 197)[c], (uint8_t)bmp[centre + 2 - c], 24) << "channel " << c;
    for (const char* name : {"scenery", "flight", "options"}) {
        zrpicture p = stage(name);
        EXPECT_EQ(p.width, 640) << name;
        EXPECT_EQ(p.height, 480) << name;
    }

    // The isle loads at the program's start and again, at once, on OK in the scenery chooser;
    // the start took the chosen aircraft in it.
    EXPECT_EQ(count(log, "loading scenery scenery/isle.geo="), 2) << log;
    EXPECT_NE(log.find("loading config file aircraft/cap232.cfg=ok"), std::string::npos) << log;
    // F4 saved the aircraft's settings, Esc the main settings; back in the frontend without a
    // new device search.
    EXPECT_NE(log.find("saving aircraft config file aircraft/cap232.cfg=ok"), std::string::npos);
    EXPECT_NE(log.find("saving main configfile main.zri=ok"), std::string::npos);
    EXPECT_EQ(count(log, "zrinput:  searching devices"), 1) << log;

    // The new screen size made the window again at 1024 x 768.
    zrpicture resized = stage("resized");
    EXPECT_EQ(resized.width, 1024);
    EXPECT_EQ(resized.height, 768);
    // Exit saved the options: the speed reading switched off, fullscreen at 1024 x 768; the
    // shutdown report finds nothing left.
    const std::string zri = zrtest_readfile("main.zri");
    EXPECT_NE(zri.find("show_velocity 0"), std::string::npos) << zri;
    EXPECT_NE(zri.find("fullscreen 1"), std::string::npos) << zri;
    EXPECT_NE(log.find("zrsystem:  shutdown, 0 memory blocks left"), std::string::npos) << log;
}
