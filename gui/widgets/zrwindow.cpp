// Windows, screens, menus and popups.
#include "gui/widgets/zrwidget.h"

#include "engine/system/zrsystem.h"

#include <algorithm>
#include <cstring>

namespace {

// Lays out menu bars below title bars, lets windows be dragged and closed by their title bar, and
// runs popup menus. A pressed menu item passes its popup to zrmenuitem_openpopup, which gives it
// the focus, sizes it and moves it into Screen. From then on the shared zrdisplay_focus decides
// its life: a popup stays open while the focus is on it or inside it, and its own update parks it
// under the display otherwise. An entry therefore dismisses its menu merely by clearing the focus.
enum {
    zrwindow_titleband = 20,       // pixels above a window's menu bar
    zrwindow_closeinset = 4,       // the close box: from 18 to 4 pixels off the top right
    zrwindow_closesize = 18,
    zrmenu_firstx = 2,             // pixels
    zrpopup_margin = 4,            // pixels around the stacked entries
    zrpopup_spacing = 2,
    zrpopup_minheight = 24,
    zrpopup_textextra = 48,        // pixels beside an entry's text (icon and arrow)
    zrpopup_separatorheight = 8,
};

// Null means the name is none of these three, and the caller then asks its base class. title must
// point to a buffer of 256 bytes, since its size cannot be taken from the pointer.
zrtype* zrwindow_titleproperty(char* title, zreventfunction* onclose, int32_t* icon,
                               const char* name, char* text, int32_t capacity, int32_t set)
{
    if (!strcmp(name, "Title")) return zrprop_string(title, 256, text, capacity, set);
    if (!strcmp(name, "Icon")) return zrprop_int(icon, text, capacity, set);
    if (!strcmp(name, "OnClose")) return zrprop_event(onclose, text, capacity, set);
    return nullptr;
}

// Places the zrmenuitem children from the left at top (the Y of their upper edge); returns
// the menu bar's height.
int32_t zrmenu_layout(zrgraphic* container, int32_t top)
{
    // Items of widths 40 and 50 land at X 2 and 42. Other children are skipped, and without any
    // item the height stays 0.
    int32_t x = zrmenu_firstx, height = 0;
    for (zrnode* c = container->first; c; c = c->next) {
        if (c->type != &zrmenuitem_class)
            continue;
        zrmenuitem* item = static_cast<zrmenuitem*>(c);
        item->X = x;
        item->Y = top - item->H;
        x += item->W;
        // The last item decides the bar's height; the items are expected to be equally high.
        height = item->H;
    }
    return height;
}

// All four bounds are exclusive: for a 640 by 480 screen window with bottom 462, the box takes x
// from 623 to 635 and y from 463 to 475.
bool zrwindow_inclosebox(const zrgraphic* w, int32_t mx, int32_t my, int32_t bottom)
{
    return my > bottom && my < w->H - zrwindow_closeinset && mx > w->W - zrwindow_closesize &&
           mx < w->W - zrwindow_closeinset;
}

// The focus is the widget or lies inside it.
bool zrwidget_hasfocus(const zrnode* widget)
{
    return zrdisplay_focus &&
           (zrdisplay_focus == widget || zrnode_isdescendant(zrdisplay_focus, widget));
}

// A popup reference may name anything a file wrote; only a widget that is still in the tree
// and is not the display, Screen or one of their ancestors can open.
zrgraphic* zrpopup_usable(zrnode* popup)
{
    zrgraphic* screen = zrdisplay_screen();
    // This check comes before popup is used as a widget, because the reference may outlive its
    // node.
    if (!zrwidget_intree(popup))
        return nullptr;
    zrgraphic* p = zrwidget(popup);
    // Moving Screen's own ancestor into Screen would make a loop in the tree, hence the descendant
    // test.
    if (!p || !screen || p == zrdisplay_instance || p == screen ||
        zrnode_isdescendant(screen, p))
        return nullptr;
    return p;
}

// The item's position in Screen's coordinates.
void zrmenuitem_screenposition(zrgraphic* item, int32_t* x, int32_t* y)
{
    zrgraphic* screen = zrdisplay_screen();
    *x = *y = 0;
    // Screen's own X and Y are left out, as the sum is relative to it. An item at X 42 in a window
    // at X 100 directly under Screen gives 142.
    for (zrgraphic* g = item; g && g != screen; g = zrwidget(g->parent)) {
        *x += g->X;
        *y += g->Y;
    }
}

void zrpopup_close(zrgraphic* popup)
{
    // A popup that already lies directly under the display is hidden, so repeated updates do not
    // move it again.
    if (popup->parent != zrdisplay_instance)
        zrdisplay_hidewidget(popup);
}

} // namespace

int32_t zrwindow_titleheight()
{
    int32_t h = zrdisplay_lineheight();
    // The two cases meet without a jump: a line height of 16 gives 20, and 17 gives 21.
    return h > 16 ? h + 4 : zrwindow_titleband;
}

// ---------------------------------------------------------------------------------------------
// zrscreenwindow

