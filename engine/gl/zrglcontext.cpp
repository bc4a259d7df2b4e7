// OpenGL context creation and capability detection.
#include <GL/gl.h>

#include <cstring>

#include "engine/gl/zrgl.h"
#include "engine/gl/zrgltexture.h"
#include "engine/platform/zrplatform.h"
#include "engine/system/zrsystem.h"

#ifndef GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT
#define GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT 0x84FF
#endif

// Makes and deletes the window's OpenGL context and fills zrglcaps with what its driver can do.
// zrgl_createcontext is the centre: it checks the reported pixel format, makes the context
// current, then runs zrgl_detectextensions, which reads the driver through a replaceable set of
// functions and walks two tables of extension rows. The window layer must have reported through
// zrgl_setpixelformatresult before that. The values set here hold until the first detection:
// software rendering, hence nearest filtering, and 2048 for the size limits.
zrglcaps_t zrglcaps = [] {
    zrglcaps_t c = {};
    c.softwarerenderer = 1;
    c.glmaxtexturesize = 2048;
    c.maxtexturesize = 2048;
    c.maxviewportwidth = 2048;
    c.maxviewportheight = 2048;
    return c;
}();

namespace {

// Starts false, so a context asked for before zrgl_setpixelformatresult ends in the fatal branch
// of zrgl_setpixelformat.
bool pixelformatok;
// Keeps later contexts of the same run from listing the modes again; zrgl_beginrun clears it.
bool modeslisted;
bool hascontext;
// 0 until the first context succeeds, which makes it 1. A failed creation leaves it as it was.
uint32_t contextserial;

const char* realgetstring(uint32_t name)
{
    return (const char*)glGetString(name);
}
void realgetintegerv(uint32_t name, int32_t* v)
{
    glGetIntegerv(name, v);
}
void realgetfloatv(uint32_t name, float* v)
{
    glGetFloatv(name, v);
}
// This platform has no WGL: its extension string is never there.
const char* realwglextensions()
{
    return nullptr;
}

const zrgldriver realdriver = {realgetstring, realgetintegerv, realgetfloatv,
                               zrplatform_glgetprocaddress, realwglextensions};
// Points at the caller's own struct after zrgl_setdriver; nothing is copied.
const zrgldriver* driver = &realdriver;

// dst needs room for keep + 1 bytes, since the terminator comes on top: a 128-byte field is passed
// 127. Longer text is cut, and a null src gives an empty string.
void copytext(char* dst, const char* src, size_t keep)
{
    dst[0] = 0;
    if (!src) return;
    size_t n = strnlen(src, keep);
    memcpy(dst, src, n);
    dst[n] = 0;
}

// One extension: the name to search for, the text to log, and where its results go. The pointers
// to members let one loop write whichever flag and slots a row names; procs[i] belongs to
// slots[i].
struct extensionrow {
    const char* name;
    const char* text;
    int32_t zrglcaps_t::*flag;
    int needed;              // how many of the entry points must be found
    const char* procs[6];
    void* zrglcaps_t::*slots[6];
};

// The required entry points must come first in a row, because needed counts from the front.
// Multitexture asks for three of its five: the two glMultiTexCoord3f functions may be null while
// the flag is 1.
const extensionrow glrows[] = {
    {"GL_EXT_compiled_vertex_array", "(lockarrays) ", &zrglcaps_t::lockarrays, 2,
     {"glLockArraysEXT", "glUnlockArraysEXT"},
     {&zrglcaps_t::glLockArraysEXT, &zrglcaps_t::glUnlockArraysEXT}},
    {"GL_ARB_multitexture", "(multitexture) ", &zrglcaps_t::multitexture, 3,
     {"glActiveTextureARB", "glMultiTexCoord2fARB", "glMultiTexCoord2fvARB",
      "glMultiTexCoord3fARB", "glMultiTexCoord3fvARB"},
     {&zrglcaps_t::glActiveTextureARB, &zrglcaps_t::glMultiTexCoord2fARB,
      &zrglcaps_t::glMultiTexCoord2fvARB, &zrglcaps_t::glMultiTexCoord3fARB,
      &zrglcaps_t::glMultiTexCoord3fvARB}},
    {"GL_EXT_point_parameters", "(pointparameter) ", &zrglcaps_t::pointparameters, 2,
     {"glPointParameterfEXT", "glPointParameterfvEXT"},
     {&zrglcaps_t::glPointParameterfEXT, &zrglcaps_t::glPointParameterfvEXT}},
    {"GL_ARB_vertex_buffer_object", "(vertexbufferobject) ", &zrglcaps_t::vertexbufferobject, 6,
     {"glBindBufferARB", "glDeleteBuffersARB", "glGenBuffersARB", "glIsBufferARB",
      "glBufferDataARB", "glBufferSubDataARB"},
     {&zrglcaps_t::glBindBufferARB, &zrglcaps_t::glDeleteBuffersARB, &zrglcaps_t::glGenBuffersARB,
      &zrglcaps_t::glIsBufferARB, &zrglcaps_t::glBufferDataARB, &zrglcaps_t::glBufferSubDataARB}},
    {"GL_EXT_paletted_texture", "(paletted texture) ", &zrglcaps_t::palettedtexture, 2,
     {"glColorTableEXT", "glColorSubTableEXT"},
     {&zrglcaps_t::glColorTableEXT, &zrglcaps_t::glColorSubTableEXT}},
    {"GL_EXT_separate_specular_color", "(separate color) ", &zrglcaps_t::separatespecular, 0,
     {}, {}},
    {"GL_EXT_texture_filter_anisotropic", nullptr, &zrglcaps_t::anisotropic, 0, {}, {}},
};

const extensionrow wglrows[] = {
    {"WGL_ARB_pixel_format", "(wglpixelformat) ", &zrglcaps_t::wglpixelformat, 3,
     {"wglGetPixelFormatAttribivARB", "wglGetPixelFormatAttribfvARB", "wglChoosePixelFormatARB"},
     {&zrglcaps_t::wglGetPixelFormatAttribivARB, &zrglcaps_t::wglGetPixelFormatAttribfvARB,
      &zrglcaps_t::wglChoosePixelFormatARB}},
    {"WGL_ARB_render_texture", "(wglrendertexture) ", &zrglcaps_t::wglrendertexture, 2,
     {"wglBindTexImageARB", "wglReleaseTexImageARB"},
     {&zrglcaps_t::wglBindTexImageARB, &zrglcaps_t::wglReleaseTexImageARB}},
    {"WGL_EXT_swap_control", "(swapcontrol) ", &zrglcaps_t::swapcontrol, 1,
     {"wglSwapIntervalEXT"}, {&zrglcaps_t::wglSwapIntervalEXT}},
};

// Searches the whole string the driver gave, not the kept copy, so that names beyond the
// copy's length are still found.
void detectrows(const extensionrow* rows, int count, const char* full)
{
    // A flag is cleared before its row is tested, so nothing detected in an earlier context stays
    // switched on.
    for (int i = 0; i < count; i++) {
        const extensionrow& r = rows[i];
        zrglcaps.*r.flag = 0;
        if (!full || !strstr(full, r.name)) continue;
        bool found = true;
        // A null name ends a shorter row; the bound of 6 ends a full one such as the vertex buffer
        // row, which has no null after it.
        for (int p = 0; p < 6 && r.procs[p]; p++) {
            void* f = driver->getprocaddress(r.procs[p]);
            // The slot is stored even if the row fails later, and a row whose name is missing
            // leaves its slots untouched. Users must therefore go by the flag, not by a slot being
            // non-null.
            zrglcaps.*r.slots[p] = f;
            if (p < r.needed && !f) found = false;
        }
        if (!found) continue;
        // This row has no fixed log text (null in the table), as its message carries the value
        // read from the driver.
        if (r.flag == &zrglcaps_t::anisotropic) {
            float a = 0;
            driver->getfloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &a);
            zrglcaps.maxanisotropy = a;
            zrsystem_log("(anisotropic filter of %.2f) ", a);
        } else {
            zrsystem_log("%s", r.text);
        }
        zrglcaps.*r.flag = 1;
    }
}

