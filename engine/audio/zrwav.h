// RIFF/WAVE images as the sound slots read them: PCM 8 and 16 bit, 32-bit float, mono or
// stereo, all turned into mono 16-bit samples for the device.
#pragma once

#include <cstdint>
#include <vector>

struct zrwav {
    uint16_t format = 0;        // 1 PCM, 3 float (an extensible header gives its sub-format)
    uint16_t channels = 0;
    uint32_t rate = 0;          // samples per second
    uint16_t bits = 0;          // per sample of one channel
    uint16_t blockalign = 0;    // bytes per frame
    const unsigned char* data = nullptr;   // the sample data, inside the image
    uint32_t bytes = 0;         // whole frames only
};

// Walks the chunks of a RIFF/WAVE image; 1 when it holds a format and sample data we can play.
// Never reads outside image[0, size).
int32_t zrsound_readwav(const unsigned char* image, uint64_t size, zrwav* out);
// The frames of a read image as mono 16-bit samples (stereo channels averaged).
std::vector<int16_t> zrsound_monosamples(const zrwav& wav);