zrtype* zrscreenwindow::property(const char* name, char* text, int32_t capacity, int32_t set)
{
    if (zrtype* t = zrwindow_titleproperty(Title, &OnClose, &Icon, name, text, capacity, set))
        return t;
    return zrgraphic::property(name, text, capacity, set);
}

void zrscreenwindow::propertynames(char* list, int32_t capacity)
{
    zrgraphic::propertynames(list, capacity);
    // The NUL written at the end, together with the literal's own, forms the empty name that ends
    // the list.
    zrnode_appendnames(list, capacity, "Title\0Icon\0OnClose\0");
}

void zrscreenwindow::update()
{
    zrgraphic::update();
    menubar = zrmenu_layout(this, H - zrwindow_titleband);
}

void zrscreenwindow::mousedown()
{
    int32_t mx, my;
    getmouse(&mx, &my);
    if (zrwindow_inclosebox(this, mx, my, H - zrwindow_closesize))
        zrwidget_callevent(OnClose, Name, sizeof Name);
}

// ---------------------------------------------------------------------------------------------
// zrwindow

zrtype* zrwindow::property(const char* name, char* text, int32_t capacity, int32_t set)
{
    if (zrtype* t = zrwindow_titleproperty(Title, &OnClose, &Icon, name, text, capacity, set))
        return t;
    return zrgraphic::property(name, text, capacity, set);
}

void zrwindow::propertynames(char* list, int32_t capacity)
{
    zrgraphic::propertynames(list, capacity);
    zrnode_appendnames(list, capacity, "Title\0Icon\0OnClose\0");
}

void zrwindow::update()
{
    zrgraphic::update();
    active = zrwidget_hasfocus(this);
    menubar = zrmenu_layout(this, H - zrwindow_titleband);
}

void zrwindow::mousedown()
{
    int32_t mx, my;
    getmouse(&mx, &my);
    const int32_t tb = zrwindow_titleheight();
    // The close box lies inside the title bar, so it is tested first; otherwise a press on it
    // would start a move.
    if (zrwindow_inclosebox(this, mx, my, H - tb + 2)) {
        if (OnClose)
            zrwidget_callevent(OnClose, Name, sizeof Name);
        else
            zrdisplay_hidewidget(this);   // as DisplayHide: a hidden modal window lets go
    } else if (my > H - tb) {
        mode = 1;
        // The grab point is kept in the window's own coordinates, which is what mousemove compares
        // against.
        grabx = mx;
        graby = my;
    }
}

void zrwindow::mouseup()
{
    mode = 0;
}

void zrwindow::mousemove()
{
    if (mode != 1)
        return;
    int32_t mx, my;
    getmouse(&mx, &my);
    // Moving the window brings the mouse back to the grab point in window coordinates, so steps do
    // not add up. Grabbed at x 30 and now read at 35, the window moves by 5, and the next reading
    // is 30 again.
    X += mx - grabx;
    Y += my - graby;
}

// ---------------------------------------------------------------------------------------------
// zrscreen

void zrscreen::update()
{
    zrgraphic::update();
    // A screen has no title band, so its menu bar starts at the very top.
    menubar = zrmenu_layout(this, H);
}

// ---------------------------------------------------------------------------------------------
// Menus

zrtype* zrmenuitem::property(const char* name, char* text, int32_t capacity, int32_t set)
{
    if (!strcmp(name, "Text")) return zrprop_string(Text, sizeof Text, text, capacity, set);
    if (!strcmp(name, "Function")) return zrprop_function(&Function, text, capacity, set);
    if (!strcmp(name, "Popup")) return zrprop_node(&Popup, text, capacity, set);
    return zrgraphic::property(name, text, capacity, set);
}

void zrmenuitem::propertynames(char* list, int32_t capacity)
{
    zrgraphic::propertynames(list, capacity);
    zrnode_appendnames(list, capacity, "Text\0Function\0Popup\0");
}

void zrmenuitem::update()
{
    const int32_t h = zrdisplay_lineheight();
    W = zrdisplay_textwidth(Text) + h / 2 + 2;
    H = h + 4;
}

void zrmenuitem::mousedown()
{
    zrgraphic* popup = zrpopup_usable(Popup);
    zrgraphic* screen = zrdisplay_screen();
    // A popup that is already shown inside Screen is left as it is.
    if (!popup || zrnode_isdescendant(popup, screen))
        return;
    int32_t x, y;
    zrmenuitem_screenposition(this, &x, &y);
    zrmenuitem_openpopup(popup, x, y);
}

void zrmenuitem::mousemove()
{
    // Moving over the menu bar switches menus only while one is in use, that is, while a popup or
    // an entry has the focus. The newly opened popup takes the focus, so the former one closes at
    // its next update.
    if (!zrdisplay_focus || !zrpopup_usable(Popup))
        return;
    if (zrdisplay_focus->type != &zrpopup_class && zrdisplay_focus->type != &zrpopupitem_class)
        return;
    int32_t x, y;
    zrmenuitem_screenposition(this, &x, &y);
    zrmenuitem_openpopup(Popup, x, y);
}

