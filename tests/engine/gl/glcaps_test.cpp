// OpenGL capability detection: the lines it logs and the flags it sets, against drivers this
// machine does not have (played by a small stand-in) and against the real Mesa context.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>

#include "engine/gl/zrgl.h"
#include "engine/platform/zrplatform.h"
#include "engine/system/zrsystem.h"
#include "support/zrtest.h"

#ifndef GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT
// The anisotropy limit comes from an extension, so a plain GL header may not define it, and
// fgetfloatv needs the value to recognise the query.
#define GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT 0x84FF
#endif

namespace {

// A driver described by its strings, limits and the entry points it lacks.
struct fakedriver {
    // The defaults describe a plain driver with no extensions and every entry point present, so a
    // test sets only what it is about.
    std::string vendor = "Vendor", renderer = "Renderer", version = "1.1";
    std::string extensions, wgl;
    // Kept apart from the wgl string because having no WGL string at all (fwgl gives null) differs
    // from having an empty one.
    bool haswgl = false;
    int32_t viewport[2] = {4096, 4096};
    int32_t texturesize = 4096;
    float anisotropy = 8.0f;
    std::set<std::string> missing;
};
// Shared by the plain functions below, which cannot carry state of their own. A test changes it
// first and then runs detection.
fakedriver fake;

// The pointers lead into the strings of fake and hold only until those strings are next changed.
// Names other than these four give null.
const char* fgetstring(uint32_t name)
{
    switch (name) {
    case GL_VENDOR: return fake.vendor.c_str();
    case GL_RENDERER: return fake.renderer.c_str();
    case GL_VERSION: return fake.version.c_str();
    case GL_EXTENSIONS: return fake.extensions.c_str();
    }
    return nullptr;
}
// The viewport query fills two integers and the texture size one. For any other name the output is
// left as the caller had it.
void fgetintegerv(uint32_t name, int32_t* v)
{
    if (name == GL_MAX_VIEWPORT_DIMS) v[0] = fake.viewport[0], v[1] = fake.viewport[1];
    if (name == GL_MAX_TEXTURE_SIZE) v[0] = fake.texturesize;
}
void fgetfloatv(uint32_t name, float* v)
{
    if (name == GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT) v[0] = fake.anisotropy;
}
// Every name not listed as missing gets the same non-null address. It is enough for a presence
// test, but it points to a char, so it must never be called as a function.
void* fgetproc(const char* name)
{
    static char somewhere;
    return fake.missing.count(name) ? nullptr : &somewhere;
}
const char* fwgl()
{
    return fake.haswgl ? fake.wgl.c_str() : nullptr;
}
const zrgldriver fakegl = {fgetstring, fgetintegerv, fgetfloatv, fgetproc, fwgl};

// Runs detection against the fake driver. Each test describes a driver in fake, calls detect(),
// then compares the returned log and the flags in the global zrglcaps. Tests that need the real
// driver undo the replacement with zrgl_setdriver(nullptr).
class GlCaps : public ZrTempDir {
protected:
    void SetUp() override
    {
        ZrTempDir::SetUp();
        // Saved before anything is changed, so TearDown can put back the exact state the test
        // found.
        saved = zrglcaps;
        fake = fakedriver();
        zrgl_setdriver(&fakegl);
        zrsystem_resetlog();
    }
    void TearDown() override
    {
        zrgl_setdriver(nullptr);
        zrglcaps = saved;   // the limits a test set must not reach the next one
        ZrTempDir::TearDown();
    }
    zrglcaps_t saved;
    // Emptying the log first makes the returned text that of this one pass, even when a test
    // detects several times.
    std::string detect()
    {
        zrsystem_resetlog();
        zrgl_detectextensions();
        return zrtest_readfile("zr.log");
    }
};

}   // namespace

