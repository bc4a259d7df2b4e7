#include "zrtest.h"

#include <dlfcn.h>
#include <unistd.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/system/zrsystem.h"

void ZrTempDir::SetUp()
{
    char buf[4096];
    olddir = getcwd(buf, sizeof buf) ? buf : ".";
    std::string base = std::filesystem::temp_directory_path().string() + "/zrtestXXXXXX";
    std::vector<char> tmpl(base.begin(), base.end());
    tmpl.push_back(0);
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir = tmpl.data();
    ASSERT_EQ(chdir(dir.c_str()), 0);
}

void ZrTempDir::TearDown()
{
    if (chdir(olddir.c_str()) != 0) return;
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

std::string zrtest_readfile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void zrtest_writefile(const std::string& path, const std::string& bytes)
{
    std::filesystem::path p(path);
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

std::string zrtest_run(const std::string& command, int* status)
{
    std::string out;
    *status = -1;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    int st = pclose(p);
    *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return out;
}

std::string zrtest_sourcedir()
{
    return ZR_SOURCE_DIR;
}

std::string zrtest_binarydir()
{
    return ZR_BINARY_DIR;
}

#include "engine/system/zrsystem.h"

// Tests that run the engine main define their own application init; the rest get this one.
__attribute__((weak)) void GameInit(const char*)
{
    zrsystemstate.appname = "zrtest";
}

// The graphics drivers that SDL loads are unloaded again before the leak check runs, which
// leaves their blocks without a name to suppress them by. Keeping them loaded lets the
// suppressions file name them.
static const bool keepdrivers = [] {
    const char* libs[] = {"libEGL.so.1", "libEGL_mesa.so.0", "libGLX_mesa.so.0", "libGL.so.1",
                          "libGLX.so.0", "libglapi.so.0",
                          "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"};
    for (const char* l : libs) dlopen(l, RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
    return true;
}();

const char* zrtest_logline(const char* text)
{
    for (const char* line = zrlogtext; line < zrlogtext + zrsystem_logtextlength;
         line += std::strlen(line) + 1)
        if (std::strncmp(line, text, std::strlen(text)) == 0) return line;
    return nullptr;
}
