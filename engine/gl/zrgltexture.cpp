// Texture table: slots, loading, blank textures, upload, release and the blur.
#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/gl/zrgl.h"
#include "engine/gl/zrgltexture.h"
#include "engine/system/zrsystem.h"

#ifndef GL_TEXTURE_MAX_ANISOTROPY_EXT
#define GL_TEXTURE_MAX_ANISOTROPY_EXT 0x84FE
#endif
#ifndef GL_TEXTURE_MAX_LEVEL
#define GL_TEXTURE_MAX_LEVEL 0x813D
#endif

// Keeps the program's textures in a fixed table, with their pixels in memory and their OpenGL
// copies made on demand. A slot's id is its index plus 1 and serves as the OpenGL name too; 0
// marks a free slot. zrgl_loadtexture and zrgl_createtexture fill a slot or share one by raising
// its refcount, and zrgl_uploadtexture sends it to the current context. Because the pixels stay in
// memory, zrgl_deletegltextures can drop the OpenGL side and a later upload restore it in a new
// context.
zrgltexture zrgltexturetable[zrgl_maxtextures];

namespace {

// Compares the path alone: a second load gets the texture with the filter, wrapping and mipmap
// choice of the first.
zrgltexture* findpath(const char* path)
{
    for (zrgltexture& t : zrgltexturetable)
        if (t.id && strcmp(t.path, path) == 0) return &t;
    return nullptr;
}

zrgltexture* freeslot()
{
    for (int32_t i = 0; i < zrgl_maxtextures; i++)
        if (!zrgltexturetable[i].id) return &zrgltexturetable[i];
    return nullptr;
}

// Zeroing the slot sets its id to 0, which is what makes it free again. Pointers to it held
// elsewhere then refer to an empty slot, or later to another texture.
void clearslot(zrgltexture* t)
{
    zrsystem_release(&t->pixels);
    zrsystem_release(&t->palette);
    memset(t, 0, sizeof *t);
}

bool pathfits(const std::string& path)
{
    // Strictly less, to leave a byte for the terminator. A cut path would no longer match in
    // findpath, so a long one is refused.
    if (path.size() < zrgl_texturepathsize) return true;
    zrsystem_log("zrgl:  texture path too long %s\n", path.c_str());
    return false;
}

std::vector<uint8_t> readwhole(const std::string& path)
{
    int32_t size = zrsystem_filesize(path.c_str());
    std::vector<uint8_t> bytes(size > 0 ? (size_t)size : 0);
    int32_t n = zrsystem_readfile(path.c_str(), bytes.data(), (int32_t)bytes.size());
    // Shrinks to what was really read; a missing or unreadable file gives an empty vector.
    bytes.resize(n > 0 ? (size_t)n : 0);
    return bytes;
}

// Puts the bytes together lowest first, whatever the processor's byte order or the alignment of p.
// The casts keep a top byte of 128 or more from being shifted into the sign of an int.
int32_t geti32(const uint8_t* p)
{
    return (int32_t)((uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 |
                     (uint32_t)p[3] << 24);
}

// Reserves a block of size bytes into *slot; false when it cannot be had.
bool reserve(uint8_t** slot, uint64_t size, const char* tag)
{
    // zrsystem_reserve takes an int32_t, so a larger size would be cut by the cast below.
    if (size > (uint64_t)INT32_MAX) {
        zrsystem_log("zrgl:  texture %s is too large\n", tag);
        return false;
    }
    zrsystem_reserve(slot, (int32_t)size, tag);
    return *slot != nullptr;
}

// A mipmapped texture whose every texel lies within this much (of 255, in every channel) of
// the texel covering it in the next smaller level looks the same sampled from its nearest level
// as blended between two: the software rasteriser then reads half the texels.
constexpr int32_t SmoothMipStep = 12;

// Whether a chain of mip levels (the stored levels, or else those a box filter builds from
// level 0) steps by at most SmoothMipStep from each level to the next.
bool smoothlevels(const uint8_t* pixels, int32_t bpp, int32_t width, int32_t height,
                  int32_t storedlevels)
{
    // Two buffers take turns, because each built level is made by reading the one before it.
    std::vector<uint8_t> current, built;   // levels the box filter made
    const uint8_t* level = pixels;
    int32_t w = width, h = height;
    // Runs until 1 x 1, halving and rounding down; 5 x 1 goes to 2 x 1 and then 1 x 1. A 1 x 1
    // texture has no step and counts as smooth.
    for (int32_t k = 0; w > 1 || h > 1; k++) {
        const int32_t nw = w > 1 ? w / 2 : 1, nh = h > 1 ? h / 2 : 1;
        const uint8_t* next;
        if (storedlevels > 0) {
            // The stored chain ends here, and every step in it has passed.
            if (k + 1 >= storedlevels) return true;
            // Stored levels lie one after another without gaps, so the next starts right after
            // this one's bytes.
            next = level + (size_t)bpp * w * h;
        } else {
            built.assign((size_t)bpp * nw * nh, 0);
            for (int32_t y = 0; y < nh; y++)
                for (int32_t x = 0; x < nw; x++)
                    for (int32_t c = 0; c < bpp; c++) {
                        int32_t sum = 0;
                        for (int32_t dy = 0; dy < 2; dy++)
                            for (int32_t dx = 0; dx < 2; dx++) {
                                // Clamping repeats the last row or column when a side is only 1
                                // long: a 4 x 1 level averages its single row twice.
                                const int32_t sx = std::min(w - 1, 2 * x + dx);
                                const int32_t sy = std::min(h - 1, 2 * y + dy);
                                sum += level[((size_t)sy * w + sx) * bpp + c];
                            }
                        // Adding 2 rounds to the nearest: a sum of 402 gives 101, not 100.
                        built[((size_t)y * nw + x) * bpp + c] = (uint8_t)((sum + 2) / 4);
                    }
            next = built.data();
        }
        for (int32_t y = 0; y < h; y++)
            for (int32_t x = 0; x < w; x++) {
                const uint8_t* a = level + ((size_t)y * w + x) * bpp;
                // The texel covering (x, y) is at half its coordinates. The clamp serves odd
                // sizes: at width 5 the next level has 2 columns, and x = 4 falls to column 1
                // instead of 2.
                const uint8_t* b =
                    next + ((size_t)std::min(nh - 1, y / 2) * nw + std::min(nw - 1, x / 2)) * bpp;
                // A difference of 12 still passes and 13 ends the search, so the full cost falls
                // on textures that are smooth.
                for (int32_t c = 0; c < bpp; c++)
                    if (std::abs(a[c] - b[c]) > SmoothMipStep) return false;
            }
        // The next level is the one compared next: a built one moves over to be kept.
        if (storedlevels <= 0) {
            // Swapping moves the buffers without copying texels. The level to compare next is now
            // in current, and the following round may overwrite built.
            current.swap(built);
            next = current.data();
        }
        level = next;
        w = nw, h = nh;
    }
    return true;
}

uint32_t pixelformat(uint32_t glformat)
{
    // GL_INTENSITY names an internal format only; its pixels arrive as luminance.
    return glformat == GL_INTENSITY ? GL_LUMINANCE : glformat;
}

}   // namespace

// Releases nothing, so it belongs before the first load; zrgl_freealltextures is the call that
// gives blocks back.
void zrgl_inittextures()
{
    memset(zrgltexturetable, 0, sizeof zrgltexturetable);
}

// Changes the slot's fields, not OpenGL: a texture already uploaded keeps its old settings until
// it is uploaded again. An unknown format leaves glformat alone, and unknown filter or wrap values
// mean nearest and repeat.
void zrgl_settextureparams(zrgltexture* t, int32_t format, int32_t filter, int32_t wraps,
                           int32_t wrapt)
{
    if (!t) return;
    switch (format) {
    case zrgl_formatalpha: t->glformat = GL_ALPHA; break;
    case zrgl_formatrgb: t->glformat = GL_RGB; break;
    case zrgl_formatrgba: t->glformat = GL_RGBA; break;
    case 5: case 6: t->glformat = GL_COLOR_INDEX; break;
    case zrgl_formatluminance: t->glformat = GL_LUMINANCE; break;
    case zrgl_formatluminancealpha: t->glformat = GL_LUMINANCE_ALPHA; break;
    case zrgl_formatintensity: t->glformat = GL_INTENSITY; break;
    }
    t->filter = filter == zrgl_filterlinear ? GL_LINEAR : GL_NEAREST;
    t->wraps = wraps == zrgl_wrapclamp ? GL_CLAMP : GL_REPEAT;
    t->wrapt = wrapt == zrgl_wrapclamp ? GL_CLAMP : GL_REPEAT;
}

// Returns a texture holding one more reference, to be given back with zrgl_releasetexture, or null
// on failure. It does not upload.
zrgltexture* zrgl_loadtexture(const char* path, int32_t format, int32_t filter, int32_t wraps,
                              int32_t wrapt, int32_t mipmap, int32_t noupload)
{
    if (!path) return nullptr;
    std::string p = path;
    // A ".zrt" file beside the requested one is preferred: "texture/zricons.bmp" becomes
    // "texture/zricons.zrt" if that exists and is not empty. Sharing goes by the path chosen here.
    if (p.size() >= 3) {
        std::string zrt = p.substr(0, p.size() - 3) + "zrt";
        if (zrsystem_filesize(zrt.c_str()) > 0) p = zrt;
    }
    if (zrsystem_filesize(p.c_str()) <= 0) {
        zrsystem_log("zrgl:  failed to load texture %s\n", path);
        return nullptr;
    }
    if (!pathfits(p)) return nullptr;
    if (zrgltexture* shared = findpath(p.c_str())) {
        shared->refcount++;
        return shared;
    }
    // The slot is not claimed yet: its id stays 0 until the end, so the early returns below leave
    // it free.
    zrgltexture* t = freeslot();
    if (!t) {
        zrsystem_log("zrgl:  too many textures loaded\n");
        return nullptr;
    }

    std::vector<uint8_t> file = readwhole(p);
    zrglimage image;
    int32_t ok;
    // The first four bytes decide the reader, not the file's extension.
    if (file.size() >= 4 && geti32(file.data()) == zrgl_zrtmagic) {
        ok = zrgl_readzrt(file.data(), file.size(), p.c_str(), &image);
    } else {
        // A 24-bit bitmap may have its alpha in a companion beside it.
        std::vector<uint8_t> alpha;
        // Offset 28 of a bitmap holds the bits per pixel in two bytes; the four read here also
        // take in the next two, which must be 0 to match. The size test covers bytes 28 to 31.
        if (file.size() >= 32 && geti32(file.data() + 28) == 24 && p.size() >= 4) {
            std::string base = p.substr(0, p.size() - 4);
            // For "wood.bmp" this tries "wood_trans.bmp" and then "woodop.bmp"; the first that is
            // not empty wins.
            for (const char* suffix : {"_trans.bmp", "op.bmp"}) {
                std::string companion = base + suffix;
                if (zrsystem_filesize(companion.c_str()) > 0) {
                    alpha = readwhole(companion);
                    break;
                }
            }
        }
        ok = zrgl_readbmp(file.data(), file.size(), p.c_str(), format,
                          alpha.empty() ? nullptr : alpha.data(), alpha.size(), &image);
    }
    if (!ok) return nullptr;

    const uint32_t id = (uint32_t)(t - zrgltexturetable) + 1;
    // Also makes pixels and palette null, so a failed reservation can be undone by clearslot.
    memset(t, 0, sizeof *t);
    snprintf(t->path, sizeof t->path, "%s", p.c_str());
    t->width = image.width;
    t->height = image.height;
    t->format = image.format;
    t->mipmap = mipmap;
    t->noupload = noupload;
    t->miplevels = image.miplevels;
    t->palettesize = image.palettesize;
    t->refcount = 1;
    if (!reserve(&t->pixels, image.pixels.size(), t->path) ||
        (!image.palette.empty() && !reserve(&t->palette, image.palette.size(), "palette"))) {
        clearslot(t);
        return nullptr;
    }
    memcpy(t->pixels, image.pixels.data(), image.pixels.size());
    if (!image.palette.empty()) memcpy(t->palette, image.palette.data(), image.palette.size());
    // Uses the format the reader produced, which describes the stored pixels, rather than the one
    // requested.
    zrgl_settextureparams(t, image.format, filter, wraps, wrapt);
    // Set last: from here on the slot counts as used and can be found by its path.
    t->id = id;
    return t;
}

// Reserves memory for the caller to fill and uploads nothing. A match in name, format and size
// returns the existing texture with its pixels and one more reference; the same name in another
// size gets a slot of its own.
zrgltexture* zrgl_createtexture(const char* name, int32_t format, int32_t width, int32_t height,
                                int32_t filter, int32_t wraps, int32_t wrapt, int32_t mipmap)
{
    if (!name || !pathfits(name)) return nullptr;
    // 0 stands for a format without a known pixel size, which is refused along with sizes out of
    // range.
    int32_t bpp = zrgl_bytesperpixel(format);
    if (bpp == 0 || width < 1 || height < 1 || width > zrgl_maxtexturedimension ||
        height > zrgl_maxtexturedimension) {
        zrsystem_log("zrgl:  texture %s cannot be created (%d,%d,%d)\n", name, format, width,
                     height);
        return nullptr;
    }
    for (zrgltexture& s : zrgltexturetable) {
        if (s.id && strcmp(s.path, name) == 0 && s.format == format && s.width == width &&
            s.height == height) {
            s.refcount++;
            return &s;
        }
    }
    zrgltexture* t = freeslot();
    if (!t) {
        zrsystem_log("zrgl:  error=maximum number of textures reached=%d\n", zrgl_maxtextures);
        return nullptr;
    }
    const uint32_t id = (uint32_t)(t - zrgltexturetable) + 1;
    memset(t, 0, sizeof *t);
    snprintf(t->path, sizeof t->path, "%s", name);
    t->width = width;
    t->height = height;
    t->format = format;
    t->refcount = 1;
    uint64_t size;
    if (format == 5 || format == 6) {
        // Paletted formats take one byte per pixel plus 256 palette entries of 4 bytes, hence the
        // 1024 below. They get no mip chain here.
        t->palettesize = 256;
        size = (uint64_t)width * height;
        if (!reserve(&t->palette, 1024, "palette")) {
            clearslot(t);
            return nullptr;
        }
    } else if (mipmap && width == 1 && height == 1) {
        // A single texel is its own whole chain, so the texture is not marked as mipmapped.
        size = (uint64_t)bpp;
    } else if (mipmap) {
        t->mipmap = 1;
        size = 0;
        // Adds up the levels down to 1 x 1. An RGBA texture of 4 x 2 has 8 + 2 + 1 texels and
        // takes 44 bytes. miplevels stays 0, so the upload has GLU build the smaller levels from
        // the first.
        for (int32_t w = width, h = height;; w = w > 1 ? w / 2 : 1, h = h > 1 ? h / 2 : 1) {
            size += (uint64_t)bpp * w * h;
            if (w == 1 && h == 1) break;
        }
    } else {
        size = (uint64_t)bpp * width * height;
    }
    if (!reserve(&t->pixels, size, name)) {
        clearslot(t);
        return nullptr;
    }
    zrgl_settextureparams(t, format, filter, wraps, wrapt);
    t->id = id;
    return t;
}

// Does its work once: later calls return at the uploaded mark, so changes to the pixels must come
// before the first upload or wait for zrgl_deletegltextures to clear the mark.
void zrgl_uploadtexture(zrgltexture* t)
{
    if (!t || !t->id || t->uploaded || !t->pixels || t->noupload) return;
    // Without a context there is nothing to hold the texture; the next upload does it.
    if (!zrgl_hascontext()) return;
    // The smallest of 2048, the driver's limit and the application's; it picks the first level to
    // send from a stored chain.
    int32_t limit = 2048;
    if (zrglcaps.glmaxtexturesize < limit) limit = zrglcaps.glmaxtexturesize;
    if (zrglcaps.maxtexturesize < limit) limit = zrglcaps.maxtexturesize;
    t->uploaded = 1;

    const bool soft = zrglcaps.softwarerenderer != 0;
    // The software renderer gets nearest filtering whatever the texture asks for.
    const GLint mag = t->filter == GL_LINEAR && !soft ? GL_LINEAR : GL_NEAREST;
    GLint min = mag;
    // smoothlevels runs only for mipmapped textures off the software renderer, because it may read
    // every texel of the chain.
    if (t->mipmap)
        min = soft ? GL_NEAREST_MIPMAP_NEAREST
              : smoothlevels(t->pixels, zrgl_bytesperpixel(t->format), t->width, t->height,
                             t->miplevels)
                  ? GL_LINEAR_MIPMAP_NEAREST
                  : GL_LINEAR_MIPMAP_LINEAR;

    // Binding an unused name creates the texture object, so the slot's id needs no glGenTextures.
    glBindTexture(GL_TEXTURE_2D, t->id);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, (GLint)t->wraps);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, (GLint)t->wrapt);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag);
    if (zrglcaps.anisotropic)
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, zrglcaps.maxanisotropy);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
    // Pixel blocks have no row padding.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);

    const uint8_t* pixels = t->pixels;
    GLint internal = (GLint)t->glformat;
    GLenum format = pixelformat(t->glformat);
    const int32_t bpp = zrgl_bytesperpixel(t->format);
    std::vector<uint8_t> expanded;
    if (t->format == 5 || t->format == 6) {
        // No paletted textures here: the indices go up through their palette as RGBA.
        const uint64_t count = (uint64_t)t->width * t->height;
        // Starts as zeros, so an index outside the palette, or a missing palette, gives a
        // transparent black texel.
        expanded.assign(count * 4, 0);
        for (uint64_t i = 0; i < count; i++) {
            uint8_t index = t->pixels[i];
            if (t->palette && index < t->palettesize)
                memcpy(&expanded[i * 4], t->palette + 4 * index, 4);
        }
        pixels = expanded.data();
        internal = GL_RGBA;
        format = GL_RGBA;
    }

    if (!t->mipmap) {
        glTexImage2D(GL_TEXTURE_2D, 0, internal, t->width, t->height, 0, format,
                     GL_UNSIGNED_BYTE, pixels);
    } else if (t->miplevels >= 1) {
        // Levels larger than the limit are stepped over; the largest that fits is level 0.
        int32_t w = t->width, h = t->height, level = 0;
        // p moves past each level whether it is sent or not. With a limit of 2048, a 4096 x 4096
        // chain skips its first level and sends the 2048 x 2048 one as level 0.
        const uint8_t* p = pixels;
        const uint8_t* smallest = p;
        int32_t sw = w, sh = h;
        for (int32_t k = 0; k < t->miplevels; k++) {
            if (w <= limit && h <= limit) {
                glTexImage2D(GL_TEXTURE_2D, level++, internal, w, h, 0, format, GL_UNSIGNED_BYTE,
                             p);
            }
            smallest = p, sw = w, sh = h;
            p += (size_t)bpp * w * h;
            w = w > 1 ? w / 2 : 1;
            h = h > 1 ? h / 2 : 1;
        }
        // Every stored level was above the limit: the last and smallest is sent, so the texture
        // has an image at all.
        if (level == 0) {
            glTexImage2D(GL_TEXTURE_2D, level++, internal, sw, sh, 0, format, GL_UNSIGNED_BYTE,
                         smallest);
        }
        // A chain that stops short of 1 x 1 is still complete up to its last level.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, level - 1);
    } else {
        // GLU scales the image itself if its size does not suit the driver, and makes the levels
        // down to 1 x 1.
        gluBuild2DMipmaps(GL_TEXTURE_2D, internal, t->width, t->height, format, GL_UNSIGNED_BYTE,
                          pixels);
    }
}

