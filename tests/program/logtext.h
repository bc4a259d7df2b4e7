// Reading the program's log and settings files in the whole-program tests.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "support/zrtest.h"

// How often the piece stands in the text.
inline int logcount(const std::string& text, const std::string& piece)
{
    int n = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) n++;
    return n;
}

// The three numbers after a key in a settings file or a log line (from the given place on).
inline std::vector<float> numbersafter(const std::string& text, const std::string& key, size_t from = 0)
{
    std::vector<float> v(3, -1e9f);
    size_t at = text.find(key, from);
    if (at != std::string::npos)
        std::sscanf(text.c_str() + at + key.size(), " %f%*[ ,]%f%*[ ,]%f", &v[0], &v[1], &v[2]);
    return v;
}

// A test's pilot following a flight in the log: the aircraft's placements and the saves of its
// settings file, each save read as it was then.
struct FlightLog {
    std::string settings;              // the aircraft's settings file
    int placements = 0;                // "positioning aircraft at" lines seen
    std::vector<std::string> saves;    // the settings file after each save
    struct News {
        bool placed = false;           // a new placement (placements counts it)
        bool saved = false;            // a new save (the last of saves)
    };
    // Reads the log again and says what is new.
    News read()
    {
        News news;
        const std::string log = zrtest_readfile("zr.log");
        const int p = logcount(log, "positioning aircraft at");
        if (p > placements) placements = p, news.placed = true;
        if (logcount(log, "saving aircraft config file " + settings + "=ok") > (int)saves.size()) {
            saves.push_back(zrtest_readfile(settings));
            news.saved = true;
        }
        return news;
    }
};
