// Two-dimensional drawing services: bitmap fonts (".zrf"), text drawing and measuring, the
// GUI's font and icon texture, the mouse cursor and a stack of nested scissor rectangles.
// Drawing needs a current context, GL_TEXTURE_2D enabled and blending set by the caller.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/gl/zrgltexture.h"

enum { zrgl_fontheadersize = 5148, zrgl_glyphsize = 20, zrgl_glyphcount = 256 };

// One glyph record of a font file (codes 32 and up); width is also the advance.
struct zrglyph {
    uint8_t width, height;
    float left, top, right, bottom;   // texture coordinates in the font image
};

struct zrfont {
    uint8_t header[zrgl_fontheadersize];   // the file's header exactly as stored
    uint8_t* pixels;                       // width x height alpha bytes
    zrgltexture* texture;                  // null when the font got no texture slot
};

// Fields of a font header.
int32_t zrgl_fontwidth(const zrfont* font);
int32_t zrgl_fontheight(const zrfont* font);
int32_t zrgl_fontlineheight(const zrfont* font);
// The glyph of text byte c (32 and up); false for bytes below 32, which have none.
bool zrgl_fontglyph(const zrfont* font, uint8_t c, zrglyph* glyph);

extern zrfont zrgl_guifont;
extern zrgltexture* zrgl_guiicons;

void zrgl_loadguiresources();
// The icons alone: loaded unless held, and let go by a mode that shows no GUI.
void zrgl_loadguiicons();
void zrgl_releaseguiicons();
int32_t zrgl_loadfont(const char* path, zrfont* font, int32_t filter);
// Checks a font file and copies its header and image; 1, or 0 when it is damaged.
int32_t zrgl_readfont(const uint8_t* data, size_t size, uint8_t* header,
                      std::vector<uint8_t>* pixels);
void zrgl_setfont(zrfont* font);
zrfont* zrgl_currentfont();
int32_t zrgl_loadmouse(const char* path);
void zrgl_drawmouse();
void zrgl_drawtext(int32_t x, int32_t y, const char* text);
uint32_t zrgl_textwidth(const char* text);
void zrgl_pushscissor(int32_t x, int32_t y, int32_t width, int32_t height);
void zrgl_popscissor();
// The innermost scissor rectangle pushed; 0 when none is (nothing clipped).
int32_t zrgl_currentscissor(int32_t* x, int32_t* y, int32_t* width, int32_t* height);
// Sets OpenGL's scissor to the stack's top again, or turns it off when the stack is empty:
// for drawing that set its own scissor for a while.
void zrgl_applyscissor();
void zrgl_swapbuffers();
