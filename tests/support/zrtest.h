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
// Runs a shell command; returns its standard output and sets *status to its exit status
// (-1 when it did not exit normally or could not be started).
std::string zrtest_run(const std::string& command, int* status);
// Where the source tree and the build tree are.
std::string zrtest_sourcedir();
std::string zrtest_binarydir();
// The line of the in-memory log (lines ended by NUL) that starts with text, or null.
const char* zrtest_logline(const char* text);