TEST_F(GlCaps, LogsTheDriverAndTheDetectedExtensionsInOrder)
{
    fake.extensions =
        "GL_EXT_compiled_vertex_array GL_ARB_multitexture GL_EXT_point_parameters "
        "GL_ARB_vertex_buffer_object GL_EXT_paletted_texture GL_EXT_separate_specular_color "
        "GL_EXT_texture_filter_anisotropic";
    fake.haswgl = true;
    fake.wgl = "WGL_ARB_pixel_format WGL_EXT_swap_control";
    // The stencil depth in the limits line is taken from zrglcaps, not asked of the driver, so it
    // is set here by hand.
    zrglcaps.stencilbits = 8;
    std::string log = detect();
    // The whole text is compared, so order and spacing count: the driver's raw strings come first,
    // then the detected names, then the texture reduction. That last line relies on
    // zrglcaps.maxtexturesize being 2048 when the test starts.
    EXPECT_EQ(log,
              "gl:  vendor=Vendor,  renderer=Renderer,  version=1.1\n"
              "gl:  (viewport=4096x4096)  (texturesize=4096)  (stencil=8)\n"
              "gl:  extensions=" + fake.extensions + "\n"
              "wgl:  extensions=" + fake.wgl + "\n"
              "gl:  extensions=(lockarrays) (multitexture) (pointparameter) (vertexbufferobject) "
              "(paletted texture) (separate color) (anisotropic filter of 8.00) \n"
              "wgl:  extensions=(wglpixelformat) (swapcontrol) \n"
              "gl:  reducing max texture size from 4096 to 2048\n");
    // With flags of 0 or 1, a sum of 7 means that all seven are set.
    EXPECT_EQ(zrglcaps.lockarrays + zrglcaps.multitexture + zrglcaps.pointparameters +
                  zrglcaps.vertexbufferobject + zrglcaps.palettedtexture +
                  zrglcaps.separatespecular + zrglcaps.anisotropic,
              7);
    EXPECT_EQ(zrglcaps.wglpixelformat, 1);
    // WGL_ARB_render_texture is not in the fake's WGL string, so this flag stays 0 while its two
    // neighbours are set.
    EXPECT_EQ(zrglcaps.wglrendertexture, 0);
    EXPECT_EQ(zrglcaps.swapcontrol, 1);
    EXPECT_FLOAT_EQ(zrglcaps.maxanisotropy, 8.0f);
    EXPECT_EQ(zrglcaps.maxviewportwidth, 4096);
}

TEST_F(GlCaps, EntryPointsDecideTheFlags)
{
    fake.extensions = "GL_ARB_multitexture GL_EXT_paletted_texture";
    // Only the first three multitexture entry points are needed.
    fake.missing = {"glMultiTexCoord3fARB", "glColorSubTableEXT"};
    std::string log = detect();
    EXPECT_EQ(zrglcaps.multitexture, 1);
    // The extension is named in the string, yet one missing entry point is enough to turn the flag
    // off and keep its name out of the logged list.
    EXPECT_EQ(zrglcaps.palettedtexture, 0);
    EXPECT_NE(log.find("gl:  extensions=(multitexture) \n"), std::string::npos);

    // Assigning replaces the whole set, so glColorSubTableEXT is present again and only the
    // multitexture entry point is missing.
    fake.missing = {"glActiveTextureARB"};
    detect();
    EXPECT_EQ(zrglcaps.multitexture, 0);
}

TEST_F(GlCaps, EachPassDetectsAnew)
{
    fake.extensions = "GL_ARB_vertex_buffer_object";
    detect();
    EXPECT_EQ(zrglcaps.vertexbufferobject, 1);
    fake.extensions = "GL_ARB_multitexturefoo";   // a name inside a longer one counts
    detect();
    // The new string no longer names the extension, so the 1 left by the first pass has to be
    // cleared.
    EXPECT_EQ(zrglcaps.vertexbufferobject, 0);
    EXPECT_EQ(zrglcaps.multitexture, 1);
}

TEST_F(GlCaps, SoftwareRendererByName)
{
    // The match ignores case and position but needs the whole word: "Foo GENERIC bar" counts,
    // "Gener" does not.
    const struct {
        const char* renderer;
        int flag;
    } cases[] = {
        {"GDI Generic", 1}, {"generic", 1}, {"Foo GENERIC bar", 1}, {"llvmpipe", 0}, {"Gener", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.renderer);
        // Starts from the opposite value, so the check passes only if detection writes the flag
        // both ways, to 1 and to 0.
        zrglcaps.softwarerenderer = 1 - c.flag;
        fake.renderer = c.renderer;
        std::string log = detect();
        EXPECT_EQ(zrglcaps.softwarerenderer, c.flag);
        EXPECT_EQ(log.find("gl:  software rendering\n") != std::string::npos, c.flag == 1);
    }
}