// Tries the prefix at each position, which finds the word anywhere in the string; an empty string
// gives false.
bool containsgeneric(const char* s)
{
    for (; *s; s++)
        if (zrsystem_startswith(s, "generic")) return true;
    return false;
}

// Mesa's rasterisers on the processor filter anisotropically at about a hundredth of their
// speed: a flight frame of a few milliseconds takes a second.
bool processorrasteriser(const char* s)
{
    for (; *s; s++)
        if (zrsystem_startswith(s, "llvmpipe") || zrsystem_startswith(s, "softpipe")) return true;
    return false;
}

}   // namespace

// The struct must outlive its use here, as the pointer is kept. wglextensions may be null; the
// other four functions are called without a test.
void zrgl_setdriver(const zrgldriver* d)
{
    driver = d ? d : &realdriver;
}

void zrgl_beginrun()
{
    modeslisted = false;
}

void zrgl_setpixelformatresult(int32_t ok)
{
    pixelformatok = ok != 0;
}

uint32_t zrgl_contextserial()
{
    return contextserial;
}

int32_t zrgl_hascontext()
{
    return hascontext ? 1 : 0;
}

// Chooses nothing itself: it turns the result the window layer reported into a log line or a fatal
// stop.
void zrgl_setpixelformat()
{
    zrsystem_log("init pixelformat=");
    if (!pixelformatok) {
        zrsystem_log("choosepixelformat failed\n");
        zrsystem_log("zrsystem:  %s\n", zrplatform_error());
        zrsystem_fatal(nullptr);
    }
    zrsystem_log("ok\n");
}

