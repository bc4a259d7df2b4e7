// Builds RIFF/WAVE images chunk by chunk, for the reader's cases and for sound files the tests
// play.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

inline void wavput16(std::string& s, uint32_t v) { s += char(v & 255); s += char(v >> 8 & 255); }
inline void wavput32(std::string& s, uint32_t v) { wavput16(s, v & 0xFFFF); wavput16(s, v >> 16); }

// One chunk; size overrides the written length (the body stays as given); an odd body gets its
// pad byte.
inline std::string wavchunk(const char* id, const std::string& body, int64_t size = -1)
{
    std::string s(id, 4);
    wavput32(s, size < 0 ? uint32_t(body.size()) : uint32_t(size));
    s += body;
    if (body.size() & 1) s += '\0';
    return s;
}

inline std::string wavformat(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, uint32_t length = 16)
{
    std::string s;
    wavput16(s, tag);
    wavput16(s, channels);
    wavput32(s, rate);
    wavput32(s, rate * channels * bits / 8);
    wavput16(s, channels * bits / 8);
    wavput16(s, bits);
    s.resize(length, '\0');
    return wavchunk("fmt ", s);
}

inline std::string wavriff(const std::string& chunks, int64_t size = -1)
{
    std::string s = "RIFF";
    wavput32(s, size < 0 ? uint32_t(4 + chunks.size()) : uint32_t(size));
    return s + "WAVE" + chunks;
}

inline std::string wavsamples(const std::vector<int16_t>& v)
{
    std::string s;
    for (int16_t x : v) wavput16(s, uint16_t(x));
    return s;
}

// A mono 16-bit sine of the given frequency and amplitude (0..1).
inline std::string wavsine(uint32_t rate, double hz, double amplitude, uint32_t count)
{
    std::vector<int16_t> v(count);
    for (uint32_t i = 0; i < count; i++)
        v[i] = int16_t(std::lrint(32767 * amplitude * std::sin(2 * M_PI * hz * i / rate)));
    return wavriff(wavformat(1, 1, rate, 16) + wavchunk("data", wavsamples(v)));
}
