// The pilot's view of the shipped sceneries, rendered by sceneryview on a real OpenGL context:
// sky above, ground below on the isle; a closed room in the house.
#include "support/zrtest.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

struct picture {
    int32_t width = 0, height = 0;
    std::string bytes;
    // Mean red, green, blue (0..255) of the rows from y0 to y1 (0 at the bottom).
    void mean(int y0, int y1, double* rgb) const
    {
        const int32_t row = (width * 3 + 3) & ~3;
        rgb[0] = rgb[1] = rgb[2] = 0;
        for (int y = y0; y < y1; y++)
            for (int x = 0; x < width; x++)
                for (int c = 0; c < 3; c++)
                    rgb[2 - c] += (uint8_t)bytes[54 + (size_t)y * row + x * 3 + c];
        for (int c = 0; c < 3; c++) rgb[c] /= double(width) * (y1 - y0);
    }
};

picture view(const std::string& name, const std::string& options)
{
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    const std::string tool = (self.parent_path().parent_path() / "tools/sceneryview/sceneryview").string();
    int status = -1;
    zrtest_run(tool + " " + zrtest_sourcedir() + "/data " + name + " view.bmp --size 96x64 " + options + " 2>&1", &status);
    EXPECT_EQ(status, 0);
    picture p;
    p.bytes = zrtest_readfile("view.bmp");
    if (p.bytes.size() < 54) return p;
    std::memcpy(&p.width, &p.bytes[18], 4);
    std::memcpy(&p.height, &p.bytes[22], 4);
    return p;
}

class SceneryView : public ZrTempDir {};

TEST_F(SceneryView, FromTheRunwayTheSkyIsBlueAboveTheGreenField)
{
    picture p = view("isle", "--start 0 --fov 0.25");
    ASSERT_EQ(p.width, 96);
    double top[3], bottom[3];
    p.mean(56, 64, top);
    p.mean(0, 10, bottom);
    EXPECT_GT(top[2], top[0] + 40) << "sky";
    EXPECT_GT(bottom[1], bottom[2] + 30) << "grass";
    EXPECT_GT(bottom[1], 60);
}

TEST_F(SceneryView, InTheHouseTheViewEndsAtWallsAndCeiling)
{
    picture p = view("house", "--start 0 --fov 0.1");
    ASSERT_EQ(p.width, 96);
    double top[3], bottom[3];
    p.mean(56, 64, top);
    p.mean(0, 10, bottom);
    // A pale ceiling, no blue sky; a brown wooden floor.
    EXPECT_GT(top[0], 150);
    EXPECT_LT(top[2], top[0] + 10);
    EXPECT_GT(bottom[0], bottom[2] + 30);
}

}   // namespace
