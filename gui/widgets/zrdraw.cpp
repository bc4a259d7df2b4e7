// Drawing of a widget's children, and of containers, images, buttons, check boxes, radio
// buttons, icons, frames and the slider.
#include "gui/widgets/zrdraw.h"

#include "engine/gl/zrgltext.h"
#include "engine/gl/zrgltexture.h"

#include <GL/gl.h>

#include <algorithm>

namespace {

// Paints the widgets by turning a corner relative to the parent into window pixels, issuing the
// shared drawing steps and then drawing the children from that corner, so that children cover
// their parent. zrscreen alone ignores the corner it is given and starts from its own. The methods
// read widget state and change none of it; a colour set by one step stays in force for those that
// follow, so the order of the calls counts.
enum {
    zrcheck_cell = 4,            // unchecked; + checked, + 2 while pressed
    zrradio_cell = 8,            // off; + selected, + 2 while pressed
    zrcheck_iconlift = 6,        // the cell's lower 12 pixels sit centred on the widget
    zrcheck_textleft = 16,       // pixels from the left edge to the text
    zrslider_knobface = 5,       // pixels
    zrslider_knobbevel = 6,
};

// The alpha of 0.7 lets the background show through; pressed, the button is darker and opaque.
const zrcolor zrbuttonimage_normal = {1, 1, 1, 0.7f};
const zrcolor zrbuttonimage_pressed = {0.6f, 0.6f, 0.6f, 1};

} // namespace

// x and y are the corner of widget itself, already in window pixels. The order is the reverse of
// zrgraphic::hittest, so the child seen on top is also the one the mouse finds.
void zrdraw_children(zrgraphic* widget, int32_t x, int32_t y)
{
    // The last child first, so the first ends on top.
    zrdrawscope scope;
    for (zrnode* c = widget->last; c; c = c->previous)
        if (zrgraphic* g = zrwidget(c))
            g->draw(x, y);
}

// ---------------------------------------------------------------------------------------------
// Containers and plain rectangles

void zrscreen::draw(int32_t, int32_t)
{
    // The Screen is the origin of everything shown.
    zrdraw_children(this, X, Y);
}

void zrrectangle::draw(int32_t x, int32_t y)
{
    const int32_t ax = x + X, ay = y + Y;
    zrdraw_color(Color);
    zrdraw_rect(ax, ay, ax + W, ay + H);
    zrdraw_children(this, ax, ay);
}

void zrterminal::draw(int32_t x, int32_t y)
{
    zrrectangle::draw(x, y);
}

void zrcolumn::draw(int32_t x, int32_t y)
{
    const int32_t ax = x + X, ay = y + Y;
    // Alpha 0 stands for no background, and the step is saved altogether.
    if (Color.a != 0) {
        zrdraw_color(Color);
        zrdraw_rect(ax, ay, ax + W, ay + H);
    }
    zrdraw_children(this, ax, ay);
}

void zrrow::draw(int32_t x, int32_t y)
{
    const int32_t ax = x + X, ay = y + Y;
    zrdraw_color(zrdraw_white);
    zrdraw_rect(ax, ay, ax + W, ay + H);
    zrdraw_children(this, ax, ay);
}

void zrframe::draw(int32_t x, int32_t y)
{
    const int32_t ax = x + X, ay = y + Y;
    // With false the bevel is sunken: dark at the left and top, light at the bottom and right.
    zrdraw_bevel(ax, ay, ax + W, ay + H, false);
    zrdraw_children(this, ax, ay);
}

void zricon::draw(int32_t x, int32_t y)
{
    const int32_t ax = x + X, ay = y + Y;
    // No colour is set, so the icon is tinted by the one in force.
    zrgui_drawicon(Icon, ax, ay);
    zrdraw_children(this, ax, ay);
}

// ---------------------------------------------------------------------------------------------
// Images

// A picture over the widget's rectangle, then its children; no picture without a texture.
static void zrdraw_picture(zrgraphic* widget, const zrgltexture* texture, const zrcolor& color,
                           int32_t x, int32_t y)
{
    const int32_t ax = x + widget->X, ay = y + widget->Y;
    if (texture) {
        zrdraw_color(color);
        zrdraw_texture(texture, ax, ay, ax + widget->W, ay + widget->H);
    }
    zrdraw_children(widget, ax, ay);
}

void zrimage::draw(int32_t x, int32_t y)
{
    zrdraw_picture(this, Texture, Color, x, y);
}

void zradaptingimage::draw(int32_t x, int32_t y)
{
    zrdraw_picture(this, Texture, Color, x, y);
}

