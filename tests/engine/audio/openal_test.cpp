// The slots on OpenAL Soft itself, rendered into memory by its loopback device.
#include "engine/audio/zrsoundopenal.h"
#include "soundtest.h"

#include <AL/alext.h>

#include <cmath>
#include <vector>

namespace {

constexpr int Rate = 44100;   // frames per second of the mix

class loopback : public zrsoundopenal {
public:
    // Stereo float frames, interleaved left and right.
    std::vector<float> render(int frames)
    {
        auto renderfn = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(device, "alcRenderSamplesSOFT"));
        std::vector<float> out(size_t(frames) * 2);
        renderfn(device, out.data(), frames);
        return out;
    }

protected:
    ALCdevice* opendevice() override
    {
        auto openfn = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        return openfn ? openfn(nullptr) : nullptr;
    }
    const ALCint* contextattributes() override
    {
        static const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                                            ALC_FREQUENCY, Rate, ALC_HRTF_SOFT, ALC_FALSE, 0};
        return attributes;
    }
};

struct levels {
    double left = 0, right = 0;
    double both() const { return std::sqrt((left * left + right * right) / 2); }
};

// RMS per channel, after the first frames (the mixer fades gain changes in).
levels rms(const std::vector<float>& s, size_t skip = 2048)
{
    levels l;
    size_t n = 0;
    for (size_t i = skip * 2; i + 1 < s.size(); i += 2, n++) {
        l.left += s[i] * s[i];
        l.right += s[i + 1] * s[i + 1];
    }
    l.left = std::sqrt(l.left / std::max<size_t>(n, 1));
    l.right = std::sqrt(l.right / std::max<size_t>(n, 1));
    return l;
}

// Frequency from the upward zero crossings of the left channel.
double frequency(const std::vector<float>& s, size_t skip = 2048)
{
    int crossings = 0;
    size_t first = 0, last = 0;
    for (size_t i = skip * 2 + 2; i < s.size(); i += 2) {
        if (s[i - 2] < 0 && s[i] >= 0) {
            if (!crossings) first = i / 2;
            last = i / 2;
            crossings++;
        }
    }
    return crossings > 1 ? double(crossings - 1) * Rate / double(last - first) : 0;
}

class OpenAL : public SoundTest {
protected:
    void SetUp() override
    {
        SoundTest::SetUp();
        zrsound_setbackend(&dev);
        zrsound_init();
        ASSERT_EQ(zrsound_hasdevice(), 1);
        // A listener at the origin looking along x with z up, as the flight view sets it:
        // front f, s = f x up, top = f x s.
        setlistener(origin);
    }
    void setlistener(const float at[3])
    {
        const float front[3] = {1, 0, 0}, top[3] = {0, 0, -1};
        zrsound_setlistener(at, origin, front, top);
    }
    // A loaded sound: a sine of hz at rate, seconds long (whole periods, so it loops cleanly).
    zrsoundslot* tone(const char* path, uint32_t rate, double hz, double seconds)
    {
        zrtest_writefile(path, wavsine(rate, hz, 0.5, uint32_t(rate * seconds)));
        zrsoundslot* s = zrsound_register(path);
        zrsound_loadall();
        return s && s->buffer ? s : nullptr;
    }
    loopback dev;
    const float origin[3] = {0, 0, 0};
};

TEST_F(OpenAL, PitchFollowsTheBaseFrequency)
{
    zrsoundslot* s = tone("sound/a.wav", 22050, 441, 0.2);
    ASSERT_NE(s, nullptr);
    const float ahead[3] = {5, 0, 0};
    struct Case { float base; double hz; } cases[] = {{0, 441}, {22050, 441}, {44100, 882}, {11025, 220.5}};
    for (const Case& c : cases) {
        s->basefrequency = c.base;
        zrsound_play(s, zrsound_playloop, ahead, origin, 1);
        EXPECT_NEAR(frequency(dev.render(Rate / 2)), c.hz, c.hz * 0.01) << c.base;
    }
}

