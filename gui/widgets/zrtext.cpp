// Text labels, stacking containers and the simple widgets.
#include "gui/widgets/zrwidget.h"

#include "engine/system/zrsystem.h"

#include <algorithm>
#include <cstring>

namespace {

// Gives the focus to a neighbouring list item and "clicks" it.
void zrtext_choose(zrnode* sibling)
{
    if (zrgraphic* g = zrwidget(sibling)) {
        // Both steps are needed: mousedown() marks the row, and zrlistbox::update() unmarks any
        // text row without the focus.
        zrdisplay_focus = g;
        g->mousedown();
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// zrtext family

int32_t zrwidget_istext(const zrnode* node)
{
    // Matches the exact types, not derived ones. Callers cast to zrtext on the strength of this,
    // so a type added here must derive from it.
    return node && (node->type == &zrtext_class || node->type == &zrtext90_class ||
                    node->type == &zrtextmultiline_class);
}

zrtype* zrtext::property(const char* name, char* text, int32_t capacity, int32_t set)
{
    if (!strcmp(name, "Text")) return zrprop_string(Text, sizeof Text, text, capacity, set);
    if (!strcmp(name, "Center")) return zrprop_int(&Center, text, capacity, set);
    if (!strcmp(name, "Function")) return zrprop_function(&Function, text, capacity, set);
    if (!strcmp(name, "Color")) return zrprop_color(&Color, text, capacity, set);
    // Names not known here go on to the base class; propertynames() lists the same names and has
    // to be kept in step.
    return zrgraphic::property(name, text, capacity, set);
}

void zrtext::propertynames(char* list, int32_t capacity)
{
    zrgraphic::propertynames(list, capacity);
    zrnode_appendnames(list, capacity, "Text\0Function\0Color\0Center\0");
}

// A centred text has its X overwritten on each update. With a parent 200 wide and a text of 60
// pixels, X becomes 100 - 30 - 4 = 66.
void zrtext::update()
{
    zrgraphic* p = zrwidget(parent);
    if (Center && p)
        X = p->W / 2 - zrdisplay_textwidth(Text) / 2 - 4;
}

// The highlight is set before the event is called, so the handler already finds the row selected.
void zrtext::mousedown()
{
    if (selectmode)
        selected = 1;
    if (callback)
        zrwidget_callevent(callback, Text, sizeof Text);
}

// In a column the first child is on top, so the previous sibling is the row above.
void zrtext::key(int32_t, int32_t keycode)
{
    if (keycode == zrkey_up)
        zrtext_choose(previous);
    else if (keycode == zrkey_down)
        zrtext_choose(next);
}

// ---------------------------------------------------------------------------------------------
// Containers

zrtype* zrcolumn::property(const char* name, char* text, int32_t capacity, int32_t set)
{
    if (!strcmp(name, "Height")) return zrwidget_coordinateproperty(&Height, text, capacity, set);
    if (!strcmp(name, "Color")) return zrprop_color(&Color, text, capacity, set);
    return zrgraphic::property(name, text, capacity, set);
}

void zrcolumn::propertynames(char* list, int32_t capacity)
{
    zrgraphic::propertynames(list, capacity);
    zrnode_appendnames(list, capacity, "Height\0Color\0");
}

// W and H are results here: any size given to the column from outside is replaced by what its
// children need.
void zrcolumn::update()
{
    zrgraphic::update();
    W = 0;
    H = 0;
    // The last child at the bottom, the first on top.
    for (zrnode* c = last; c; c = c->previous) {
        zrgraphic* g = zrwidget(c);
        if (!g)
            continue;
        W = std::max(W, g->X + g->W);
        // With Height = 20, a child in the second row from the bottom with Y = 3 goes to 23; the
        // next update takes 23 % 20 = 3 again, so repeated updates do not make it drift.
        if (Height != 0) {
            // A child keeps its offset within its row (C's remainder has the dividend's sign).
            g->Y = H + g->Y % Height;
            H += Height;
        } else {
            // Without a fixed height, rows are packed by each child's own H and its former Y is
            // lost.
            g->Y = H;
            H += g->H;
        }
    }
}

zrtype* zrrow::property(const char* name, char* text, int32_t capacity, int32_t set)
{
    if (!strcmp(name, "Width")) return zrwidget_coordinateproperty(&Width, text, capacity, set);
    return zrgraphic::property(name, text, capacity, set);
}

void zrrow::propertynames(char* list, int32_t capacity)
{
    zrgraphic::propertynames(list, capacity);
    zrnode_appendnames(list, capacity, "Width\0");
}

// Takes two passes, because aligning the tops needs the greatest height first. Children 10 and 18
// high give H = 18 and get Y = 8 and Y = 0.
void zrrow::update()
{
    W = 0;
    H = 0;
    for (zrnode* c = first; c; c = c->next)
        if (zrgraphic* g = zrwidget(c))
            H = std::max(H, g->H);
    // Tops aligned, left to right.
    for (zrnode* c = first; c; c = c->next) {
        zrgraphic* g = zrwidget(c);
        if (!g)
            continue;
        g->Y = H - g->H;
        g->X = W;
        // A Width other than 0 sets a fixed pitch whatever the children measure: with 30, three
        // children stand at 0, 30 and 60, and W ends at 90.
        W += Width != 0 ? Width : g->W;
    }
}

zrtype* zrrectangle::property(const char* name, char* text, int32_t capacity, int32_t set)
{
    if (!strcmp(name, "Color")) return zrprop_color(&Color, text, capacity, set);
    return zrgraphic::property(name, text, capacity, set);
}

void zrrectangle::propertynames(char* list, int32_t capacity)
{
    zrgraphic::propertynames(list, capacity);
    zrnode_appendnames(list, capacity, "Color\0");
}

void zrterminal::update()
{
    // The newest line (the first child) at the bottom; a line whose lower edge lies above
    // the top goes.
    int32_t y = 0;
    for (zrnode* c = first; c;) {
        // Read before the node may be deleted, as its link must not be used afterwards.
        zrnode* next = c->next;
        if (zrgraphic* g = zrwidget(c)) {
            if (y > H) {
                zrnode_delete(g);
            } else {
                g->Y = y;
                y += g->H;
            }
        }
        c = next;
    }
}

// ---------------------------------------------------------------------------------------------
// Simple widgets

zrtype* zricon::property(const char* name, char* text, int32_t capacity, int32_t set)
{
    if (!strcmp(name, "Icon")) return zrprop_int(&Icon, text, capacity, set);
    return zrgraphic::property(name, text, capacity, set);
}

void zricon::propertynames(char* list, int32_t capacity)
{
    zrgraphic::propertynames(list, capacity);
    zrnode_appendnames(list, capacity, "Icon\0");
}

zrtype* zrslider::property(const char* name, char* text, int32_t capacity, int32_t set)
{
    if (!strcmp(name, "Step")) return zrprop_float(&Step, text, capacity, set);
    return zrgraphic::property(name, text, capacity, set);
}

void zrslider::propertynames(char* list, int32_t capacity)
{
    zrgraphic::propertynames(list, capacity);
    zrnode_appendnames(list, capacity, "Step\0");
}

zrtype* zropenglarea::property(const char* name, char* text, int32_t capacity, int32_t set)
{
    if (!strcmp(name, "Function")) return zrprop_function(&Function, text, capacity, set);
    // Pairs each name with its field, so the six bounds of the viewing volume share one lookup.
    // draw() passes them to glOrtho, scaled so that the widget's rectangle shows Left..Right by
    // Lower..Upper.
    struct {
        const char* name;
        float* field;
    } const volume[] = {{"Left", &Left},   {"Right", &Right}, {"Lower", &Lower},
                        {"Upper", &Upper}, {"Near", &Near},   {"Far", &Far}};
    for (const auto& v : volume)
        if (!strcmp(name, v.name))
            return zrprop_float(v.field, text, capacity, set);
    return zrgraphic::property(name, text, capacity, set);
}

void zropenglarea::propertynames(char* list, int32_t capacity)
{
    zrgraphic::propertynames(list, capacity);
    zrnode_appendnames(list, capacity, "Function\0Left\0Right\0Near\0Far\0Upper\0Lower\0");
}
