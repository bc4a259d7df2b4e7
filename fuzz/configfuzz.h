// Shared by the settings file fuzzers: a folder of their own to work in, and file access.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/config/config.h"

// The files and the log go to a fresh folder, never where the fuzzer was started.
inline void configfuzz_enterfolder(const char* pattern)
{
    static std::string folder;
    if (!folder.empty()) return;
    std::string name = pattern;
    if (!mkdtemp(name.data()) || chdir(name.c_str()) != 0) abort();
    folder = name;
    atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    });
}

inline void configfuzz_writefile(const char* path, const uint8_t* data, size_t size)
{
    FILE* f = fopen(path, "wb");
    if (!f) abort();
    if (size) fwrite(data, 1, size, f);
    fclose(f);
}

inline std::string configfuzz_readfile(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Every row of the table within what the loader accepts; the numbers, in table order.
inline std::vector<double> configfuzz_checktable(const ConfigEntry* table)
{
    std::vector<double> values;
    for (const ConfigEntry* row = table; row->value_type != ConfigEnd; row++) {
        if (row->value_type == ConfigString) {
            const char* s = static_cast<const char*>(row->target);
            if (strnlen(s, row->size) >= (size_t)row->size) abort();
            if (row->rule == ConfigRuleFileName && !ConfigNameIsPlain(s)) abort();
            continue;
        }
        double v = row->value_type == ConfigInt ? *static_cast<int32_t*>(row->target)
                                                : *static_cast<float*>(row->target);
        bool isfloat = row->value_type == ConfigFloat;
        double lowest = isfloat ? (float)row->lowest : row->lowest;
        double highest = isfloat ? (float)row->highest : row->highest;
        if (!std::isfinite(v) || v < lowest || v > highest) abort();
        values.push_back(v);
    }
    return values;
}
