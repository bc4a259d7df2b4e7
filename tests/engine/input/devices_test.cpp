// Input devices through SDL's virtual joystick and the simulated cable: the device search and
// list, the polling rules for 2, 3 and more axes, the button latch and an unplugged stick.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>
#include <vector>

#include "engine/input/zrinput.h"
#include "engine/system/zrsystem.h"
#include "tests/support/simtransmitter.h"
#include "tests/support/virtualstick.h"

namespace {

// Searches the whole log gathered since SetUp reset it, so a match says that the text was written
// at some point in the test, not when.
bool logged(const char* text) { return simlogtext().find(text) != std::string::npos; }

// Every COM port points at nothing unless a test says otherwise.
void noports()
{
    // The overwrite flag of 1 matters: the environment outlives a test, so a cable path that one
    // test put into ZELVANE_COM3 is replaced here before the next one searches.
    for (int p = 1; p <= 8; p++) {
        std::string name = "ZELVANE_COM" + std::to_string(p);
        setenv(name.c_str(), ("/nonexistent/com" + std::to_string(p)).c_str(), 1);
    }
}

// The device list, the scratch record the search copies from and the latch, as a test found
// them: every test puts them back so none sees what another searched.
struct DeviceState {
    // Held by value, while head and the next links are pointers into zrinputdevicelist. They fit
    // again after restore because the records go back to the same slots.
    zrinputdevice list[zrinput_maxdevices];
    int32_t count;
    zrinputdevice* head;
    zrinputdevice scratch;
    int32_t axes, buttons, latch;
    void save()
    {
        for (int i = 0; i < zrinput_maxdevices; i++) list[i] = zrinputdevicelist[i];
        count = zrinput_devicecount;
        head = zrinput_devicehead;
        scratch = zrinput_scratchdevice;
        axes = zrinput_joystickaxes;
        buttons = zrinput_joystickbuttons;
        latch = zrinput_buttonlatch;
    }
    void restore() const
    {
        for (int i = 0; i < zrinput_maxdevices; i++) zrinputdevicelist[i] = list[i];
        zrinput_devicecount = count;
        zrinput_devicehead = head;
        zrinput_scratchdevice = scratch;
        zrinput_joystickaxes = axes;
        zrinput_joystickbuttons = buttons;
        // The tests depend on the latch they start from: in the four-axis test the first release
        // must give 1000, and a release that finds 1000 gives -1000.
        zrinput_buttonlatch = latch;
    }
};

class Devices : public ::testing::Test {
protected:
    DeviceState found;
    void SetUp() override
    {
        // Saved ahead of zrinput_init, so what TearDown puts back is the state from before this
        // test. If the ASSERT_EQ below fails, the test body is skipped but TearDown still runs.
        found.save();
        zrsystem_resetlog();
        noports();
        zrinput_init();
        ASSERT_EQ(zrinput_directinput, 1);
    }
    void TearDown() override
    {
        zrinput_releasejoystick();
        zrinput_shutdowndirectinput();
        zrinput_closeallports();
        // Restoring comes last, so whatever the three closing calls above change in the saved
        // globals is overwritten.
        found.restore();
    }
    // The joystick record as a pass opens the stick and a search lists it.
    zrinputdevice* joystick()
    {
        // The stick is opened first because the search is expected to list the opened one. Without
        // a stick the caller gets null and its ASSERT_NE ends the test.
        if (!zrinput_findjoystick()) return nullptr;
        zrinput_searchdevices();
        return zrinput_finddevice(zrinput_typejoystick);
    }
};

}   // namespace

TEST(JoystickAxis, ScalesToThousandWithADeadZone)
{
    // Plain scaling would turn 16384 into 500 and 200 into 6. The expected 498 and 1 show that the
    // dead zone is taken off before the rest is stretched to 1000, so values grow from zero at its
    // edge without a jump. -32768, one step beyond the mirror of 32767, still gives -1000.
    struct {
        int32_t sdl, raw;
    } cases[] = {
        {32767, 1000}, {-32767, -1000}, {-32768, -1000}, {0, 0}, {100, 0}, {-163, 0},
        {16384, 498}, {-16384, -498}, {200, 1},
    };
    for (const auto& c : cases) EXPECT_EQ(zrinput_scaleaxis(c.sdl), c.raw) << c.sdl;
}

