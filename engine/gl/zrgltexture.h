// Texture table: every texture of the program in 2048 shared slots, loaded from ".zrt" files or
// bitmaps, or created blank; pixel blocks stay in memory so the OpenGL objects can be dropped
// and uploaded again whenever the context is made anew. A slot's index + 1 is its GL name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/gl/zrgl.h"

enum {
    zrgl_formatalpha = 1,
    zrgl_formatrgb = 3,
    zrgl_formatrgba = 4,
    zrgl_formatindex = 5,          // 6 is read the same way
    zrgl_formatluminance = 7,
    zrgl_formatluminancealpha = 8,
    zrgl_formatintensity = 9,
    zrgl_filterlinear = 60,
    zrgl_filternearest = 61,
    zrgl_wrapclamp = 62,
    zrgl_wraprepeat = 63,
};

enum { zrgl_maxtextures = 2048, zrgl_texturepathsize = 128, zrgl_zrtmagic = 12345 };
// Largest width or height any texture file may declare.
enum { zrgl_maxtexturedimension = 16384 };

struct zrgltexture {
    uint32_t id;            // slot index + 1 while in use, 0 when free; also the GL name
    int32_t width, height;
    int32_t format;         // engine format code
    uint32_t glformat;
    uint32_t filter;        // GL_LINEAR or GL_NEAREST
    uint32_t wraps, wrapt;  // GL_CLAMP or GL_REPEAT
    int32_t mipmap;
    int32_t miplevels;      // levels stored in the pixel block (".zrt"), level 0 included
    int32_t palettesize;
    int32_t noupload;
    int32_t uploaded;
    int32_t refcount;
    uint8_t* pixels;
    uint8_t* palette;       // palettesize entries of R, G, B, A
    char path[zrgl_texturepathsize];
};

extern zrgltexture zrgltexturetable[zrgl_maxtextures];

void zrgl_inittextures();
zrgltexture* zrgl_loadtexture(const char* path, int32_t format, int32_t filter, int32_t wraps,
                              int32_t wrapt, int32_t mipmap, int32_t noupload);
zrgltexture* zrgl_createtexture(const char* name, int32_t format, int32_t width, int32_t height,
                                int32_t filter, int32_t wraps, int32_t wrapt, int32_t mipmap);
void zrgl_settextureparams(zrgltexture* texture, int32_t format, int32_t filter, int32_t wraps,
                           int32_t wrapt);
void zrgl_uploadtexture(zrgltexture* texture);
void zrgl_uploadalltextures();
void zrgl_deletegltextures();
void zrgl_releasetexture(zrgltexture* texture);
void zrgl_freealltextures();
void zrgl_blurtexture(zrgltexture* texture, int32_t radius, float scale);

// Bytes per pixel of an engine format code; 0 for a code outside the table.
int32_t zrgl_bytesperpixel(int32_t format);

// ---------------------------------------------------------------------------------------------
// Texture file readers: they parse bytes into memory and need no OpenGL context.

struct zrglimage {
    int32_t width = 0, height = 0;
    int32_t format = 0;
    int32_t miplevels = 0;
    int32_t palettesize = 0;
    std::vector<uint8_t> pixels;
    std::vector<uint8_t> palette;   // R, G, B, A per entry
};

// A ".zrt" file (the magic already seen). 1, or 0 after a log line naming path.
int32_t zrgl_readzrt(const uint8_t* data, size_t size, const char* path, zrglimage* out);
// A 4, 8 or 24-bit bitmap converted to format; alpha is the 24-bit companion or null.
// 1, or 0 after a log line naming path.
int32_t zrgl_readbmp(const uint8_t* data, size_t size, const char* path, int32_t format,
                     const uint8_t* alpha, size_t alphasize, zrglimage* out);
