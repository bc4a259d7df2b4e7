// Drawing of the edit field, the combo box, the text labels and the scroll frame.
#include "gui/widgets/zrdraw.h"

#include "engine/gl/zrgltext.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstring>

namespace {

enum {
    zrtext_left = 2,          // pixels between the left edge and the text
    zrscroll_bar = 16,        // pixels across a scroll bar, and of its arrow cells
    zrcombo_arrowbox = 16,    // pixels
    zrcombo_arrowcell = 3,
    zrscroll_down = 12, zrscroll_up = 13, zrscroll_right = 14, zrscroll_left = 15,
};

const zrcolor zrscroll_track = {0.9f, 0.9f, 0.9f, 1};

// The highlight of a label: its rectangle in the display's selection colour; the text colour.
zrcolor zrtext_highlight(zrtext* text, bool highlighted, int32_t ax, int32_t ay)
{
    if (!highlighted || !zrdisplay_instance)
        return text->Color;
    zrdraw_color(zrdisplay_instance->ColorSelect);
    zrdraw_rect(ax, ay, ax + text->W, ay + text->H);
    return zrdisplay_instance->ColorSelectFont;
}

bool zrtext_focused(zrtext* text)
{
    return text->selectmode != 0 && zrdisplay_focus == text;
}

// Word wrapping of a multi-line label: segments are cut at blanks and at the two characters
// backslash and n; a segment that is not the first on its line keeps the blank in front.
struct zrwrap {
    int32_t ax, ay, width, lineheight;
    int32_t cx = 0, ly = 0;