TEST_F(Devices, NothingAttached)
{
    EXPECT_EQ(zrinput_findjoystick(), 0);
    zrinput_searchdevices();
    EXPECT_TRUE(logged("directinput:  searching joystick=none\n"));
    EXPECT_TRUE(logged("zrinput:  checking for joystick=fail\n"));
    EXPECT_TRUE(logged("zrinput:  0 devices found\n"));
    EXPECT_EQ(zrinput_devicecount, 0);
    EXPECT_EQ(zrinput_devicehead, nullptr);
    EXPECT_EQ(zrinput_finddevice(zrinput_typejoystick), nullptr);
    EXPECT_EQ(zrinput_finddevice(zrinput_typetransmitter), nullptr);
    // Neither poll has a result to check; the test passes by getting through both with a null
    // device.
    zrinput_poll(nullptr);
    zrinput_polldevice(nullptr);
}

TEST_F(Devices, CableOnCom3AndAJoystick)
{
    SimTransmitter sim;
    // This must follow SetUp, whose noports would overwrite it. The record counts ports from zero,
    // so COM3 is expected back as port 2.
    setenv("ZELVANE_COM3", sim.path.c_str(), 1);
    zrinput_cablewaits.wake = 50000;
    for (int i = 0; i < 8; i++) sim.values[i] = 100 + i;
    sim.start();
    VirtualStick stick(4, 8);
    ASSERT_EQ(zrinput_findjoystick(), 1);
    EXPECT_TRUE(logged("directinput:  searching joystick=found (4 axes, 8 buttons)\n"));

    zrinput_searchdevices();
    std::string log = simlogtext();
    EXPECT_NE(log.find("comport 1=createfile failed\n"), std::string::npos) << log;
    EXPECT_NE(log.find("comport 2=createfile failed\n"), std::string::npos) << log;
    EXPECT_NE(log.find("comport 3=found zelvane cable"), std::string::npos) << log;
    // The search ends at the first port with a cable, so COM4 is not tried and leaves no line in
    // the log.
    EXPECT_EQ(log.find("comport 4"), std::string::npos) << log;
    // The stick's 4 axes are listed as 6 because two slider channels are added whether or not the
    // stick has them. The same sum gives 4 channels for 2 axes and 5 for 3.
    EXPECT_NE(log.find("zrinput:  checking for joystick=6 axes  8 buttons\n"), std::string::npos);
    EXPECT_NE(log.find("zrinput:  2 devices found\n"), std::string::npos);

    ASSERT_EQ(zrinput_devicecount, 2);
    zrinputdevice* t = zrinput_devicehead;
    ASSERT_EQ(t, &zrinputdevicelist[0]);
    EXPECT_EQ(t->type, zrinput_typetransmitter);
    EXPECT_EQ(t->port, 2);
    EXPECT_EQ(t->channels, 8);
    EXPECT_EQ(t->buttons, 0);
    // Copied from the scratch record before any joystick preparation: all zero.
    EXPECT_EQ(t->min[0], 0);
    EXPECT_EQ(t->max[0], 0);
    zrinputdevice* j = t->next;
    ASSERT_EQ(j, &zrinputdevicelist[1]);
    EXPECT_EQ(j->next, nullptr);
    EXPECT_EQ(j->type, zrinput_typejoystick);
    EXPECT_EQ(j->channels, 6);
    EXPECT_EQ(j->min[5], -1000);
    for (int f = 0; f < 32; f++) {
        EXPECT_EQ(t->assign[f], 0);
        EXPECT_EQ(j->assign[f], 0);
    }
    EXPECT_EQ(zrinput_finddevice(zrinput_typejoystick), j);

    // The poll copies what the reader decoded.
    ASSERT_TRUE(simwaitfor(2000, [&] {
        // Polling is repeated until the simulated values 100 to 107 show up, since the reader may
        // not have decoded them by the first poll.
        zrinput_poll(t);
        return t->raw[0] == 100 && t->raw[7] == 107;
    }));
}

TEST_F(Devices, TwoAxesMakeAThrottleFromTwoButtons)
{
    VirtualStick stick(2, 4);
    zrinputdevice* d = joystick();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->channels, 4);
    EXPECT_TRUE(logged("zrinput:  checking for joystick=4 axes  4 buttons\n"));
    stick.axis(0, 32767);
    stick.axis(1, -32768);
    stick.button(0, true);
    d->max[2] = 5;   // every poll resets the throttle's calibration
    // Button 0 held down adds 20 per poll: 20 after the first, 980 after the 49th, 1000 after the
    // 50th. The last ten polls check that the throttle stops there.
    for (int n = 1; n <= 60; n++) {
        zrinput_polldevice(d);
        EXPECT_EQ(d->raw[2], n < 50 ? 20 * n : 1000) << n;
    }
    EXPECT_EQ(d->raw[0], 1000);
    EXPECT_EQ(d->raw[1], -1000);
    EXPECT_EQ(d->max[2], 1000);
    EXPECT_EQ(d->raw[3], 0);
    EXPECT_EQ(d->raw[8], 0);
    stick.button(0, false);
    stick.button(1, true);
    // One poll does two things here: button 1 takes 20 off the throttle, 1000 to 980, and the
    // release of button 0 flips the latch.
    zrinput_polldevice(d);
    EXPECT_EQ(d->raw[2], 980);
    EXPECT_EQ(d->raw[8], 1000);   // releasing button 0 switched it
    EXPECT_EQ(d->raw[3], 0);
}

