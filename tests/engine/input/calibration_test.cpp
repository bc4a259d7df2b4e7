// Calibration files: reading a table of files, writing and reading back, failed saves that
// keep the old file, and capturing a calibration from a device.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "engine/input/zrinput.h"
#include "engine/system/zrsystem.h"
#include "support/zrtest.h"
#include "tests/support/simtransmitter.h"

namespace {

// A record with recognisable values everywhere, so that untouched fields show.
zrinputdevice marked()
{
    zrinputdevice d = {};
    // 99 is neither the joystick type 60 nor the transmitter type 61, so it shows whether a load
    // has set the type.
    d.type = 99;
    // Not zero, so a file without channel lines must visibly reset the count to 0.
    d.channels = 3;
    for (int c = 0; c < 32; c++) {
        d.assign[c] = 7;
        d.zero[c] = 1;
        d.min[c] = 2;
        d.max[c] = 3;
        d.invert[c] = 4;
    }
    return d;
}

class Calibration : public ZrTempDir {
protected:
    void SetUp() override
    {
        // The base comes first, because the radio folder below has to be created inside its
        // temporary directory.
        ZrTempDir::SetUp();
        zrsystem_resetlog();
        std::filesystem::create_directories("radio");
    }
    bool logged(const std::string& text) { return simlogtext().find(text) != std::string::npos; }
};

}   // namespace

