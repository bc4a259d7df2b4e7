// Drawing of the windows, menus, popups and the OpenGL area.
#include "gui/widgets/zrdraw.h"

#include "engine/gl/zrgltext.h"

#include <GL/gl.h>

namespace {

enum {
    zrwindow_closecell = 0,
    zrpopup_arrowcell = 1,
    zrpopup_doublecell = 2,   // an item icon drawn once more in the text colour
    zrwindow_edge = 2,        // pixels between the frame and the title bar
    zrwindow_iconmargin = 19, // the close box's left edge from the right edge
    zrscreenwindow_title = 20,
    zrpopupitem_textleft = 20,
    zrtext_inset = 2,
};

const zrcolor zrwindow_titleright = {0.6666f, 0.8078f, 0.9255f, 1};
const zrcolor zrwindow_titleleft = {0.38166666f, 0.46273336f, 0.6304616f, 1};
const zrcolor zrwindow_inactiveleft = {0.5f, 0.5f, 0.5f, 1};
const zrcolor zrwindow_inactiveright = {0.75f, 0.75f, 0.75f, 1};
const zrcolor zrmenuitem_focus = {0.6f, 0.6f, 0.6f, 1};
const zrcolor zrpopupitem_focus = {0, 0, 1, 1};

} // namespace

// ---------------------------------------------------------------------------------------------
// Windows

void zrscreenwindow::draw(int32_t x, int32_t y)
{
    // The frame at the place given, the children at the window's own place: the two agree
    // for a screen window at (0, 0) under a Screen.
    zrdrawscope scope;   // the bevel goes over the children
    zrdraw_color(zrdraw_panel);
    zrdraw_rect(x, y, x + W, y + H);
    const zrcolor left = zrdisplay_instance ? zrdisplay_instance->ColorTitleLeftActive
                                            : zrwindow_titleleft;
    zrdraw_gradient(x + zrwindow_edge, y + H - zrscreenwindow_title, x + W - zrwindow_edge,
                      y + H - zrwindow_edge, left, zrwindow_titleright);
    zrdraw_color(zrdraw_white);
    zrgui_drawicon(Icon, x + 3, y + H - zrwindow_iconmargin);
    zrdraw_text(x + 23, y + H - 17, Title);
    zrgui_drawicon(zrwindow_closecell, x + W - zrwindow_iconmargin, y + H - zrwindow_iconmargin);
    zrdraw_children(this, X, Y);
    zrdraw_bevel(x, y, x + W, y + H, true);
}

void zrwindow::draw(int32_t x, int32_t y)
{
    const int32_t ax = x + X, ay = y + Y;
    const int32_t t = zrwindow_titleheight();
    zrdraw_color(zrdraw_panel);
    zrdraw_rect(ax, ay, ax + W, ay + H);
    zrdraw_gradient(ax + zrwindow_edge, ay + H - t, ax + W - zrwindow_edge,
                      ay + H - zrwindow_edge, active ? zrwindow_titleleft : zrwindow_inactiveleft,
                      active ? zrwindow_titleright : zrwindow_inactiveright);
    zrdraw_bevel(ax, ay, ax + W, ay + H, true);
    zrdraw_color(zrdraw_white);
    zrdraw_text(ax + 22, ay + H - t + 2, Title);
    zrgui_drawicon(Icon, ax + 3, ay + H - t / 2 - 9);
    zrgui_drawicon(zrwindow_closecell, ax + W - zrwindow_iconmargin, ay + H - t / 2 - 9);
    zrdraw_children(this, ax, ay);
}

// ---------------------------------------------------------------------------------------------
// Menus and popups

void zrmenuitem::draw(int32_t x, int32_t y)
{
    const int32_t ax = x + X, ay = y + Y;
    if (zrdisplay_focus == this) {
        zrdraw_color(zrmenuitem_focus);
        zrdraw_rect(ax, ay, ax + W, ay + H);
    }
    zrdraw_color(zrdraw_black);
    zrdraw_text(ax + zrtext_inset, ay + zrtext_inset, Text);
    zrdraw_children(this, ax, ay);
}

void zrpopup::draw(int32_t x, int32_t y)
{
    const int32_t ax = x + X, ay = y + Y;
    zrdraw_color(zrdraw_panel);
    zrdraw_rect(ax, ay, ax + W, ay + H);
    zrdraw_bevel(ax, ay, ax + W, ay + H, true);
    if (!first)
        zrdraw_embossed(ax + 23, ay + 7, "<empty>");
    zrdraw_children(this, ax, ay);
}

void zrpopupitem::draw(int32_t x, int32_t y)
{
    const int32_t ax = x + X, ay = y + Y;
    if (!Text[0]) {
        zrdraw_color(zrdraw_white);
        zrdraw_line(ax, ay + 3, ax + W, ay + 3);
        zrdraw_color(zrdraw_black);
        zrdraw_line(ax, ay + 4, ax + W, ay + 4);
        zrdraw_children(this, ax, ay);
        return;
    }
    const bool focus = zrdisplay_focus == this;
    if (focus) {
        zrdraw_color(zrpopupitem_focus);
        zrdraw_rect(ax, ay, ax + W, ay + H);
    }
    const int32_t icony = ay + (H - zrgui_iconsize) / 2;
    if (Icon != 0) {
        zrdraw_color(zrdraw_white);
        zrgui_drawicon(Icon, ax, icony);
    }
    const zrcolor& textcolor = focus ? zrdraw_white : zrdraw_black;
    zrdraw_color(textcolor);
    if (Popup)
        zrgui_drawicon(zrpopup_arrowcell, ax + W - zrgui_iconsize, ay);
    if (Icon == zrpopup_doublecell)
        zrgui_drawicon(zrpopup_doublecell, ax, icony);
    zrdraw_text(ax + zrpopupitem_textleft, ay + zrtext_inset, Text);
    zrdraw_children(this, ax, ay);
}

// ---------------------------------------------------------------------------------------------
// The OpenGL area

void zropenglarea::draw(int32_t x, int32_t y)
{
    const int32_t ax = x + X, ay = y + Y;
    // An empty area has no volume to map: the volume would divide by its size.
    if (W > 0 && H > 0 && zrdisplay_instance) {
        // The area's function draws with OpenGL itself, after what the widgets gathered.
        zrdraw_flush();
        int32_t sx = ax, sy = ay, sw = W, sh = H;
        zrdraw_clip(&sx, &sy, &sw, &sh);
        const double dw = zrdisplay_instance->W, dh = zrdisplay_instance->H;
        const double dx = (double)Right - Left, dy = (double)Upper - Lower;
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        // Stretched over the whole display so that the area's rectangle shows exactly
        // Left..Right by Lower..Upper.
        glOrtho(Left - ax * dx / W, Left + (dw - ax) * dx / W, Lower - ay * dy / H,
                Lower + (dh - ay) * dy / H, Near, Far);
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        zrgl_pushscissor(sx, sy, sw, sh);
        glClear(GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        if (Function)
            Function(nullptr);
        glDisable(GL_DEPTH_TEST);
        zrgl_popscissor();
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
    }
    zrdraw_children(this, ax, ay);
}
