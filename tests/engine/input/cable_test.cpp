// The transmitter cable: frame decoding and assembly, the key-set file, and the whole port
// path (open, wake-up, identification, reader thread, close) against a simulated transmitter
// on a real pseudo-terminal.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>
#include <time.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/input/zrinput.h"
#include "engine/system/zrsystem.h"
#include "support/zrtest.h"
#include "tests/support/simtransmitter.h"

namespace {

// Takes the type from the caller because a simulator key set carries none here, so one set can be
// tried under whatever type the test names. The loop copies eight keys and eight rotations one by
// one, as the simulator and the engine keep them in different structs.
zrcablekeys keysof(const simkeys& k, int type)
{
    zrcablekeys z = {type, {}, {}};
    for (int i = 0; i < 8; i++) {
        z.key[i] = k.key[i];
        z.rotation[i] = k.rotation[i];
    }
    return z;
}

// Widens each byte to the 32-bit slots the decoder expects. A frame of 11 bytes leaves slots 11 to
// 15 at zero, and bytes past the 16th are dropped rather than written outside the array.
std::vector<int32_t> decode(const std::vector<uint8_t>& f, const zrcablekeys& keys)
{
    int32_t frame[16] = {};
    for (size_t i = 0; i < f.size() && i < 16; i++) frame[i] = f[i];
    std::vector<int32_t> out(8);
    zrinput_decodeframe(frame, &keys, out.data());
    return out;
}

// Each channel is loaded on its own, so a snapshot taken while the reader thread runs can mix two
// frames. Tests with a live port therefore poll until the whole vector matches.
std::vector<int32_t> channels(const zrcomport& port)
{
    std::vector<int32_t> v;
    for (const auto& c : port.channel) v.push_back(c.load());
    return v;
}

// Adds one whole 11-byte frame of type 65, built with the simulator's keys for that type and key
// index k. The port under test must use key set 0 to read it. v has to hold eight values, because
// only its data pointer is passed on.
void appendframe(std::vector<uint8_t>* bytes, const std::vector<int>& v, int k)
{
    std::vector<uint8_t> f = simframe(v.data(), k, 65, simkeys65);
    bytes->insert(bytes->end(), f.begin(), f.end());
}

}   // namespace

