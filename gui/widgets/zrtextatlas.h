// Strings laid side by side in a texture of their own, so that a label draws as one quad
// instead of one per glyph: a software rasteriser sets up and fills one quad far faster than
// a dozen small ones. A string's texels are its glyphs' texels copied one to one, so the
// quad shows exactly what the glyphs' quads show.
#pragma once

#include "engine/gl/zrgltext.h"

#include <cstdint>

struct zrtextrun {
    const zrgltexture* texture;
    int32_t width, height;    // pixels, the sum of the glyphs' widths by their height
    float s0, t0, s1, t1;     // left, bottom, right and top of the string in the texture
};

// Where text of font lies in the atlas, placed there now if need be. False when the font's
// glyphs do not map their texels one to one (or the atlas is full while batches waiting to
// be drawn sample it): then the text is drawn glyph by glyph.
bool zrtextatlas_run(const zrfont* font, const char* text, zrtextrun* run);
// The batches that sampled the atlas are drawn: it may start over when it fills.
void zrtextatlas_drawn();
// The atlas holds text now.
bool zrtextatlas_holds(const char* text);
