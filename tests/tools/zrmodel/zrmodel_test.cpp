/*
 * Runs the built zrmodel program through the shell and judges it from outside, by its exit status,
 * its standard output and, in some cases, its messages. The dump tests compare the text printed
 * for small .dns files. The fly tests cut the output into lines and read single numbers from them
 * by key. Tests mostly name files by relative paths, so what they write must be in place before
 * the tool starts. The fly fixture lays out a world/aircraft folder with the glider, to which
 * single tests add a mesh or unfit models.
 */
#include "support/zrtest.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

struct ToolRun {
    std::string out;
    int status;
};

// The tool is built beside this test program: <build>/tests/<test> and <build>/tools/zrmodel.
std::string toolpath()
{
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    return (self.parent_path().parent_path() / "tools/zrmodel/zrmodel").string();
}

ToolRun zrmodel(const std::string& arguments)
{
    // The status starts at -1, so a run counts as a success only once zrtest_run has stored a 0.
    ToolRun run{"", -1};
    // Messages are dropped here, which lets out be compared with exact text; tests that look at
    // messages call zrtest_run with redirections of their own.
    run.out = zrtest_run(toolpath() + " " + arguments + " 2>/dev/null", &run.status);
    return run;
}

class ZrModel : public ZrTempDir {};

TEST_F(ZrModel, DumpPrintsOnePartPerLineWithItsNonZeroFields)
{
    ToolRun run = zrmodel("dump " + zrtest_sourcedir() + "/tests/dynamics/fixtures/glider.dns");
    EXPECT_EQ(run.status, 0);
    // XT, YT and ZT hold the reciprocals of the diagonal of X, Y and Z: 1/0.05 = 20, 1/0.04 = 25,
    // 1/0.09 = 11.111. Without a newline in the output, npos + 1 wraps to 0 and the empty piece
    // fails the comparison.
    EXPECT_EQ(run.out.substr(0, run.out.find('\n') + 1),
              "dummy body X=0.05,0,0 Y=0,0.04,0 Z=0,0,0.09 M=0.6 Type=6 XT=20,0,0 YT=0,25,0 "
              "ZT=0,0,11.111\n");
    // The newlines at both ends pin a whole line, so an extra field after Area fails too.
    EXPECT_NE(run.out.find("\nfuselage fus X=1,0,0 Y=0,1,0 Z=0,0,1 Cw0=0.1 Cw1=0.6 Cw2=0.6 Area=0.006\n"),
              std::string::npos);
    // Searching back from size - 2 steps over the final newline and meets the one before the last
    // line.
    EXPECT_EQ(run.out.substr(run.out.rfind('\n', run.out.size() - 2) + 1),
              "tip tipR R=-0.02,-0.75,0.07 Max=60 Kc=5 Kd=1 Kz=1000 Dz=10\n");

    // Retract = 0 must vanish from the wheel's line while Reverse = -1 stays. Reverse is printed
    // before Lock although the file sets Lock first, so the output does not follow the order of
    // assignment.
    zrtest_writefile("h.dns", "// DNS FILE\nharrier jet;\njet.1 = 12.5;\nstrcpy( jet.SoundFile, \"jet\" );\n"
                              "wheel w;\nw.Retract = 0;\ngyro g;\ng.Lock = 1;\ng.Reverse = -1;\n");
    run = zrmodel("dump h.dns");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "harrier jet ForceMax=12.5 SoundFile=jet\nwheel w\ngyro g Reverse=-1 Lock=1\n");
}