TEST_F(Devices, ThreeAxesPutTheFirstTwoButtonsOnChannel8)
{
    VirtualStick stick(3, 2);
    zrinputdevice* d = joystick();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->channels, 5);
    // The steps are one sequence, not separate cases, because the latch and the previous button
    // state carry over. While held, button 0 gives 1000 and wins over button 1, which alone gives
    // -1000. Letting go of button 1 alone gives 0 at once.
    struct {
        bool b0, b1;
        int32_t raw8;
    } steps[] = {
        {false, false, 0}, {true, false, 1000}, {true, true, 1000},
        {false, false, 1000},   // the release poll: the latch switches 0 to 1000
        {false, false, 0}, {false, true, -1000}, {false, false, 0},
    };
    for (const auto& s : steps) {
        stick.button(0, s.b0);
        stick.button(1, s.b1);
        zrinput_polldevice(d);
        EXPECT_EQ(d->raw[8], s.raw8) << s.b0 << s.b1;
    }
    // Buttons the stick does not have read as released.
    EXPECT_EQ(d->raw[10], 0);
    EXPECT_EQ(d->raw[14], 0);
}

TEST_F(Devices, FourAxesLatchChannel8AndReadButtons2To6)
{
    VirtualStick stick(4, 7);
    zrinputdevice* d = joystick();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->channels, 6);
    // A value that no poll would leave there, so the zeros expected below prove that the slider
    // channels were written.
    d->raw[6] = 77;
    d->raw[7] = 77;
    std::vector<int32_t> releases;
    for (int n = 0; n < 3; n++) {
        stick.button(0, true);
        zrinput_polldevice(d);
        stick.button(0, false);
        zrinput_polldevice(d);
        releases.push_back(d->raw[8]);
        // A third poll with no change of button: the latch must flip on the release itself, not on
        // polls that find the button up.
        zrinput_polldevice(d);
        EXPECT_EQ(d->raw[8], releases.back());   // kept between releases
    }
    EXPECT_EQ(releases, std::vector<int32_t>({1000, -1000, 1000}));
    EXPECT_EQ(d->raw[6], 0);   // the sliders are written, even on a stick without them
    EXPECT_EQ(d->raw[7], 0);
    stick.button(3, true);
    stick.button(6, true);
    stick.axis(3, -32767);
    zrinput_polldevice(d);
    // Button b lands in raw[b + 8], so buttons 3 and 6 set raw[11] and raw[14], the second and
    // fifth of the five values compared. They read as 1, not 1000.
    EXPECT_EQ(std::vector<int32_t>(d->raw + 10, d->raw + 15), std::vector<int32_t>({0, 1, 0, 0, 1}));
    EXPECT_EQ(d->raw[3], -1000);
}

TEST_F(Devices, ManyAxesStillFitTheRecord)
{
    VirtualStick stick(40, 2);
    if (!stick.stick) GTEST_SKIP() << "SDL refused a virtual stick of 40 axes";
    zrinputdevice* d = joystick();
    ASSERT_NE(d, nullptr);
    // 40 axes and two sliders would make 42 channels; the count is held to 32.
    EXPECT_EQ(d->channels, 32);
}

TEST_F(Devices, AnUnpluggedStickKeepsItsValues)
{
    VirtualStick stick(4, 2);
    zrinputdevice* d = joystick();
    ASSERT_NE(d, nullptr);
    stick.axis(1, 32767);
    zrinput_polldevice(d);
    ASSERT_EQ(d->raw[1], 1000);
    stick.detach();
    // The record is not tied to the stick's life: polling after the unplugging must leave the last
    // reading of 1000, neither clearing nor rescaling it.
    zrinput_polldevice(d);
    zrinput_polldevice(d);
    EXPECT_EQ(d->raw[1], 1000);
    zrinput_releasejoystick();
    EXPECT_TRUE(logged("directinput:  shutting down joystick\n"));
    EXPECT_EQ(zrinput_joystick, nullptr);
    zrinput_polldevice(d);   // no joystick at all: nothing happens
    EXPECT_EQ(zrinput_findjoystick(), 0);
    // TearDown calls this and zrinput_releasejoystick again, so both also run with nothing left to
    // close.
    zrinput_shutdowndirectinput();
    EXPECT_TRUE(logged("directinput:  shutdown\n"));
}