TEST_F(Calibration, ReadsATableOfFiles)
{
    // channels counts the accepted k lines, not the highest index: k 5 alone gives 1, and k 1
    // given twice gives 2. Numbers left out keep the marker values, as in k 3 10, where only zero
    // changes. An indented line is skipped without a log entry, while a line with a bad index is
    // logged with its number and not counted. For an assignment, -1 means none and is accepted,
    // but -2 is refused.
    struct {
        const char* name;
        std::string text;
        int32_t type, channels;
        int32_t channel, zero, min, max, invert;   // one channel to look at
        int32_t function, assign;                  // one function to look at
        const char* ignoredlog;                    // a line refused, or null
    } cases[] = {
        {"empty", "", 99, 0, 0, 1, 2, 3, 4, 0, 7, nullptr},
        {"transmitter", "t\nk 0 128 20 235 1\nf 0 2\n", 61, 1, 0, 128, 20, 235, 1, 0, 2, nullptr},
        {"CR LF", "j\r\nk 0 128 20 235 1\r\nf 0 2\r\n", 60, 1, 0, 128, 20, 235, 1, 0, 2, nullptr},
        {"type letter last, later lines win", "k 1 5 6 7 0\nk 1 8 9 10 1\nf 4 3\nf 4 1\nt\n", 61, 2, 1,
         8, 9, 10, 1, 4, 1, nullptr},
        {"only zero given", "k 3 10\n", 99, 1, 3, 10, 2, 3, 4, 0, 7, nullptr},
        {"only channel 5", "k 5 -1 -900 900 0\n", 99, 1, 5, -1, -900, 900, 0, 0, 7, nullptr},
        {"comments and indented lines", "// k 0 9 9 9 9\n k 0 9 9 9 9\n\n//f 0 1\n", 99, 0, 0, 1, 2, 3,
         4, 0, 7, nullptr},
        {"function unassigned", "f 9 -1\n", 99, 0, 0, 1, 2, 3, 4, 9, -1, nullptr},
        {"channel out of range", "k 32 1 1 1 1\nk 0 5 5 5 5\n", 99, 1, 0, 5, 5, 5, 5, 0, 7,
         "line 1 ignored"},
        {"negative channel", "k 0 5 5 5 5\nk -1 1 1 1 1\n", 99, 1, 0, 5, 5, 5, 5, 0, 7, "line 2 ignored"},
        {"letter alone", "k\n", 99, 0, 0, 1, 2, 3, 4, 0, 7, "line 1 ignored"},
        {"not a number", "k x 1\n", 99, 0, 0, 1, 2, 3, 4, 0, 7, "line 1 ignored"},
        {"function 32", "f 32 1\n", 99, 0, 0, 1, 2, 3, 4, 0, 7, "line 1 ignored"},
        {"device channel 32", "f 0 32\n", 99, 0, 0, 1, 2, 3, 4, 0, 7, "line 1 ignored"},
        {"device channel -2", "f 0 -2\n", 99, 0, 0, 1, 2, 3, 4, 0, 7, "line 1 ignored"},
        {"channel missing", "f 0\n", 99, 0, 0, 1, 2, 3, 4, 0, 7, "line 1 ignored"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, a refusal logged for an earlier row would satisfy or break the check for
        // this one.
        zrsystem_resetlog();
        zrtest_writefile("radio/test.zrc", c.text);
        zrinputdevice d = marked();
        // A refused line does not fail the load. The rest of the file still counts and the result
        // is 1.
        ASSERT_EQ(zrinput_loadcalibration("radio/test.zrc", &d), 1);
        EXPECT_TRUE(logged("loading input device calibration radio/test.zrc=ok\n")) << simlogtext();
        EXPECT_STREQ(zrinput_calibrationpath, "radio/test.zrc");
        EXPECT_EQ(d.type, c.type);
        EXPECT_EQ(d.channels, c.channels);
        EXPECT_EQ(d.zero[c.channel], c.zero);
        EXPECT_EQ(d.min[c.channel], c.min);
        EXPECT_EQ(d.max[c.channel], c.max);
        EXPECT_EQ(d.invert[c.channel], c.invert);
        EXPECT_EQ(d.assign[c.function], c.assign);
        if (c.ignoredlog)
            EXPECT_TRUE(logged(c.ignoredlog)) << simlogtext();
        else
            EXPECT_FALSE(logged("ignored")) << simlogtext();
    }
}

TEST_F(Calibration, MoreThan32ChannelLinesFillAtMost32Channels)
{
    std::string text = "t\n";
    // The 40 lines name channels 0 to 31 and then 0 to 7 again. All of them are valid, so counting
    // lines alone would give 40, past the 32 entries of the arrays.
    for (int n = 0; n < 40; n++) text += "k " + std::to_string(n % 32) + " 1 2 3 0\n";
    zrtest_writefile("radio/many.zrc", text);
    zrinputdevice d = marked();
    ASSERT_EQ(zrinput_loadcalibration("radio/many.zrc", &d), 1);
    EXPECT_EQ(d.channels, 32);
    ASSERT_EQ(zrinput_savecalibration("radio/many.zrc", &d), 1);
    // The save runs up to channels, so a count above 32 would show here as a line for channel 32.
    EXPECT_EQ(zrtest_readfile("radio/many.zrc").find("k 32 "), std::string::npos);
}

TEST_F(Calibration, RefusesWhatItCannotRead)
{
    zrinputdevice d = marked();
    // Puts a known path in place, so the check further down can prove that no failed load replaced
    // it.
    strcpy(zrinput_calibrationpath, "radio/radio.zrc");
    EXPECT_EQ(zrinput_loadcalibration("radio/missing.zrc", &d), 0);
    EXPECT_TRUE(logged("loading input device calibration radio/missing.zrc=fail\n"));
    // A folder exists under this name but can't be read as a file, so it must fail like a missing
    // one.
    EXPECT_EQ(zrinput_loadcalibration("radio", &d), 0);
    // A path the remembered path cannot hold would later be saved somewhere else.
    std::string longpath = "radio/" + std::string(130, 'x') + ".zrc";
    // The file really exists and is valid, so the length of its path, 6 + 130 + 4 = 140
    // characters, is the only reason to refuse it.
    zrtest_writefile(longpath, "t\n");
    EXPECT_EQ(zrinput_loadcalibration(longpath.c_str(), &d), 0);
    EXPECT_STREQ(zrinput_calibrationpath, "radio/radio.zrc");
    // The file with the long path contains a t, so 99 also shows that the refusal came before the
    // record was changed.
    EXPECT_EQ(d.type, 99);

    zrsystem_resetlog();
    EXPECT_EQ(zrinput_loadcalibration("radio/radio.zrc", nullptr), 0);
    EXPECT_EQ(zrinput_savecalibration("radio/radio.zrc", nullptr), 0);
    // Compares the whole log. The load message ends without a line break, so the save message
    // follows it on the same line.
    EXPECT_EQ(simlogtext(),
              "loading input device calibration radio/radio.zrc=no input device selected"
              "saving inputdevice calibration radio/radio.zrc=no inputdevice selected\n");
    EXPECT_FALSE(std::filesystem::exists("radio/radio.zrc"));
}

TEST_F(Calibration, WritesTheLayoutAndReadsItBack)
{
    zrinputdevice d = marked();
    d.type = zrinput_typetransmitter;
    d.channels = 8;
    // Each field moves with the channel, so a swapped column or a shifted row changes the text.
    for (int c = 0; c < 8; c++) {
        d.zero[c] = 128 + c;
        d.min[c] = 20 - c;
        d.max[c] = 235 + c;
        d.invert[c] = c % 2;
    }
    // Function 0 gets channel 7, function 7 gets 0, and 8 starts again at 7. Function 6 is left
    // unassigned to get a -1 into the file.
    for (int f = 0; f < 10; f++) d.assign[f] = f == 6 ? -1 : 7 - f % 8;
    ASSERT_EQ(zrinput_savecalibration("radio/radio.zrc", &d), 1);
    EXPECT_TRUE(logged("saving inputdevice calibration radio/radio.zrc=ok\n"));

    std::string text = zrtest_readfile("radio/radio.zrc");
    std::string expected =
        "// devicetype     j=joystick  t=transmitter\r\nt\r\n\r\n"
        "// devicerange    channelnum zero min max invert exp lim\r\n"
        "k 0 128 20 235 0\r\nk 1 129 19 236 1\r\nk 2 130 18 237 0\r\nk 3 131 17 238 1\r\n"
        "k 4 132 16 239 0\r\nk 5 133 15 240 1\r\nk 6 134 14 241 0\r\nk 7 135 13 242 1\r\n\r\n"
        "// deviceassign   aircraft-channel  inputdevice-channel\r\n"
        "f 0 7\r\nf 1 6\r\nf 2 5\r\nf 3 4\r\nf 4 3\r\nf 5 2\r\nf 6 -1\r\nf 7 0\r\nf 8 7\r\nf 9 6\r\n";
    EXPECT_EQ(text, expected);
    // The temporary file must be gone after a successful save too.
    EXPECT_FALSE(std::filesystem::exists("radio/radio.zrc.tmp"));

    zrinputdevice back = marked();
    // Differs from the marker 7, so the check below can tell a kept value from a default.
    back.assign[10] = 3;
    ASSERT_EQ(zrinput_loadcalibration("radio/radio.zrc", &back), 1);
    EXPECT_EQ(back.type, zrinput_typetransmitter);
    EXPECT_EQ(back.channels, 8);
    for (int c = 0; c < 8; c++) {
        EXPECT_EQ(back.zero[c], d.zero[c]);
        EXPECT_EQ(back.min[c], d.min[c]);
        EXPECT_EQ(back.max[c], d.max[c]);
        EXPECT_EQ(back.invert[c], d.invert[c]);
    }
    for (int f = 0; f < 10; f++) EXPECT_EQ(back.assign[f], d.assign[f]) << f;
    EXPECT_EQ(back.assign[10], 3);   // not in the file: kept
    EXPECT_EQ(back.zero[8], 1);

    // A record of neither type is written as a joystick.
    d.type = 99;
    ASSERT_EQ(zrinput_savecalibration("radio/other.zrc", &d), 1);
    ASSERT_EQ(zrinput_loadcalibration("radio/other.zrc", &back), 1);
    // The record last held the transmitter type from the load before, so 60 can only come from a
    // letter written to the file.
    EXPECT_EQ(back.type, zrinput_typejoystick);
}

TEST_F(Calibration, AFailedSaveKeepsTheOldFile)
{
    zrinputdevice d = marked();
    // All 32 channels make the file far longer than the 100 bytes allowed below, so the write is
    // sure to break off.
    d.channels = 32;
    ASSERT_EQ(zrinput_savecalibration("radio/joystick.zrc", &d), 1);
    const std::string old = zrtest_readfile("radio/joystick.zrc");
    // Makes the new contents differ from the old, otherwise an overwritten file would look like a
    // kept one.
    d.zero[0] = 555;

    // The disk fills up in the middle of the file.
    signal(SIGXFSZ, SIG_IGN);
    rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    // Only the soft limit is lowered, so the process may raise it again without special rights.
    small.rlim_cur = 100;
    setrlimit(RLIMIT_FSIZE, &small);
    zrsystem_resetlog();
    int32_t result = zrinput_savecalibration("radio/joystick.zrc", &d);
    // Restored before any check, since the limit holds for every file the process writes, test
    // output included.
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(logged("saving inputdevice calibration radio/joystick.zrc=fail\n")) << simlogtext();
    EXPECT_EQ(zrtest_readfile("radio/joystick.zrc"), old);
    EXPECT_FALSE(std::filesystem::exists("radio/joystick.zrc.tmp"));

    // No folder to write into.
    EXPECT_EQ(zrinput_savecalibration("nofolder/joystick.zrc", &d), 0);
    EXPECT_EQ(zrinput_savecalibration("", &d), 0);
}

TEST_F(Calibration, CapturesCentreAndRangeFromTheDevice)
{
    // A transmitter's poll copies the cable's channels: set them as the reader would.
    zrcomport& port = zrinput_comports[4];
    zrinputdevice d = marked();
    d.type = zrinput_typetransmitter;
    d.port = 4;
    d.channels = 2;
    port.channel[0] = 128;
    port.channel[1] = 0;
    port.channel[2] = 99;
    // Takes the current position as the centre and opens a range of 20 to either side, so 128
    // gives 108 to 148. For a centre of 0 the lower end is -20, with no clamping to the 0 to 255
    // of a channel.
    zrinput_calibrationstart(&d);
    EXPECT_EQ(d.zero[0], 128);
    EXPECT_EQ(d.min[0], 108);
    EXPECT_EQ(d.max[0], 148);
    EXPECT_EQ(d.zero[1], 0);
    EXPECT_EQ(d.min[1], -20);
    EXPECT_EQ(d.max[1], 20);
    EXPECT_EQ(d.zero[2], 1);   // beyond channels: untouched
    EXPECT_EQ(d.invert[0], 4);
    EXPECT_EQ(d.assign[0], 7);
    // Channel 0 visits 20, 250 and 128, which widens 108..148 to 20..250. Channel 1 visits 250, 3
    // and 0: its upper end grows to 250, but the lower stays at -20, because no position lies
    // below it.
    int positions[][2] = {{20, 250}, {250, 3}, {128, 0}};
    for (auto& p : positions) {
        port.channel[0] = p[0];
        port.channel[1] = p[1];
        zrinput_calibrationupdate(&d);
    }
    EXPECT_EQ(d.min[0], 20);
    EXPECT_EQ(d.max[0], 250);
    EXPECT_EQ(d.min[1], -20);
    EXPECT_EQ(d.max[1], 250);
    // Updates only widen the range. The centre stays where the start put it.
    EXPECT_EQ(d.zero[0], 128);
    // With no device selected both calls must return without doing anything. Getting past them is
    // the whole check.
    zrinput_calibrationstart(nullptr);
    zrinput_calibrationupdate(nullptr);
}
