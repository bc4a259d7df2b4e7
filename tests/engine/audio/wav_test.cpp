/*
 * Runs hand-built RIFF images through the WAV reader in two stages. The first test checks which
 * chunk layouts zrsound_readwav accepts and how many data bytes it reports; the second passes
 * accepted images on to zrsound_monosamples and compares the 16-bit mono result. Both go through
 * readcopy, whose buffer must live as long as the zrwav, because the reader's data pointer leads
 * into it.
 */
#include "engine/audio/zrwav.h"
#include "wavbuild.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Reads a copy of exactly the image's bytes, so ASan sees any read past its end.
int32_t readcopy(const std::string& image, zrwav* w, std::vector<unsigned char>* keep)
{
    // The copy is exactly as long as the image and belongs to the caller; a local buffer would
    // leave w->data dangling on return.
    keep->assign(image.begin(), image.end());
    return zrsound_readwav(keep->data(), keep->size(), w);
}

TEST(WavReader, ChunkWalkAcceptsOrRefusesEachLayout)
{
    const std::string fmt = wavformat(1, 1, 22050, 16);
    const std::string data = wavchunk("data", wavsamples({100, -100, 200, -200}));
    std::string fmt14 = wavformat(1, 1, 22050, 16, 14);
    std::string fmt12 = wavformat(1, 1, 22050, 16, 12);
    // bytes is the usable data after whole frames are counted: 3 bytes of mono 16-bit keep 2,
    // while 3 bytes of stereo 16-bit are less than one 4-byte frame and are refused. An oversized
    // RIFF length is tolerated, an oversized data chunk is not.
    struct Case {
        const char* name;
        std::string image;
        int32_t ok;
        uint32_t bytes;
    } cases[] = {
        {"canonical", wavriff(fmt + data), 1, 8},
        {"LIST with a pad byte between", wavriff(fmt + wavchunk("LIST", "abcde") + data), 1, 8},
        {"data before fmt", wavriff(data + fmt), 1, 8},
        {"empty data before the real one", wavriff(fmt + wavchunk("data", "") + data), 1, 8},
        {"fmt of 12 bytes", wavriff(fmt12 + data), 0, 0},
        {"fmt of 14 bytes, no bits field", wavriff(fmt14 + data), 1, 8},
        {"data larger than the file", wavriff(fmt + wavchunk("data", wavsamples({1, 2}), 4000)), 0, 0},
        {"RIFF size larger than the file", wavriff(fmt + data, 100000), 1, 8},
        {"RIFF size 0xFFFFFFFF", wavriff(fmt + data, 0xFFFFFFFF), 1, 8},
        {"data size 0xFFFFFFFF", wavriff(fmt + wavchunk("data", wavsamples({1}), 0xFFFFFFFF)), 0, 0},
        {"fmt size 0xFFFFFFFF", wavriff(wavchunk("fmt ", "x", 0xFFFFFFFF) + data), 0, 0},
        {"RIFF size cuts the data off", wavriff(fmt + data, 4 + fmt.size()), 0, 0},
        {"11 bytes", wavriff("").substr(0, 11), 0, 0},
        {"no fmt", wavriff(data), 0, 0},
        {"only an empty data", wavriff(fmt + wavchunk("data", "")), 0, 0},
        {"not RIFF", "RIFX" + wavriff(fmt + data).substr(4), 0, 0},
        {"stereo 16-bit", wavriff(wavformat(1, 2, 22050, 16) + data), 1, 8},
        {"8-bit", wavriff(wavformat(1, 1, 22050, 8) + wavchunk("data", std::string("\x80\xff\x00", 3))), 1, 3},
        {"float", wavriff(wavformat(3, 1, 22050, 32) + data), 1, 8},
        {"partial frame cut off", wavriff(fmt + wavchunk("data", "abc")), 1, 2},
        {"less than a frame", wavriff(wavformat(1, 2, 22050, 16) + wavchunk("data", "abc")), 0, 0},
        {"ADPCM", wavriff(wavformat(2, 1, 22050, 4) + data), 0, 0},
        {"24-bit", wavriff(wavformat(1, 1, 22050, 24) + data), 0, 0},
        {"three channels", wavriff(wavformat(1, 3, 22050, 16) + data), 0, 0},
        {"rate 0", wavriff(wavformat(1, 1, 0, 16) + data), 0, 0},
        {"header cut inside a chunk header", wavriff(fmt + data + "dat"), 1, 8},
    };
    for (const Case& c : cases) {
        // Not initialised here, so the 0 bytes expected of a refused image must be written by the
        // reader itself.
        zrwav w;
        std::vector<unsigned char> keep;
        EXPECT_EQ(readcopy(c.image, &w, &keep), c.ok) << c.name;
        EXPECT_EQ(w.bytes, c.bytes) << c.name;
        // The data pointer is checked only for accepted images; the whole range must lie inside
        // the copy.
        if (c.ok) {
            EXPECT_GE(w.data, keep.data()) << c.name;
            EXPECT_LE(w.data + w.bytes, keep.data() + keep.size()) << c.name;
        }
    }
}

TEST(WavReader, SamplesBecomeMonoSixteenBit)
{
    // Stereo takes the mean of each pair, (1000 + 3000) / 2 = 2000. An 8-bit sample b becomes (b -
    // 128) * 256, so 0xc0 gives 16384 and 0xff gives 32512. In the 14-byte format, an alignment of
    // 1 byte for 1 channel means 8 bits.
    struct Case {
        const char* name;
        std::string image;
        std::vector<int16_t> mono;
    } cases[] = {
        {"mono 16", wavriff(wavformat(1, 1, 8000, 16) + wavchunk("data", wavsamples({1000, -32768}))), {1000, -32768}},
        {"stereo averaged", wavriff(wavformat(1, 2, 8000, 16) + wavchunk("data", wavsamples({1000, 3000, -200, 200}))), {2000, 0}},
        {"8-bit unsigned", wavriff(wavformat(1, 1, 8000, 8) + wavchunk("data", std::string("\x80\xc0\x00", 3))), {0, 16384, -32768}},
        {"no bits field: width from the alignment", wavriff(wavformat(1, 1, 8000, 8, 14) + wavchunk("data", std::string("\xff", 1))), {32512}},
    };
    for (const Case& c : cases) {
        zrwav w;
        std::vector<unsigned char> keep;
        // Has to stop the test on failure, since the conversion below reads through w.
        ASSERT_EQ(readcopy(c.image, &w, &keep), 1) << c.name;
        EXPECT_EQ(zrsound_monosamples(w), c.mono) << c.name;
    }
    // Float samples are limited to full scale; a non-number is silence.
    std::string f;
    for (float v : {0.5f, 2.0f, -4.0f, NAN}) {
        uint32_t u;
        // Copies the float's bit pattern, which wavput32 then writes low byte first as the file
        // format wants.
        std::memcpy(&u, &v, 4);
        wavput32(f, u);
    }
    zrwav w;
    std::vector<unsigned char> keep;
    ASSERT_EQ(readcopy(wavriff(wavformat(3, 1, 8000, 32) + wavchunk("data", f)), &w, &keep), 1);
    EXPECT_EQ(zrsound_monosamples(w), (std::vector<int16_t>{16384, 32767, -32768, 0}));
}

}   // namespace