TEST_F(OpenAL, GainFallsByTheInverseLawAndIsGoneBeyondTheGreatestDistance)
{
    zrsoundslot* s = tone("sound/a.wav", 44100, 1000, 0.1);
    ASSERT_NE(s, nullptr);
    auto at = [&](float d) {
        const float p[3] = {d, 0, 0};
        zrsound_play(s, zrsound_playloop, p, origin, 1);
        return rms(dev.render(8192)).both();
    };
    const double full = at(14);
    ASSERT_GT(full, 0.05);
    EXPECT_NEAR(at(7) / full, 1.0, 0.01);   // closer than the least distance: full volume
    for (float d : {28.0f, 100.0f, 300.0f, 600.0f})
        EXPECT_NEAR(at(d) / full, 14 / (14 + 0.5 * (d - 14)), 0.01) << d;
    EXPECT_LT(at(601), 1e-6);
    EXPECT_LT(at(5000), 1e-6);
    // Volume 0.5 is 50 dB down.
    s->volume = 0.5f;
    EXPECT_NEAR(at(14) / full, std::pow(10, -2.5), 1e-4);
}

TEST_F(OpenAL, ASoundOnTheRightIsHeardOnTheRight)
{
    zrsoundslot* s = tone("sound/a.wav", 44100, 1000, 0.1);
    ASSERT_NE(s, nullptr);
    // Looking along x with z up, the right hand points along -y.
    struct Case { float p[3]; int side; } cases[] = {{{0, -20, 0}, 1}, {{0, 20, 0}, -1}, {{20, 0, 0}, 0}};
    for (const Case& c : cases) {
        zrsound_play(s, zrsound_playloop, c.p, origin, 1);
        levels l = rms(dev.render(8192));
        if (c.side > 0) {
            EXPECT_GT(l.right, 2 * l.left);
        } else if (c.side < 0) {
            EXPECT_GT(l.left, 2 * l.right);
        } else {
            EXPECT_NEAR(l.left, l.right, 0.01 * l.left);
        }
    }
}

TEST_F(OpenAL, DopplerShiftOfAnApproachingAndARecedingSound)
{
    zrsoundslot* s = tone("sound/a.wav", 44100, 1000, 0.1);
    ASSERT_NE(s, nullptr);
    s->basefrequency = 44100;
    struct Case { float step; double hz; } cases[] = {{-0.331f, 1100}, {0.331f, 900}};
    for (const Case& c : cases) {
        const float start[3] = {50, 0, 0};
        zrsound_play(s, zrsound_playloop, start, origin, 1);
        const float next[3] = {50 + c.step, 0, 0};
        zrsound_update(s, next, origin, 0.01f);
        setlistener(origin);
        EXPECT_NEAR(frequency(dev.render(Rate / 2)), c.hz, 5) << c.step;
    }
}

TEST_F(OpenAL, LoopsGoOnOnceStopsAndPlayingAgainDoesNotRestart)
{
    zrsoundslot* loop = tone("sound/loop.wav", 44100, 1000, 0.1);
    zrsoundslot* once = tone("sound/once.wav", 44100, 500, 0.1);
    ASSERT_TRUE(loop && once);
    const float ahead[3] = {5, 0, 0};
    zrsound_play(loop, zrsound_playloop, ahead, origin, 1);
    dev.render(Rate / 20);
    ALint before = 0, after = 0;
    alGetSourcei(loop->source, AL_SAMPLE_OFFSET, &before);
    zrsound_play(loop, zrsound_playloop, ahead, origin, 1);
    alGetSourcei(loop->source, AL_SAMPLE_OFFSET, &after);
    EXPECT_GT(before, 0);
    EXPECT_EQ(after, before);
    zrsound_stop(loop);

    zrsound_play(once, zrsound_playonce, ahead, origin, 1);
    EXPECT_GT(rms(dev.render(Rate / 20), 256).both(), 0.05);
    EXPECT_LT(rms(dev.render(Rate / 5), Rate / 10).both(), 1e-6);   // ended after 0.1 s
    zrsound_play(loop, zrsound_playloop, ahead, origin, 1);
    dev.render(Rate);
    EXPECT_GT(rms(dev.render(Rate / 10), 0).both(), 0.05);  // still going after ten rounds
}

