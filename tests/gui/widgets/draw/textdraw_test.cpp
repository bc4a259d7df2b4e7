// Drawing of edit fields, combo boxes, text labels, scroll frames and trees: the primitives
// through feedback, the clipping of scrolled content through read-back.
#include "gui/widgets/draw/drawtest.h"

namespace {

using TextDrawing = ZrDrawTest;

const char* black = "(0 0 0 1)";

} // namespace

TEST_F(TextDrawing, MultilineTextWrapsAtBlanksAndBackslashN)
{
    open();
    zrtextmultiline* t = make<zrtextmultiline>("zrtextmultiline", "t", screen, 0, 0, 80, 64);
    t->Color = {0, 0, 0, 1};
    // Lines from the top: y 48, then 32 and 16. Runs of glyphs side by side merge into one.
    const struct {
        const char* text;
        int width;
        std::string want;
    } cases[] = {
        {"aaaa bbbb cccc", 80, "T 0 48 (0 0 0 1) 9; T 0 32 (0 0 0 1) 4"},
        {"aaaa bbbb cccc", 120, "T 0 48 (0 0 0 1) 14"},
        // Exactly as wide as the widget does not fit: the test is strictly less.
        {"aaaa bbbb cccc", 72, "T 0 48 (0 0 0 1) 4; T 0 32 (0 0 0 1) 4; T 0 16 (0 0 0 1) 4"},
        // Too wide for any line: drawn there, the next word on a new line.
        {"aaaaaaaa bb", 40, "T 0 48 (0 0 0 1) 8; T 0 32 (0 0 0 1) 2"},
        {"aaaaaaaa bb cc", 40, "T 0 48 (0 0 0 1) 8; T 0 32 (0 0 0 1) 2; T 0 16 (0 0 0 1) 2"},
        {"a\\nb", 80, "T 0 48 (0 0 0 1) 1; T 0 32 (0 0 0 1) 1"},
        {"a\\n\\nb", 80, "T 0 48 (0 0 0 1) 1; T 0 16 (0 0 0 1) 1"},
        {"ab \\ncd", 80, "T 0 48 (0 0 0 1) 3; T 0 32 (0 0 0 1) 2"},
        {"a\\xb", 80, "T 0 48 (0 0 0 1) 4"},
        {"a\\", 80, "T 0 48 (0 0 0 1) 2"},
        // A wrap, and the next word wraps again.
        {"aa bbbb cccc", 40, "T 0 48 (0 0 0 1) 2; T 0 32 (0 0 0 1) 4; T 0 16 (0 0 0 1) 4"},
        // After a wrap the line goes on behind the wrapped word.
        {"aaaaa bb c", 60, "T 0 48 (0 0 0 1) 5; T 0 32 (0 0 0 1) 4"},
        // Leading and doubled blanks: the scan always moves on.
        {" ab", 80, "T 0 48 (0 0 0 1) 3"},
        {"a  b", 80, "T 0 48 (0 0 0 1) 4"},
        {"   ", 80, "T 0 48 (0 0 0 1) 3"},
        {"", 80, ""},
    };
    for (const auto& c : cases) {
        strcpy(t->Text, c.text);
        t->W = c.width;
        EXPECT_EQ(tdescribe(tfeedback([&] { t->draw(0, 0); })), c.want) << c.text << " " << c.width;
        EXPECT_STREQ(t->Text, c.text);
    }
}