    void draw(int32_t x, const char* begin, const char* end, int32_t* width = nullptr)
    {
        char segment[sizeof zrtext::Text];
        size_t n = std::min((size_t)(end - begin), sizeof segment - 1);
        memcpy(segment, begin, n);
        segment[n] = 0;
        zrdraw_text(ax + x, ay + ly, segment);
        if (width)
            *width = (int32_t)zrgl_textwidth(segment);
    }
    int32_t measure(const char* begin, const char* end)
    {
        char segment[sizeof zrtext::Text];
        size_t n = std::min((size_t)(end - begin), sizeof segment - 1);
        memcpy(segment, begin, n);
        segment[n] = 0;
        return (int32_t)zrgl_textwidth(segment);
    }
    // Places the segment begin..end that ends at a blank or the end of the text; returns
    // where the next segment starts.
    const char* place(const char* begin, const char* end)
    {
        const int32_t w = measure(begin, end);
        if (cx + w < width) {
            draw(cx, begin, end);
            cx += w;
            return end;
        }
        if (cx == 0) {
            // Too wide for any line: it gets one of its own, clipped.
            draw(0, begin, end);
            ly -= lineheight;
            return *end ? end + 1 : end;
        }
        ly -= lineheight;
        const char* word = *begin == ' ' ? begin + 1 : begin;
        draw(0, word, end, &cx);
        return end;
    }
    void run(const char* text)
    {
        const char* start = text;
        for (const char* p = text;; p++) {
            if (!*p) {
                if (p > start)
                    place(start, p);
                return;
            }
            // A segment that starts at a blank ends at the next one: the scan always moves on.
            if (*p == ' ' && p > start) {
                start = place(start, p);
                p = start - 1;   // start is this blank or the character after it
            } else if (p[0] == '\\' && p[1] == 'n') {
                draw(cx, start, p);
                ly -= lineheight;
                cx = 0;
                start = p + 2;
                p++;
            }
        }
    }
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Edit field and combo box

void zredit::draw(int32_t x, int32_t y)
{
    const int32_t ax = x + X, ay = y + Y;
    const int32_t ty = (H - zrdisplay_lineheight()) / 2;
    zrdraw_pushscissor(ax, ay, W, H);
    zrdraw_color(zrdraw_black);
    zrdraw_text(ax + scroll, ay + ty, Text);
    if (zrdisplay_focus == this) {
        zrdraw_line(ax + caretx, ay + ty, ax + caretx, ay + H - ty);
        zrdraw_line(ax + caretx + 1, ay + ty, ax + caretx + 1, ay + H - ty);
    }
    zrdraw_popscissor();
    zrdraw_children(this, ax, ay);
}

void zrcombo::draw(int32_t x, int32_t y)
{
    const int32_t ax = x + X, ay = y + Y;
    zrdraw_color(zrdraw_white);
    zrdraw_rect(ax, ay, ax + W, ay + H);
    zrdraw_color(zrdraw_panel);
    zrdraw_rect(ax + W - (zrcombo_arrowbox - 1), ay + 1, ax + W - 1, ay + H - 1);
    zrdraw_color(zrdraw_black);
    zrdraw_line(ax + W - zrcombo_arrowbox, ay, ax + W - 1, ay);
    zrdraw_line(ax + W - 1, ay, ax + W - 1, ay + H - 1);
    zrgui_drawicon(zrcombo_arrowcell, ax + W - zrcombo_arrowbox,
                   ay + (H - zrgui_iconsize) / 2);
    zrdraw_children(this, ax, ay);
}

// ---------------------------------------------------------------------------------------------
// Text labels

void zrtext::draw(int32_t x, int32_t y)
{
    const int32_t ax = x + X, ay = y + Y;
    const int32_t ty = (H - zrdisplay_lineheight()) / 2;
    zrdraw_color(zrtext_highlight(this, selected != 0, ax, ay));
    zrdraw_pushscissor(ax, ay, W, H);
    zrdraw_text(ax + zrtext_left, ay + ty, Text);
    zrdraw_popscissor();
    zrdraw_children(this, ax, ay);
}

void zrtext90::draw(int32_t x, int32_t y)
{
    const int32_t ax = x + X, ay = y + Y;
    zrdraw_color(zrtext_highlight(this, zrtext_focused(this), ax, ay));
    zrdraw_pushscissor(ax, ay, W, H);
    // Turned a quarter to the left: reads upward, centred across the width.
    zrdraw_turn(ax, ay);
    zrdraw_text(zrtext_left, (W - zrdisplay_lineheight()) / 2 - W, Text);
    zrdraw_straight();
    zrdraw_popscissor();
    zrdraw_children(this, ax, ay);
}

void zrtextmultiline::draw(int32_t x, int32_t y)
{
    const int32_t ax = x + X, ay = y + Y;
    zrdraw_color(zrtext_highlight(this, zrtext_focused(this), ax, ay));
    zrdraw_pushscissor(ax, ay, W, H);
    const int32_t h = zrdisplay_lineheight();
    zrwrap wrap{ax, ay, W, h};
    wrap.ly = H - h;
    wrap.run(Text);
    zrdraw_popscissor();
    zrdraw_children(this, ax, ay);
}

// ---------------------------------------------------------------------------------------------
// Scroll frame and list box

void zrscrollframe::draw(int32_t x, int32_t y)
{
    const int32_t ax = x + X, ay = y + Y;
    zrdraw_color(zrdraw_white);
    zrdraw_rect(ax, ay, ax + W, ay + H);
    if (vbar) {
        const int32_t left = ax + W - zrscroll_bar;
        zrdraw_color(zrscroll_track);
        zrdraw_rect(left, ay, ax + W, ay + H);
        zrdraw_color(zrdraw_white);
        zrgui_drawicon(zrscroll_down, left, ay + hbar);
        zrgui_drawicon(zrscroll_up, left, ay + H - zrscroll_bar);
        zrdraw_color(zrdraw_panel);
        zrdraw_rect(left, ay + vpos, ax + W, ay + vpos + vlen);
        zrdraw_bevel(left, ay + vpos, ax + W, ay + vpos + vlen + 1, true);
    }
    if (hbar) {
        zrdraw_color(zrscroll_track);
        zrdraw_rect(ax, ay, ax + W, ay + zrscroll_bar);
        zrdraw_color(zrdraw_white);
        zrgui_drawicon(zrscroll_left, ax, ay);
        zrgui_drawicon(zrscroll_right, ax + W - vbar - zrscroll_bar, ay);
        zrdraw_color(zrdraw_panel);
        zrdraw_rect(ax + hpos, ay, ax + hpos + hlen, ay + zrscroll_bar);
        zrdraw_bevel(ax + hpos, ay, ax + hpos + hlen + 1, ay + zrscroll_bar, true);
    }
    zrdraw_pushscissor(ax, ay + hbar, W - vbar, H - hbar);
    zrdraw_children(this, ax + scrollx, ay + scrolly);
    zrdraw_popscissor();
}