// Needs a current context when the real driver is in place. The order matters: strings first, then
// limits, then the rows, and last the corrections that depend on the renderer's name and on the
// flags.
void zrgl_detectextensions()
{
    // The driver's own pointer is kept for detectrows; the copy in zrglcaps may be cut short.
    const char* gl = driver->getstring(GL_EXTENSIONS);
    copytext(zrglcaps.vendor, driver->getstring(GL_VENDOR), zrgl_namesize - 1);
    copytext(zrglcaps.renderer, driver->getstring(GL_RENDERER), zrgl_namesize - 1);
    copytext(zrglcaps.version, driver->getstring(GL_VERSION), zrgl_namesize - 1);
    copytext(zrglcaps.extensions, gl, zrgl_extensionkeep);
    const char* wgl = driver->wglextensions ? driver->wglextensions() : nullptr;
    if (wgl)
        copytext(zrglcaps.wglextensions, wgl, zrgl_extensionkeep);
    else
        strcpy(zrglcaps.wglextensions, "none");
    zrsystem_log("gl:  vendor=%s,  renderer=%s,  version=%s\n", zrglcaps.vendor,
                 zrglcaps.renderer, zrglcaps.version);

    // Seeded with the present values, so a driver that writes nothing leaves the limits as they
    // were.
    int32_t viewport[2] = {zrglcaps.maxviewportwidth, zrglcaps.maxviewportheight};
    driver->getintegerv(GL_MAX_VIEWPORT_DIMS, viewport);
    zrglcaps.maxviewportwidth = viewport[0];
    zrglcaps.maxviewportheight = viewport[1];
    int32_t texsize = zrglcaps.glmaxtexturesize;
    driver->getintegerv(GL_MAX_TEXTURE_SIZE, &texsize);
    zrglcaps.glmaxtexturesize = texsize;
    zrsystem_log("gl:  (viewport=%dx%d)  (texturesize=%d)  (stencil=%d)\n", viewport[0],
                 viewport[1], texsize, zrglcaps.stencilbits);
    zrsystem_log("gl:  extensions=%s\n", zrglcaps.extensions);
    zrsystem_log("wgl:  extensions=%s\n", zrglcaps.wglextensions);

    zrsystem_log("gl:  extensions=");
    detectrows(glrows, sizeof glrows / sizeof glrows[0], gl);
    zrsystem_log("\n");
    zrsystem_log("wgl:  extensions=");
    // With a null wgl no row can match, and the call just clears the WGL flags.
    detectrows(wglrows, sizeof wglrows / sizeof wglrows[0], wgl);
    zrsystem_log("\n");

    // Replaces the cautious starting value of 1, now that the renderer's name is known.
    zrglcaps.softwarerenderer = 0;
    if (containsgeneric(zrglcaps.renderer)) {
        zrsystem_log("gl:  software rendering\n");
        zrglcaps.softwarerenderer = 1;
    }
    // Must follow detectrows, which would set the flag again. maxanisotropy keeps its value, but
    // zrgl_uploadtexture looks at the flag first.
    if (zrglcaps.anisotropic && processorrasteriser(zrglcaps.renderer)) {
        zrsystem_log("gl:  no anisotropic filter on a processor rasteriser\n");
        zrglcaps.anisotropic = 0;
    }
    // With a driver limit of 16384 and an application limit of 2048, glmaxtexturesize becomes
    // 2048; a driver limit of 1024 stays.
    if (zrglcaps.maxtexturesize < zrglcaps.glmaxtexturesize) {
        zrsystem_log("gl:  reducing max texture size from %d to %d\n", zrglcaps.glmaxtexturesize,
                     zrglcaps.maxtexturesize);
        zrglcaps.glmaxtexturesize = zrglcaps.maxtexturesize;
    }
}