// Rasterising on the processor, anisotropic filtering costs nearly all of a frame's time.
TEST_F(GlCaps, NoAnisotropicFilterOnProcessorRasterisers)
{
    const struct {
        const char* renderer;
        int anisotropic;
    } cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", 0}, {"softpipe", 0}, {"Mesa Intel(R) UHD Graphics", 1},
        {"AMD Radeon (radeonsi, navi)", 1},
    };
    // The extension is offered in every case, so a flag of 0 can only come from the renderer's
    // name.
    fake.extensions = "GL_EXT_texture_filter_anisotropic";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.renderer);
        fake.renderer = c.renderer;
        std::string log = detect();
        EXPECT_EQ(zrglcaps.anisotropic, c.anisotropic);
        EXPECT_EQ(log.find("gl:  no anisotropic filter on a processor rasteriser\n") != std::string::npos,
                  c.anisotropic == 0);
    }
}

TEST_F(GlCaps, ApplicationLimitReducesTheTextureSize)
{
    // The result is the smaller of the two limits, and the reduction is logged only when the
    // application's is strictly smaller: 512 against 4096 logs, 4096 against 4096 does not.
    const struct {
        int32_t app, driver, result;
        bool logged;
    } cases[] = {{512, 4096, 512, true}, {8192, 4096, 4096, false}, {4096, 4096, 4096, false}};
    for (const auto& c : cases) {
        // maxtexturesize is the application's wish and is only read; glmaxtexturesize receives the
        // result.
        zrglcaps.maxtexturesize = c.app;
        fake.texturesize = c.driver;
        std::string log = detect();
        EXPECT_EQ(zrglcaps.glmaxtexturesize, c.result);
        // The limits line shows the driver's value before the reduction.
        EXPECT_NE(log.find("(texturesize=" + std::to_string(c.driver) + ")"), std::string::npos);
        EXPECT_EQ(log.find("gl:  reducing max texture size from 4096 to 512\n") != std::string::npos,
                  c.logged);
    }
    zrglcaps.maxtexturesize = 2048;
}

TEST_F(GlCaps, LongAndMissingStringsAreKeptWithinTheirFields)
{
    fake.vendor = std::string(300, 'v');
    // The extension name starts at character 9001, well past the 8188 characters that are kept.
    fake.extensions = std::string(9000, 'x') + " GL_ARB_vertex_buffer_object";
    detect();
    EXPECT_EQ(strlen(zrglcaps.vendor), 127u);
    EXPECT_EQ(strlen(zrglcaps.extensions), 8188u);
    // Names past the kept copy are still found in the driver's own string.
    EXPECT_EQ(zrglcaps.vertexbufferobject, 1);
    // The fake has no WGL string by default, and a null one is recorded as this word. A null
    // vendor, below, becomes an empty string instead.
    EXPECT_STREQ(zrglcaps.wglextensions, "none");

    // fakegl is constant, so a copy is changed. Its extension string is null too, which must clear
    // the flag set by the pass before.
    zrgldriver nostrings = fakegl;
    nostrings.getstring = [](uint32_t) -> const char* { return nullptr; };
    zrgl_setdriver(&nostrings);
    detect();
    EXPECT_STREQ(zrglcaps.vendor, "");
    EXPECT_EQ(zrglcaps.vertexbufferobject, 0);
}

