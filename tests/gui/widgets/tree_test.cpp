// The tree view: rows, expanders, clicks and dragging nodes onto others.
#include "widgettest.h"

namespace {

std::vector<std::string> picked;
int32_t tpick(void* node)
{
    picked.push_back(static_cast<zrnode*>(node)->Name);
    return 0;
}

class TreeView : public ZrGuiTest {
protected:
    void SetUp() override
    {
        ZrGuiTest::SetUp();
        picked.clear();
        zrnode_registerfunction("Pick", tpick);
        top = tmake("zrnode", "Top", zrnode_root);
        a = tmake("zrnode", "A", top);
        a1 = tmake("zrnode", "A1", a);
        b = tmake("zrnode", "B", top);
        top->flags |= zrnode_expanded;
        tree = make<zrtree>("zrtree", "Tree", screen, 0, 0);
        tset(tree, "Root", "Top");
        tset(tree, "Function", "Pick");
        screen->update();
    }
    // Where a node's row lies on the screen: its origin (left of the label, bottom of the row).
    bool rowof(zrnode* node, int* x, int* y)
    {
        int row = 0;
        bool found = false;
        walk(tree->Root, 0, &row, node, x, y, &found);
        return found;
    }
    void walk(zrnode* n, int depth, int* row, zrnode* wanted, int* x, int* y, bool* found)
    {
        if (n == wanted) {
            *x = tree->X + 4 + 20 * depth;
            *y = tree->Y + tree->H - 20 - 16 * *row;
            *found = true;
        }
        ++*row;
        if (n->flags & zrnode_expanded)
            for (zrnode* c = n->first; c; c = c->next) walk(c, depth + 1, row, wanted, x, y, found);
    }
    void clicklabel(zrnode* node, int event)
    {
        int x = 0, y = 0;
        ASSERT_TRUE(rowof(node, &x, &y)) << node->Name;
        mouse(x + 5, y + 8, event);
    }
    void drag(zrnode* from, zrnode* onto)
    {
        clicklabel(from, zrmouse_leftdown);
        clicklabel(onto, zrmouse_move);
        clicklabel(onto, zrmouse_leftup);
    }
    zrnode *top, *a, *a1, *b;
    zrtree* tree;
};

TEST_F(TreeView, SizeFollowsTheOpenRows)
{
    EXPECT_EQ(tree->H, 16 + 16 + 16 + 10);
    EXPECT_EQ(tree->W, (8 + 20) + 20 + 12);   // A's label, indented, is the widest
    a->flags |= zrnode_expanded;
    screen->update();
    EXPECT_EQ(tree->H, 4 * 16 + 10);
    EXPECT_EQ(tree->W, (16 + 20) + 40 + 12);
    EXPECT_EQ(zrtree_width(tree, top), 76);
}

TEST_F(TreeView, ExpanderOpensAndLabelCalls)
{
    int x, y;
    ASSERT_TRUE(rowof(b, &x, &y));
    const int bbefore = y;
    ASSERT_TRUE(rowof(a, &x, &y));
    mouse(x - 8, y + 8, zrmouse_leftdown);   // A's expander
    mouse(x - 8, y + 8, zrmouse_leftup);
    EXPECT_TRUE(a->flags & zrnode_expanded);
    EXPECT_TRUE(picked.empty());
    // A1's row appears below A and B's row moves down by one row (the tree grew upward by
    // one row, so B stays at the same height on the screen while the rows above it rise).
    int x1, y1;
    ASSERT_TRUE(rowof(a1, &x1, &y1));
    ASSERT_TRUE(rowof(b, &x, &y));
    EXPECT_EQ(y, bbefore);
    EXPECT_EQ(y1, y + 16);
    EXPECT_EQ(x1, x + 20);

    clicklabel(a1, zrmouse_leftdown);
    clicklabel(a1, zrmouse_leftup);
    EXPECT_EQ(tjoin(picked), "A1");
    EXPECT_EQ(tree->highlight, a1);
    // A press on the tree below its rows toggles no expander hit of an earlier press.
    ASSERT_EQ(zrdisplay_focus, tree);
    mouse(70, 2, zrmouse_leftdown);
    ASSERT_EQ(zrdisplay_focus, tree);
    mouse(70, 2, zrmouse_leftup);
    EXPECT_TRUE(a->flags & zrnode_expanded);
    EXPECT_EQ(tree->highlight, nullptr);
    EXPECT_EQ(tjoin(picked), "A1");
}

TEST_F(TreeView, DragMovesANodeOntoAnother)
{
    drag(a, b);
    EXPECT_EQ(tdump(top), "Top[B[A[A1]]]");
    EXPECT_EQ(tree->dragged, nullptr);
    EXPECT_EQ(tree->highlight, b);

    // Onto itself, onto its own child, onto nothing: no move.
    b->flags |= zrnode_expanded;
    a->flags |= zrnode_expanded;
    screen->update();
    drag(b, b);
    drag(b, a1);
    clicklabel(a, zrmouse_leftdown);
    mouse(600, 10, zrmouse_move);
    EXPECT_EQ(tree->highlight, nullptr);
    mouse(600, 10, zrmouse_leftup);
    EXPECT_EQ(tdump(top), "Top[B[A[A1]]]");
    EXPECT_TRUE(zrnode_checktree(zrnode_root));
}

TEST_F(TreeView, DropsThatWouldBreakTheTreeAreRefused)
{
    auto* combo = make<zrcombo>("zrcombo", "Combo", screen, 300, 300, 100, 20);
    screen->update();
    tset(tree, "Root", "zrRoot");
    for (zrnode* n : {(zrnode*)zrdisplay_instance, (zrnode*)screen, (zrnode*)combo})
        n->flags |= zrnode_expanded;
    screen->update();
    const std::string before = tdump(zrnode_root);
    struct {
        zrnode* from;
        zrnode* onto;
    } const cases[] = {
        {tree, zrnode_messages},            // a widget among the messages
        {zrnode_messages, combo},           // no widget under a widget
        {zrdisplay_instance, top},          // the display stays
        {screen, top},                      // the screen stays
        {&combo->edit, tree},               // part of the combo box
        {zrnode_root, top},
        {top, screen},                      // no widget under a widget
    };
    for (const auto& t : cases) {
        drag(t.from, t.onto);
        EXPECT_EQ(tdump(zrnode_root), before) << t.from->Name << " onto " << t.onto->Name;
    }
    EXPECT_TRUE(zrnode_checktree(zrnode_root));
    // A widget onto a widget is fine.
    drag(combo, tree);
    EXPECT_EQ(combo->parent, tree);
}

TEST_F(TreeView, WithoutRootOrWithItDeleted)
{
    zrnode_delete(top);
    screen->update();
    EXPECT_EQ(tree->Root, nullptr);
    EXPECT_EQ(tree->H, 10);
    EXPECT_EQ(tree->W, 12);
    click(5, 5);
    EXPECT_TRUE(picked.empty());
    EXPECT_EQ(tget(tree, "Root"), "<null>");
}

} // namespace
