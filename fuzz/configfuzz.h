// Shared by the settings file fuzzers: a folder of their own to work in, and file access.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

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
