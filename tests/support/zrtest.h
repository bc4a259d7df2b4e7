// Shared helpers of the tests.
#pragma once

#include <gtest/gtest.h>

#include <string>

// Runs each test in a fresh temporary directory that becomes the working directory.
class ZrTempDir : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    std::string dir;
    std::string olddir;
};

std::string zrtest_readfile(const std::string& path);
void zrtest_writefile(const std::string& path, const std::string& bytes);
// Where the source tree and the build tree are.
std::string zrtest_sourcedir();
std::string zrtest_binarydir();
