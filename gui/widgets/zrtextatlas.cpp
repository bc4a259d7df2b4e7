// The text atlas: strings packed on shelves of a texture of their own, found again by their
// bytes while the font and the context they were made with last.
#include "gui/widgets/zrtextatlas.h"

#include "engine/gl/zrgl.h"
#include "engine/gl/zrgltexture.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

enum : int32_t {
    zratlas_width = 1024,   // texels
    zratlas_height = 512,
};
// A texture name of the atlas's own, far above those of the texture table's slots.
constexpr GLuint zratlas_name = 0x7a720001;

struct zrplace {
    int32_t x, y;            // the string's lower-left texel; x < 0 when it cannot be placed
    int32_t width, height;
};

struct zratlas {
    zrgltexture texture = {};   // stands for the atlas in the batches; not in the table
    uint32_t serial = 0;        // the context the texture was made in
    bool pending = false;       // batches waiting to be drawn sample the atlas
    bool checked = false;       // the font was compared since the last batches were drawn
    // The font the strings were copied from, as it was then.
    const zrfont* font = nullptr;
    const zrgltexture* fonttexture = nullptr;
    std::vector<uint8_t> fontheader, fontpixels;
    int32_t shelfx = 0, shelfy = 0, shelfheight = 0;
    std::unordered_map<std::string, zrplace> places;
    std::string key;
    std::vector<uint8_t> image;
};

zratlas atlas;

// The font texture's texels of glyph g: column x0 shows at its left, and pixel row j from
// the bottom shows texel row row0 + j * rowstep. False unless its texels map one to one.
bool glyphtexels(const zrgltexture* t, const zrglyph& g, int32_t* x0, int32_t* row0,
                 int32_t* rowstep)
{
    const float w = (float)t->width, h = (float)t->height;
    const float left = g.left * w, right = g.right * w;
    const float bottom = g.bottom * h, top = g.top * h;
    auto whole = [](float v) { return std::isfinite(v) && v == std::floor(v); };
    if (!whole(left) || !whole(right) || !whole(bottom) || !whole(top) ||
        right - left != (float)g.width || std::fabs(top - bottom) != (float)g.height ||
        left < 0 || right > w || std::fmin(bottom, top) < 0 || std::fmax(bottom, top) > h)
        return false;
    *x0 = (int32_t)left;
    *row0 = top > bottom ? (int32_t)bottom : (int32_t)bottom - 1;
    *rowstep = top > bottom ? 1 : -1;
    return true;
}

void startover()
{
    atlas.places.clear();
    atlas.shelfx = atlas.shelfy = atlas.shelfheight = 0;
}

// Compares the font with the one the strings came from, and the context with the one the
// texture was made in; starts over where they changed. False while it cannot start over.
bool check(const zrfont* font)
{
    if (atlas.checked && atlas.font == font)
        return true;
    const zrgltexture* t = font->texture;
    const size_t texels = (size_t)t->width * (size_t)t->height;
    const bool same = atlas.serial == zrgl_contextserial() && atlas.font == font &&
                      atlas.fonttexture == t && atlas.fontpixels.size() == texels &&
                      memcmp(atlas.fontpixels.data(), t->pixels, texels) == 0 &&
                      memcmp(atlas.fontheader.data(), font->header, sizeof font->header) == 0;
    if (!same) {
        if (atlas.pending)
            return false;
        startover();
        atlas.font = font;
        atlas.fonttexture = t;
        atlas.fontpixels.assign(t->pixels, t->pixels + texels);
        atlas.fontheader.assign(font->header, font->header + sizeof font->header);
        if (atlas.serial != zrgl_contextserial()) {
            GLint bound = 0;
            glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
            glBindTexture(GL_TEXTURE_2D, zratlas_name);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA, zratlas_width, zratlas_height, 0, GL_ALPHA,
                         GL_UNSIGNED_BYTE, nullptr);
            glBindTexture(GL_TEXTURE_2D, (GLuint)bound);
            atlas.serial = zrgl_contextserial();
            atlas.texture.id = zratlas_name;
            atlas.texture.format = zrgl_formatalpha;
            atlas.texture.width = zratlas_width;
            atlas.texture.height = zratlas_height;
        }
    }
    atlas.checked = true;
    return true;
}

