// The tree view: a browser of the live object tree whose nodes can be opened, clicked and
// dragged onto other nodes.
#include "gui/widgets/zrwidget.h"
#include "gui/widgets/zrdraw.h"

#include "engine/gl/zrgltext.h"

#include "engine/system/zrsystem.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

enum {
    zrtree_row = 16,       // pixels per row
    zrtree_indent = 20,    // pixels a child's row lies right of its parent's
    zrtree_left = 4,       // the root row's origin: 4 from the left, 20 below the top
    zrtree_top = 20,
    zrtree_labelextra = 20,
    zrtree_expander = 16,
    zrtree_defaulticon = 64,
    zrtree_connector = 3,     // pixels from a row's origin to its children's connector cells
    zrtree_line = 16,         // icon cells of the connectors: the vertical line,
    zrtree_leaf = 17,         // and (+ 1 for a last child) a node without children,
    zrtree_collapsed = 19,    // a closed node with children,
    zrtree_open = 21,         // an open one
    zrtree_iconsize = 32,     // room for the text of an "Icon" property
};

const zrcolor zrtree_dragcolor = {1, 1, 1, 0.7f};
const zrcolor zrtree_dragtext = {0, 0, 0, 0.7f};

// The icon cell of a node: its "Icon" property as a number, 64 without one or for 0.
int32_t zrtree_icon(zrnode* node)
{
    char text[zrtree_iconsize] = "";
    if (!node->property("Icon", text, sizeof text, 0))
        return zrtree_defaulticon;
    text[sizeof text - 1] = 0;
    const int32_t cell = atoi(text);
    return cell ? cell : zrtree_defaulticon;
}

int32_t zrtree_connectorcell(const zrnode* node)
{
    if (!node->first)
        return zrtree_leaf;
    return node->flags & zrnode_expanded ? zrtree_open : zrtree_collapsed;
}

// The root while it is still in the tree; a deleted root shows an empty tree.
zrnode* zrtree_root(zrtree* tree)
{
    if (tree->Root && !zrwidget_intree(tree->Root))
        tree->Root = nullptr;
    return tree->Root;
}

// Rows of the node itself (steps that the root's row shares with every other row).
void zrtree_hitlabel(zrtree* tree, int32_t x, int32_t y, zrnode* node)
{
    const bool inrow = y > 0 && y < zrtree_row;
    if (x > 0) {
        if (x < zrdisplay_textwidth(node->Name) + zrtree_labelextra && inrow) {
            tree->labelhit = node;
            tree->hitx = x;
            tree->hity = y;
        }
    } else if (x > -zrtree_expander && x < 0 && inrow) {
        tree->expanderhit = node;
    }
}

int32_t zrtree_hitchildren(zrtree* tree, int32_t x, int32_t y, zrnode* node)
{
    int32_t h = zrtree_row;
    if (node->flags & zrnode_expanded)
        for (zrnode* c = node->first; c; c = c->next)
            h += zrtree_hitrow(tree, x - zrtree_indent, y + h, c);
    return h;
}

void zrtree_hittest(zrtree* tree)
{
    zrnode* root = zrtree_root(tree);
    if (!root)
        return;
    int32_t mx, my;
    tree->getmouse(&mx, &my);
    const int32_t x0 = mx - zrtree_left, y0 = my - (tree->H - zrtree_top);
    zrtree_hitlabel(tree, x0, y0, root);
    zrtree_hitchildren(tree, x0, y0, root);
}

// The drop target, or null: never the dragged node nor anything inside it.
zrnode* zrtree_droptarget(zrtree* tree)
{
    zrnode* target = tree->labelhit;
    if (!target || target == tree->dragged || zrnode_isdescendant(target, tree->dragged))
        return nullptr;
    return target;
}

// The display, its Screen and parts of other objects stay where they are.
bool zrtree_draggable(const zrnode* node)
{
    return node != zrnode_root && node != zrnode_messages && node != zrdisplay_instance &&
           !(zrdisplay_instance && node == zrdisplay_instance->Screen) &&
           !(node->flags & zrnode_embedded);
}

int32_t zrtree_blockheight(const zrnode* node)
{
    int32_t h = zrtree_row;
    if (node->flags & zrnode_expanded)
        for (const zrnode* c = node->first; c; c = c->next)
            h += zrtree_blockheight(c);
    return h;
}

} // namespace

int32_t zrtree_hitrow(zrtree* tree, int32_t x, int32_t y, zrnode* node)
{
    zrtree_hitlabel(tree, x, y, node);
    return zrtree_hitchildren(tree, x, y, node);
}

