// The RIFF walk: chunk headers of 8 bytes, bodies padded to even sizes; the first "fmt " is the
// format, the first non-empty "data" the samples, in either order. Every offset is 64-bit, so
// sizes up to 0xFFFFFFFF cannot wrap.
#include "engine/audio/zrwav.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

enum : uint16_t { WavPcm = 1, WavFloat = 3, WavExtensible = 0xFFFE };
constexpr uint32_t WavShortestFormat = 14;      // bytes: the fields up to the block alignment
constexpr uint32_t WavExtensibleFormat = 40;    // bytes: up to the sub-format's tag

uint16_t u16(const unsigned char* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t u32(const unsigned char* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// The sample layout of a "fmt " body of n bytes; false for anything the device cannot play.
bool readformat(const unsigned char* f, uint32_t n, zrwav* w)
{
    w->format = u16(f);
    w->channels = u16(f + 2);
    w->rate = u32(f + 4);
    w->blockalign = u16(f + 12);
    if (w->channels < 1 || w->channels > 2 || w->rate == 0 || w->blockalign == 0) return false;
    if (n >= 16) {
        w->bits = u16(f + 14);
    } else {
        // Without a bits field the block alignment tells the sample width.
        if (w->blockalign % w->channels) return false;
        w->bits = uint16_t(8 * (w->blockalign / w->channels));
    }
    if (w->format == WavExtensible) {
        if (n < WavExtensibleFormat) return false;
        w->format = u16(f + 24);
    }
    const bool pcm = w->format == WavPcm && (w->bits == 8 || w->bits == 16);
    const bool flt = w->format == WavFloat && w->bits == 32;
    return (pcm || flt) && w->blockalign == w->channels * w->bits / 8;
}

float sample(const zrwav& w, const unsigned char* p)
{
    if (w.format == WavFloat) {
        float f;
        std::memcpy(&f, p, 4);
        if (!std::isfinite(f)) return 0;
        return f < -1 ? -1 : f > 1 ? 1 : f;
    }
    if (w.bits == 8) return (int(p[0]) - 128) / 128.0f;
    return int16_t(u16(p)) / 32768.0f;
}

}   // namespace

int32_t zrsound_readwav(const unsigned char* image, uint64_t size, zrwav* out)
{
    *out = zrwav{};
    if (!image || size < 12 || std::memcmp(image, "RIFF", 4) || std::memcmp(image + 8, "WAVE", 4)) return 0;
    const uint64_t end = std::min<uint64_t>(8 + uint64_t(u32(image + 4)), size);
    bool format = false;
    const unsigned char* data = nullptr;
    uint32_t datasize = 0;
    for (uint64_t at = 12; at + 8 <= end && !(format && data);) {
        const unsigned char* id = image + at;
        const uint32_t n = u32(image + at + 4);
        const uint64_t body = at + 8;
        if (body + n > size) return 0;
        if (!format && std::memcmp(id, "fmt ", 4) == 0) {
            if (n < WavShortestFormat || !readformat(image + body, n, out)) return 0;
            format = true;
        } else if (!data && n > 0 && std::memcmp(id, "data", 4) == 0) {
            data = image + body;
            datasize = n;
        }
        at = body + n + (n & 1);
    }
    if (!format || !data) return 0;
    out->data = data;
    out->bytes = datasize - datasize % out->blockalign;   // the device takes whole frames only
    return out->bytes > 0;
}

std::vector<int16_t> zrsound_monosamples(const zrwav& w)
{
    std::vector<int16_t> out;
    if (!w.data || !w.blockalign) return out;
    const uint32_t frames = w.bytes / w.blockalign;
    const uint32_t width = w.bits / 8;
    out.resize(frames);
    for (uint32_t i = 0; i < frames; i++) {
        const unsigned char* p = w.data + uint64_t(i) * w.blockalign;
        float v = 0;
        for (uint32_t c = 0; c < w.channels; c++) v += sample(w, p + c * width);
        v = v / w.channels * 32768.0f;
        out[i] = int16_t(v > 32767 ? 32767 : v < -32768 ? -32768 : std::lrint(v));
    }
    return out;
}
