// OpenGL context and capability detection.
#pragma once

#include <cstdint>

enum { zrgl_namesize = 128, zrgl_extensionsize = 8448, zrgl_extensionkeep = 8188 };

struct zrglcaps_t {
    int32_t softwarerenderer;       // forces nearest filtering on every upload
    int32_t glmaxtexturesize;       // driver limit, lowered to maxtexturesize
    int32_t maxtexturesize;         // the application's limit
    int32_t maxviewportwidth, maxviewportheight;
    float maxanisotropy;
    int32_t stencilbits;
    char vendor[zrgl_namesize];
    char renderer[zrgl_namesize];
    char version[zrgl_namesize];
    char extensions[zrgl_extensionsize];
    char wglextensions[zrgl_extensionsize];

    // Extension flags.
    int32_t lockarrays, multitexture, pointparameters, vertexbufferobject, palettedtexture,
        separatespecular, anisotropic, wglpixelformat, wglrendertexture, swapcontrol;

    // Entry points (cast to their types by the users).
    void *glLockArraysEXT, *glUnlockArraysEXT;
    void *glActiveTextureARB, *glMultiTexCoord2fARB, *glMultiTexCoord2fvARB,
        *glMultiTexCoord3fARB, *glMultiTexCoord3fvARB;
    void *glPointParameterfEXT, *glPointParameterfvEXT;
    void *glBindBufferARB, *glDeleteBuffersARB, *glGenBuffersARB, *glIsBufferARB,
        *glBufferDataARB, *glBufferSubDataARB;
    void *glColorTableEXT, *glColorSubTableEXT;
    void *wglGetPixelFormatAttribivARB, *wglGetPixelFormatAttribfvARB, *wglChoosePixelFormatARB;
    void *wglBindTexImageARB, *wglReleaseTexImageARB;
    void* wglSwapIntervalEXT;
};
extern zrglcaps_t zrglcaps;

// Where the detection reads the driver from. The default reads the current context; tests
// replace it to play drivers this machine does not have.
struct zrgldriver {
    const char* (*getstring)(uint32_t name);         // GL_VENDOR, GL_RENDERER, ...
    void (*getintegerv)(uint32_t name, int32_t* values);
    void (*getfloatv)(uint32_t name, float* values);
    void* (*getprocaddress)(const char* name);
    const char* (*wglextensions)();                   // null: no such entry point
};
void zrgl_setdriver(const zrgldriver* driver);       // null restores the real driver

int32_t zrgl_createcontext();
void zrgl_setpixelformat();
void zrgl_detectextensions();
// The window layer fixes the pixel format when it makes the window; it reports here
// whether the window can take an OpenGL context.
void zrgl_setpixelformatresult(int32_t ok);
// A new run of the engine: the fullscreen modes are listed again with the next context.
void zrgl_beginrun();
// 1 while an OpenGL context is current.
int32_t zrgl_hascontext();
// Counts the contexts made: objects made in an earlier one (buffers) are gone with it.
uint32_t zrgl_contextserial();
// Unbinds and deletes the context of the pass.
void zrgl_deletecontext();
// A plain window of width x height with an OpenGL context and a fresh texture table, for tools,
// tests and benchmarks that draw without the main loop. Anisotropic filtering stays off: the
// software renderer crawls with it. Returns null, or what failed.
const char* zrgl_openplainwindow(int32_t width, int32_t height, const char* title);

// Texture table: drops the OpenGL names of all textures at the end of a pass.
void zrgl_deletegltextures();