// Lays text's glyphs side by side in atlas.image; false unless each maps its texels one to
// one and all are of one height.
bool compose(const zrfont* font, const char* text, int32_t* width, int32_t* height)
{
    const zrgltexture* t = font->texture;
    *width = 0;
    *height = -1;
    for (const char* p = text; *p; p++) {
        zrglyph g;
        int32_t x0 = 0, row0 = 0, step = 1;
        // A glyph without width shows nothing and takes no room.
        if (!zrgl_fontglyph(font, (uint8_t)*p, &g) || g.width == 0)
            continue;
        if (!glyphtexels(t, g, &x0, &row0, &step) || (*height >= 0 && g.height != *height))
            return false;
        *height = g.height;
        *width += g.width;
    }
    if (*width <= 0 || *height <= 0 || *width > zratlas_width || *height > zratlas_height)
        return false;
    atlas.image.assign((size_t)*width * (size_t)*height, 0);
    int32_t x = 0;
    for (const char* p = text; *p; p++) {
        zrglyph g;
        int32_t x0 = 0, row0 = 0, step = 1;
        if (!zrgl_fontglyph(font, (uint8_t)*p, &g) || g.width == 0)
            continue;
        glyphtexels(t, g, &x0, &row0, &step);
        for (int32_t j = 0; j < g.height; j++)
            memcpy(&atlas.image[(size_t)j * (size_t)*width + (size_t)x],
                   t->pixels + (size_t)(row0 + j * step) * (size_t)t->width + (size_t)x0,
                   g.width);
        x += g.width;
    }
    return true;
}

// Finds room for a string of width by height texels on the shelves.
bool findroom(int32_t width, int32_t height, zrplace* place)
{
    if (atlas.shelfx + width > zratlas_width) {
        atlas.shelfy += atlas.shelfheight;
        atlas.shelfx = atlas.shelfheight = 0;
    }
    if (atlas.shelfy + height > zratlas_height)
        return false;
    *place = {atlas.shelfx, atlas.shelfy, width, height};
    atlas.shelfx += width;
    atlas.shelfheight = std::max(atlas.shelfheight, height);
    return true;
}

} // namespace

bool zrtextatlas_run(const zrfont* font, const char* text, zrtextrun* run)
{
    const zrgltexture* t = font ? font->texture : nullptr;
    if (!t || !text || !*text || !t->pixels || !t->uploaded || t->format != zrgl_formatalpha ||
        t->filter != GL_NEAREST || t->mipmap || !zrgl_hascontext() || !check(font))
        return false;
    atlas.key.assign(text);
    auto found = atlas.places.find(atlas.key);
    zrplace place;
    if (found != atlas.places.end()) {
        place = found->second;
    } else {
        int32_t width, height;
        if (!compose(font, text, &width, &height)) {
            atlas.places.emplace(atlas.key, zrplace{-1, -1, 0, 0});
            return false;
        }
        if (!findroom(width, height, &place)) {
            // Full: start over, unless batches waiting to be drawn sample what is there.
            if (atlas.pending)
                return false;
            startover();
            if (!findroom(width, height, &place))
                return false;
        }
        GLint bound = 0, alignment = 4;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
        glBindTexture(GL_TEXTURE_2D, zratlas_name);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexSubImage2D(GL_TEXTURE_2D, 0, place.x, place.y, width, height, GL_ALPHA,
                        GL_UNSIGNED_BYTE, atlas.image.data());
        glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
        glBindTexture(GL_TEXTURE_2D, (GLuint)bound);
        atlas.places.emplace(atlas.key, place);
    }
    if (place.x < 0)
        return false;
    const float w = zratlas_width, h = zratlas_height;
    *run = {&atlas.texture,
            place.width,
            place.height,
            (float)place.x / w,
            (float)place.y / h,
            (float)(place.x + place.width) / w,
            (float)(place.y + place.height) / h};
    atlas.pending = true;
    return true;
}

void zrtextatlas_drawn()
{
    atlas.pending = false;
    atlas.checked = false;
}

bool zrtextatlas_holds(const char* text)
{
    auto found = atlas.places.find(text);
    return found != atlas.places.end() && found->second.x >= 0;
}
