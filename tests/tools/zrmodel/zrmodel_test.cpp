#include "support/zrtest.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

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
    std::string command = toolpath() + " " + arguments + " 2>/dev/null";
    ToolRun run{"", -1};
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) run.out.append(buf, n);
    int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

class ZrModel : public ZrTempDir {};

TEST_F(ZrModel, DumpPrintsOnePartPerLineWithItsNonZeroFields)
{
    ToolRun run = zrmodel("dump " + zrtest_sourcedir() + "/tests/dynamics/fixtures/glider.dns");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out.substr(0, run.out.find('\n') + 1),
              "dummy body X=0.05,0,0 Y=0,0.04,0 Z=0,0,0.09 M=0.6 Type=6 XT=20,0,0 YT=0,25,0 "
              "ZT=0,0,11.111\n");
    EXPECT_NE(run.out.find("\nfuselage fus X=1,0,0 Y=0,1,0 Z=0,0,1 Cw0=0.1 Cw1=0.6 Cw2=0.6 Area=0.006\n"),
              std::string::npos);
    EXPECT_EQ(run.out.substr(run.out.rfind('\n', run.out.size() - 2) + 1),
              "tip tipR R=-0.02,-0.75,0.07 Max=60 Kc=5 Kd=1 Kz=1000 Dz=10\n");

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

    run = zrmodel("dump missing.dns");
    EXPECT_NE(run.status, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(zrmodel("dump .").status, 0);
    EXPECT_NE(zrmodel("").status, 0);
    EXPECT_NE(zrmodel("fly empty.dns").status, 0);
}

}   // namespace
