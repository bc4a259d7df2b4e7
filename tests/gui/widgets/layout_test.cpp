// Labels, columns, rows and the simple widgets.
#include "widgettest.h"

namespace {

using Layout = ZrGuiTest;

// The geometry a child starts with. The container's update() may overwrite x and y, while w and h
// feed the container's own size.
struct child {
    int x, y, w, h;
};

// The first child ends on top, so each y is the sum of the heights after it: 10, 20 and 30 give
// 50, 30 and 0. A nonzero Height replaces the children's own, so a child 50 high still takes a
// slot of 20. The column is as wide as the largest x + w, here 3 + 20 = 23.
TEST_F(Layout, ColumnsStackBottomUp)
{
    struct {
        const char* what;
        int height;
        std::vector<child> children;      // first to last
        // A child's y offset survives as its remainder by the fixed height, sign included: 45 % 20
        // = 5 in the row at 20 gives 25, and -7 in the row at 0 stays -7.
        std::vector<int> ys;              // after the update
        int w, h;
    } const cases[] = {
        {"fixed rows", 20, {{0, 0, 10, 5}, {0, 0, 10, 50}, {0, 0, 10, 1}}, {40, 20, 0}, 10, 60},
        {"own heights", 0, {{0, 0, 7, 10}, {3, 0, 20, 20}, {0, 0, 5, 30}}, {50, 30, 0}, 23, 60},
        {"offset kept within the row", 20, {{0, 45, 1, 1}, {0, -7, 1, 1}}, {25, -7}, 1, 40},
        {"no children", 20, {}, {}, 0, 0},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.what);
        // The size starts at 99 so that an update which left it alone would fail, even without
        // children, where both sides must become 0.
        auto* column = make<zrcolumn>("zrcolumn", "Column", screen, 5, 6, 99, 99);
        column->Height = t.height;
        std::vector<zrgraphic*> kids;
        for (const auto& c : t.children)
            kids.push_back(make("zrframe", "c", column, c.x, c.y, c.w, c.h));
        column->update();
        for (size_t i = 0; i < kids.size(); i++) EXPECT_EQ(kids[i]->Y, t.ys[i]) << i;
        EXPECT_EQ(column->W, t.w);
        EXPECT_EQ(column->H, t.h);
        EXPECT_EQ(column->X, 5);
        EXPECT_EQ(column->Y, 6);
        // The layout is stable.
        column->update();
        // The second pass starts from the ys the first one wrote, so offsets must not add up: 25
        // leaves 5 again and lands on 25.
        for (size_t i = 0; i < kids.size(); i++) EXPECT_EQ(kids[i]->Y, t.ys[i]) << i;
        zrnode_delete(column);
    }
}

// Here x adds up from the left, and each y is the tallest child's height minus the child's own:
// heights 10 and 30 give 20 and 0. Unlike a column, a row keeps no offset, so the 9s must vanish.
// With a fixed width of 50, three children make 150 whatever they measure.
TEST_F(Layout, RowsStackLeftToRightWithTopsAligned)
{
    struct {
        const char* what;
        int width;
        std::vector<child> children;
        std::vector<int> xs, ys;
        int w, h;
    } const cases[] = {
        {"own widths", 0, {{9, 9, 15, 10}, {9, 9, 25, 30}}, {0, 15}, {20, 0}, 40, 30},
        {"fixed widths", 50, {{0, 0, 15, 10}, {0, 0, 25, 30}, {0, 0, 5, 5}}, {0, 50, 100},
         {20, 0, 25}, 150, 30},
        {"no children", 50, {}, {}, {}, 0, 0},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.what);
        auto* row = make<zrrow>("zrrow", "Row", screen, 0, 0, 99, 99);
        row->Width = t.width;
        std::vector<zrgraphic*> kids;
        for (const auto& c : t.children)
            kids.push_back(make("zrframe", "c", row, c.x, c.y, c.w, c.h));
        row->update();
        for (size_t i = 0; i < kids.size(); i++) {
            EXPECT_EQ(kids[i]->X, t.xs[i]) << i;
            EXPECT_EQ(kids[i]->Y, t.ys[i]) << i;
        }
        EXPECT_EQ(row->W, t.w);
        EXPECT_EQ(row->H, t.h);
        zrnode_delete(row);
    }
}

