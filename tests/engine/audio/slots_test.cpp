// The slot rules, seen through a recording device: what reaches the device in its own units.
#include "engine/audio/soundrecorder.h"
#include "soundtest.h"

#include <cmath>
#include <vector>

namespace {

// Puts the recorder between the slots and the tests. It is a member, so it outlives the base
// TearDown, which shuts the sound down, clears the slots and only then takes the backend away.
// Opening the device is left to each test, because some set dev.result first and one registers
// sounds without a device.
class Slots : public SoundTest {
protected:
    void SetUp() override
    {
        SoundTest::SetUp();
        zrsound_setbackend(&dev);
    }
    // A registered and loaded sound.
    zrsoundslot* loadedsound(const char* path)
    {
        // The file has to exist before the load pass. That pass walks the slots registered earlier
        // too, so a test that calls this twice loads the first sound only once and logs it as
        // already loaded.
        zrtest_writefile(path, wavsine(22050, 440, 0.5, 2205));
        zrsoundslot* s = zrsound_register(path);
        zrsound_loadall();
        return s;
    }
    // Valid only while the slot is loaded: at() throws for a source the recorder does not know, as
    // after a shutdown, when close() has emptied the map.
    recordedvoice& of(zrsoundslot* s) { return dev.voices.at(s->source); }
    soundrecorder dev;
    const float origin[3] = {0, 0, 0};
};

TEST_F(Slots, RegistrationTakesANewSlotEveryTimeUntilTheTableIsFull)
{
    zrsoundslot* a = zrsound_register("sound/engine.wav");
    zrsoundslot* b = zrsound_register("sound/engine.wav");
    zrsoundslot* c = zrsound_register("sound/engine.wav");
    EXPECT_TRUE(a && b && c && a != b && b != c && a != c);
    EXPECT_EQ(count(logtext(), "(already registered)"), 3);   // once on the second, twice on the third
    // The final bar stands where logtext() replaces the line's closing zero, so the match also
    // proves that nothing follows "ok".
    EXPECT_NE(logtext().find("directsound:  register sound sound/engine.wav=(already registered)(already registered)ok|"),
              std::string::npos);
    EXPECT_EQ(c->volume, 1.0f);
    // Starts at 3 because a, b and c hold the first three slots; after the loop the table is full
    // and the next registration must fail.
    for (int i = 3; i < zrsound_slotcount; i++)
        ASSERT_NE(zrsound_register(("sound/x" + std::to_string(i) + ".wav").c_str()), nullptr) << i;
    EXPECT_EQ(zrsound_register("sound/y.wav"), nullptr);
    EXPECT_EQ(std::string(zrsystem_loglinefromend(1)), "directsound:  register sound sound/y.wav=too many sounds registered");
    // A freed slot is the next one taken.
    zrsound_release(b);
    EXPECT_EQ(b->name[0], 0);
    EXPECT_EQ(zrsound_register("sound/y.wav"), b);
    // A name the slot cannot hold whole is refused rather than cut to another file's name.
    zrsound_release(b);
    // A name of zrsound_namesize characters leaves no room for the closing zero. The slot was
    // released just before, so the refusal comes from the name and not from a full table.
    EXPECT_EQ(zrsound_register(std::string(zrsound_namesize, 'a').c_str()), nullptr);
    EXPECT_EQ(zrsound_register(""), nullptr);
}

TEST_F(Slots, VolumeAndFrequencyReachTheDeviceInItsUnits)
{
    zrsound_init();
    zrsoundslot* s = loadedsound("sound/a.wav");
    ASSERT_TRUE(s && s->buffer);
    // The scale is linear, (volume - 1) * 10000, cut towards zero and limited to -10000..0. So
    // 0.33333 gives -6666.7 and arrives as -6666, while -0.2 would give -12000 and stops at
    // -10000. NaN counts as silence.
    struct Case { float volume; int32_t attenuation; } volumes[] = {
        {1, 0}, {0.5f, -5000}, {0.25f, -7500}, {0, -10000}, {0.33333f, -6666}, {1.5f, 0}, {-0.2f, -10000}, {NAN, -10000},
    };
    for (const Case& c : volumes) {
        s->volume = c.volume;
        zrsound_play(s, zrsound_playonce, origin, origin, 1);
        EXPECT_EQ(of(s).attenuation, c.attenuation) << c.volume;
    }
    // Whole hertz, truncated; what the device cannot take leaves the last frequency.
    struct Freq { float hz; int32_t expect; } freqs[] = {
        {22050.9f, 22050}, {0, 0}, {100, 100}, {24000, 24000}, {99.9f, 24000}, {-5, 24000},
        {200000, 200000}, {200001, 200000}, {INFINITY, 200000}, {NAN, 200000},
    };
    for (const Freq& f : freqs) {
        s->basefrequency = f.hz;
        zrsound_play(s, zrsound_playonce, origin, origin, 1);
        EXPECT_EQ(of(s).hz, f.expect) << f.hz;
    }
}

TEST_F(Slots, DopplerShiftFollowsTheChangeOfDistance)
{
    zrsound_init();
    zrsoundslot* s = loadedsound("sound/a.wav");
    s->basefrequency = 22050;
    const float start[3] = {100, 0, 0};
    // The factor is 1 - speed / 331, with speed as the change of distance over dt. Moving -0.331 m
    // in 0.01 s is -33.1 m/s, so 22050 Hz becomes 24255 Hz.
    struct Case { float moved, dt, factor; } cases[] = {
        {-0.331f, 0.01f, 1.1f},   // approaching at 33.1 m/s
        {0.331f, 0.01f, 0.9f},    // receding
        {0, 0.01f, 1.0f},
        {-3.31f, 0.1f, 1.1f},     // the speed counts, not the step
        {-10, 0, 1.0f},           // no time step: no shift
    };
    for (const Case& c : cases) {
        // Playing again puts the remembered distance back to 100. Without that, the second case
        // would be measured from 99.669 and show twice the speed.
        zrsound_play(s, zrsound_playloop, start, origin, 1);
        const float p[3] = {100 + c.moved, 0, 0};
        zrsound_update(s, p, origin, c.dt);
        EXPECT_NEAR(of(s).hz, 22050 * c.factor, 1.0) << c.moved << " in " << c.dt;
        EXPECT_FLOAT_EQ(s->distance, 100 + c.moved);
    }
    // The listener's motion counts the same as the sound's.
    zrsound_play(s, zrsound_playloop, start, origin, 1);
    const float listener[3] = {0.331f, 0, 0};
    // Moves the listener 0.331 m towards the sound, which leaves 99.669 m as in the first case. It
    // has to come before the update, which compares the new distance with the one stored by play.
    zrsound_setlistener(listener, origin, nullptr, nullptr);
    zrsound_update(s, start, origin, 0.01f);
    EXPECT_NEAR(of(s).hz, 22050 * 1.1, 1.0);
}

TEST_F(Slots, UpdatedPositionsWaitForTheListenerAndMuteBeyondTheGreatestDistance)
{
    zrsound_init();
    zrsoundslot* s = loadedsound("sound/a.wav");
    // Both points lie on the x axis, so with the listener at the origin the coordinate is the
    // distance.
    const float near[3] = {10, 0, 0}, far[3] = {601, 0, 0};
    zrsound_play(s, zrsound_playloop, near, origin, 1);
    // Play hands the position over at once; an update only stores it, and the next
    // zrsound_setlistener sends it together with the muting.
    EXPECT_EQ(of(s).position[0], 10);
    EXPECT_FALSE(of(s).muted);
    zrsound_update(s, far, origin, 0.01f);
    EXPECT_EQ(of(s).position[0], 10);   // deferred
    const float front[3] = {1, 0, 0}, top[3] = {0, 0, -1};
    zrsound_setlistener(origin, origin, front, top);
    EXPECT_EQ(of(s).position[0], 601);
    EXPECT_TRUE(of(s).muted);
    EXPECT_EQ(dev.listener, (std::vector<float>{0, 0, 0, 1, 0, 0, 0, 0, -1}));
    // The listener coming closer brings it back.
    const float closer[3] = {10, 0, 0};
    // From x = 10 the sound at 601 is 591 m away, which is within the limit again although the
    // sound itself has not moved.
    zrsound_setlistener(closer, origin, front, top);
    EXPECT_FALSE(of(s).muted);
    // Orientations without meaning (zero front, parallel, not a number) are not passed on.
    const float zero[3] = {0, 0, 0}, parallel[3] = {2, 0, 0}, nan[3] = {NAN, 0, 0};
    for (const float* f : {zero, parallel, nan}) {
        // For the parallel case the top becomes (1, 0, 0), in line with the front (2, 0, 0); the
        // other two keep a valid top, so only their front is at fault.
        zrsound_setlistener(origin, origin, f, f == parallel ? front : top);
        // The recorder starts its list afresh on each call, so three values mean that the position
        // arrived and the orientation did not.
        EXPECT_EQ(dev.listener.size(), 3u);
    }
}

TEST_F(Slots, StopAllKeepsOrForgetsTheLoopsThatResumeRestarts)
{
    zrsound_init();
    zrsoundslot* loop = loadedsound("sound/a.wav");
    zrsoundslot* once = loadedsound("sound/b.wav");
    zrsoundslot* quiet = loadedsound("sound/c.wav");
    zrsound_play(loop, zrsound_playloop, origin, origin, 1);
    zrsound_play(once, zrsound_playonce, origin, origin, 1);
    zrsound_play(quiet, zrsound_playloop, origin, origin, 0);   // sound switched off
    EXPECT_FALSE(of(quiet).playing);
    // The slot remembers the loop even though the device never started it, and this is what lets
    // the resume below start it.
    EXPECT_EQ(quiet->playing, 1);

    EXPECT_EQ(zrsound_stopall(zrsound_stoppause), 1);
    EXPECT_FALSE(of(loop).playing || of(once).playing);
    // Only loops come back: the pause also stopped the single sound, but that one is not
    // restarted.
    EXPECT_EQ(zrsound_resumeall(), 1);
    EXPECT_TRUE(of(loop).playing && of(loop).loop);
    EXPECT_TRUE(of(quiet).playing && of(quiet).loop);
    EXPECT_FALSE(of(once).playing);

    zrsound_stop(quiet);
    EXPECT_EQ(quiet->playing, 0);
    EXPECT_EQ(zrsound_stopall(zrsound_stopclear), 1);
    // The result is 1 although nothing starts again, so it does not tell whether any loop was
    // resumed. Without a device it is 0.
    EXPECT_EQ(zrsound_resumeall(), 1);
    EXPECT_FALSE(of(loop).playing || of(quiet).playing || of(once).playing);
}

TEST_F(Slots, WithoutADeviceEverythingIsSilentAndTheNextPassTriesAgain)
{
    dev.result = zrsoundbackend::nodevice;
    zrsound_init();
    // Must directly follow the init, since the helper first checks that the failure is the last
    // line in the log.
    zrsoundslot* s = runwithoutdevice();
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(dev.voices.empty());
    zrsound_shutdown();

    dev.result = zrsoundbackend::nocontext;
    zrsound_init();
    EXPECT_EQ(std::string(zrsystem_loglinefromend(2)), "directsound:  init=setcooperativelevel failed");
    // A device that opens without a context is shut down again, so the shutdown line follows the
    // failure and no device is reported.
    EXPECT_EQ(std::string(zrsystem_loglinefromend(1)), "directsound:  shutdown");
    EXPECT_EQ(zrsound_hasdevice(), 0);

    dev.result = zrsoundbackend::opened;
    zrsound_init();
    // The slot registered while there was no device is still in the table, so this pass loads it
    // without a new registration.
    zrsound_loadall();
    EXPECT_NE(s->buffer, 0u);
}

TEST_F(Slots, ShutdownDropsTheDataButKeepsWhatAResumeNeeds)
{
    zrsound_init();
    zrsoundslot* s = loadedsound("sound/a.wav");
    // Registered before its file exists: the load fails, but the slot stays and can be loaded by a
    // later pass.
    zrsoundslot* missing = zrsound_register("sound/late.wav");
    zrsound_loadall();
    EXPECT_EQ(std::string(zrsystem_loglinefromend(1)), "directsound:  loading sound 2 sound/late.wav=fail");
    EXPECT_EQ(count(logtext(), "loading sound 1 sound/a.wav=already loaded|"), 1);
    // The device holds the samples; the file's bytes are not kept beside them.
    EXPECT_NE(s->buffer, 0u);
    EXPECT_EQ(s->image, nullptr);
    EXPECT_EQ(missing->buffer, 0u);
    s->volume = 0.7f;
    s->basefrequency = 30000;
    const float p[3] = {5, 6, 7};
    zrsound_play(s, zrsound_playloop, p, origin, 1);
    zrsound_shutdown();
    EXPECT_EQ(s->buffer, 0u);
    EXPECT_EQ(s->image, nullptr);
    EXPECT_STREQ(s->name, "sound/a.wav");
    EXPECT_EQ(s->volume, 0.7f);
    EXPECT_EQ(s->playing, 1);
    EXPECT_EQ(s->looping, 1);

    // The next pass loads both (the missing file has come) and resumes the loop where it was.
    zrtest_writefile("sound/late.wav", wavsine(22050, 440, 0.5, 100));
    zrsound_init();
    zrsound_loadall();
    EXPECT_NE(missing->buffer, 0u);
    EXPECT_EQ(zrsound_resumeall(), 1);
    EXPECT_TRUE(of(s).playing && of(s).loop);
    // Loading made a new voice with the recorder's defaults, so the frequency, attenuation and
    // position found here were all sent again from the slot. Volume 0.7 gives (0.7 - 1) * 10000 =
    // -3000.
    EXPECT_EQ(of(s).hz, 30000);
    EXPECT_EQ(of(s).attenuation, -3000);
    EXPECT_EQ(of(s).position[2], 7);
    EXPECT_FALSE(dev.voices.at(missing->source).playing);
}

TEST_F(Slots, AFileThatIsNoSoundFailsAndStaysSilent)
{
    zrsound_init();
    // A format chunk of 12 bytes is too short for the reader, so this file fails on its content,
    // while the other one has no bytes at all.
    zrtest_writefile("sound/bad.wav", wavriff(wavformat(1, 1, 22050, 16, 12) + wavchunk("data", "abcd")));
    zrtest_writefile("sound/empty.wav", "");
    zrsoundslot* bad = zrsound_register("sound/bad.wav");
    zrsoundslot* empty = zrsound_register("sound/empty.wav");
    zrsound_loadall();
    EXPECT_EQ(count(logtext(), "=fail|"), 2);
    EXPECT_EQ(bad->image, nullptr);
    EXPECT_EQ(empty->buffer, 0u);
    zrsound_play(bad, zrsound_playloop, origin, origin, 1);
    // Playing a sound that never loaded must not mark the slot as playing, or a later resume would
    // take it for a loop to restart.
    EXPECT_EQ(bad->playing, 0);
    EXPECT_TRUE(dev.voices.empty());
}

}   // namespace