// Returns 1 with the new context current and zrglcaps filled, or 0 with hascontext false. It
// uploads no textures; that is left to the caller.
int32_t zrgl_createcontext()
{
    zrgl_setpixelformat();
    void* c = zrplatform_glcreatecontext(zrsystemstate.window);
    if (!c) {
        zrsystem_log("(wglcreatecontext failed)\n");
        hascontext = false;
        return 0;
    }
    zrsystemstate.glcontext = c;
    // Has to come before the detection, because glGetString and its kin answer for the current
    // context.
    zrplatform_glmakecurrent(zrsystemstate.window, c);
    hascontext = true;
    contextserial++;
    // Read before the detection, which logs it.
    zrglcaps.stencilbits = zrplatform_glstencilbits();
    zrgl_detectextensions();
    if (!modeslisted) {
        modeslisted = true;
        zrsystem_log("zrsystem:  fullscreen modes=");
        // Starts the list afresh, so a second run does not add its modes behind those of the
        // first.
        zrsystem_displaymodecount = 0;
        int32_t n = zrplatform_displaymodecount();
        for (int32_t i = 0; i < n && zrsystem_displaymodecount < zrsystem_maxdisplaymodes; i++) {
            zrdisplaymode m;
            if (!zrplatform_displaymode(i, &m)) break;
            zrsystem_adddisplaymode(m);
        }
        zrsystem_log("\n");
    }
    return 1;
}

// Calling it twice does no harm, as the handle is cleared. Run zrgl_deletegltextures before it:
// once hascontext is false, that function can no longer delete texture names.
void zrgl_deletecontext()
{
    if (!zrsystemstate.glcontext) return;
    zrplatform_glmakecurrent(zrsystemstate.window, nullptr);
    zrplatform_gldeletecontext(zrsystemstate.glcontext);
    zrsystemstate.glcontext = nullptr;
    hascontext = false;
}

const char* zrgl_openplainwindow(int32_t width, int32_t height, const char* title)
{
    if (!zrplatform_init()) return zrplatform_error();
    zrplatformwindow desc = {};
    desc.width = width;
    desc.height = height;
    desc.style = zrwindowstyle_windowed;
    desc.title = title;
    int32_t pixelformat = 0;
    zrsystemstate.window = zrplatform_createwindow(desc, &pixelformat);
    if (!zrsystemstate.window) return "no window";
    // Has to precede zrgl_createcontext, which stops fatally on a format that was not reported as
    // good.
    zrgl_setpixelformatresult(pixelformat);
    // Zeroes the table without releasing blocks, so textures loaded before this call would be
    // lost.
    zrgl_inittextures();
    if (zrgl_createcontext() != 1) return "no OpenGL context";
    // Comes after the context is made, since the detection inside sets this flag from the driver.
    zrglcaps.anisotropic = 0;
    return nullptr;
}