TEST_F(GlCaps, ModeFilterAgainstAFixedModeList)
{
    zrgl_setdriver(nullptr);
    // Traced through: 1024x768 at 32 bits and 60 or 62 Hz falls within 4 Hz of the 16-bit entry
    // and is dropped despite its better colours, while 75 Hz is far enough away to stay. 4096x2160
    // exceeds the 2048 viewport set below.
    const zrdisplaymode modes[] = {
        {1024, 768, 16, 60}, {1024, 768, 32, 60}, {1024, 768, 32, 62}, {1024, 768, 32, 75},
        {800, 600, 8, 60},   {600, 400, 32, 60},  {1366, 768, 32, 60}, {1280, 1024, 32, 85},
        {640, 480, 32, 50},  {1920, 1440, 32, 60}, {4096, 2160, 32, 60},
    };
    zrplatform_setdisplaymodes(modes, sizeof modes / sizeof modes[0]);
    zrglcaps.maxviewportwidth = 2048;
    zrglcaps.maxviewportheight = 2048;
    zrsystemstate.desktoprefresh = 75;
    zrsystem_displaymodecount = 0;
    for (const auto& m : modes) zrsystem_adddisplaymode(m);
    std::string log = zrtest_readfile("zr.log");
    // Same size within 4 Hz: the first offered stands, logged once; too few colours, too
    // small or beyond the viewport: not even logged.
    EXPECT_EQ(log, "(1024x768x16x60) (1024x768x32x75) (1366x768x32x60) (1280x1024x32x85) "
                   "(640x480x32x50) (1920x1440x32x60) ");
    // Listed: known sizes at 60 Hz and more, but not above the desktop's rate.
    ASSERT_EQ(zrsystem_displaymodecount, 3);
    EXPECT_EQ(zrsystem_displaymodes[0].bitsperpixel, 16);
    EXPECT_EQ(zrsystem_displaymodes[1].refresh, 75);
    EXPECT_EQ(zrsystem_displaymodes[2].width, 1920);

    // A desktop whose rate is unknown takes every rate from 60 up.
    zrsystemstate.desktoprefresh = 0;
    // The same 85 Hz mode was refused above with a desktop rate of 75, so only the rate of 0 lets
    // it in.
    zrsystem_displaymodecount = 0;
    zrsystem_adddisplaymode({1280, 1024, 32, 85});
    EXPECT_EQ(zrsystem_displaymodecount, 1);

    // A full list takes no more.
    zrsystem_displaymodecount = zrsystem_maxdisplaymodes;
    zrsystem_adddisplaymode({800, 600, 32, 60});
    EXPECT_EQ(zrsystem_displaymodecount, zrsystem_maxdisplaymodes);
    // Takes the fixed list away again before the local array goes out of scope.
    zrplatform_setdisplaymodes(nullptr, 0);
}

TEST_F(GlCaps, RealContextOnMesa)
{
    zrgl_setdriver(nullptr);
    zrgl_beginrun();
    ASSERT_TRUE(zrplatform_init()) << zrplatform_error();
    zrplatformwindow desc = {};
    desc.width = 640;
    desc.height = 480;
    desc.style = zrwindowstyle_windowed;
    desc.title = "glcaps";
    int32_t pixelformat = 0;
    zrsystemstate.window = zrplatform_createwindow(desc, &pixelformat);
    ASSERT_NE(zrsystemstate.window, nullptr);
    // The pixel format chosen with the window is handed over before the first context is created.
    zrgl_setpixelformatresult(pixelformat);
    zrglcaps.maxtexturesize = 512;
    // Two rounds on one window show that a context can be created again after deletion. The log is
    // not emptied between them, so it covers both.
    for (int pass = 0; pass < 2; pass++) {
        ASSERT_EQ(zrgl_createcontext(), 1);
        EXPECT_EQ(zrgl_hascontext(), 1);
        EXPECT_GT(strlen(zrglcaps.renderer), 0u);
        GLint limit = 0;
        // This asks the real driver directly and needs a current context, so it must stay between
        // creation and deletion.
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &limit);
        EXPECT_EQ(zrglcaps.glmaxtexturesize, limit < 512 ? limit : 512);
        EXPECT_EQ(zrglcaps.palettedtexture, 0);   // Mesa has none
        EXPECT_EQ(zrglcaps.multitexture, 1);
        zrgl_deletecontext();
        EXPECT_EQ(zrsystemstate.glcontext, nullptr);
        EXPECT_EQ(zrgl_hascontext(), 0);
    }
    std::string log = zrtest_readfile("zr.log");
    size_t first = log.find("zrsystem:  fullscreen modes=");
    EXPECT_NE(first, std::string::npos);
    // Searching on from just past the first match shows that the mode list was logged once, not
    // once per context.
    EXPECT_EQ(log.find("zrsystem:  fullscreen modes=", first + 1), std::string::npos);
    zrplatform_destroywindow(zrsystemstate.window);
    zrsystemstate.window = nullptr;
    zrplatform_quit();
}
