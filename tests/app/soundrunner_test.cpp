/*
 * Runs sound command lists through RunLoadQueue and SoundUpdate and checks the slots, the log and
 * the voices of a recording device. A second fixture loads and frees a whole model over and over
 * on a real device with silent output, with RunLoadQueue hooked into the model loader. The cases
 * share global state (the load queue, EngineSound, the game and aircraft states, the loader
 * hooks), so the fixtures reset what they touch. Slots must be registered, then loaded by
 * zrsound_loadall, before a voice can be checked.
 */
#include "app/flight/soundrunner.h"
#include "dynamics/modelloader.h"
#include "dynamics/partsound.h"
#include "engine/audio/soundrecorder.h"
#include "engine/audio/soundtest.h"
#include "dynamics/modeltest.h"

#include <cstdio>
#include <cstdlib>

namespace {

class SoundRunner : public SoundTest {
protected:
    void SetUp() override
    {
        SoundTest::SetUp();
        // The recorder has to be in place before zrsound_init, so that the sound system starts on
        // it.
        zrsound_setbackend(&dev);
        zrsound_init();
        EngineSound = nullptr;
        TheGameState = GameState{};
        TheAircraftState = AircraftState{};
        TheGameState.aircraft_list = &TheAircraftState;
        TheGameState.use_sound = 1;
        TheGameState.dt = 0.01f;
        zrtest_writefile("sound/engine.wav", wavsine(22050, 440, 0.5, 2205));
        zrtest_writefile("sound/prop.wav", wavsine(22050, 440, 0.5, 2205));
    }
    void TearDown() override
    {
        ModelLoaderSetHooks(nullptr, nullptr);
        // Rewinding and then ending puts the end row first, so the next test finds an empty queue.
        LoadQueueRewind();
        LoadQueueEnd();
        SoundTest::TearDown();
    }
    soundrecorder dev;
};

TEST_F(SoundRunner, RegistrationsStoreTheSlotAndTheLastOneIsTheEngineSound)
{
    zrsoundslot* first = nullptr;
    zrsoundslot* second = nullptr;
    char engine[] = "engine", prop[] = "prop";
    // A registration row carries a bare name, which becomes sound/<name>.wav, and the address that
    // receives the slot. The row after SoundEnd must stay unread.
    SoundCommand list[] = {{SoundRegister, engine, &first}, {SoundRegister, prop, &second}, {SoundEnd, nullptr, nullptr},
                           {SoundRegister, engine, nullptr}};
    RunLoadQueue(list);
    ASSERT_TRUE(first && second);
    EXPECT_STREQ(first->name, "sound/engine.wav");
    EXPECT_STREQ(second->name, "sound/prop.wav");
    EXPECT_EQ(EngineSound, second);
    EXPECT_EQ(count(logtext(), "register sound"), 2);   // nothing after the end row

    // A list that starts with its end does nothing.
    SoundCommand empty[] = {{SoundEnd, nullptr, nullptr}, {SoundRegister, engine, &first}};
    RunLoadQueue(empty);
    EXPECT_EQ(count(logtext(), "register sound"), 2);

    // Starts at the first aircraft; with sound off a loop is only marked as playing.
    zrsound_loadall();
    TheAircraftState.model_matrix[12] = 30;
    // With sound off the loop row still sets playing and copies the aircraft's position, but no
    // voice starts.
    TheGameState.use_sound = 0;
    SoundCommand start[] = {{SoundPlayLooped, first, nullptr}, {SoundPlayOnce, second, nullptr}, {SoundEnd, nullptr, nullptr}};
    RunLoadQueue(start);
    EXPECT_EQ(first->playing, 1);
    EXPECT_EQ(first->position[0], 30);
    EXPECT_FALSE(dev.voices.at(first->source).playing || dev.voices.at(second->source).playing);
    TheGameState.use_sound = 1;
    // The same rows run again with sound on. The slot is already marked as playing, and that mark
    // must not keep the voice from starting.
    RunLoadQueue(start);
    EXPECT_TRUE(dev.voices.at(first->source).playing && dev.voices.at(second->source).playing);
    // The second row has no slot and must be passed over.
    SoundCommand stop[] = {{SoundStop, first, nullptr}, {SoundStop, nullptr, nullptr}, {SoundEnd, nullptr, nullptr}};
    RunLoadQueue(stop);
    EXPECT_FALSE(dev.voices.at(first->source).playing);

    // Giving the engine sound back clears the handle.
    SoundCommand release[] = {{SoundRelease, second, nullptr}, {SoundEnd, nullptr, nullptr}};
    RunLoadQueue(release);
    EXPECT_EQ(EngineSound, nullptr);
    // An empty name marks a slot as free; the model test below counts taken slots the same way.
    EXPECT_EQ(second->name[0], 0);
}

TEST_F(SoundRunner, UpdateRunsTheStepRowsForTheAircraft)
{
    zrsoundslot* s = zrsound_register("sound/engine.wav");
    zrsound_loadall();
    TheAircraftState.model_matrix[12] = 100;
    // The starting position, x = 100, is what the next update measures the movement against.
    zrsound_play(s, zrsound_playloop, &TheAircraftState.model_matrix[12], TheAircraftState.velocity, 1);
    s->basefrequency = 20000;
    s->volume = 0.5f;
    // The aircraft has come 0.331 m closer in the frame's 0.01 s: 33.1 m/s.
    TheAircraftState.model_matrix[12] = 100 - 0.331f;
    LoadQueueRewind();
    LoadQueueAppend(SoundApply, nullptr, nullptr);   // a part without sound
    LoadQueueAppend(SoundApply, s, nullptr);
    LoadQueueAppend(SoundRegister, s, nullptr);        // not run here
    LoadQueueEnd();
    // Written straight into the queue behind its end. If the update read past the end row, this
    // stop would silence the voice and the playing check would fail.
    LoadQueue[LoadQueueCursor + 1] = {SoundStop, s, nullptr};   // behind the end row
    SoundUpdate(&TheGameState, &TheAircraftState);
    const recordedvoice& v = dev.voices.at(s->source);
    // 33.1 m/s is a tenth of 331 m/s, so 20000 rises by a tenth to 22000. The attenuation is
    // linear in the volume: (0.5 - 1) * 10000 = -5000.
    EXPECT_NEAR(v.hz, 22000, 1);
    EXPECT_EQ(v.attenuation, -5000);
    EXPECT_TRUE(v.playing);
    // The one entry comes from the direct zrsound_register call above, which shows that the update
    // skipped the SoundRegister row.
    EXPECT_EQ(count(logtext(), "register sound"), 1);

    // Rows whose sounds are null run to the end without a call.
    LoadQueueRewind();
    for (int code : {SoundStop, SoundPlayOnce, SoundPlayLooped, SoundApply}) LoadQueueAppend(code, nullptr, nullptr);
    LoadQueueEnd();
    const std::string before = logtext();
    SoundUpdate(&TheGameState, &TheAircraftState);
    EXPECT_EQ(logtext(), before);
    EXPECT_TRUE(v.playing);
    EXPECT_NEAR(v.hz, 22000, 1);
}

// A real device without a sound card under the whole cycle.
class SoundRunnerModels : public SoundTest {
protected:
    void SetUp() override
    {
        // OpenAL Soft reads this variable when it starts, so it must be set before any device is
        // opened. Its null driver plays into nothing.
        setenv("ALSOFT_DRIVERS", "null", 1);
        SoundTest::SetUp();
    }
    void TearDown() override
    {
        ModelLoaderSetHooks(nullptr, nullptr);
        SoundTest::TearDown();
    }
};

TEST_F(SoundRunnerModels, AThousandLoadsAndFreesOfASoundingModelKeepTheirSound)
{
    mkdir("aircraft", 0755);
    zrtest_writefile("sound/engine.wav", wavsine(22050, 440, 0.5, 2205));
    zrtest_writefile("sound/prop.wav", wavsine(22050, 440, 0.5, 2205));
    // Three parts, of which only the engine and the propeller name a sound file; hence the two
    // sounding parts expected in each round.
    zrtest_writefile("aircraft/sounder.dns",
                     "// DNS FILE\ndummy body;\nbody.Type = 6;\nbody.M = 1;\n"
                     "engine motor;\nstrcpy( motor.SoundFile, \"engine\" );\nmotor.SoundFrequencyBase = 11000;\n"
                     "propeller prop;\nstrcpy( prop.SoundFile, \"prop\" );\nprop.SoundFrequencyBase = 20000;\n");
    ModelLoaderSetHooks(nullptr, RunLoadQueue);
    zrsound_init();
    ASSERT_EQ(zrsound_hasdevice(), 1);
    // The engine part uses the same file, so freeing the model must not take this registration
    // with it.
    zrsoundslot* crash = zrsound_register("sound/engine.wav");   // a fixed sound stays through it all

    simulation sim;
    AircraftState a;
    std::snprintf(a.name, sizeof a.name, "sounder");
    TheGameState.aircraft_list = &a;
    TheGameState.use_sound = 1;
    for (int i = 0; i < 1000; i++) {
        LoadAircraftModel(&sim, &a);
        // The parts' Init registers and their Reset restarts the sounds; drive both here where
        // the parts do not.
        zrsound_loadall();
        int sounding = 0;
        for (object* p = a.part_list; p; p = p->next) {
            sound* s = PartSoundOf(p);
            if (!s) continue;
            // A part that already got its slot during the load is not registered a second time.
            // The buffers are then filled before the restart, which needs one to play.
            if (!s->slot) PartSoundLoad(s);
            zrsound_loadall();
            PartSoundRestart(s);
            ASSERT_NE(s->slot, nullptr) << i;
            ASSERT_NE(s->slot->buffer, 0u) << i;
            ASSERT_EQ(s->slot->playing, 1) << i;
            sounding++;
        }
        ASSERT_EQ(sounding, 2);
        FreeAircraftModel(&sim, &a);
        zrsystem_resetlog();   // every load logs every slot: keep the log short
    }
    int taken = 0;
    // After 1000 rounds only the fixed sound may still hold a slot; a slot left behind by a part
    // would raise this count.
    for (const zrsoundslot& s : zrsound_slots) taken += s.name[0] != 0;
    EXPECT_EQ(taken, 1);
    EXPECT_STREQ(crash->name, "sound/engine.wav");
    EXPECT_NE(crash->buffer, 0u);
    EXPECT_EQ(EngineSound, nullptr);
    EXPECT_TRUE(zrtest_poolisempty());
}

}   // namespace
