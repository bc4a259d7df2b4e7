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
    // Without a device: a sound registers, and every other call is silent and says so.
    static zrsoundslot* runwithoutdevice()
    {
        EXPECT_EQ(std::string(zrsystem_loglinefromend(1)), "directsound:  init=directsoundcreate failed");
        EXPECT_EQ(zrsound_hasdevice(), 0);
        zrtest_writefile("sound/a.wav", wavsine(22050, 441, 0.5, 2205));
        zrsoundslot* s = zrsound_register("sound/a.wav");
        if (!s) return nullptr;
        zrsound_loadall();
        const float p[3] = {1, 2, 3};
        zrsound_play(s, zrsound_playloop, p, p, 1);
        zrsound_update(s, p, p, 0.01f);
        zrsound_setlistener(p, p, p, p);
        zrsound_stop(s);
        EXPECT_EQ(zrsound_stopall(zrsound_stopclear), 0);
        EXPECT_EQ(zrsound_resumeall(), 0);
        EXPECT_EQ(s->buffer, 0u);
        EXPECT_EQ(s->playing, 0);
        return s;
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
