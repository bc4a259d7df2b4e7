// The intro window shows the splash picture built into the program.
#include <GL/gl.h>
#include <SDL.h>
#include <gtest/gtest.h>
#include <link.h>

#include <cstring>

#include "engine/platform/zrplatform.h"
#include "engine/platform/zrplatform_preload.h"
#include "support/zrtest.h"

namespace {

// How many OpenGL drivers are mapped into the process.
int mappeddrivers()
{
    // dl_iterate_phdr walks the loaded objects and hands n through as a void pointer. The lambda
    // captures nothing because it must convert to a plain C callback.
    int n = 0;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* count) {
            const char* name = info->dlpi_name;
            const size_t length = name ? std::strlen(name) : 0;
            // The suffix has 7 characters. Testing the length first keeps name + length - 7 inside
            // the string, also for an empty name. Returning 0 below continues the walk.
            if (length > 7 && std::strcmp(name + length - 7, "_dri.so") == 0) ++*(int*)count;
            return 0;
        },
        &n);
    return n;
}

}   // namespace

TEST(Intro, ShowsTheSplashPicture)
{
    ASSERT_TRUE(zrplatform_init()) << zrplatform_error();
    SDL_Window* w = (SDL_Window*)zrplatform_createintro();
    ASSERT_NE(w, nullptr);
    int width = 0, height = 0;
    SDL_GetWindowSize(w, &width, &height);
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 240);
    EXPECT_TRUE(SDL_GetWindowFlags(w) & SDL_WINDOW_BORDERLESS);

    SDL_Surface* shown = SDL_ConvertSurfaceFormat(SDL_GetWindowSurface(w), SDL_PIXELFORMAT_RGB888, 0);
    SDL_Surface* file = SDL_LoadBMP((zrtest_sourcedir() + "/engine/platform/splash.bmp").c_str());
    ASSERT_NE(file, nullptr);
    SDL_Surface* picture = SDL_ConvertSurfaceFormat(file, SDL_PIXELFORMAT_RGB888, 0);
    ASSERT_NE(shown, nullptr);
    ASSERT_NE(picture, nullptr);
    int differ = 0;
    for (int y = 0; y < 240; y++)
        for (int x = 0; x < 320; x++) {
            // The pitch is in bytes, so the row is found on a byte pointer before the cast to
            // pixels. The mask drops the top byte, which carries no colour in this format.
            uint32_t a = ((uint32_t*)((uint8_t*)shown->pixels + y * shown->pitch))[x] & 0xFFFFFF;
            uint32_t b = ((uint32_t*)((uint8_t*)picture->pixels + y * picture->pitch))[x] & 0xFFFFFF;
            differ += a != b;
        }
    EXPECT_EQ(differ, 0);
    // Only the converted copies and the loaded file are freed; the window surface itself belongs
    // to the window.
    SDL_FreeSurface(shown);
    SDL_FreeSurface(picture);
    SDL_FreeSurface(file);
    zrplatform_destroyintro(w);
    zrplatform_quit();
}

// The OpenGL driver loaded ahead behind the intro is the very driver the main window's OpenGL
// then runs on, not a second copy of it (two copies of its compiler library cannot live
// together).
TEST(Intro, TheDriverLoadedBehindTheIntroIsTheOneTheWindowUses)
{
    ASSERT_TRUE(zrplatform_init()) << zrplatform_error();
    void* intro = zrplatform_createintro();
    ASSERT_NE(intro, nullptr);
    zrplatform_preloadgl();
    // Waits for the loading to end, so the count below is not taken halfway through. None or one
    // driver is accepted here, but exactly one once the context is current.
    zrplatform_joinpreload();
    EXPECT_LE(mappeddrivers(), 1);
    zrplatformwindow desc = {0, 0, 64, 48, zrwindowstyle_windowed, 0, 0, "preload", 0};
    int32_t pixelformat = 0;
    void* window = zrplatform_createwindow(desc, &pixelformat);
    ASSERT_NE(window, nullptr) << zrplatform_error();
    EXPECT_EQ(pixelformat, 1);
    void* context = zrplatform_glcreatecontext(window);
    ASSERT_NE(context, nullptr) << zrplatform_error();
    ASSERT_TRUE(zrplatform_glmakecurrent(window, context));
    // glGetString needs a current context, hence its place after zrplatform_glmakecurrent.
    EXPECT_NE(glGetString(GL_RENDERER), nullptr);
    EXPECT_EQ(mappeddrivers(), 1);
    // The context is released before it is deleted, and the window it was made for goes after it.
    zrplatform_glmakecurrent(window, nullptr);
    zrplatform_gldeletecontext(context);
    zrplatform_destroywindow(window);
    zrplatform_destroyintro(intro);
    zrplatform_quit();
}