TEST_F(TextDrawing, LabelsHighlightAsTheirClassSays)
{
    open();
    zrdisplay_instance->ColorSelect = {0, 0, 1, 1};
    zrdisplay_instance->ColorSelectFont = {1, 1, 0, 1};
    zrtext* t = make<zrtext>("zrtext", "t", screen, 10, 20, 100, 30);
    zrtext* m = make<zrtextmultiline>("zrtextmultiline", "m", screen, 10, 20, 100, 30);
    t->Color = m->Color = {0, 1, 0, 1};
    strcpy(t->Text, "ab");
    strcpy(m->Text, "ab");
    // A label: at (ax + 2, ay + (H - h) / 2); highlighted while selected.
    EXPECT_EQ(tdescribe(tfeedback([&] { t->draw(0, 0); })), "T 12 27 (0 1 0 1) 2");
    t->selected = 1;
    EXPECT_EQ(tdescribe(tfeedback([&] { t->draw(0, 0); })),
              "R 10 20 110 50 (0 0 1 1); T 12 27 (1 1 0 1) 2");
    // Multi-line and turned labels: highlighted while selectable and the focus.
    EXPECT_EQ(tdescribe(tfeedback([&] { m->draw(0, 0); })), "T 10 34 (0 1 0 1) 2");
    m->selectmode = 1;
    EXPECT_EQ(tdescribe(tfeedback([&] { m->draw(0, 0); })), "T 10 34 (0 1 0 1) 2");
    zrdisplay_focus = m;
    EXPECT_EQ(tdescribe(tfeedback([&] { m->draw(0, 0); })),
              "R 10 20 110 50 (0 0 1 1); T 10 34 (1 1 0 1) 2");
    m->selectmode = 0;
    EXPECT_EQ(tdescribe(tfeedback([&] { m->draw(0, 0); })), "T 10 34 (0 1 0 1) 2");
    zrdisplay_focus = nullptr;
}

TEST_F(TextDrawing, TurnedLabelReadsUpwardCentredAcrossItsWidth)
{
    open();
    zrtext90* t = make<zrtext90>("zrtext90", "t", screen, 10, 20, 24, 100);
    t->Color = {0, 0, 0, 1};
    strcpy(t->Text, "ab");
    auto polys = tpolygons(tfeedback([&] { t->draw(0, 0); }));
    ASSERT_EQ(polys.size(), 2u);
    // Glyphs 8 wide and 16 high, turned: 16 across from x 14 to 30, 8 up each from y 22.
    EXPECT_EQ(polys[0].box(), "14 22 30 30");
    EXPECT_EQ(polys[1].box(), "14 30 30 38");
    GLint mode;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
    GLfloat m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    EXPECT_EQ(m[12], 0);   // the turn is undone
    EXPECT_EQ(m[0], 1);
}

TEST_F(TextDrawing, EditShowsItsCaretOnlyWhileFocused)
{
    open();
    zredit* e = make<zredit>("zredit", "e", screen, 10, 20, 100, 24);
    strcpy(e->Text, "ab");
    e->scroll = -4;
    e->caretx = 20;
    EXPECT_EQ(tdescribe(tfeedback([&] { e->draw(0, 0); })), "T 6 24 (0 0 0 1) 2");
    zrdisplay_focus = e;
    EXPECT_EQ(tdescribe(tfeedback([&] { e->draw(0, 0); })),
              "T 6 24 (0 0 0 1) 2; L 30.5 24.5 30.5 40.5 (0 0 0 1); "
              "L 31.5 24.5 31.5 40.5 (0 0 0 1)");
    zrdisplay_focus = nullptr;
}

TEST_F(TextDrawing, ComboDrawsItsArrowBox)
{
    open();
    zrcombo* c = make<zrcombo>("zrcombo", "c", screen, 10, 20, 100, 24);
    EXPECT_EQ(tdescribe(tfeedback([&] { c->draw(0, 0); })),
              "R 10 20 110 44 (1 1 1 1); R 95 21 109 43 (0.8 0.8 0.8 1); "
              "L 94.5 20.5 109.5 20.5 (0 0 0 1); L 109.5 20.5 109.5 43.5 (0 0 0 1); "
              "I 3 94 24 (0 0 0 1)");
}

