// zrmodel fly over the shipped isle: the scenery's ground ends the flight where the aircraft
// meets it, on the runway or in the pond's water, and its start positions place the aircraft.
#include "support/zrtest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

namespace {

// The tool is built beside this test program.
std::string tool()
{
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    return (self.parent_path().parent_path() / "tools/zrmodel/zrmodel").string();
}

class ZrModelScenery : public ZrTempDir {
protected:
    void SetUp() override
    {
        ZrTempDir::SetUp();
        zrtest_writefile("world/aircraft/glider.dns",
                         zrtest_readfile(zrtest_sourcedir() + "/data/aircraft/glider.dns"));
        for (const char* sub : {"scenery", "texture"})
            std::filesystem::create_directory_symlink(zrtest_sourcedir() + "/data/" + sub,
                                                      std::string("world/") + sub);
    }
    // The tool's output for the glider over the isle with the options given.
    std::string fly(const std::string& options, int* status)
    {
        return zrtest_run(tool() + " fly world/aircraft/glider.dns --scenery world/scenery/isle.geo " +
                              options + " 2>/dev/null",
                          status);
    }
};

// The value of key=value in the line of text that starts with prefix.
double field(const std::string& text, const std::string& prefix, const std::string& key)
{
    size_t line = text.rfind("\n" + prefix);
    line = line == std::string::npos ? (text.rfind(prefix, 0) == 0 ? 0 : std::string::npos) : line + 1;
    if (line == std::string::npos) return NAN;
    const size_t end = text.find('\n', line);
    const std::string l = text.substr(line, end - line);
    const size_t at = l.find(" " + key + "=");
    if (at == std::string::npos) return NAN;
    return std::strtod(l.c_str() + at + key.size() + 2, nullptr);
}

// The last state line: the one before "contact".
std::string laststate(const std::string& out)
{
    const size_t contact = out.rfind("\ncontact ");
    if (contact == std::string::npos) return "";
    const size_t start = out.rfind('\n', contact - 1);
    return out.substr(start == std::string::npos ? 0 : start + 1, contact - start);
}

constexpr double RunwayHeight = 2.03;   // m, the runway's surface

TEST_F(ZrModelScenery, ReleasedAboveTheRunwayItCrashesOntoIt)
{
    int status = -1;
    // 30 m above the runway's western half, heading east along it with the elevator held half
    // down: a dive that meets the runway, where a released glider would only glide and land.
    const std::string out =
        fly("--at -150,0,32.03 --heading 0 --channel 2=-0.5 --seconds 60 --every 100", &status);
    ASSERT_EQ(status, 0) << out;
    const std::string last = laststate(out);
    ASSERT_FALSE(last.empty()) << out;
    EXPECT_EQ(int(field(last, "t=", "state")) & 1, 1) << last;
    EXPECT_NEAR(field(last, "t=", "z"), RunwayHeight, 0.2) << last;
    // Still over the runway, which runs from x = -200 to 200 along y = 0.
    EXPECT_GT(field(last, "t=", "x"), -200) << last;
    EXPECT_LT(field(last, "t=", "x"), 200) << last;
    EXPECT_NEAR(field(last, "t=", "y"), 0, 5) << last;
    // A skid point may end the flight before the centre of gravity reaches the ground; when the
    // centre of gravity went through, it went through the runway.
    if (out.find("\ncontact none") == std::string::npos) {
        EXPECT_EQ(field(out, "contact", "surface"), 1) << out;
        EXPECT_NEAR(field(out, "contact", "z"), RunwayHeight, 0.2) << out;
    }
}

TEST_F(ZrModelScenery, ReleasedOverThePondItEndsInTheWater)
{
    int status = -1;
    // The pond is a hollow below the sea level: its water is the sea's surface at z = 0.
    const std::string out = fly("--at -230,-170,5 --seconds 30 --every 100", &status);
    ASSERT_EQ(status, 0) << out;
    const std::string last = laststate(out);
    EXPECT_EQ(int(field(last, "t=", "state")) & 1, 1) << last;
    // Within the glider's size of the water's surface.
    EXPECT_NEAR(field(last, "t=", "z"), 0, 0.4) << last;
    if (out.find("\ncontact none") == std::string::npos)
        EXPECT_EQ(field(out, "contact", "surface"), 6) << out;   // the water bit (4) is set
    else
        EXPECT_EQ(int(field(last, "t=", "state")), 9) << last;   // a skid point met the water
}

TEST_F(ZrModelScenery, StartPositionsPlaceTheAircraftOnTheGround)
{
    int status = -1;
    std::string out = fly("--start 2 --seconds 0", &status);
    ASSERT_EQ(status, 0) << out;
    // The field start, 150 m east and 250 m south, settled within a few centimetres of its
    // ground (the position line is 0.4 m above it).
    EXPECT_EQ(field(out, "t=", "x"), 150);
    EXPECT_EQ(field(out, "t=", "y"), -250);
    EXPECT_EQ(field(out, "t=", "heading"), 45);
    const std::string geo = zrtest_readfile(zrtest_sourcedir() + "/data/scenery/isle.geo");
    size_t at = geo.find("START_POSITION 150.00 -250.00 ");
    ASSERT_NE(at, std::string::npos);
    const double startz = std::strtod(geo.c_str() + at + 30, nullptr);
    EXPECT_NEAR(field(out, "t=", "z"), startz - 0.4, 0.1) << out;

    for (const char* bad : {"--start 3", "--start -1", "--start x"}) {
        fly(bad, &status);
        EXPECT_EQ(status, 2) << bad;
    }
    for (const char* bad : {"--start 0", "--scenery world/isle.geo"}) {
        zrtest_run(tool() + " fly world/aircraft/glider.dns " + bad + " 2>/dev/null", &status);
        EXPECT_EQ(status, 2) << bad;
    }
}

}   // namespace