int32_t zrmenuitem_openpopup(zrnode* node, int32_t x, int32_t y)
{
    zrgraphic* popup = zrpopup_usable(node);
    zrgraphic* screen = zrdisplay_screen();
    if (!popup || !screen)
        return 0;
    // The focus comes first, because the update of a popup without it would close the popup. The
    // update in turn must precede the placing, which needs the new H: with y 460 and H 72 the
    // popup's Y is 388.
    zrdisplay_focus = popup;
    popup->update();
    popup->X = x;
    popup->Y = y - popup->H;
    return zrnode_move(popup, screen, 1);
}

// ---------------------------------------------------------------------------------------------
// Popups

void zrpopup::update()
{
    zrgraphic::update();
    // Width starts again from this minimum at each update, so a popup can shrink when its entries
    // do.
    W = zrdisplay_textwidth("<empty>") + zrpopup_textextra;
    // From the last entry upward: the first ends on top.
    int32_t y = zrpopup_margin;
    for (zrnode* c = last; c; c = c->previous) {
        if (c->type != &zrpopupitem_class)
            continue;
        zrpopupitem* item = static_cast<zrpopupitem*>(c);
        W = std::max(W, item->W);
        item->X = zrpopup_margin;
        item->Y = y;
        y += item->H + zrpopup_spacing;
    }
    // Entries 20, 8 and 20 high, from the top, get Y 36, 26 and 4, and y ends at 58. One more
    // spacing makes H 60, which leaves the same 4 pixels above the first entry as below the last.
    // An empty popup gets the minimum of 24.
    H = std::max(y + zrpopup_spacing, int32_t(zrpopup_minheight));
    // A second pass is needed because the widest entry is known only now; with W 120 every entry
    // becomes 112 wide.
    for (zrnode* c = first; c; c = c->next)
        if (c->type == &zrpopupitem_class)
            static_cast<zrpopupitem*>(c)->W = W - 2 * zrpopup_margin;
    if (!zrwidget_hasfocus(this))
        zrpopup_close(this);
}

void zrpopup::key(int32_t, int32_t keycode)
{
    if (keycode == zrkey_escape || keycode == zrkey_return) {
        zrdisplay_focus = nullptr;
        zrpopup_close(this);
    } else if (keycode == zrkey_down) {
        // The popup stays open, as its child now holds the focus. With no widget as first child
        // the focus does not change.
        if (zrgraphic* g = zrwidget(first))
            zrdisplay_focus = g;
    }
}

zrtype* zrpopupitem::property(const char* name, char* text, int32_t capacity, int32_t set)
{
    if (!strcmp(name, "Text")) return zrprop_string(Text, sizeof Text, text, capacity, set);
    if (!strcmp(name, "OnPress")) return zrprop_event(&OnPress, text, capacity, set);
    if (!strcmp(name, "Popup")) return zrprop_node(&Popup, text, capacity, set);
    if (!strcmp(name, "Icon")) return zrprop_int(&Icon, text, capacity, set);
    if (!strcmp(name, "Parameter"))
        return zrprop_string(Parameter, sizeof Parameter, text, capacity, set);
    return zrgraphic::property(name, text, capacity, set);
}

void zrpopupitem::propertynames(char* list, int32_t capacity)
{
    zrgraphic::propertynames(list, capacity);
    zrnode_appendnames(list, capacity, "Text\0OnPress\0Popup\0Icon\0Parameter\0");
}

void zrpopupitem::update()
{
    // An entry without text is a separator, of fixed size whatever the font.
    if (!Text[0]) {
        W = zrpopup_textextra;
        H = zrpopup_separatorheight;
    } else {
        W = zrdisplay_textwidth(Text) + zrpopup_textextra;
        H = zrdisplay_lineheight() + 4;
    }
}

void zrpopupitem::mousemove()
{
    if (this == zrdisplay_hover)
        zrdisplay_focus = this;
    else if (this == zrdisplay_focus)
        zrdisplay_focus = zrwidget(parent);
}

void zrpopupitem::mouseup()
{
    // A release counts only on the entry that still has the focus, so letting go after leaving it
    // presses nothing.
    if (this != zrdisplay_focus)
        return;
    // Cleared before the call, so that a focus set by the handler survives. Nothing of this object
    // is touched afterwards, as the handler may delete it.
    zrdisplay_focus = nullptr;
    zrwidget_callevent(OnPress, Parameter, sizeof Parameter);
}

void zrpopupitem::key(int32_t, int32_t keycode)
{
    zrnode* target = nullptr;
    switch (keycode) {
    case zrkey_down:
        // Past the last entry the focus wraps round to the first, and for the up key the other
        // way. Separators are not skipped.
        target = next ? next : (parent ? parent->first : nullptr);
        break;
    case zrkey_up:
        target = previous ? previous : (parent ? parent->last : nullptr);
        break;
    case zrkey_escape:
        zrdisplay_focus = nullptr;
        return;
    case zrkey_return:
        zrdisplay_focus = nullptr;
        zrwidget_callevent(OnPress, Parameter, sizeof Parameter);
        return;
    default:
        return;
    }
    // A neighbour that is no widget leaves the focus where it was.
    if (zrgraphic* g = zrwidget(target))
        zrdisplay_focus = g;
}
