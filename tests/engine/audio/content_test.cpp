// The sounds the program ships: each plays on the device, stays below full scale, and the
// looped ones run on from their last sample into their first.
#include "engine/audio/zrwav.h"
#include "support/zrtest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// What each file must contain; loop also selects how its end is judged.
struct shipped {
    const char* name;
    uint32_t rate;
    bool loop;
};

const shipped sounds[] = {
    {"crash", 24000, false},    {"splash", 28000, false}, {"engine", 22050, true}, {"electric", 22050, true},
    {"propeller", 22050, true}, {"rotor", 22050, true},   {"wind", 22050, true},   {"vario", 22050, true},
};

std::string soundpath(const std::string& dir, const char* name) { return dir + "/" + name + ".wav"; }

// Reads each file through the program's own parser and measures the mono samples. Both the level
// and the end of the sound are judged from these.
TEST(ShippedSounds, ParseMonoBelowClippingAndLoopWithoutAClick)
{
    for (const shipped& s : sounds) {
        const std::string image = zrtest_readfile(soundpath(zrtest_sourcedir() + "/data/sound", s.name));
        zrwav w;
        ASSERT_EQ(zrsound_readwav(reinterpret_cast<const unsigned char*>(image.data()), image.size(), &w), 1) << s.name;
        EXPECT_EQ(w.channels, 1) << s.name;
        EXPECT_EQ(w.format, 1) << s.name;
        EXPECT_EQ(w.bits, 16) << s.name;
        EXPECT_EQ(w.rate, s.rate) << s.name;
        const std::vector<int16_t> x = zrsound_monosamples(w);
        // More than a quarter of a second. It must stop the test, because front, back and the step
        // index below need samples.
        ASSERT_GT(x.size(), w.rate / 4) << s.name;
        int peak = 0;
        std::vector<int> steps;
        for (size_t i = 0; i < x.size(); i++) {
            peak = std::max(peak, std::abs(int(x[i])));
            // The first sample has no predecessor, so n samples give n - 1 steps.
            if (i) steps.push_back(std::abs(x[i] - x[i - 1]));
        }
        EXPECT_LT(peak, 32000) << s.name << ": clips";
        EXPECT_GT(peak, 8000) << s.name << ": too quiet";
        if (s.loop) {
            // The step from the last sample to the first is one like those inside the sound.
            std::sort(steps.begin(), steps.end());
            // The 99.9th percentile: of 10000 sorted steps it takes index 9990, so nine larger
            // ones cannot excuse a click.
            const int usual = steps[steps.size() * 999 / 1000];
            EXPECT_LE(std::abs(x.front() - x.back()), usual) << s.name << ": clicks at the loop";
        } else {
            // A sound played once must have died away to under 100 of 32767.
            EXPECT_LT(std::abs(int(x.back())), 100) << s.name << ": ends abruptly";
        }
    }
}

TEST(ShippedSounds, TheGeneratorMakesExactlyTheShippedFiles)
{
    // A writable array, because mkdtemp replaces the X's in place.
    char dir[] = "/tmp/zrsoundsXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    int status = 0;
    zrtest_run("python3 " + zrtest_sourcedir() + "/tools/mksounds/mksounds.py " + dir + " 2>/dev/null", &status);
    ASSERT_EQ(status, 0);
    // Compared whole, byte for byte; EXPECT_TRUE on the comparison keeps binary data out of the
    // failure message.
    for (const shipped& s : sounds)
        EXPECT_TRUE(zrtest_readfile(soundpath(dir, s.name)) == zrtest_readfile(soundpath(zrtest_sourcedir() + "/data/sound", s.name)))
            << s.name;
    zrtest_run(std::string("rm -rf ") + dir, &status);
}

}   // namespace