int32_t zrtree_drawrow(zrtree* tree, int32_t x, int32_t y, zrnode* node)
{
    if (node == tree->highlight) {
        zrdraw_color(zrdraw_panel);
        zrdraw_rect(x, y, x + zrdisplay_textwidth(node->Name) + zrtree_labelextra,
                    y + zrtree_row);
    }
    zrdraw_color(zrdraw_white);
    zrgui_drawicon(zrtree_icon(node), x, y);
    zrdraw_color(zrdraw_black);
    zrdraw_text(x + zrtree_labelextra, y + 1, node->Name);
    int32_t height = zrtree_row;
    if (!node->first || !(node->flags & zrnode_expanded))
        return height;
    for (zrnode* c = node->first; c; c = c->next) {
        const int32_t cell = zrtree_connectorcell(c);
        zrdraw_color(zrdraw_white);
        if (!c->next) {
            zrgui_drawicon(cell + 1, x + zrtree_connector, y - height);
            height += zrtree_drawrow(tree, x + zrtree_indent, y - height, c);
            break;
        }
        zrgui_drawicon(cell, x + zrtree_connector, y - height);
        const int32_t total = height + zrtree_drawrow(tree, x + zrtree_indent, y - height, c);
        // The line runs along the child's open subtree down to its next sibling.
        zrdraw_color(zrdraw_white);
        for (height += zrtree_row; height < total; height += zrtree_row)
            zrgui_drawicon(zrtree_line, x + zrtree_connector, y - height);
    }
    return height;
}

void zrtree::draw(int32_t x, int32_t y)
{
    const int32_t ax = x + X, ay = y + Y;
    if (zrnode* root = zrtree_root(this)) {
        root->flags |= zrnode_expanded;
        zrtree_drawrow(this, ax + zrtree_left, ay + H - zrtree_top, root);
    }
    // The dragged node may have gone while the button was down.
    if (dragged && zrwidget_intree(dragged)) {
        const int32_t dx = zrmousestate.x - grabx, dy = zrmousestate.y - graby;
        zrdraw_color(zrtree_dragcolor);
        zrgui_drawicon(zrtree_icon(dragged), dx, dy);
        zrdraw_color(zrtree_dragtext);
        zrdraw_text(dx + zrtree_labelextra, dy + 1, dragged->Name);
    }
    zrdraw_children(this, ax, ay);
}

int32_t zrtree_width(zrtree* tree, zrnode* node)
{
    int32_t w = zrdisplay_textwidth(node->Name) + zrtree_labelextra;
    if (node->flags & zrnode_expanded)
        for (zrnode* c = node->first; c; c = c->next)
            w = std::max(w, zrtree_width(tree, c) + zrtree_indent);
    return w;
}

zrtype* zrtree::property(const char* name, char* text, int32_t capacity, int32_t set)
{
    if (!strcmp(name, "Root")) return zrprop_node(&Root, text, capacity, set);
    if (!strcmp(name, "Function")) return zrprop_function(&Function, text, capacity, set);
    if (!strcmp(name, "DoubleClick")) return zrprop_function(&DoubleClick, text, capacity, set);
    return zrgraphic::property(name, text, capacity, set);
}

void zrtree::propertynames(char* list, int32_t capacity)
{
    zrgraphic::propertynames(list, capacity);
    zrnode_appendnames(list, capacity, "Root\0Function\0DoubleClick\0");
}

void zrtree::update()
{
    zrnode* root = zrtree_root(this);
    H = (root ? zrtree_blockheight(root) : 0) + 10;
    W = (root ? zrtree_width(this, root) : 0) + 12;
}

void zrtree::mousedown()
{
    labelhit = nullptr;
    // Every press starts afresh: an old expander hit must not toggle again.
    expanderhit = nullptr;
    zrtree_hittest(this);
    highlight = labelhit;
    if (labelhit) {
        if (Function)
            Function(labelhit);
        dragged = labelhit;
        grabx = hitx;
        graby = hity;
    }
    if (expanderhit)
        expanderhit->flags ^= zrnode_expanded;
}

void zrtree::mousemove()
{
    if (!dragged)
        return;
    highlight = nullptr;
    labelhit = nullptr;
    zrtree_hittest(this);
    highlight = zrtree_droptarget(this);
}

void zrtree::mouseup()
{
    if (!dragged)
        return;
    labelhit = nullptr;
    zrtree_hittest(this);
    zrnode* target = zrtree_droptarget(this);
    // The dragged node may have gone while the button was down.
    if (target && zrwidget_intree(dragged) && zrtree_draggable(dragged))
        zrnode_move(dragged, target, 1);
    dragged = nullptr;
}
