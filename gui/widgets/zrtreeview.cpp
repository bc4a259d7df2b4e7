// The tree view: a browser of the live object tree whose nodes can be opened, clicked and
// dragged onto other nodes.
#include "gui/widgets/zrwidget.h"

#include "engine/system/zrsystem.h"

#include <algorithm>
#include <cstring>

namespace {

enum {
    zrtree_row = 16,       // pixels per row
    zrtree_indent = 20,    // pixels a child's row lies right of its parent's
    zrtree_left = 4,       // the root row's origin: 4 from the left, 20 below the top
    zrtree_top = 20,
    zrtree_labelextra = 20,
    zrtree_expander = 16,
};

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