TEST_F(TextDrawing, ScrollFrameDrawsBarsAndClipsItsContent)
{
    open();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    zrscrollframe* f = make<zrscrollframe>("zrscrollframe", "f", screen, 10, 20, 100, 80);
    zrrectangle* content = make<zrrectangle>("zrrectangle", "c", f, 0, 0, 200, 200);
    content->Color = {1, 0, 0, 1};
    f->vbar = f->hbar = 16;
    f->vpos = 30;
    f->vlen = 20;
    f->hpos = 20;
    f->hlen = 30;
    f->scrollx = -5;
    f->scrolly = -7;
    const std::string want =
        "R 10 20 110 100 (1 1 1 1); "
        "R 94 20 110 100 (0.9 0.9 0.9 1); I 12 94 36 (1 1 1 1); I 13 94 84 (1 1 1 1); "
        "R 94 50 110 70 (0.8 0.8 0.8 1); "
        "L 94.5 50.5 94.5 70.5 (1 1 1 1); L 94.5 70.5 109.5 70.5 (1 1 1 1); "
        "L 94.5 50.5 109.5 50.5 (0 0 0 1); L 109.5 50.5 109.5 70.5 (0 0 0 1); "
        "R 10 20 110 36 (0.9 0.9 0.9 1); I 15 10 20 (1 1 1 1); I 14 78 20 (1 1 1 1); "
        "R 30 20 60 36 (0.8 0.8 0.8 1); "
        "L 30.5 20.5 30.5 35.5 (1 1 1 1); L 30.5 35.5 60.5 35.5 (1 1 1 1); "
        "L 30.5 20.5 60.5 20.5 (0 0 0 1); L 60.5 20.5 60.5 35.5 (0 0 0 1); "
        "R 5 13 205 213 (1 0 0 1)";
    EXPECT_EQ(tdescribe(tfeedback([&] { f->draw(0, 0); })), want);

    // The content shows only left of the vertical bar and above the horizontal one.
    f->draw(0, 0);
    const uint32_t red = 0xff0000;
    const struct {
        int x, y;
        bool inside;
    } cases[] = {
        {10, 36, true},  {93, 99, true},  {50, 60, true},
        {10, 35, false}, {94, 60, false}, {50, 100, false}, {9, 60, false}, {5, 15, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pixel(c.x, c.y) == red, c.inside) << c.x << "," << c.y;
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));

    // Without bars the whole frame shows the content.
    f->vbar = f->hbar = 0;
    f->scrollx = f->scrolly = 0;
    EXPECT_EQ(tdescribe(tfeedback([&] { f->draw(0, 0); })),
              "R 10 20 110 100 (1 1 1 1); R 10 20 210 220 (1 0 0 1)");
}

