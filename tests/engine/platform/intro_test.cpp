// The intro window shows the splash picture built into the program.
#include <SDL.h>
#include <gtest/gtest.h>

#include "engine/platform/zrplatform.h"
#include "support/zrtest.h"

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
            uint32_t a = ((uint32_t*)((uint8_t*)shown->pixels + y * shown->pitch))[x] & 0xFFFFFF;
            uint32_t b = ((uint32_t*)((uint8_t*)picture->pixels + y * picture->pitch))[x] & 0xFFFFFF;
            differ += a != b;
        }
    EXPECT_EQ(differ, 0);
    SDL_FreeSurface(shown);
    SDL_FreeSurface(picture);
    SDL_FreeSurface(file);
    zrplatform_destroyintro(w);
    zrplatform_quit();
}