void zradaptingbutton::draw(int32_t x, int32_t y)
{
    const bool hover = zrdisplay_hover == this;
    // The hovered button uses TextureHighlight even when that is null, and then shows no picture.
    zrdraw_picture(this, hover ? TextureHighlight : Texture, hover ? ColorHigh : ColorLow, x, y);
}

// ---------------------------------------------------------------------------------------------
// Buttons

void zrbutton::draw(int32_t x, int32_t y)
{
    const int32_t ax = x + X, ay = y + Y;
    const int32_t down = pressed ? 1 : 0;
    zrdraw_color(zrdraw_panel);
    zrdraw_rect(ax, ay, ax + W, ay + H);
    zrdraw_bevel(ax, ay, ax + W, ay + H, !down);
    // Centres the text: W = 100 and a text of 40 give 30, or 31 while pressed. A text too wide
    // starts at the left edge, so its beginning stays readable and its end is clipped.
    const int32_t tx = std::max(W / 2 + down - zrdisplay_textwidth(Text) / 2, 0);
    // y grows upward, so taking down off moves the pressed text one pixel lower.
    const int32_t ty = H / 2 - zrdisplay_lineheight() / 2 - down;
    zrdraw_pushscissor(ax, ay, W, H);
    zrdraw_color(zrdraw_black);
    zrdraw_text(ax + tx, ay + ty, Text);
    // The clip ends before the children are drawn, which may reach outside the button.
    zrdraw_popscissor();
    zrdraw_children(this, ax, ay);
}

void zrbuttonimage::draw(int32_t x, int32_t y)
{
    const int32_t ax = x + X, ay = y + Y;
    zrdraw_color(pressed ? zrbuttonimage_pressed : zrbuttonimage_normal);
    zrdraw_texture(zrgl_guiicons, ax, ay, ax + W, ay + H);
    zrdraw_children(this, ax, ay);
}

void zrcheckbox::draw(int32_t x, int32_t y)
{
    const int32_t ax = x + X, ay = y + Y;
    // Any non-zero state counts as one: another value would pick a cell of another widget.
    const int32_t cell = zrcheck_cell + (checked ? 1 : 0) + 2 * (pressed ? 1 : 0);
    zrdraw_color(zrdraw_white);
    // With H = 20 the cell starts at 4, so its lower 12 rows fill 4 to 15, around the middle at
    // 10.
    zrgui_drawicon(cell, ax, ay + H / 2 - zrcheck_iconlift);
    zrdraw_color(zrdraw_black);
    zrdraw_text(ax + zrcheck_textleft, ay + H / 2 - zrdisplay_lineheight() / 2, Text);
    zrdraw_children(this, ax, ay);
}

void zrradio::draw(int32_t x, int32_t y)
{
    const int32_t ax = x + X, ay = y + Y;
    // Selected and pressed together give 8 + 1 + 2 = 11; any non-zero state counts as one.
    const int32_t cell = zrradio_cell + (selected ? 1 : 0) + 2 * (pressed ? 1 : 0);
    zrdraw_color(zrdraw_white);
    zrgui_drawicon(cell, ax, ay + H / 2 - zrcheck_iconlift);
    const int32_t tx = ax + zrcheck_textleft, ty = ay + H / 2 - zrdisplay_lineheight() / 2;
    if (Disabled) {
        // Sets its own white and grey, so no colour is chosen on this branch.
        zrdraw_embossed(tx, ty, Text);
    } else {
        zrdraw_color(zrdraw_black);
        zrdraw_text(tx, ty, Text);
    }
    zrdraw_children(this, ax, ay);
}

void zrslider::draw(int32_t x, int32_t y)
{
    const int32_t ax = x + X, ay = y + Y;
    zrdraw_color(zrdraw_white);
    // Two lines side by side, the dark one above the light one, make the track look sunk in.
    zrdraw_line(ax, ay + H / 2 - 1, ax + W, ay + H / 2 - 1);
    zrdraw_color(zrdraw_black);
    zrdraw_line(ax, ay + H / 2, ax + W, ay + H / 2);
    zrdraw_color(zrdraw_panel);
    // knob is the distance in pixels from the widget's left edge. The face takes 5 columns and the
    // bevel 6, so the bevel's dark right line falls just beside the face.
    zrdraw_rect(ax + knob, ay, ax + knob + zrslider_knobface, ay + H);
    zrdraw_bevel(ax + knob, ay, ax + knob + zrslider_knobbevel, ay + H, true);
    zrdraw_children(this, ax, ay);
}