// Meant to follow a new context; textures already uploaded, or marked noupload, are passed over.
void zrgl_uploadalltextures()
{
    for (zrgltexture& t : zrgltexturetable)
        if (t.id) zrgl_uploadtexture(&t);
}

// Call it while the old context is still current, so the names are really deleted. Without a
// context it just clears the marks. Slots, ids and pixels stay, ready for the next upload.
void zrgl_deletegltextures()
{
    const bool context = zrgl_hascontext() != 0;
    for (zrgltexture& t : zrgltexturetable) {
        t.uploaded = 0;
        if (context && t.id && glIsTexture(t.id)) glDeleteTextures(1, &t.id);
    }
}

// Gives back one reference. The slot is cleared with the last one, after which the pointer must
// not be used; null and free slots are ignored.
void zrgl_releasetexture(zrgltexture* t)
{
    if (!t || !t->id) return;
    if (--t->refcount > 0) return;
    if (zrgl_hascontext()) glDeleteTextures(1, &t->id);
    clearslot(t);
}

// Ignores reference counts and makes no OpenGL calls, so pointers held elsewhere are stale
// afterwards and the OpenGL names have to be dropped separately.
void zrgl_freealltextures()
{
    for (zrgltexture& t : zrgltexturetable) clearslot(&t);
}