TEST_F(TextDrawing, TreeRowsShowIconsConnectorsAndOpenSubtrees)
{
    open();
    zrgraphic* root = make("zrgraphic", "R", screen);
    zrgraphic* a = make("zrgraphic", "A", root);
    zricon* b = make<zricon>("zricon", "B", root);
    zrtree* tree = make<zrtree>("zrtree", "tree", screen, 0, 0, 200, 200);
    root->flags |= zrnode_expanded;
    b->Icon = 5;   // the "Icon" property picks the cell
    const char* white = "(1 1 1 1)";
    auto row = [&](int cell, int x, int y, int n) {
        return "I " + std::to_string(cell) + " " + std::to_string(x) + " " + std::to_string(y) +
               " " + white + "; T " + std::to_string(x + 20) + " " + std::to_string(y + 1) +
               " " + black + " " + std::to_string(n);
    };
    auto cell = [&](int c, int x, int y) {
        return "I " + std::to_string(c) + " " + std::to_string(x) + " " + std::to_string(y) +
               " " + white;
    };
    // Two leaves: cells 17 and 18, 48 pixels.
    int height = 0;
    std::string got = tdescribe(tfeedback([&] { height = zrtree_drawrow(tree, 10, 100, root); }));
    EXPECT_EQ(got, row(64, 10, 100, 1) + "; " + cell(17, 13, 84) + "; " + row(64, 30, 84, 1) +
                       "; " + cell(18, 13, 68) + "; " + row(5, 30, 68, 1));
    EXPECT_EQ(height, 48);

    // A collapsed node with children: cell 19, no rows below it; as the last child cell 20.
    zrgraphic* a1 = make("zrgraphic", "a", a);
    make("zrgraphic", "b", a);
    got = tdescribe(tfeedback([&] { height = zrtree_drawrow(tree, 10, 100, root); }));
    EXPECT_EQ(got, row(64, 10, 100, 1) + "; " + cell(19, 13, 84) + "; " + row(64, 30, 84, 1) +
                       "; " + cell(18, 13, 68) + "; " + row(5, 30, 68, 1));
    EXPECT_EQ(height, 48);
    zrnode_move(b, a1, 0);   // now A is the last child
    got = tdescribe(tfeedback([&] { height = zrtree_drawrow(tree, 10, 100, root); }));
    EXPECT_EQ(got, row(64, 10, 100, 1) + "; " + cell(20, 13, 84) + "; " + row(64, 30, 84, 1));
    EXPECT_EQ(height, 32);

    // Open, not last: cell 21 and the line along its subtree to the next sibling.
    zrnode_move(b, root, 0);
    a->flags |= zrnode_expanded;
    got = tdescribe(tfeedback([&] { height = zrtree_drawrow(tree, 10, 100, root); }));
    EXPECT_EQ(got, row(64, 10, 100, 1) + "; " + cell(21, 13, 84) + "; " + row(64, 30, 84, 1) +
                       "; " + cell(17, 33, 68) + "; " + row(64, 50, 68, 1) + "; " +
                       cell(18, 33, 52) + "; " + row(64, 50, 52, 1) + "; " + cell(16, 13, 68) +
                       "; " + cell(16, 13, 52) + "; " + cell(18, 13, 36) + "; " +
                       row(5, 30, 36, 1));
    EXPECT_EQ(height, 80);
    // Open and last: cell 22.
    zrnode_move(b, a1, 0);
    got = tdescribe(tfeedback([&] { height = zrtree_drawrow(tree, 10, 100, root); }));
    EXPECT_EQ(got, row(64, 10, 100, 1) + "; " + cell(22, 13, 84) + "; " + row(64, 30, 84, 1) +
                       "; " + cell(19, 33, 68) + "; " + row(64, 50, 68, 1) + "; " +
                       cell(18, 33, 52) + "; " + row(64, 50, 52, 1));
    EXPECT_EQ(height, 64);
}

TEST_F(TextDrawing, TreeOpensItsRootHighlightsAndDrawsTheDraggedNode)
{
    open();
    zrgraphic* root = make("zrgraphic", "R", screen);
    zrgraphic* a = make("zrgraphic", "AB", root);
    zrtree* tree = make<zrtree>("zrtree", "tree", screen, 10, 20, 200, 100);
    tree->Root = root;
    tree->highlight = a;
    EXPECT_EQ(tdescribe(tfeedback([&] { tree->draw(0, 0); })),
              "I 64 14 100 (1 1 1 1); T 34 101 (0 0 0 1) 1; I 18 17 84 (1 1 1 1); "
              "R 34 84 70 100 (0.8 0.8 0.8 1); I 64 34 84 (1 1 1 1); T 54 85 (0 0 0 1) 2");
    EXPECT_TRUE(root->flags & zrnode_expanded);

    tree->highlight = nullptr;
    root->flags &= ~zrnode_expanded;
    tree->dragged = a;
    tree->grabx = 5;
    tree->graby = 6;
    zrmousestate.x = 300;
    zrmousestate.y = 200;
    std::string got = tdescribe(tfeedback([&] { tree->draw(0, 0); }));
    EXPECT_EQ(got.substr(got.find("; I 64 295")),
              "; I 64 295 194 (1 1 1 0.7); T 315 195 (0 0 0 0.7) 2");
    // A dragged node that was deleted meanwhile is not drawn.
    zrnode_delete(a);
    got = tdescribe(tfeedback([&] { tree->draw(0, 0); }));
    EXPECT_EQ(got, "I 64 14 100 (1 1 1 1); T 34 101 (0 0 0 1) 1");
    tree->dragged = nullptr;
}
