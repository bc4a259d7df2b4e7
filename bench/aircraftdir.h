// A temporary working directory holding the shipped aircraft models (and any extra models
// given as text), with the shipped sceneries and textures linked in; it is the current
// directory while it lives, and removed with everything in it at the end.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

inline const char* const ShippedAircraft[] = {"glider", "cap232", "aerion", "pellora", "jumpjet"};

inline std::string benchreadfile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

struct aircraftdir {
    // extra: (name, .dns text) of models written beside the shipped ones.
    explicit aircraftdir(const std::vector<std::pair<std::string, std::string>>& extra = {})
    {
        static int made = 0;
        dir = std::filesystem::temp_directory_path() /
              ("zrbench." + std::to_string(getpid()) + "." + std::to_string(++made));
        std::filesystem::create_directories(dir / "aircraft");
        for (const char* name : ShippedAircraft)
            std::ofstream(dir / "aircraft" / (std::string(name) + ".dns"), std::ios::binary)
                << benchreadfile(std::string(ZR_SOURCE_DIR) + "/data/aircraft/" + name + ".dns");
        for (const auto& [name, text] : extra)
            std::ofstream(dir / "aircraft" / (name + ".dns"), std::ios::binary) << text;
        for (const char* sub : {"scenery", "texture"})
            std::filesystem::create_directory_symlink(std::string(ZR_SOURCE_DIR) + "/data/" + sub, dir / sub);
        std::filesystem::current_path(dir);
    }
    ~aircraftdir() { std::filesystem::remove_all(dir); }
    aircraftdir(const aircraftdir&) = delete;
    aircraftdir& operator=(const aircraftdir&) = delete;
    std::filesystem::path dir;
};
