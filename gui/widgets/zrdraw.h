// Drawing steps the widgets share: colours, filled rectangles, one-pixel lines, bevels, text
// and textured quads, all in window pixels under the display's two-dimensional state. Inside a
// zrdrawscope the steps are gathered into batches and drawn when the outermost scope ends
// (zrdrawbatch.cpp); outside one each step is drawn at once. Either way each step ends with
// texturing off, and a step that sets no colour uses the one OpenGL was left with.
#pragma once

#include "gui/widgets/zrwidget.h"

#include <cstdint>

inline constexpr zrcolor zrdraw_panel = {0.8f, 0.8f, 0.8f, 1};
inline constexpr zrcolor zrdraw_white = {1, 1, 1, 1};
inline constexpr zrcolor zrdraw_black = {0, 0, 0, 1};
inline constexpr zrcolor zrdraw_grey = {0.5f, 0.5f, 0.5f, 1};   // embossed text

// Gathers the steps made during its life; the outermost scope draws them as it ends.
struct zrdrawscope {
    zrdrawscope();
    ~zrdrawscope();
    zrdrawscope(const zrdrawscope&) = delete;
    zrdrawscope& operator=(const zrdrawscope&) = delete;
};
// Draws what is gathered now: before OpenGL is used directly in the middle of a scope.
void zrdraw_flush();
// Nested clip rectangles of the widgets, each within the one around it (and within the
// engine's scissor when the widgets have none).
void zrdraw_pushscissor(int32_t x, int32_t y, int32_t width, int32_t height);
void zrdraw_popscissor();
// The rectangle cut down to the current clip rectangle, if there is one.
void zrdraw_clip(int32_t* x, int32_t* y, int32_t* width, int32_t* height);
// The steps that follow turn a quarter to the left about (x, y), until zrdraw_straight.
void zrdraw_turn(int32_t x, int32_t y);
void zrdraw_straight();

void zrdraw_color(const zrcolor& c);
// The filled rectangle (x0, y0)-(x1, y1) in the current colour.
void zrdraw_rect(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
// A one-pixel line from pixel (x0, y0) to pixel (x1, y1).
void zrdraw_line(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
// A raised bevel around (x0, y0)-(x1, y1): white left and top, black bottom and right;
// sunken swaps them.
void zrdraw_bevel(int32_t x0, int32_t y0, int32_t x1, int32_t y1, bool raised);
// A quad shaded from left at its left edge to right at its right edge.
void zrdraw_gradient(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const zrcolor& left,
                     const zrcolor& right);
// text with its lower-left corner at (x, y) in the current colour and font.
void zrdraw_text(int32_t x, int32_t y, const char* text);
// White one pixel right and down, then grey at the position.
void zrdraw_embossed(int32_t x, int32_t y, const char* text);
// The whole texture on the quad (x0, y0)-(x1, y1) in the current colour, image top up.
void zrdraw_texture(const zrgltexture* texture, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
// Children from the last to the first, each drawn with (x, y) as its parent's corner.
void zrdraw_children(zrgraphic* widget, int32_t x, int32_t y);
