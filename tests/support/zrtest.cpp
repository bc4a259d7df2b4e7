#include "zrtest.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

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

std::string zrtest_sourcedir()
{
    const char* s = getenv("ZR_SOURCE_DIR");
    return s ? s : ".";
}

std::string zrtest_binarydir()
{
    const char* s = getenv("ZR_BINARY_DIR");
    return s ? s : ".";
}

#include "engine/system/zrsystem.h"

// Tests that run the engine main define their own application init; the rest get this one.
__attribute__((weak)) void GameInit(const char*)
{
    zrsystemstate.appname = "zrtest";
}