// The expected channels are written out by hand instead of coming from simframe. A mistake made
// alike in the simulator's encoder and the engine's decoder would pass the round trip below, but
// not this table.
TEST(CableDecode, GoldenFrames)
{
    const zrcablekeys zero = {65, {}, {}};
    zrcablekeys bits = {66, {1, 2, 4, 8, 16, 32, 64, 128}, {}};
    zrcablekeys rotate = {65, {}, {1}};
    struct {
        std::vector<uint8_t> frame;
        const zrcablekeys* keys;
        std::vector<int32_t> expected;
    } cases[] = {
        {{0xC0, 0x01, 0x7F, 0, 0, 0, 0, 0, 0, 0x40, 0x41}, &zero, {255, 0, 0, 0, 0, 0, 0, 129}},
        // Key index 7: the first pair of keys is key[0] with key[7].
        {{0x87, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x42}, &bits, {129, 3, 6, 12, 24, 48, 96, 193}},
        // One rotation right: the low bit of each byte moves into bit 7 of the next.
        {{0xC0, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0x41}, &rotate, {128, 128, 0, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) EXPECT_EQ(decode(c.frame, *c.keys), c.expected);
}

TEST(CableDecode, RoundTripWithTheCableKeys)
{
    std::mt19937 random(7);
    // Rotations that are negative, or at and beyond 63, check that encoder and decoder treat
    // counts outside the usual range alike. The keys include both ends of a byte, 0 and 255.
    simkeys odd = {{255, 0, 128, 1, 77, 200, 3, 64}, {0, -3, 63, 64, 65, 127, 1, 2}};
    struct {
        const simkeys* keys;
    } sets[] = {{&simkeys65}, {&simkeys66}, {&odd}};
    for (const auto& s : sets) {
        // Type 65 goes with all three key sets, because simframe below also writes 65 into every
        // frame. What varies is the keys, not the type.
        zrcablekeys keys = keysof(*s.keys, 65);
        for (int n = 0; n < 400; n++) {
            int v[8];
            for (int& x : v) x = (int)(random() % 256);
            // Cycles through all eight key indexes, so 400 rounds give each index 50 random
            // vectors per key set. The generator has a fixed seed, so a failure comes back with
            // the same values on the next run.
            int k = n % 8;
            std::vector<int32_t> got = decode(simframe(v, k, 65, *s.keys), keys);
            ASSERT_EQ(got, std::vector<int32_t>(v, v + 8)) << "k " << k;
        }
    }
}

// Frame assembly as the reader does it on each read.
TEST(CableAssembly, ResynchronisesAndKeepsTheLastGoodValues)
{
    // No port is opened and no reader thread runs. The test hands bytes straight to
    // zrinput_scancomport, so it decides exactly where one read ends and the next begins.
    auto port = std::make_unique<zrcomport>();
    port->cablekeys = &zrinput_cablekeysets[0];
    std::vector<int> a = {10, 20, 30, 40, 50, 60, 70, 80};
    std::vector<int> b = {255, 0, 128, 1, 2, 3, 4, 5};

    // Bytes before the first start byte are not a frame, not even in length.
    std::vector<uint8_t> noise(11, 0x41);
    // Eleven bytes are as long as a frame, and 0x41 is 65, a valid type in the last place. Only
    // the absence of a start byte tells this from a frame, so cabletype has to stay 0.
    zrinput_scancomport(port.get(), noise.data(), (int32_t)noise.size());
    EXPECT_EQ(port->cabletype.load(), 0);

    // A frame split over two reads decodes.
    std::vector<uint8_t> bytes;
    appendframe(&bytes, a, 3);
    // 4 + 7 = 11 bytes: the first call must leave its four bytes and its position in the port for
    // the second to carry on from.
    zrinput_scancomport(port.get(), bytes.data(), 4);
    zrinput_scancomport(port.get(), bytes.data() + 4, 7);
    EXPECT_EQ(channels(*port), std::vector<int32_t>(a.begin(), a.end()));
    EXPECT_EQ(port->cabletype.load(), 65);

    // Garbage, then half a frame cut off by a new start byte: the values hold until the
    // next whole frame.
    bytes.clear();
    std::vector<uint8_t> half;
    appendframe(&half, b, 5);
    bytes = {0x11, 0x22, 0x33};
    bytes.insert(bytes.end(), half.begin(), half.begin() + 6);
    // Nine bytes go in: three strays and the first six of a frame. Six of 11 is no whole frame, so
    // the channels still show a.
    zrinput_scancomport(port.get(), bytes.data(), (int32_t)bytes.size());
    EXPECT_EQ(channels(*port), std::vector<int32_t>(a.begin(), a.end()));
    bytes.clear();
    appendframe(&bytes, b, 7);
    // The start byte of this frame has to restart assembly at position 0. Were it appended to the
    // six bytes still pending, b would not decode.
    zrinput_scancomport(port.get(), bytes.data(), (int32_t)bytes.size());
    EXPECT_EQ(channels(*port), std::vector<int32_t>(b.begin(), b.end()));

    // Bytes after the 16th of a frame without a start byte are dropped; more than 5 extra
    // bytes must not wander out of the frame.
    std::vector<uint8_t> overlong(40, 0x01);
    // The last frame ended at position 11, so 40 more bytes would lead to 51. The position must
    // stop at 16 instead.
    zrinput_scancomport(port.get(), overlong.data(), (int32_t)overlong.size());
    EXPECT_EQ(port->framepos, 16);
}

TEST(CableAssembly, ALargeReadDecodesItsLastCompleteFrame)
{
    // 35 bytes at once: the tail of an earlier frame, a whole frame at 14..24 and the first
    // 10 bytes of the next one. The frame at 14..24 is the newest complete one.
    auto port = std::make_unique<zrcomport>();
    // Set 0 holds the keys of type 65, the type appendframe writes.
    port->cablekeys = &zrinput_cablekeysets[0];
    std::vector<int> old = {1, 1, 1, 1, 1, 1, 1, 1};
    std::vector<int> newest = {9, 8, 7, 6, 5, 4, 3, 2};
    // The filler bytes have bit 7 clear, so none of them can pass for a start byte.
    std::vector<uint8_t> bytes(14, 0x05);
    std::vector<uint8_t> tail;
    appendframe(&bytes, newest, 1);
    appendframe(&tail, old, 2);
    bytes.insert(bytes.end(), tail.begin(), tail.begin() + 10);
    ASSERT_EQ(bytes.size(), 35u);
    // Length is 14 + 11 + 10 = 35. The ten bytes at the end must neither hide the whole frame
    // before them nor be decoded early, so the channels show newest and not the ones of old.
    zrinput_scancomport(port.get(), bytes.data(), 35);
    EXPECT_EQ(channels(*port), std::vector<int32_t>(newest.begin(), newest.end()));
    // The unfinished frame stays pending with its ten bytes, and one more byte in a later read
    // could complete it.
    EXPECT_EQ(port->framepos, 10);
}

TEST(CableAssembly, AFailedReadDropsTheFrameItInterrupted)
{
    // A read that fails loses bytes: what arrives after it must not complete the frame that
    // was cut, or the pieces around the gap would decode into one made-up frame.
    auto port = std::make_unique<zrcomport>();
    port->cablekeys = &zrinput_cablekeysets[0];
    std::vector<int> a = {10, 20, 30, 40, 50, 60, 70, 80};
    std::vector<uint8_t> bytes;
    appendframe(&bytes, a, 0);
    appendframe(&bytes, {90, 90, 90, 90, 90, 90, 90, 90}, 1);
    // Delivers frame a whole and the first five bytes of the second frame, which leaves that one
    // pending.
    zrinput_scancomport(port.get(), bytes.data(), 11 + 5);
    ASSERT_EQ(channels(*port), std::vector<int32_t>(a.begin(), a.end()));
    port->handle = open(".", O_RDONLY | O_DIRECTORY);   // every read of it fails
    ASSERT_GE(port->handle, 0);
    // The failed read returns 0 and must also forget the five pending bytes.
    EXPECT_EQ(zrinput_readcomport(port.get()), 0);
    close(port->handle);
    port->handle = -1;
    // These are the six bytes that would complete the second frame, 5 + 6 = 11. Had the position
    // survived the failure, the channels would now all read 90.
    zrinput_scancomport(port.get(), bytes.data() + 16, 6);
    EXPECT_EQ(channels(*port), std::vector<int32_t>(a.begin(), a.end()));
    // Only the pending frame is dropped. The type recognised from the earlier frame remains.
    EXPECT_EQ(port->cabletype.load(), 65);
}

TEST(CablePaths, DefaultsAndOverrides)
{
    char path[256];
    // The variables are cleared first, since a value set in the environment would hide the default
    // paths.
    unsetenv("ZELVANE_COM1");
    unsetenv("ZELVANE_COM3");
    EXPECT_STREQ(zrinput_comportpath(0, path, sizeof path), "/dev/ttyS0");
    // The index counts from 0, so index 2 is COM3 and looks at ZELVANE_COM3.
    EXPECT_STREQ(zrinput_comportpath(2, path, sizeof path), "/dev/ttyUSB0");
    setenv("ZELVANE_COM3", "/dev/pts/77", 1);
    EXPECT_STREQ(zrinput_comportpath(2, path, sizeof path), "/dev/pts/77");
    // Indexes outside the table, above or below, give an empty string and not a null pointer, so
    // the result can still be compared as text.
    EXPECT_STREQ(zrinput_comportpath(8, path, sizeof path), "");
    EXPECT_STREQ(zrinput_comportpath(-1, path, sizeof path), "");
}

// The tests below write and delete the relative folder radio, so they have to run inside the
// temporary directory of the base fixture.
class CableKeyFile : public ZrTempDir {};

TEST_F(CableKeyFile, TheShippedFileHoldsTheBuiltInKeys)
{
    zrtest_writefile("radio/cablekeys.txt", zrtest_readfile(zrtest_sourcedir() + "/data/radio/cablekeys.txt"));
    // Clears set 0 so that the comparison below can only succeed if the load filled it again.
    zrinput_cablekeysets[0] = {};
    EXPECT_EQ(zrinput_loadcablekeys(), 1);
    for (int t = 0; t < 2; t++) {
        EXPECT_EQ(zrinput_cablekeysets[t].type, zrinput_defaultcablekeys[t].type);
        for (int i = 0; i < 8; i++) {
            EXPECT_EQ(zrinput_cablekeysets[t].key[i], zrinput_defaultcablekeys[t].key[i]);
            EXPECT_EQ(zrinput_cablekeysets[t].rotation[i], zrinput_defaultcablekeys[t].rotation[i]);
        }
        // Spot check that the simulator encodes with the same keys the engine has built in. The
        // set at index t belongs to type 65 + t.
        EXPECT_EQ(keysof(*simkeysfor(65 + t), 65 + t).key[3], zrinput_defaultcablekeys[t].key[3]);
    }
}

TEST_F(CableKeyFile, DamagedFilesFallBackToTheBuiltInKeys)
{
    // A line holds 17 numbers: the type, eight keys and eight rotations. The second line counts
    // down where the first counts up, so swapped sets or swapped columns would show in the checks
    // below.
    const std::string good65 = "65 1 2 3 4 5 6 7 8  0 1 2 3 4 5 6 7\n";
    const std::string good66 = "66 8 7 6 5 4 3 2 1  7 6 5 4 3 2 1 0\r\n";
    // Rows with a bad line expect its number in the log. A missing type only shows at the end of
    // the file and so has no line number. The rotation 2147483648 is one more than a 32-bit signed
    // integer holds and must be refused, not wrapped. Keep a failing row last: the key sets are
    // global, and a good row would leave its made-up keys in them when the loop ends.
    struct {
        const char* name;
        std::string text;
        int32_t read;
        const char* log;   // null: the file is read
    } cases[] = {
        {"good, with comments and CR LF", "// keys\n\n" + good65 + good66 + "  // end\n", 1, nullptr},
        {"missing", "", 0, "radio/cablekeys.txt missing, using the built-in cable keys"},
        {"key above 255", "65 1 2 3 256 5 6 7 8  0 1 2 3 4 5 6 7\n" + good66, 0, "damaged at line 1"},
        {"rotation out of range", good65 + "66 8 7 6 5 4 3 2 1  7 6 5 4 3 2 1 2147483648\n", 0,
         "damaged at line 2"},
        {"too few numbers", good65 + "66 8 7 6 5 4 3 2 1  7 6 5\n", 0, "damaged at line 2"},
        {"too many numbers", good65 + "66 8 7 6 5 4 3 2 1  7 6 5 4 3 2 1 0 9\n", 0, "damaged at line 2"},
        {"unknown type", good65 + good66 + "67 8 7 6 5 4 3 2 1  7 6 5 4 3 2 1 0\n", 0, "damaged at line 3"},
        {"type twice", good65 + good65 + good66, 0, "damaged at line 2"},
        {"type missing", good65, 0, "lacks a cable type"},
        {"text", good65 + "66 x\n", 0, "damaged at line 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        zrsystem_resetlog();
        // Removes the file of the row before, without which the missing row would read old text.
        std::filesystem::remove_all("radio");
        // The row is picked out by its name, so renaming it would turn the test into one of an
        // empty file.
        if (std::string(c.name) != "missing") zrtest_writefile("radio/cablekeys.txt", c.text);
        zrinput_cablekeysets[0] = {};
        EXPECT_EQ(zrinput_loadcablekeys(), c.read);
        if (c.read) {
            EXPECT_EQ(zrinput_cablekeysets[0].key[7], 8);
            EXPECT_EQ(zrinput_cablekeysets[1].key[0], 8);
            EXPECT_EQ(zrinput_cablekeysets[1].rotation[0], 7);
        } else {
            EXPECT_NE(simlogtext().find(c.log), std::string::npos) << simlogtext();
            // A valid first line must not survive a damaged second one. Both sets go back to the
            // built-in keys together.
            EXPECT_EQ(zrinput_cablekeysets[0].key[0], zrinput_defaultcablekeys[0].key[0]);
            EXPECT_EQ(zrinput_cablekeysets[1].rotation[7], zrinput_defaultcablekeys[1].rotation[7]);
        }
    }
}

// The whole port over a pseudo-terminal, as COM3.
class CablePort : public ::testing::Test {
protected:
    // The simulator is not started in SetUp, so that each test can first choose its type, values
    // or silence.
    SimTransmitter sim;
    void SetUp() override
    {
        ASSERT_FALSE(sim.path.empty());
        zrsystem_resetlog();
        setenv("ZELVANE_COM3", sim.path.c_str(), 1);
        zrinput_cablewaits.wake = 50000;   // the cable needs no real second here
        // Gives 5, 21, 37 and so on up to 117, a different value per channel, so channels in the
        // wrong order would be noticed.
        for (int i = 0; i < 8; i++) sim.values[i] = 16 * i + 5;
    }
    // Also runs after a failed ASSERT, and before sim is destroyed, so no reader thread outlives
    // the terminal it reads.
    void TearDown() override { zrinput_closeallports(); }
    zrcomport& port() { return zrinput_comports[2]; }
    bool seen(const char* text) { return simlogtext().find(text) != std::string::npos; }
    // Frames arrive on the reader thread at a time the test can't know, so this polls until all
    // eight channels match or ms has passed.
    bool follows(const std::vector<int>& v, int ms = 2000)
    {
        return simwaitfor(ms, [&] { return channels(port()) == std::vector<int32_t>(v.begin(), v.end()); });
    }
};

TEST_F(CablePort, IdentifiesBothCableKindsAndDecodesTheirChannels)
{
    struct {
        int type;
        const char* found;
    } cases[] = {
        {65, "found zelvane cable (65,65,"},
        {0x79, "found zelvane cable (121,65,"},   // bits 3 to 5 are not part of the type
        {66, "found norrato cable (66,66,"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        // Every row has its own simulator and terminal, and ZELVANE_COM3 must point to it before
        // the port is opened.
        SimTransmitter s;
        s.type = c.type;
        setenv("ZELVANE_COM3", s.path.c_str(), 1);
        s.values[0] = 0;
        s.values[7] = 255;
        s.start();
        zrsystem_resetlog();
        ASSERT_EQ(zrinput_opentransmitter(2), 1) << simlogtext();
        EXPECT_TRUE(seen("zrinput:  checking for transmitter on comport 3=")) << simlogtext();
        EXPECT_TRUE(seen(c.found)) << simlogtext();
        EXPECT_EQ(s.zeros.load(), 255);
        std::vector<int> expected = {0, 0, 0, 0, 0, 0, 0, 255};
        EXPECT_TRUE(follows(expected)) << channels(port())[7];
        s.values[3] = 200;
        expected[3] = 200;
        EXPECT_TRUE(follows(expected));
        // Needed before the next row: a port that is still open is kept as it is, so the next
        // row's path would never be opened.
        zrinput_closecomport(&port());
        EXPECT_EQ(port().handle, -1);
        EXPECT_TRUE(seen("zrinput:  closing comport\n"));
    }
}

TEST_F(CablePort, ASecondIdentificationKeepsThePortOpen)
{
    sim.start();
    ASSERT_EQ(zrinput_opentransmitter(2), 1) << simlogtext();
    int fd = port().handle;
    zrsystem_resetlog();
    ASSERT_EQ(zrinput_opentransmitter(2), 1) << simlogtext();
    EXPECT_TRUE(seen("comport 3=(comport already open)found zelvane cable")) << simlogtext();
    // The same descriptor shows that the port was not closed and opened again in between.
    EXPECT_EQ(port().handle, fd);
    EXPECT_EQ(sim.zeros.load(), 255);   // no second wake-up
}

TEST_F(CablePort, ASwitchedOffTransmitterIsNotFound)
{
    // Replaces the whole struct, which also undoes the short wake time from SetUp.
    zrinput_cablewaits = zrcablewaits();   // the real waits
    sim.answers = false;
    sim.start();
    EXPECT_EQ(zrinput_opentransmitter(2), 0);
    EXPECT_TRUE(seen("comport 3=none or transmitter switched off\n")) << simlogtext();
    // A pseudo-terminal has no modem lines to raise. That is only logged and does not end the
    // attempt, as the wake-up count below shows.
    EXPECT_TRUE(seen("dtr and rts not raised")) << simlogtext();
    EXPECT_TRUE(seen("zrinput:  closing comport\n"))
        << simlogtext();
    EXPECT_EQ(port().handle, -1);
    EXPECT_EQ(sim.zeros.load(), 255);
}

TEST_F(CablePort, AWrongCableTypeIsRefused)
{
    // 67 has bits 3 to 5 clear, so it stays 67 and matches neither 65 nor 66. The port was opened
    // by then and must be closed again.
    sim.type = 67;
    sim.start();
    EXPECT_EQ(zrinput_opentransmitter(2), 0);
    EXPECT_TRUE(seen("=wrong cable type 67, should be 65 or 66\n")) << simlogtext();
    EXPECT_TRUE(seen("zrinput:  closing comport\n"))
        << simlogtext();
    EXPECT_EQ(port().handle, -1);
}

TEST_F(CablePort, AMissingPortFailsAtOnce)
{
    setenv("ZELVANE_COM3", "/nonexistent/tty", 1);
    EXPECT_EQ(zrinput_opentransmitter(2), 0);
    EXPECT_TRUE(seen("comport 3=createfile failed\nzrinput:  /nonexistent/tty: No such file"))
        << simlogtext();
    // Nothing was opened, so nothing may be closed. With /dev/null below the open succeeds, and
    // the closing line has to appear.
    EXPECT_FALSE(seen("closing comport"));
    // A path that is no terminal fails at the line settings.
    zrsystem_resetlog();
    setenv("ZELVANE_COM3", "/dev/null", 1);
    EXPECT_EQ(zrinput_opentransmitter(2), 0);
    EXPECT_TRUE(seen("comport 3=getcommstate failed\nzrinput:  closing comport\n")) << simlogtext();
}

TEST_F(CablePort, GarbageAndHalfFramesBetweenGoodFrames)
{
    sim.start();
    ASSERT_EQ(zrinput_opentransmitter(2), 1) << simlogtext();
    sim.stop();   // the test speaks for the transmitter from here
    int a[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    int b[8] = {200, 100, 50, 25, 12, 6, 3, 1};
    sim.send(sim.frame(a, 4));
    ASSERT_TRUE(follows({1, 2, 3, 4, 5, 6, 7, 8}));
    std::vector<uint8_t> half = sim.frame(b, 5);
    half.resize(6);
    sim.send({0x00, 0x7f, 0x13, 0x55});
    sim.send(half);
    // Six bytes plus these two make eight, still short of the 11 of a frame.
    sim.send({0x01, 0x02});
    // Nothing of that is a frame: the values hold.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(channels(port()), std::vector<int32_t>({1, 2, 3, 4, 5, 6, 7, 8}));
    sim.send(sim.frame(b, 6));
    EXPECT_TRUE(follows({200, 100, 50, 25, 12, 6, 3, 1}));
}

TEST_F(CablePort, AnUnpluggedCableNeitherHangsNorSpins)
{
    sim.start();
    ASSERT_EQ(zrinput_opentransmitter(2), 1) << simlogtext();
    ASSERT_TRUE(follows({5, 21, 37, 53, 69, 85, 101, 117}));
    sim.unplug();
    // The log is read only once the reader is joined: it writes its line meanwhile.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    timespec before, after;
    // This clock adds up the CPU time of all threads in the process. A reader spinning on the dead
    // terminal would use about 0.2 s of the 200 ms window, well above the limit of 0.05 s.
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &before);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &after);
    // The nanosecond difference may be negative, and the seconds make up for it: from 1.9 s to 2.1
    // s it is 1 - 0.8 = 0.2.
    double cpu = (double)(after.tv_sec - before.tv_sec) + (after.tv_nsec - before.tv_nsec) * 1e-9;
    EXPECT_LT(cpu, 0.05);
    // Losing the cable keeps the last channel values instead of setting them to zero.
    EXPECT_EQ(channels(port()), std::vector<int32_t>({5, 21, 37, 53, 69, 85, 101, 117}));
    EXPECT_EQ(zrinput_closecomport(&port()), 1);
    EXPECT_FALSE(port().thread.joinable());
    EXPECT_TRUE(seen("zrinput:  comport 3 hung up\nzrinput:  closing comport\n")) << simlogtext();
}

TEST_F(CablePort, ClosingWhileTheReaderWaitsJoinsAtOnce)
{
    // The index is set by hand because this test calls zrinput_opencomport directly, without
    // zrinput_opentransmitter(2) before it. The simulator is never started, so no bytes come and
    // the reader stays in its wait.
    port().port = 2;
    ASSERT_EQ(zrinput_opencomport(&port()), 1) << simlogtext();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));   // the reader is in its wait
    auto start = std::chrono::steady_clock::now();
    zrinput_closecomport(&port());
    auto took = std::chrono::steady_clock::now() - start;
    // The close has to wake the reader itself. No data arrives that could end the wait.
    EXPECT_LT(took, std::chrono::milliseconds(100));
    EXPECT_FALSE(port().thread.joinable());
    EXPECT_EQ(port().handle, -1);
    EXPECT_EQ(port().stopevent, -1);
}
