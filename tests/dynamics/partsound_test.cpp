/*
 * Tests how a part's sound is registered, restarted and set, with a recording hook in place of the
 * sound player. Load and restart hand the hook a command list that ends in SoundEnd, while set and
 * apply write the slot directly and leave a row in LoadQueue. The queue, the hook and the recorded
 * rows are global, so SetUp resets them before each test.
 */
#include "dynamics/loadqueue.h"
#include "dynamics/modelloader.h"
#include "dynamics/partsound.h"
#include "engine/audio/zrsound.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

zrsoundslot registered;
std::vector<std::string> ran;   // "code subject" per row run

// Walks the rows until SoundEnd, so an unterminated list would run past its end. A register row
// has the file name as its subject and gets its slot through result; for other rows the subject is
// compared with that slot.
void record(SoundCommand* list)
{
    for (SoundCommand* r = list;; r++) {
        if (r->code == SoundEnd) { ran.push_back("110"); return; }
        if (r->code == SoundRegister) {
            ran.push_back("104 " + std::string(static_cast<const char*>(r->subject)));
            *r->result = &registered;
        } else {
            ran.push_back(std::to_string(r->code) + (r->subject == &registered ? " slot" : " ?"));
        }
    }
}

class PartSound : public ::testing::Test {
protected:
    void SetUp() override
    {
        ran.clear();
        registered = zrsoundslot{};
        ModelLoaderSetHooks(nullptr, record);
        LoadQueueRewind();
        std::strcpy(s.SoundFile, "engine");
        s.SoundFrequencyBase = 11000;
        s.SoundFrequencyShift = 20000;
    }
    void TearDown() override { ModelLoaderSetHooks(nullptr, nullptr); }
    sound s;
};

TEST_F(PartSound, LoadRegistersTheNamedFileAndRestartLoopsSilentlyAtTheBase)
{
    PartSoundLoad(&s);
    EXPECT_EQ(s.slot, &registered);
    // A nonzero volume, so that the silence after the restart is seen to come from the restart.
    registered.volume = 0.7f;
    PartSoundRestart(&s);
    EXPECT_EQ(ran, (std::vector<std::string>{"104 engine", "110", "102 slot", "103 slot", "110"}));
    EXPECT_EQ(registered.volume, 0);
    EXPECT_EQ(registered.basefrequency, 11000);
}

// With an empty file name the load leaves no slot, and the later calls must then neither run nor
// queue a row.
TEST_F(PartSound, WithoutAFileOrASlotNothingHappens)
{
    s.SoundFile[0] = 0;
    PartSoundLoad(&s);
    PartSoundRestart(&s);
    PartSoundSet(&s, 0.5f, 0.5f);
    PartSoundApply(&s, 100, 1);
    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(LoadQueueCursor, 0);
}

TEST_F(PartSound, SetLimitsPitchAndVolumeAndAppendsOneApplyRow)
{
    s.slot = &registered;
    // Pitch and volume are limited to 0 to 1 and NaN counts as 0. A pitch of 1.3 becomes 1 and
    // gives 11000 + 20000 = 31000; 0.25 gives 11000 + 5000 = 16000.
    struct Case { float pitch, volume, frequency, gain; } cases[] = {
        {1.3f, -0.2f, 31000, 0},     // both limited
        {0.25f, 0.5f, 16000, 0.5f},  // base + pitch x shift
        {-1, 2, 11000, 1},
        {NAN, NAN, 11000, 0},
    };
    for (const Case& c : cases) {
        LoadQueueRewind();
        PartSoundSet(&s, c.pitch, c.volume);
        EXPECT_FLOAT_EQ(registered.basefrequency, c.frequency) << c.pitch;
        EXPECT_FLOAT_EQ(registered.volume, c.gain) << c.volume;
        ASSERT_EQ(LoadQueueCursor, 1);
        EXPECT_EQ(LoadQueue[0].code, SoundApply);
        EXPECT_EQ(LoadQueue[0].subject, &registered);
    }
    LoadQueueRewind();
    PartSoundApply(&s, 123.5f, 1.5f);   // direct settings are not limited
    EXPECT_FLOAT_EQ(registered.basefrequency, 123.5f);
    EXPECT_FLOAT_EQ(registered.volume, 1.5f);
}

}  // namespace
