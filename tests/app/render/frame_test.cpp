// A whole frame of the isle from the pilot's place: sky, ground, the glider and its shadow,
// the readings; written as a picture into the build tree for a look.
#include <filesystem>

#include "support/zrtestgl.h"
#include "isle.h"

namespace {

class RenderIsle : public ZrTempDir {
protected:
    IsleScene scene;
    static const int W = 480, H = 300;
    void SetUp() override
    {
        ZrTempDir::SetUp();
        std::string why;
        ASSERT_TRUE(scene.open(zrtest_sourcedir(), W, H, &why)) << why;
    }
    void TearDown() override
    {
        scene.close();
        ZrTempDir::TearDown();
    }
};

struct Rgb {
    int r, g, b;
};

Rgb at(const std::vector<uint8_t>& px, int w, int x, int y)
{
    const uint8_t* p = &px[((size_t)y * w + x) * 4];
    return {p[0], p[1], p[2]};
}

void writebmp(const std::string& path, const std::vector<uint8_t>& rgba, int w, int h)
{
    std::string f = "BM" + zrtest_i32(54 + w * h * 3) + zrtest_i32(0) + zrtest_i32(54) +
                    zrtest_i32(40) + zrtest_i32(w) + zrtest_i32(h) + std::string("\1\0\x18\0", 4) +
                    std::string(24, 0);
    for (int i = 0; i < w * h; i++) f += {(char)rgba[i * 4 + 2], (char)rgba[i * 4 + 1], (char)rgba[i * 4]};
    zrtest_writefile(path, f);
}

int brightness(Rgb c) { return c.r + c.g + c.b; }

}   // namespace

TEST_F(RenderIsle, PilotSeesSkyGroundGliderShadowAndReadings)
{
    scene.frame();
    const std::vector<uint8_t> px = scene.pixels();
    std::filesystem::create_directories(zrtest_binarydir() + "/screenshots");
    writebmp(zrtest_binarydir() + "/screenshots/render_isle.bmp", px, W, H);
    auto pixel = [&](int x, int y) { return at(px, W, x, y); };

    // Sky across the top: blue over red.
    for (int x = 0; x < W; x += 40) {
        const Rgb c = pixel(x, H - 2);
        EXPECT_GT(c.b, c.r + 40) << x;
    }
    // The glider where the camera looks: its red body or yellow wing, lit.
    const Rgb centre = pixel(W / 2, H / 2);
    EXPECT_GT(centre.r, 80);
    EXPECT_GT(centre.r, centre.b + 40);
    // Ground under the horizon: not the sky's blue, not black.
    const float* p = scene.a.model_matrix + 12;
    const float* e = scene.a.viewer_position;
    float ground[3] = {p[0] - 0.5f * (e[0] - p[0]), p[1] - 0.5f * (e[1] - p[1]), p[2]};   // beyond it
    ground[2] = zrcollision_groundheight(&zrcollision_world, ground, nullptr);
    float gx, gy;
    scene.project(ground, &gx, &gy);
    ASSERT_TRUE(gx > 0 && gx < W && gy > 20 && gy < H / 2) << gx << " " << gy;
    const Rgb g = pixel(int(gx), int(gy));
    EXPECT_LT(g.b, g.r + g.g) << g.r << " " << g.g << " " << g.b;
    EXPECT_GT(brightness(g), 90);

    // The shadow right under the glider is darker than the same place without it.
    float under[3] = {p[0] - 0.2f, p[1], p[2]};
    under[2] = zrcollision_groundheight(&zrcollision_world, under, nullptr);
    float sx, sy;
    scene.project(under, &sx, &sy);
    const Rgb shadowed = pixel(int(sx), int(sy));
    // The readings at the bottom left: white text.
    int white = 0;
    for (int y = 1; y < 14; y++)
        for (int x = 3; x < 200; x++) {
            const Rgb c = pixel(x, y);
            white += c.r > 200 && c.g > 200 && c.b > 200;
        }
    EXPECT_GT(white, 40);

    std::memset(scene.a.shadow_quad, 0, sizeof scene.a.shadow_quad);
    scene.g.show_velocity = scene.g.show_height = scene.g.show_altitude = scene.g.show_fps = 0;
    scene.frame();
    const std::vector<uint8_t> bare = scene.pixels();
    const Rgb lit = at(bare, W, int(sx), int(sy));
    EXPECT_LT(brightness(shadowed) + 60, brightness(lit)) << sx << " " << sy;
    int whitebare = 0;
    for (int y = 1; y < 14; y++)
        for (int x = 3; x < 200; x++) {
            const Rgb c = at(bare, W, x, y);
            whitebare += c.r > 200 && c.g > 200 && c.b > 200;
        }
    EXPECT_LT(whitebare, white / 4);
}

// The scenery and the aircraft draw from buffer objects where the driver has them: the frame
// is the one arrays in memory give, pixel for pixel.
TEST_F(RenderIsle, BufferObjectsDrawTheSameFrameAsArraysInMemory)
{
    ASSERT_TRUE(zrglcaps.vertexbufferobject) << "the driver has no buffer objects";
    auto frame = [&](bool buffers) {
        zrglcaps.vertexbufferobject = buffers;
        scene.frame();
        return scene.pixels();
    };
    const std::vector<uint8_t> inmemory = frame(false);
    const std::vector<uint8_t> buffered = frame(true);
    EXPECT_TRUE(zrgeometry_hasbuffers(TheSceneryState.objects->geometry));
    bool aircraft = false;
    for (const object* part = scene.a.part_list; part; part = part->next)
        aircraft = aircraft || zrgeometry_hasbuffers(part->mesh);
    EXPECT_TRUE(aircraft);
    size_t differ = 0;
    for (size_t i = 0; i < inmemory.size(); i++) differ += inmemory[i] != buffered[i];
    EXPECT_EQ(differ, 0u);
}
