// Scenery files: every statement, the defaults a file leaves standing, bad lines, objects and
// their offsets, the texture shaping done once, the sky textures and lists, and the collision
// tree that becomes the dynamics' ground.
#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/gamestate.h"
#include "app/world/scenery.h"
#include "dynamics/simulation.h"
#include "engine/collision/zrcollision.h"
#include "engine/geometry/zrgeometry.h"
#include "engine/gl/zrgltexture.h"
#include "engine/system/zrsystem.h"
#include "support/zrtestgl.h"
#include "worldstate.h"

namespace {

// Writes small scenery, object and bitmap files, has SceneryLoad read them into the program's
// global records, and compares fields, log lines, texture bytes and ground heights with values
// worked out by hand. Its tests share those globals, so both fixtures save them before a test and
// put them back after it. The file tests go through load or reload; the sky tests skip the files,
// set a few fields themselves and build textures first, then display lists, which they draw and
// read back as pixels.
SceneryState& S = TheSceneryState;
// Also a shared global: the VIEWER limits and the size of the procedural sky textures live here
// and not in the scenery record.
GameState& G = TheGameState;

// A floor of two triangles, 20 m square around (0, 0) at height z.
std::string floorobj(float z)
{
    char text[512];
    // Vertices 0 to 3 run counterclockwise seen from above and both triangles share the diagonal
    // 0-2, so the square has no gap at its middle, where the tests measure heights.
    std::snprintf(text, sizeof text,
                  "g floor\nf v\nv -10 -10 %g\nv 10 -10 %g\nv 10 10 %g\nv -10 10 %g\n"
                  "t 0 1 2\nt 0 2 3\n", z, z, z, z);
    return text;
}

// Fixture for tests that load scenery files by relative path from a temporary directory. It needs
// no GL window: what it checks are records, texture bytes in memory and the collision tree.
class Scenery : public ZrTempDir {
protected:
    ZrWorldState found;
    void SetUp() override
    {
        ZrTempDir::SetUp();
        found.save();
    }
    // Writes the .geo text and loads it. Object files are looked up in the folder of the scenery's
    // name, so a test that wants them writes them there before calling this.
    void load(const std::string& name, const std::string& geo)
    {
        std::filesystem::create_directories("scenery/" + name);
        zrtest_writefile("scenery/" + name + ".geo", geo);
        reload(name);
    }
    // Loads by name without writing anything, which serves two cases: a scenery that has no file,
    // and a second load of one already on disk.
    void reload(const std::string& name)
    {
        std::snprintf(S.name, sizeof S.name, "%s", name.c_str());
        SceneryLoad(&G, &S);
    }
    void TearDown() override
    {
        // The reverse of SetUp. Restoring first frees what the test loaded and only then copies
        // the saved records back; copied back earlier, they would overwrite the pointers to the
        // objects still to be freed.
        found.restore();
        ZrTempDir::TearDown();
    }
};

TEST_F(Scenery, EveryStatementReachesItsField)
{
    // The object files must exist before load reads the OBJECT lines. Each floor has its own
    // height, 2, 5 and 8 m, so a measured height tells which object was hit.
    std::filesystem::create_directories("scenery/all");
    zrtest_writefile("scenery/all/floor.obj", floorobj(2));
    zrtest_writefile("scenery/all/roof.obj", floorobj(5));
    zrtest_writefile("scenery/all/rotor.obj", floorobj(8));
    zrtest_writefile("scenery/all/pond.obj",
                     "g water\nf v\ndiffuse 0.2 0.3 0.8 0.5\nv 0 0 1\nv 1 0 1\nv 0 1 1\nq 3 0 1 2\n");
    load("all",
         "// a comment line\r\n"
         "SCENERY 8001\r\n"
         "SKY 400 6 texture/c.bmp\r\n"
         "GROUND GRASS 12 texture/g.bmp unused\r\n"
         "CLOUD 0.6 0.4\r\n"
         "FOV 0.3 4.5\r\n"
         "CUBE 2 3 4\r\n"
         "VIEWER 6 0.25 1.25 4 250\r\n"
         "START_POSITION 1 2 3 90 4 5 6\r\n"
         "START_POSITION 7 8 9 180 10 11 12\r\n"
         "START_POSITION 13 14 15 270 16 17 18\r\n"
         "POSITION 10 0 0\r\n"
         "OBJECT floor.obj static 0 0 0 1 0 0 0\r\n"
         "OBJECT rotor.obj rotor 90 1 0 0 40 30 12\r\n"
         "OBJECT pond.obj static 0 0 0 1 0 0 0\r\n"
         "POSITION 0 0 0\r\n"
         "OBJECT roof.obj static 0 0 0 1 0 0 0\r\n"
         " OBJECT floor.obj static 0 0 0 1 0 0 0\r\n");

    // Five lines mention OBJECT but four objects count: the last one begins with a space and is
    // not taken as a statement. The text also ends its lines in CR LF, which must not spoil the
    // last word of a line.
    EXPECT_NE(zrtest_logline("loading scenery scenery/all.geo=4 objects"), nullptr);
    EXPECT_NE(zrtest_logline("  1 transparent geometries"), nullptr);
    EXPECT_EQ(S.world_size, 8001);
    // Half of 8001 is 4000.5; the half size is a whole number and drops the fraction.
    EXPECT_EQ(S.half_size, 4000);
    EXPECT_EQ(S.cloud_height, 400);
    EXPECT_EQ(S.cloud_repeat, 6);
    EXPECT_EQ(S.ground_type, (int32_t)SceneryGroundPlane);
    EXPECT_EQ(S.ground_repeat, 12);
    EXPECT_FLOAT_EQ(S.cloud_density, 0.6f);
    EXPECT_FLOAT_EQ(S.cloud_exponent, 0.4f);
    EXPECT_FLOAT_EQ(S.fov_base, 0.3f);
    EXPECT_FLOAT_EQ(S.fov_factor, 4.5f);
    EXPECT_EQ(S.cube[0], 2);
    EXPECT_EQ(S.cube[2], 4);
    const float viewer[5] = {6, 0.25f, 1.25f, 4, 250};
    for (int k = 0; k < 5; k++) EXPECT_EQ(G.viewer_limits[k], viewer[k]);
    ASSERT_EQ(S.start_count, 3);
    EXPECT_EQ(S.start_positions[2][0], 13);
    EXPECT_EQ(S.start_headings[1], 180);
    EXPECT_EQ(S.start_viewers[0][2], 6);
    // Three starts were read, yet the chosen one is the first.
    EXPECT_EQ(S.start_index, 0);

    // Four objects in file order; the offset moved only the static ones after it.
    SceneryObject* o = S.objects;
    ASSERT_NE(o, nullptr);
    float p[3];
    zrgeometry_getvertexposition(o->geometry, 0, p);
    EXPECT_EQ(p[0], 0);   // -10 + 10
    // The offset is both added to the vertices and kept in the geometry, so the shift can be told
    // from the file's own coordinates.
    EXPECT_EQ(o->geometry->offset[0], 10);
    EXPECT_STREQ(o->path, "scenery/all/floor.obj");
    o = o->next;
    EXPECT_EQ(o->speed, 90);
    // The last three numbers of the OBJECT line, 40 30 12, are the centre; the four before them
    // are the speed, 90, and 1 0 0.
    EXPECT_EQ(o->centre[1], 30);
    zrgeometry_getvertexposition(o->geometry, 0, p);
    EXPECT_EQ(p[0], -10);
    // POSITION 10 0 0 was in force when the rotor was read, but a turning object takes no offset.
    EXPECT_EQ(o->geometry->offset[0], 0);
    o = o->next;
    // The pond counts as transparent through the fourth diffuse value, 0.5. The entry after the
    // last one holds a null mesh, which marks the end of the list.
    ASSERT_EQ(S.transparent_count, 1);
    EXPECT_EQ(S.transparent_meshes[0].mesh, o->geometry);
    EXPECT_EQ(S.transparent_meshes[1].mesh, nullptr);
    o = o->next;
    zrgeometry_getvertexposition(o->geometry, 0, p);
    // POSITION 0 0 0 replaced the earlier offset. Were offsets summed, the roof would start at 0
    // instead of -10.
    EXPECT_EQ(p[0], -10);
    EXPECT_EQ(o->next, nullptr);

    // The static objects are the ground; the turning one at 8 m is not.
    EXPECT_EQ(ContactProbe, zrcollision_probeworld);
    // At x = 5 the floor (x from 0 to 20, 2 m), the roof (-10 to 10, 5 m) and the rotor (-10 to
    // 10, 8 m) all lie below z = 20. The answer 5 means the highest static surface wins.
    const float above[3] = {5, 0, 20};
    EXPECT_FLOAT_EQ(zrcollision_groundheight(&zrcollision_world, above, nullptr), 5);
    // x = 15 is past the roof's edge and over the floor only because of its offset of 10;
    // unshifted, the floor would end at x = 10.
    const float east[3] = {15, 0, 4};
    EXPECT_FLOAT_EQ(zrcollision_groundheight(&zrcollision_world, east, nullptr), 2);
}

TEST_F(Scenery, MissingLinesAndFilesKeepTheDefaults)
{
    reload("nothing");   // no file at all
    // The load is logged and completes even when the file cannot be opened.
    EXPECT_NE(zrtest_logline("loading scenery scenery/nothing.geo=0 objects"), nullptr);
    EXPECT_EQ(S.objects, nullptr);
    EXPECT_EQ(S.world_size, 8000);
    EXPECT_EQ(S.half_size, 4000);
    EXPECT_EQ(S.ground_type, (int32_t)SceneryGroundSolid);
    EXPECT_EQ(S.ground_repeat, 8);
    EXPECT_EQ(S.cloud_height, 350);
    EXPECT_EQ(S.cloud_repeat, 4);
    EXPECT_FLOAT_EQ(S.cloud_density, 0.7f);
    EXPECT_FLOAT_EQ(S.cloud_exponent, 0.5f);
    EXPECT_FLOAT_EQ(S.fov_base, 0.2f);
    EXPECT_FLOAT_EQ(S.fov_factor, 5.0f);
    EXPECT_EQ(S.start_count, 0);
    // The first start's viewer has a position although no start was counted, so code reading entry
    // 0 finds usable numbers.
    EXPECT_EQ(S.start_viewers[0][0], 4);
    EXPECT_EQ(S.cloud_texture, nullptr);
    // Usable pilot limits without any VIEWER line, and still a ground to stand on.
    EXPECT_EQ(G.viewer_limits[4], 300);
    EXPECT_TRUE(zrcollision_groundquadready);
    const float p[3] = {0, 0, 1};
    zrcollision_gather(&zrcollision_world, p, 2);
    // With no triangle in the tree, the gathering offers the default ground quad as its first
    // candidate.
    EXPECT_EQ(zrcollision_world.candidates[0], &zrcollision_groundquad);

    // Values a file gave last time: the VIEWER limits stay, the rest returns to the defaults.
    load("some", "VIEWER 9 9 9 9 9\nSCENERY 5000\nCUBE 7 7 7\n");
    load("other", "SKY 500\nOBJECT gone.obj static 0 0 0 1 0 0 0\n");
    EXPECT_EQ(G.viewer_limits[0], 9);
    EXPECT_EQ(S.world_size, 8000);
    // The cube keeps the 7 of the file before as well, since this file has no CUBE line.
    EXPECT_EQ(S.cube[0], 7);
    EXPECT_EQ(S.cloud_height, 500);
    // SKY 500 gives only the height; the repeat missing from the line stays at its default.
    EXPECT_EQ(S.cloud_repeat, 4);
    ASSERT_NE(S.objects, nullptr);   // a missing object file leaves an object without geometry
    EXPECT_EQ(S.objects->geometry, nullptr);
    EXPECT_EQ(S.objects->speed, 0);
}

TEST_F(Scenery, BadLinesAreLoggedAndLeaveAUsableScenery)
{
    // 80 characters are more than a word of a statement may have. The SKY line holding this word
    // is dropped whole, so its valid height of 100 is not taken either.
    const std::string longword(80, 'w');
    const std::string longname(120, 'n');
    // Each case is one file. Three outcomes occur: the line is dropped, only the bad value is
    // refused (FOV 0 3 keeps the base 0.2 but takes the factor 3), or the values before the bad
    // word stand (FOV 0.5x 3 takes 0.5 and leaves the factor at 5).
    struct {
        const char* name;
        std::string line;
        const char* logged;   // a log line that starts so, or null
        // A plain function pointer is enough: the lambdas capture nothing and read the scenery
        // through the global reference.
        bool (*check)();
    } cases[] = {
        {"a word too long", "SKY 100 2 " + longword, "scenery:  line 1: SKY ignored (a word too long",
         [] { return S.cloud_height == 350; }},
        {"a number that does not parse", "SCENERY big", "scenery:  line 1: SCENERY holds a word that is not a number",
         [] { return S.world_size == 8000; }},
        {"a number cut short", "FOV 0.5x 3", "scenery:  line 1: FOV holds a word that is not a number",
         [] { return S.fov_base == 0.5f && S.fov_factor == 5.0f; }},
        {"NaN", "CUBE nan 1 1", "scenery:  line 1: CUBE ignored",
         [] { return !std::isnan(S.cube[0]); }},
        {"infinity", "START_POSITION inf 0 0 0 0 0 0", "scenery:  line 1: START_POSITION ignored",
         [] { return std::isfinite(S.start_positions[0][0]); }},
        {"an integer out of range", "SCENERY 99999999999", "scenery:  line 1: SCENERY ignored",
         [] { return S.world_size == 8000; }},
        {"a size of zero", "SCENERY 0", "scenery:  line 1: SCENERY 0 ignored",
         [] { return S.world_size == 8000 && S.half_size == 4000; }},
        {"a near plane at the eye", "FOV 0 3", "scenery:  line 1: FOV 0 ignored",
         [] { return S.fov_base == 0.2f && S.fov_factor == 3.0f; }},
        {"an object name too long", "OBJECT " + longname + ".obj static 0 0 0 1 0 0 0",
         "scenery:  line 1: OBJECT ignored", [] { return S.objects && !S.objects->geometry; }},
        {"a lower case ground word", "GROUND solid 4 texture/none.bmp x", nullptr,
         [] { return S.ground_type == SceneryGroundPlane; }},
        {"fewer values than the format", "START_POSITION 5 6", nullptr,
         [] { return S.start_count == 1 && S.start_positions[0][1] == 6 && S.start_viewers[0][0] == 4; }},
        {"a missing object file", "OBJECT gone.obj static 5", "scenery:  line 1: object file scenery/bad/gone.obj missing",
         [] { return S.objects && !S.objects->geometry && S.objects->speed == 5; }},
        {"two SKY lines", "SKY 100 2 texture/a.bmp\nSKY 200 3", nullptr,
         [] { return S.cloud_height == 200 && S.cloud_repeat == 3; }},
        {"a line longer than any buffer", std::string(70000, 'x'), nullptr,
         [] { return S.world_size == 8000; }},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied for each case, or a message logged by an earlier one could satisfy the search
        // below.
        zrsystem_resetlog();
        load("bad", c.line + "\n");
        EXPECT_TRUE(c.check());
        if (c.logged) {
            EXPECT_NE(zrtest_logline(c.logged), nullptr);
        }
    }

    // A file name that fits its word but not the path beside a long scenery name.
    load(std::string(100, 's'), "OBJECT " + std::string(40, 'o') + ".obj static 0 0 0 1 0 0 0\n");
    // The path would be "scenery/" (8) + 100 + "/" (1) + 44 = 153 characters. The 44-character
    // file name passes as a word, so it is the joined path that is refused.
    EXPECT_NE(zrtest_logline("scenery:  line 1: object path too long"), nullptr);
    ASSERT_NE(S.objects, nullptr);
    EXPECT_EQ(S.objects->geometry, nullptr);

    std::string many;
    for (int i = 0; i < 40; i++) many += "START_POSITION " + std::to_string(i) + " 0 1 0 0 0 1\n";
    load("many", many);
    // Forty lines are offered and the count stops at 32. Entry 31 holds the x of the 32nd line, so
    // the first ones are kept and later ones do not overwrite them.
    EXPECT_EQ(S.start_count, (int32_t)SceneryMaxStarts);
    EXPECT_EQ(S.start_positions[31][0], 31);
    EXPECT_NE(zrtest_logline("scenery:  line 33: more than 32 start positions, ignored"), nullptr);
}

// An 8-bit grey bitmap of 4 x 4 texels, all of value v.
std::string greybmp(uint8_t v)
{
    std::vector<uint32_t> palette(256);
    // Entry i has i in all three colour bytes, so index 64 becomes the grey 0x404040 and a texel's
    // index is also its brightness.
    for (uint32_t i = 0; i < 256; i++) palette[i] = i * 0x010101u;
    return zrtest_bmp(8, 4, 4, std::vector<uint8_t>(16, v), palette);
}

TEST_F(Scenery, CloudsAndGroundAreShapedOnceWhateverIsLoadedBetween)
{
    std::filesystem::create_directories("texture");
    zrtest_writefile("texture/clouds.bmp", greybmp(64));
    // 48 bytes are 4 x 4 texels of three bytes. The value 200 makes the tint easy to follow: 200 x
    // 0.22 = 44, 200 x 0.6 = 120, 200 x 0.87 = 174.
    zrtest_writefile("texture/grass.bmp", zrtest_bmp(24, 4, 4, std::vector<uint8_t>(48, 200)));
    const std::string a = "SKY 350 4 texture/clouds.bmp\nGROUND GRASS 8 texture/grass.bmp x\nCLOUD 0.8 0.5\n";
    load("a", a);
    ASSERT_NE(S.cloud_texture, nullptr);
    ASSERT_NE(S.ground_texture, nullptr);
    // trunc(255 * 0.8 * (64 / 255)^0.5) = 102; the ground tint is (0.22, 0.6, 0.87).
    EXPECT_EQ(S.cloud_texture->pixels[0], 102);
    // Index 15 is the last of the 16 one-byte texels, so the shaping reached the whole image.
    EXPECT_EQ(S.cloud_texture->pixels[15], 102);
    const uint8_t tinted[3] = {44, 120, 174};
    for (int k = 0; k < 3; k++) EXPECT_EQ(S.ground_texture->pixels[k], tinted[k]);
    EXPECT_EQ(S.ground_texture->pixels[47], tinted[2]);

    // Another scenery in between, which names the same grass under a different ground type and a
    // cloud file that does not exist.
    load("b", "SKY 350 4 texture/none.bmp\nGROUND SOLID 8 texture/grass.bmp x\n");
    EXPECT_EQ(S.cloud_texture, nullptr);
    load("a", a);
    reload("a");
    // Shaped a second time, the clouds would read trunc(204 x (102 / 255)^0.5) = 129, and the
    // ground's first byte 44 x 0.22, which is 9.
    EXPECT_EQ(S.cloud_texture->pixels[0], 102);
    EXPECT_EQ(S.ground_texture->pixels[0], tinted[0]);
}

TEST_F(Scenery, CloudDensityAboveOneSaturates)
{
    std::filesystem::create_directories("texture");
    zrtest_writefile("texture/clouds.bmp", greybmp(255));
    load("dense", "SKY 350 4 texture/clouds.bmp\nCLOUD 2.0 1.0\n");
    ASSERT_NE(S.cloud_texture, nullptr);
    // 255 x 2.0 x 1 = 510 has to be capped. Merely cut to eight bits it would read 254, so the
    // exact comparison matters.
    EXPECT_EQ(S.cloud_texture->pixels[0], 255);
}

TEST_F(Scenery, SkyTexturesRunFromZenithToSkyAndFromHorizonToSky)
{
    // The size is taken from the game record, and must be set before the textures are built.
    G.gl_procedural_texture_size = 64;
    SkyBuildTextures(&S);
    ASSERT_NE(S.sky_top_texture, nullptr);
    ASSERT_NE(S.sky_around_texture, nullptr);
    const uint8_t* top = S.sky_top_texture->pixels;
    // Texel (32, 32) of a 64 x 64 image with three bytes per texel: (2048 + 32) x 3 = byte 6240.
    const uint8_t* centre = top + (32 * 64 + 32) * 3;
    EXPECT_EQ(centre[0], 5);     // 0.02 x 255
    EXPECT_EQ(centre[1], 30);
    EXPECT_EQ(centre[2], 170);
    EXPECT_EQ(top[0], 104);      // a corner is plain sky
    EXPECT_EQ(top[2], 242);
    // Half way out to 0.4 of the half diagonal: (0.5)^0.7 of the way from zenith to sky.
    const float t = std::pow(0.5f, 0.7f);
    // The half diagonal is 32 x sqrt(2) = 45.25 texels; half of 0.4 of that is 9.05, so d is 9.
    // There t is about 0.616 and the blue about 215. The tolerance of 3 covers the rounding to
    // whole texels.
    const int32_t d = int32_t(0.2f * std::sqrt(2048.0f));   // texels along a row
    const uint8_t* mid = top + (32 * 64 + 32 + d) * 3;
    EXPECT_NEAR(mid[2], (0.67f * (1 - t) + 0.95f * t) * 255, 3);
    const uint8_t* around = S.sky_around_texture->pixels;
    EXPECT_EQ(around[0], 165);   // 0.65 x 255: the horizon at row 0
    EXPECT_EQ(around[2], 198);
    const uint8_t* last = around + 63 * 64 * 3;
    // The blend divides by 64 rows, not 63, so the top row stops just short of the sky colour:
    // 0.947 x 255 is about 241.6.
    EXPECT_NEAR(last[2], (0.78f + (0.95f - 0.78f) * 63 / 64) * 255, 1);
    G.gl_procedural_texture_size = 0;
}

// Fixture for tests that draw the sky in a GL window and read pixels back.
class SkyLists : public ZrGlTest {
protected:
    ZrWorldState found;
    void SetUp() override
    {
        // Saved before the GL set-up and restored after its tear-down, the other way round from
        // the file tests, so changes the GL fixture makes to these globals are undone too.
        found.save();
        ZrGlTest::SetUp();
    }
    void TearDown() override
    {
        ZrGlTest::TearDown();
        found.restore();
    }
    // The sky of a 4000 m world with clouds at 350 m, its textures n texels a side, under a
    // clear sky: clouds of alpha 0 everywhere.
    void buildsky(int32_t n)
    {
        G.gl_procedural_texture_size = n;
        S.world_size = 4000;
        S.cloud_height = 350;
        S.cloud_repeat = 4;
        S.cloud_texture = zrgl_createtexture("clouds", zrgl_formatalpha, 4, 4, zrgl_filterlinear,
                                             zrgl_wraprepeat, zrgl_wraprepeat, 0);
        // Textures first: the lists built next draw with them.
        SkyBuildTextures(&S);
        SkyBuildLists(&G, &S);
    }
};

TEST_F(SkyLists, TheSkyListDrawsTheZenithOverheadAndTheCloudListExists)
{
    buildsky(64);
    EXPECT_TRUE(glIsList(SkyListSky));
    EXPECT_TRUE(glIsList(SkyListClouds));

    // Looking straight up from the ground at the middle: the zenith's deep blue.
    glViewport(0, 0, size, size);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-0.1, 0.1, -0.1, 0.1, 0.2, 20000);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // GL looks along -z by default; half a turn about x points the view along +z, straight up in a
    // world whose z is height.
    glRotatef(180, 1, 0, 0);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glCallList(SkyListSky);
    std::vector<uint8_t> pixel = readpixels(size / 2, size / 2, 1, 1);
    // Filtered between the middle texels, so a little paler than the zenith itself.
    EXPECT_NEAR(pixel[0], 5, 14);
    EXPECT_NEAR(pixel[2], 170, 14);
    EXPECT_GT(pixel[2], 8 * pixel[0]);
    G.gl_procedural_texture_size = 0;
}