// Works on the largest level in memory and does not touch the uploaded mark, so it belongs before
// the upload. The work grows with the pixel count times (2 * radius + 1) squared.
void zrgl_blurtexture(zrgltexture* t, int32_t radius, float scale)
{
    if (!t || !t->id || !t->pixels) return;
    const int32_t W = t->width, H = t->height, C = zrgl_bytesperpixel(t->format);
    if (C == 0 || W < 1 || H < 1) return;
    const int32_t r = radius > 0 ? radius : 0;
    uint8_t* px = t->pixels;
    // Sums go to a separate array, since each pixel must spread its original value. Starting at 5
    // times the pixel keeps the centre strong: with its own weight of 1 it counts 6 times.
    std::vector<float> sum((size_t)W * H * C);
    for (size_t i = 0; i < sum.size(); i++) sum[i] = 5.0f * px[i];
    std::vector<int32_t> srcmax(C, 0);
    std::vector<float> summax(C, 0.0f);
    // Radius 0 keeps only the centre's weight.
    const double norm = r > 0 ? 2.0 * r * r : 1.0;
    for (int32_t c = 0; c < C; c++) {
        for (int32_t x = 0; x < W; x++) {
            for (int32_t y = 0; y < H; y++) {
                const int32_t v = px[((size_t)y * W + x) * C + c];
                if (v > srcmax[c]) srcmax[c] = v;
                for (int32_t i = -r; i <= r; i++) {
                    if (x + i < 0 || x + i >= W) continue;
                    for (int32_t j = -r; j <= r; j++) {
                        if (y + j < 0 || y + j >= H) continue;
                        // The weight falls with the squared distance: at radius 1 the centre has q
                        // = 0 and weight 1, a direct neighbour q = 0.5 and weight 0.75, a corner q
                        // = 1 and weight 0.
                        const double q = (double)(i * i + j * j) / norm;
                        float& e = sum[((size_t)(y + j) * W + x + i) * C + c];
                        e = (float)((double)e + (double)v * (1.0 - q * q));
                    }
                }
            }
        }
    }
    // The largest sum of each channel is needed before any pixel can be scaled back to a byte.
    for (size_t i = 0; i < sum.size(); i++)
        if (sum[i] > summax[i % C]) summax[i % C] = sum[i];
    for (size_t i = 0; i < sum.size(); i++) {
        const int32_t c = (int32_t)(i % C);
        double value = 0.0;
        // A channel that is zero throughout has nothing to scale and stays 0, which also avoids
        // dividing by zero.
        if (summax[c] > 0.0f) {
            // The first channels return to their former maximum, so the blur does not dim them;
            // the last one peaks at scale instead. In a one-channel image that is the sole
            // channel: with a largest sum of 300 and a scale of 255, a sum of 150 gives 127.5,
            // stored as 127.
            value = c < C - 1 ? (double)srcmax[c] * sum[i] / summax[c]
                              : (double)sum[i] * scale / summax[c];
        }
        // A scale above 255 would wrap the byte.
        if (!(value > 0.0)) value = 0.0;
        if (value > 255.0) value = 255.0;
        px[i] = (uint8_t)value;
    }
}
