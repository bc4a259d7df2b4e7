// Shared fixture of the sound tests: a fresh slot table and log in a temporary working
// directory, sound files written there, and the log text.
#pragma once

#include "engine/audio/zrsound.h"
#include "engine/audio/zrsoundbackend.h"
#include "engine/system/zrsystem.h"
#include "support/zrtest.h"
#include "wavbuild.h"

#include <sys/stat.h>

#include <string>

class SoundTest : public ZrTempDir {
protected:
    void SetUp() override
    {
        ZrTempDir::SetUp();
        zrsound_clearslots();
        zrsystem_resetlog();
        mkdir("sound", 0755);
    }
    void TearDown() override
    {
        zrsound_shutdown();
        zrsound_clearslots();
        zrsound_setbackend(nullptr);
        ZrTempDir::TearDown();
    }
    // The log as one text, lines joined by '|'.
    static std::string logtext()
    {
        std::string s(zrlogtext, size_t(zrsystem_logtextlength));
        for (char& c : s)
            if (!c) c = '|';
        return s;
    }
    static int count(const std::string& text, const std::string& what)
    {
        int n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
        return n;
    }
};