// Centring goes by the width of the characters, not by the widget's W of 50: 100 - 12 - 4 = 84 in
// a box 201 wide, 150 - 12 - 4 = 134 at 301.
TEST_F(Layout, CentredTextFollowsItsParentsWidth)
{
    zrgraphic* box = make("zrgraphic", "Box", screen, 0, 0, 201, 20);
    auto* text = make<zrtext>("zrtext", "Label", box, 7, 3, 50, 16);
    tset(text, "Text", "abc");   // 24 pixels
    text->update();
    EXPECT_EQ(text->X, 7);       // not centred
    tset(text, "Center", "1");
    text->update();
    EXPECT_EQ(text->X, 201 / 2 - 24 / 2 - 4);
    box->W = 301;
    screen->update();
    EXPECT_EQ(text->X, 301 / 2 - 24 / 2 - 4);
    tset(text, "Text", "abcde"); // 40 pixels: the halves are truncated apart
    text->update();
    EXPECT_EQ(text->X, 150 - 20 - 4);
    EXPECT_EQ(text->Y, 3);
}

// Colours come back in a spaced form. Coordinates and sizes are clamped to -65536..65536, even
// from text too large for 32 bits, and tset still reports success for them.
TEST_F(Layout, PropertiesOfTheSimpleWidgets)
{
    struct {
        const char* cls;
        const char* property;
        const char* value;
        const char* after;
    } const cases[] = {
        {"zrtext", "Text", "hello there", "hello there"},
        {"zrtext", "Center", "1", "1"},
        {"zrtext", "Color", "(1, 0.5, 0, 1)", "( 1, 0.5, 0, 1 )"},
        {"zrtextmultiline", "Function", "<return>", "<return>"},
        {"zrcolumn", "Height", "20", "20"},
        {"zrcolumn", "Color", "(0, 0, 1, 0.5)", "( 0, 0, 1, 0.5 )"},
        {"zrrow", "Width", "-30", "-30"},
        {"zrrectangle", "Color", "(1, 1, 1, 1)", "( 1, 1, 1, 1 )"},
        {"zrterminal", "Color", "(1, 1, 1, 1)", "( 1, 1, 1, 1 )"},
        {"zricon", "Icon", "138", "138"},
        {"zrslider", "Step", "0.25", "0.25"},
        {"zropenglarea", "Near", "-1", "-1"},
        {"zropenglarea", "Upper", "200", "200"},
        {"zrframe", "X", "-2147483648", "-65536"},
        {"zrframe", "W", "99999999999", "65536"},
        {"zrcolumn", "Height", "-99999999", "-65536"},
        {"zrrow", "Width", "70000", "65536"},
    };
    for (const auto& t : cases) {
        zrgraphic* w = make(t.cls, "w", screen);
        EXPECT_TRUE(tset(w, t.property, t.value)) << t.cls << "." << t.property;
        EXPECT_EQ(tget(w, t.property), t.after) << t.cls << "." << t.property;
        zrnode_delete(w);
    }
    // A text is cut to its field.
    auto* text = make<zrtext>("zrtext", "Long", screen);
    tset(text, "Text", std::string(900, 'y').c_str());
    EXPECT_EQ(strlen(text->Text), 511u);
}

// The six names of zrgraphic lead every list and the class's own follow, so inserting or
// reordering a property shows up here.
TEST_F(Layout, PropertyNamesInTheirOrder)
{
    struct {
        const char* cls;
        const char* names;
    } const cases[] = {
        {"zrgraphic", "Name Parent X Y W H"},
        {"zrdisplay", "Name Parent X Y W H Screen ColorSelect ColorSelectFont"},
        {"zrtext", "Name Parent X Y W H Text Function Color Center"},
        {"zropenglarea", "Name Parent X Y W H Function Left Right Near Far Upper Lower"},
        {"zrbutton", "Name Parent X Y W H Text OnPress"},
        {"zrcheckbox", "Name Parent X Y W H Text OnChange Parameter"},
        {"zrradio", "Name Parent X Y W H Text OnPress Parameter Disabled"},
        {"zradaptingbutton",
         "Name Parent X Y W H Xf Yf Wf Hf Texture Color ColorLow ColorHigh OnPress Parameter "
         "TextureHighlight"},
        {"zrscreen", "Name Parent X Y W H Color"},
        {"zrpopupitem", "Name Parent X Y W H Text OnPress Popup Icon Parameter"},
        {"zrlistbox", "Name Parent X Y W H OnSelect OnMouseLeftDouble"},
        {"zrtree", "Name Parent X Y W H Root Function DoubleClick"},
    };
    for (const auto& t : cases) {
        zrgraphic* w = make(t.cls, "w", nullptr);
        char list[1024];
        w->propertynames(list, sizeof list);
        std::string names;
        // The names lie one after another, each with its own zero byte, and an empty name ends the
        // list. Stepping by strlen(n) + 1 lands on the next one.
        for (const char* n = list; *n; n += strlen(n) + 1) names += (names.empty() ? "" : " ") + std::string(n);
        EXPECT_EQ(names, t.names) << t.cls;
        zrnode_delete(w);
    }
}

} // namespace