TEST_F(OpenAL, StopAllAndResumeAll)
{
    zrsoundslot* s = tone("sound/a.wav", 44100, 1000, 0.1);
    ASSERT_NE(s, nullptr);
    const float ahead[3] = {5, 0, 0};
    zrsound_play(s, zrsound_playloop, ahead, origin, 1);
    const double on = rms(dev.render(8192)).both();
    ASSERT_GT(on, 0.05);
    zrsound_stopall(zrsound_stoppause);
    EXPECT_LT(rms(dev.render(8192), 1024).both(), 1e-6);
    zrsound_resumeall();
    EXPECT_NEAR(rms(dev.render(8192)).both(), on, 0.01 * on);
    zrsound_stopall(zrsound_stopclear);
    zrsound_resumeall();
    EXPECT_LT(rms(dev.render(8192), 1024).both(), 1e-6);
    // A loop started while sound was off is heard once sound comes back.
    zrsound_play(s, zrsound_playloop, ahead, origin, 0);
    EXPECT_LT(rms(dev.render(8192), 0).both(), 1e-6);
    zrsound_resumeall();
    EXPECT_NEAR(rms(dev.render(8192)).both(), on, 0.01 * on);
}

TEST_F(OpenAL, StereoAndFloatFilesPlayAsMono)
{
    // Left and right in opposite phase cancel; in phase they keep their level.
    std::string opposite, same;
    for (int i = 0; i < 4410; i++) {
        const int16_t v = int16_t(16000 * std::sin(2 * M_PI * 1000 * i / 44100.0));
        wavput16(opposite, uint16_t(v));
        wavput16(opposite, uint16_t(-v));
        wavput16(same, uint16_t(v));
        wavput16(same, uint16_t(v));
    }
    zrtest_writefile("sound/opposite.wav", wavriff(wavformat(1, 2, 44100, 16) + wavchunk("data", opposite)));
    zrtest_writefile("sound/same.wav", wavriff(wavformat(1, 2, 44100, 16) + wavchunk("data", same)));
    zrsoundslot* a = zrsound_register("sound/opposite.wav");
    zrsoundslot* b = zrsound_register("sound/same.wav");
    zrsound_loadall();
    ASSERT_TRUE(a->buffer && b->buffer);
    const float ahead[3] = {5, 0, 0};
    zrsound_play(a, zrsound_playloop, ahead, origin, 1);
    EXPECT_LT(rms(dev.render(4096)).both(), 1e-4);
    zrsound_stop(a);
    zrsound_play(b, zrsound_playloop, ahead, origin, 1);
    EXPECT_GT(rms(dev.render(4096)).both(), 0.05);
}

}   // namespace

namespace {

// No driver that OpenAL knows: no device, and every call stays silent without failing.
class NoDevice : public SoundTest {
protected:
    void SetUp() override
    {
        setenv("ALSOFT_DRIVERS", "nosuchdriver", 1);
        SoundTest::SetUp();
    }
};

TEST_F(NoDevice, TheProgramRunsSilent)
{
    zrsound_init();
    if (zrsound_hasdevice()) GTEST_SKIP() << "OpenAL had read its drivers before (run this test on its own)";
    zrsoundslot* s = runwithoutdevice();
    ASSERT_NE(s, nullptr);
    zrsound_release(s);
    zrsound_shutdown();
    zrsound_init();   // the next pass tries again
    EXPECT_EQ(count(logtext(), "directsoundcreate failed"), 2);
}

}   // namespace
