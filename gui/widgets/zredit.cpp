// Edit field, combo box, scroll frame and list box.
#include "gui/widgets/zrwidget.h"

#include "engine/system/zrsystem.h"

#include <algorithm>
#include <cstring>

namespace {

// Implements the widgets that take typing, dropping down and scrolling, with a list box built on
// the scroll frame. Mouse and key handlers change cursor, open state or scroll offsets, and the
// next update() turns those into caret, bar and thumb positions and applies the scroll limits. The
// combo holds its edit field as a member but creates and deletes its drop-down frame as a separate
// node. The list box keeps its rows in a column that is the frame's first child. zrdisplay_focus
// is shared state: it decides whether a drop-down stays open and which row stays highlighted.
enum {
    zrscroll_bar = 16,           // pixels: bar width, arrow square, arrow step
    zrscroll_minthumb = 4,
    zrscroll_trackextra = 33,    // the two arrow squares and a pixel
    zrcombo_arrow = 16,          // the drop-down zone at the right end
    zrcombo_editinset = 22,      // the edit field leaves room for the arrow
    zrcombo_minlist = 20,        // drop-down height limits, pixels
    zrcombo_maxlist = 100,
    zrlist_itemheight = 18,
    zrlist_itemx = 2,
    zrlist_textpad = 8,
    zrlist_barroom = 18,
};

// Stops at the size of the buffer, so a text without a terminator is never read past its end.
int32_t zredit_length(const zredit* e)
{
    return int32_t(strnlen(e->Text, sizeof e->Text));
}

// a * b / c, or keep when the divisor is not positive (a frame resized after its bars were
// computed, or a negative size from a file).
int32_t zrscroll_muldiv(int32_t a, int32_t b, int32_t c, int32_t keep)
{
    if (c <= 0)
        return keep;
    // The product is formed in 64 bits, as two large pixel counts multiplied may not fit in 32.
    return int32_t(int64_t(a) * b / c);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// zredit

zrtype* zredit::property(const char* name, char* text, int32_t capacity, int32_t set)
{
    if (!strcmp(name, "Text")) return zrprop_string(Text, sizeof Text, text, capacity, set);
    if (!strcmp(name, "OnReturn")) return zrprop_event(&OnReturn, text, capacity, set);
    if (!strcmp(name, "OnKeyPress")) return zrprop_event(&OnKeyPress, text, capacity, set);
    return zrgraphic::property(name, text, capacity, set);
}

void zredit::propertynames(char* list, int32_t capacity)
{
    zrgraphic::propertynames(list, capacity);
    // No count is passed along: each name ends in a zero byte, and the literal's own terminator
    // adds the empty name that ends the list.
    zrnode_appendnames(list, capacity, "Text\0OnReturn\0OnKeyPress\0");
}

// Finds the caret by measuring the text before the cursor, then shifts scroll just enough to keep
// it within 0..W - 2. With W = 100 and 130 pixels before the cursor, scroll goes from 0 to -32 and
// the caret stands at 98; after Home the caret would be at -32, so scroll returns to 0.
void zredit::update()
{
    zrgraphic::update();
    cursor = std::clamp(cursor, 0, zredit_length(this));
    char head[sizeof Text];
    memcpy(head, Text, size_t(cursor));
    head[cursor] = 0;
    caretx = zrdisplay_textwidth(head) + scroll;
    if (caretx > W - 2) {
        scroll -= caretx - (W - 2);
        caretx = W - 2;
    } else if (caretx < 0) {
        scroll -= caretx;
        caretx = 0;
    }
}

// Walks the cursor one character at a time towards the mouse and lets update() measure the caret
// after each step. With 8-pixel characters and mx = 55, the first loop runs on to 56 and the
// second steps back to 48.
void zredit::mousedown()
{
    int32_t mx, my;
    getmouse(&mx, &my);
    const int32_t length = zredit_length(this);
    while (caretx < mx - 2 && cursor < length) {
        cursor++;
        update();
    }
    while (caretx > mx && cursor > 0) {
        cursor--;
        update();
    }
}

void zredit::key(int32_t character, int32_t keycode)
{
    // The text may have changed since the last update (a hidden field keeps the focus, or
    // the application shortened it): never work past its end.
    int32_t length = zredit_length(this);
    cursor = std::clamp(cursor, 0, length);
    switch (keycode) {
    case zrkey_right: cursor = std::min(cursor + 1, length); return;
    case zrkey_left: cursor = std::max(cursor - 1, 0); return;
    case zrkey_home: cursor = 0; return;
    case zrkey_end: cursor = length; return;
    case zrkey_backspace:
        if (cursor > 0) {
            // The extra byte carries the terminator along. With "abcd" and the cursor at 2, the
            // three bytes "cd" and zero move to index 1, giving "acd".
            memmove(Text + cursor - 1, Text + cursor, size_t(length - cursor) + 1);
            cursor--;
        }
        return;
    case zrkey_delete:
        if (cursor < length)
            memmove(Text + cursor, Text + cursor + 1, size_t(length - cursor));
        return;
    case zrkey_return:
        zrwidget_callevent(OnReturn, Text, sizeof Text);
        return;
    case 0:
        break;
    default:
        return;
    }
    // Only key code 0 gets here, which stands for a typed character; the length limit is tested
    // before the tail is moved up by one.
    if (character == 0 || length >= zredit_maxtyped)
        return;
    memmove(Text + cursor + 1, Text + cursor, size_t(length - cursor) + 1);
    Text[cursor] = char(character);
    cursor++;
}

// ---------------------------------------------------------------------------------------------
// zrcombo

zrtype* zrcombo::property(const char* name, char* text, int32_t capacity, int32_t set)
{
    // Strips the five characters of the prefix, so "Edit.Text" reaches the edit field as "Text".
    if (!strncmp(name, "Edit.", 5))
        return edit.property(name + 5, text, capacity, set);
    return zrgraphic::property(name, text, capacity, set);
}

zrscrollframe* zrcombo::droplist()
{
    // Compares addresses only, so list is not dereferenced before it is known to be a child still.
    for (zrnode* c = first; c; c = c->next)
        if (c == list)
            return list;
    list = nullptr;   // deleted or moved away by someone else
    return nullptr;
}

void zrcombo::update()
{
    // The edit field is linked in on the first update, and again if it was moved to another
    // parent; its place and size are set only then.
    if (edit.parent != this) {
        zrnode_unlink(&edit);
        zrnode_append(this, &edit);
        edit.X = 2;
        edit.Y = 0;
        edit.H = H;
        edit.W = W - zrcombo_editinset;
    }
    zrscrollframe* l = droplist();
    // Focus on the list or on anything inside it keeps the list open, and so does having no focus
    // at all.
    if (zrdisplay_focus && zrdisplay_focus != l && !zrnode_isdescendant(zrdisplay_focus, l))
        open = 0;
    if (!open && l) {
        zrnode_delete(l);
        list = nullptr;
    }
    zrgraphic::update();
}

void zrcombo::mousedown()
{
    int32_t mx, my;
    getmouse(&mx, &my);
    // Only the arrow zone reacts: with W = 120, mx must be at least 105.
    if (mx <= W - zrcombo_arrow)
        return;
    if (open) {
        open = 0;
        return;
    }
    if (zrscrollframe* old = droplist()) {
        zrnode_delete(old);
        list = nullptr;
    }
    // Both nodes are created before either is linked, so a failure leaves the combo's children as
    // they were.
    zrgraphic* frame = zrwidget_create("zrscrollframe", nullptr);
    if (!frame)
        return;
    zrgraphic* column = zrwidget_create("zrcolumn", nullptr);
    if (!column) {
        zrnode_delete(frame);
        return;
    }
    zrnode_insertfirst(this, frame);
    static_cast<zrcolumn*>(column)->Height = 0;
    zrnode_append(frame, column);
    // The column works out H only in update(), and the clamp below needs it.
    column->update();
    const int32_t h = std::clamp(column->H, int32_t(zrcombo_minlist), int32_t(zrcombo_maxlist));
    frame->X = 0;
    // Y grows upwards, so the list hangs below the combo: with h = 100 it spans -102 to -2.
    frame->Y = -h - 2;
    frame->W = W;
    frame->H = h;
    list = static_cast<zrscrollframe*>(frame);
    // Without the focus here, the next update() could see it elsewhere and close the list at once.
    zrdisplay_focus = frame;
    open = 1;
}

// ---------------------------------------------------------------------------------------------
// zrscrollframe

zrgraphic* zrscrollframe::content()
{
    // Only the first child is measured for the bars; hittest() still offers the mouse to the
    // others.
    return zrwidget(first);
}

void zrscrollframe::update()
{
    zrgraphic::update();
    zrgraphic* c = content();
    // Bars and thumb lengths are worked out anew only when the content's size changes.
    if (c && (c->W != cw || c->H != ch)) {
        cw = c->W;
        ch = c->H;
        // A vertical bar narrows the view and may itself call for a horizontal one. With W = H =
        // 100 and content 95 by 150, a is 0, vbar becomes 16, and 95 > 84 then sets hbar as well.
        const int32_t a = cw > W ? zrscroll_bar : 0;
        vbar = ch > H - a ? zrscroll_bar : 0;
        hbar = cw > W - vbar ? zrscroll_bar : 0;
        if (hbar)
            hlen = std::max(zrscroll_muldiv(W - vbar, W - vbar - 2 * zrscroll_bar, cw, 0),
                            int32_t(zrscroll_minthumb));
        if (vbar)
            vlen = std::max(zrscroll_muldiv(H - hbar, H - hbar - 2 * zrscroll_bar, ch, 0),
                            int32_t(zrscroll_minthumb));
    }
    if (hbar) {
        // scrollx runs from 0 down to minus the hidden width. With W = 200, vbar = 16 and cw =
        // 368, the range is -184..0, hlen is 76, and hpos moves from 16 to 91. The inner min keeps
        // the clamp's limits in order.
        scrollx = std::clamp(scrollx, std::min(W - vbar - cw, 0), 0);
        hpos = zrscroll_bar - zrscroll_muldiv(scrollx, W - hlen - vbar - zrscroll_trackextra,
                                               cw - W + vbar, 0);
    } else {
        scrollx = 0;
    }
    if (vbar) {
        // Vertically, hbar rests the content's bottom on the horizontal bar, and H - ch brings its
        // top level with the frame's top.
        scrolly = std::clamp(scrolly, std::min(H - ch, hbar), hbar);
        vpos = hbar + zrscroll_bar +
               zrscroll_muldiv(hbar - scrolly, H - vlen - hbar - zrscroll_trackextra,
                               ch - H + hbar, 0);
    } else {
        scrolly = H - ch;
    }
}

void zrscrollframe::hittest(int32_t x, int32_t y)
{
    // The first widget hit keeps the hover, so later ones must not replace it.
    if (zrdisplay_hover)
        return;
    const int32_t lx = x - X, ly = y - Y;
    // Children are hit only in the view area, never under the bars.
    if (content() && lx >= 0 && lx < W - vbar && ly > hbar && ly < H)
        for (zrnode* c = first; c && !zrdisplay_hover; c = c->next)
            if (zrgraphic* g = zrwidget(c))
                g->hittest(lx - scrollx, ly - scrolly);
    if (!zrdisplay_hover && zrgraphic_contains(this, lx, ly))
        zrdisplay_hover = this;
}

// Gives content coordinates, which is why the frame's own handlers add the scroll offsets back
// before testing the bars.
void zrscrollframe::getmouse(int32_t* x, int32_t* y)
{
    zrgraphic::getmouse(x, y);
    *x -= scrollx;
    *y -= scrolly;
}

void zrscrollframe::mousedown()
{
    int32_t fx, fy;
    getmouse(&fx, &fy);
    fx += scrollx;
    fy += scrolly;
    if (hbar && fy < zrscroll_bar) {
        // Remembers where in the thumb it was grabbed, so that it does not jump to the mouse when
        // dragged.
        if (fx > hpos && fx < hpos + hlen) {
            drag = 1;
            hgrab = fx - hpos;
        }
        // Arrow steps may overshoot here; the next update() clamps them.
        if (fx < zrscroll_bar)
            scrollx += zrscroll_bar;
        if (fx > W - vbar - zrscroll_bar && fx < W - vbar)
            scrollx -= zrscroll_bar;
    }
    if (vbar && fx > W - zrscroll_bar) {
        if (fy > vpos && fy < vpos + vlen) {
            drag = 2;
            vgrab = fy - vpos;
        }
        if (fy > hbar && fy < hbar + zrscroll_bar)
            scrolly += zrscroll_bar;
        if (fy > H - zrscroll_bar)
            scrolly -= zrscroll_bar;
    }
}

void zrscrollframe::mouseup()
{
    drag = 0;
}

void zrscrollframe::mousemove()
{
    if (!drag)
        return;
    int32_t fx, fy;
    getmouse(&fx, &fy);
    fx += scrollx;
    fy += scrolly;
    // Inverts the thumb formulas of update(). In the example there, a thumb grabbed at 10 with the
    // mouse at 101 gives -75 * 184 / 75 = -184, the far end. Without room on the track the offset
    // stays as it was.
    if (drag == 1)
        scrollx = zrscroll_muldiv(hgrab - fx + zrscroll_bar, cw - W + vbar,
                                  W - hlen - vbar - zrscroll_trackextra, scrollx);
    else if (drag == 2)
        scrolly = zrscroll_muldiv(vgrab - fy + hbar + zrscroll_bar, ch - H + hbar,
                                  H - vlen - hbar - zrscroll_trackextra, scrolly - hbar) +
                  hbar;
}

// ---------------------------------------------------------------------------------------------
// zrlistbox

zrtype* zrlistbox::property(const char* name, char* text, int32_t capacity, int32_t set)
{
    if (!strcmp(name, "OnSelect")) return zrprop_event(&OnSelect, text, capacity, set);
    if (!strcmp(name, "OnMouseLeftDouble"))
        return zrprop_event(&OnMouseLeftDouble, text, capacity, set);
    return zrscrollframe::property(name, text, capacity, set);
}

void zrlistbox::propertynames(char* list, int32_t capacity)
{
    zrscrollframe::propertynames(list, capacity);
    zrnode_appendnames(list, capacity, "OnSelect\0OnMouseLeftDouble\0");
}

void zrlistbox::update()
{
    zrscrollframe::update();
    // An item stays highlighted only while it holds the focus.
    if (zrgraphic* c = content())
        for (zrnode* item = c->first; item; item = item->next)
            if (item != zrdisplay_focus && zrwidget_istext(item))
                static_cast<zrtext*>(item)->selected = 0;
}

// Replaces all rows from a list of zero-terminated names that ends with an empty one. A null list
// or names changes nothing, while an empty list just clears the rows.
void zrlistbox_setitems(zrlistbox* listbox, const char* names)
{
    if (!listbox || !names)
        return;
    if (!listbox->first) {
        zrgraphic* column = zrwidget_create("zrcolumn", nullptr);
        if (!column)
            return;
        zrnode_insertfirst(listbox, column);
    }
    zrgraphic* column = listbox->content();
    if (!column)
        return;
    zrnode_deletechildren(column);
    for (const char* name = names; *name; name += strlen(name) + 1) {
        zrnode* n = zrtype_instantiate(&zrtext_class);
        if (!n) {
            // The rows made so far stay in the list.
            zrsystem_log("zrlistbox:  node pool full, list %.64s cut short\n", listbox->Name);
            return;
        }
        zrtext* item = static_cast<zrtext*>(n);
        snprintf(item->Text, sizeof item->Text, "%s", name);
        item->X = zrlist_itemx;
        item->Y = 0;
        item->H = zrlist_itemheight;
        // Short rows fill the view beside a vertical bar: in a list 200 wide they get 182, and
        // with X = 2 end at 184, so they call for no horizontal bar.
        item->W = std::max(zrdisplay_textwidth(item->Text) + zrlist_textpad,
                           listbox->W - zrlist_barroom);
        item->selectmode = 1;
        // Taken when the row is made; a later change of OnSelect reaches only rows set after it.
        item->callback = listbox->OnSelect;
        zrnode_append(column, item);
    }
}