TEST_F(SkyLists, TheBandAroundShowsTheColoursOfItsTextureFromTheHorizonUp)
{
    const int32_t n = 64;
    buildsky(n);

    // From the middle of the ground along x, up to a quarter of the distance ahead.
    const double b = 0.25;
    glViewport(0, 0, size, size);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-b, b, -b, b, 1, 20000);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(0, 0, 0, 1, 0, 0, 0, 0, 1);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glCallList(SkyListSky);

    // The band stands at 0.98 of the world size and reaches 2.3 cloud heights up; a share of
    // its height shows the texture's row at that share.
    const float R = 0.98f * 4000, top = 2.3f * 350;
    for (float share : {0.03f, 0.3f, 0.6f, 0.95f}) {
        // Height over distance at this share of the band. For 0.3 it is 0.0616, which the next
        // line maps to 0.623 of the window's height; slope 0, the horizon, falls in the middle.
        const double slope = share * top / R;
        const int y = int((slope / b + 1) / 2 * size);
        const std::vector<uint8_t> pixel = readpixels(size / 2, y, 1, 1);
        // Share 0.3 of 64 rows is 19.2, so row 19. Its first texel stands for the row, as the
        // band's colour changes with height only.
        const uint8_t* texel = S.sky_around_texture->pixels + (size_t)(share * n) * n * 3;
        for (int c = 0; c < 3; c++) EXPECT_NEAR(pixel[c], texel[c], 3) << share << " " << c;
    }
    G.gl_procedural_texture_size = 0;
}

}   // namespace