TEST_F(ZrModel, ExitStatusTellsWhetherTheFileCouldBeRead)
{
    zrtest_writefile("empty.dns", "");
    ToolRun run = zrmodel("dump empty.dns");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
    int status = -1;
    // The order of the redirections matters: stderr joins the captured stream first, then stdout
    // alone goes to /dev/null.
    EXPECT_EQ(zrtest_run(toolpath() + " dump empty.dns 2>&1 >/dev/null", &status),
              "zrmodel: empty.dns holds no parts\n");

    run = zrmodel("dump missing.dns");
    EXPECT_NE(run.status, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(zrmodel("dump .").status, 0);
    EXPECT_NE(zrmodel("").status, 0);
    // The same file that dump accepts with status 0 is refused by fly.
    EXPECT_NE(zrmodel("fly empty.dns").status, 0);
}

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    size_t at = 0;
    // A final newline adds no empty entry, while empty lines in between are kept. Text that does
    // not end in a newline still yields its last line.
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        out.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

// The value of key=value in a line of fly's output.
double field(const std::string& line, const std::string& key)
{
    // Takes the first match, even inside a longer key: "x" finds x=10.000 and not vx=0.000 only
    // because fly prints the position before the velocity. A missing key gives NAN, which fails
    // every near, less or greater check made on it.
    size_t at = line.find(key + "=");
    if (at == std::string::npos) return NAN;
    return std::strtod(line.c_str() + at + key.size() + 1, nullptr);
}

class ZrModelFly : public ZrTempDir {
protected:
    void SetUp() override
    {
        ZrTempDir::SetUp();
        // Only the .dns is copied, so the glider flies without a mesh unless a test writes
        // glider.obj beside it.
        zrtest_writefile("world/aircraft/glider.dns",
                         zrtest_readfile(zrtest_sourcedir() + "/data/aircraft/glider.dns"));
    }
};

TEST_F(ZrModelFly, PrintsOneLinePerIntervalAndTheRealTimeFactor)
{
    ToolRun run = zrmodel("fly world/aircraft/glider.dns --at 10,-20,80 --heading 90 --seconds 2 --every 0.5");
    ASSERT_EQ(run.status, 0) << run.out;
    auto l = lines(run.out);
    // Two seconds at 0.5 s make five state lines, t = 0, 0.5, 1, 1.5 and 2, and the real time
    // factor follows as the sixth.
    ASSERT_EQ(l.size(), 6u) << run.out;
    EXPECT_EQ(l[0], "t=0.000 x=10.000 y=-20.000 z=80.000 vx=0.000 vy=0.000 vz=0.000 heading=90.00 "
                    "pitch=0.00 roll=0.00 state=2");
    for (int i = 1; i <= 4; i++) {
        EXPECT_NEAR(field(l[i], "t"), 0.5 * i, 1e-3) << l[i];
        EXPECT_EQ(field(l[i], "state"), 2) << l[i];
    }
    // Dropped from rest: it falls and picks up speed along its heading, -y.
    EXPECT_LT(field(l[4], "z"), 75);
    EXPECT_LT(field(l[4], "vy"), -1);
    // With a start position of 0, rfind can match only at the beginning, so this is a prefix test.
    EXPECT_EQ(l[5].rfind("realtime=", 0), 0u);
    EXPECT_GT(field(l[5], "realtime"), 1);

    // With its mesh beside it, bound to its left wing and one drawn-only part.
    zrtest_writefile("world/aircraft/glider.obj", "g wingL\nf v\nv 0 0 0\nv 1 0 0\nv 0 1 0\nt 0 1 2\n"
                                                  "g canopy\nf v\nv 0 0 0\nv 1 0 0\nv 0 1 0\nt 0 1 2\n");
    run = zrmodel("fly world/aircraft/glider.dns --at 10,-20,80 --heading 90 --seconds 2 --every 0.5");
    ASSERT_EQ(run.status, 0) << run.out;
    auto withmesh = lines(run.out);
    ASSERT_EQ(withmesh.size(), 6u);
    // l still holds the flight without the mesh. The start must match it exactly and the height
    // after 2 s within 1 cm, so the mesh may not change how the glider flies.
    EXPECT_EQ(withmesh[0], l[0]);
    EXPECT_NEAR(field(withmesh[4], "z"), field(l[4], "z"), 0.01);
}

TEST_F(ZrModelFly, LaunchesAndHoldsChannels)
{
    ToolRun run = zrmodel("fly world/aircraft/glider.dns --launch --seconds 0.02 --every 1");
    ASSERT_EQ(run.status, 0);
    auto l = lines(run.out);
    ASSERT_EQ(l.size(), 3u) << run.out;
    EXPECT_NEAR(field(l[0], "z"), 102, 1e-3);   // 2 m up from the default 100
    EXPECT_NEAR(field(l[0], "vx"), 20, 1e-3);   // 20 m/s along the nose

    // Held right roll banks right; wind of channel 31 carries it towards -y.
    run = zrmodel("fly world/aircraft/glider.dns --launch --channel 1=0.3 --channel 31=1 --seconds 1 --every 1");
    ASSERT_EQ(run.status, 0);
    l = lines(run.out);
    ASSERT_EQ(l.size(), 3u) << run.out;
    EXPECT_GT(field(l[1], "roll"), 5) << l[1];
    EXPECT_LT(field(l[1], "y"), -3) << l[1];
}

// The tool is run in the folders people write models in: its messages go to stderr and it
// leaves no log file, neither where it runs nor in the model's folder.
TEST_F(ZrModelFly, WritesItsMessagesToStderrAndNoFiles)
{
    int status = -1;
    std::string err = zrtest_run(toolpath() + " fly world/aircraft/glider.dns --seconds 0.1 2>&1 >/dev/null",
                                 &status);
    EXPECT_EQ(status, 0);
    // A missing mesh is reported but does not fail the run. The path in the message is relative to
    // the world folder, not to the working directory.
    EXPECT_NE(err.find("file 'aircraft/glider.obj' not found\n"), std::string::npos) << err;
    zrtest_run(toolpath() + " dump world/aircraft/glider.dns >/dev/null 2>&1", &status);
    EXPECT_EQ(status, 0);
    std::vector<std::string> files;
    // Both fly and dump have run by now, so the list covers what either left behind. The iteration
    // order is unspecified; expecting more than one file would need a sort first.
    for (const auto& e : std::filesystem::recursive_directory_iterator("."))
        if (e.is_regular_file()) files.push_back(e.path().string());
    EXPECT_EQ(files, std::vector<std::string>{"./world/aircraft/glider.dns"});
}

TEST_F(ZrModelFly, RefusesBadOptionsAndModelsThatCannotFly)
{
    // Help is asked for, not a mistake; a missing value is named.
    for (const char* help : {"--help", "-h"}) {
        int status = -1;
        EXPECT_EQ(zrtest_run(toolpath() + " " + help + " 2>/dev/null", &status).rfind("usage: zrmodel dump FILE\n", 0), 0u);
        EXPECT_EQ(status, 0);
    }
    for (const char* option : {"--seconds", "--channel", "--every"}) {
        int status = -1;
        // Compares the whole of both streams, so the complaint must be the only thing printed.
        EXPECT_EQ(zrtest_run(toolpath() + " fly world/aircraft/glider.dns " + option + " 2>&1", &status),
                  std::string("zrmodel fly: ") + option + " needs a value\n");
        EXPECT_EQ(status, 2);
    }
    // Channels end at 31, so 32 is the first one refused. A step or interval of 0 would never
    // advance the time, and "nan" and "1e300" do parse as numbers, so they have to be refused by
    // value.
    for (const char* bad : {"--channel 32=1", "--channel x=1", "--channel 3", "--at 1,2", "--step 0",
                            "--step -1", "--every 0", "--seconds nan", "--seconds 1e300", "--heading", "--wobble"})
        EXPECT_EQ(zrmodel(std::string("fly world/aircraft/glider.dns ") + bad).status, 2) << bad;
    zrtest_writefile("world/glider.dns", "// DNS FILE\n");
    EXPECT_EQ(zrmodel("fly world/glider.dns").status, 2);
    EXPECT_NE(zrmodel("fly world/aircraft/missing.dns").status, 0);

    zrtest_writefile("world/aircraft/brick.dns", "// DNS FILE\nwing w;\nw.Area = 1;\n");
    ToolRun run = zrmodel("fly world/aircraft/brick.dns");
    // A model that is read but cannot fly, here a lone wing, gives 1, apart from the 2 for bad
    // options, and not even the starting state is printed.
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
}

}   // namespace