namespace {

// The lines of a wheeled aeroplane and a helicopter standing at the isle's first start say how
// many wheels touch and how fast the engine and rotor turn.
TEST_F(ZrModelScenery, LinesShowTheWheelsOnTheGroundAndTheEngineAndRotorSpeeds)
{
    for (const char* name : {"cap232", "aerion"})
        zrtest_writefile(std::string("world/aircraft/") + name + ".dns",
                         zrtest_readfile(zrtest_sourcedir() + "/data/aircraft/" + name + ".dns"));
    auto run = [](const std::string& model, const std::string& options) {
        int status = -1;
        std::string out = zrtest_run(tool() + " fly world/aircraft/" + model +
                                         ".dns --scenery world/scenery/isle.geo --start 0 " + options + " 2>/dev/null",
                                     &status);
        EXPECT_EQ(status, 0) << out;
        return out;
    };
    // Idling on its three wheels, then opening the throttle.
    std::string out = run("cap232", "--channel 0=-1 --seconds 1 --every 1");
    EXPECT_NE(laststate(out).find(" wheels=3/3 engine="), std::string::npos) << out;
    const double idle = field(out, "t=1.000", "engine");
    out = run("cap232", "--channel 0=1 --seconds 1 --every 1");
    EXPECT_GT(field(out, "t=1.000", "engine"), idle + 100) << out;
    EXPECT_GT(idle, 100);

    // No wheels on the helicopter: its engine and rotor, the rotor geared down.
    out = run("aerion", "--channel 0=-1 --seconds 2 --every 2");
    EXPECT_EQ(laststate(out).find("wheels="), std::string::npos) << out;
    const double engine = field(out, "t=2.000", "engine"), rotor = field(out, "t=2.000", "rotor");
    EXPECT_GT(engine, 100) << out;
    EXPECT_GT(rotor, 10) << out;
    EXPECT_LT(rotor, engine);
}

}   // namespace
