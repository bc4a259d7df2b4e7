// Drawing steps the widgets share: colours, filled rectangles, one-pixel lines, bevels, text
// and textured quads, all in window pixels under the display's two-dimensional state.
#pragma once

#include "gui/widgets/zrwidget.h"

#include <cstdint>

inline constexpr zrcolor zrdraw_panel = {0.8f, 0.8f, 0.8f, 1};
inline constexpr zrcolor zrdraw_white = {1, 1, 1, 1};
inline constexpr zrcolor zrdraw_black = {0, 0, 0, 1};
inline constexpr zrcolor zrdraw_grey = {0.5f, 0.5f, 0.5f, 1};   // embossed text

void zrdraw_color(const zrcolor& c);
// The filled rectangle (x0, y0)-(x1, y1) in the current colour.
void zrdraw_rect(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
// A one-pixel line from pixel (x0, y0) to pixel (x1, y1).
void zrdraw_line(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
// A raised bevel around (x0, y0)-(x1, y1): white left and top, black bottom and right;
// sunken swaps them.
void zrdraw_bevel(int32_t x0, int32_t y0, int32_t x1, int32_t y1, bool raised);
// text with its lower-left corner at (x, y) in the current colour; texturing on, then off.
void zrdraw_text(int32_t x, int32_t y, const char* text);
// White one pixel right and down, then grey at the position.
void zrdraw_embossed(int32_t x, int32_t y, const char* text);
// The whole texture on the quad (x0, y0)-(x1, y1) in the current colour, image top up.
void zrdraw_texture(const zrgltexture* texture, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
// Children from the last to the first, each drawn with (x, y) as its parent's corner.
void zrdraw_children(zrgraphic* widget, int32_t x, int32_t y);
