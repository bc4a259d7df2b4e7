/*
 * Runs the built zrtree program on small .zrd files and compares the widget tree it prints, its
 * complaints and its exit status. Each test starts with copies of main.zrd and language.zrd in the
 * working directory, and run() keeps the two output streams apart. The status is 0 when the files
 * could be read, even if some of their content was refused, 1 when a file could not be read and 2
 * when no arguments are given.
 */
#include "support/zrtest.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The tool is built beside this test program: <build>/tests/test_tools_zrtree and
// <build>/tools/zrtree/zrtree.
std::string zrtreepath()
{
    char self[4096];
    // readlink does not terminate the text, so its length n has to bound the string built below.
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return "zrtree";
    std::string path(self, size_t(n));
    path = path.substr(0, path.rfind('/'));
    return path.substr(0, path.rfind('/')) + "/tools/zrtree/zrtree";
}

struct ToolRun {
    int status;
    std::string out;
    std::string err;
};

class ZrTree : public ZrTempDir {
protected:
    void SetUp() override
    {
        ZrTempDir::SetUp();
        for (const char* f : {"main.zrd", "language.zrd"})
            zrtest_writefile(f, zrtest_readfile(zrtest_sourcedir() + "/tests/tools/zrtree/" + f));
    }

    ToolRun run(const std::string& args)
    {
        ToolRun r{-1, "", ""};
        // zrtest_run returns a single stream, so stderr takes the way through a file. The shell
        // empties err.txt at each run, and it must be read before the next one.
        r.out = zrtest_run(zrtreepath() + " " + args + " 2>err.txt", &r.status);
        r.err = zrtest_readfile("err.txt");
        return r;
    }
};

// The widget classes are known and the files load into the display, as in the program.
const char* const display =
    "zrnode zrRoot Parent=<null>\n"
    "  zrmessage zrMessages Parent=zrRoot\n"
    "  zrdisplay zrDisplay Parent=zrRoot X=0 Y=0 W=640 H=480 ";
// Each level is indented by two spaces, and names with blanks or special characters are quoted and
// escaped. Stray hangs below zrDisplay because its parent "Nowhere" was refused; Loose is refused
// altogether and does not appear.
const char* const tree =
    "zrnode zrRoot Parent=<null>\n"
    "  zrmessage zrMessages Parent=zrRoot\n"
    "  zrdisplay zrDisplay Parent=zrRoot X=0 Y=0 W=640 H=480 Screen=\"Main Window\" "
    "ColorSelect=\"( 0, 0, 0, 0 )\" ColorSelectFont=\"( 0, 0, 0, 0 )\"\n"
    "    zrwindow \"Main Window\" Parent=zrDisplay X=0 Y=0 W=300 H=0 Title=\"\" Icon=0\n"
    "      zrgraphic \"Translated\\tPanel\" Parent=\"Main Window\" X=0 Y=0 W=0 H=0\n"
    "      zrbutton \"Quote\\\"d\" Parent=\"Main Window\" X=0 Y=0 W=64 H=24 Text=Close "
    "OnPress=DisplayHide\n"
    "    zrbutton Stray Parent=zrDisplay X=0 Y=0 W=64 H=24 Text=\"\"\n";

TEST_F(ZrTree, PrintsTheTreeTheFilesBuildInOrder)
{
    ToolRun r = run("main.zrd language.zrd");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, tree);
    EXPECT_EQ(r.err, "zrnode:  main.zrd line 7: zrnode Loose refused below zrDisplay: it is no "
                     "widget\n"
                     "zrnode:  main.zrd line 9: Stray.Parent refused \"Nowhere\"\n");
    // The complaints went to stderr only: no log file where the tool ran.
    EXPECT_EQ(zrtest_readfile("zr.log"), "");
    // An empty zr.log would also read as "", so this checks that the file does not exist at all.
    EXPECT_NE(access("zr.log", F_OK), 0);
}

TEST_F(ZrTree, FailsWhenAFileCannotBeReadButLoadsTheOthers)
{
    // The unreadable names stand between the good ones: the tree comes out complete only if
    // loading goes on after a failure.
    ToolRun r = run("main.zrd missing.zrd . language.zrd");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, tree);
    EXPECT_NE(r.err.find("zrtree: cannot read missing.zrd\n"), std::string::npos);
    EXPECT_NE(r.err.find("zrtree: cannot read .\n"), std::string::npos);

    // An empty file is read and simply adds nothing.
    zrtest_writefile("empty.zrd", "");
    r = run("empty.zrd");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.substr(0, strlen(display)), display);
    // Four spaces after a newline would be a widget below zrDisplay, so none may have been added.
    EXPECT_EQ(r.out.find("\n    "), std::string::npos);
    EXPECT_EQ(r.err, "zrtree: empty.zrd yields nothing\n");

    r = run("");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("usage: zrtree"), std::string::npos);
    // Asked for, the usage is the answer.
    r = run("--help");
    EXPECT_EQ(r.status, 0);
    // Help arrives on stdout with status 0, whereas the usage for missing arguments goes to stderr
    // with 2.
    EXPECT_EQ(r.out.rfind("usage: zrtree", 0), 0u);
}

} // namespace
