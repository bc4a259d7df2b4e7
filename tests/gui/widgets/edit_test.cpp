// Edit field, combo box, scroll frame and list box.
#include "widgettest.h"

namespace {

using Edit = ZrGuiTest;

TEST_F(Edit, KeyTable)
{
    const std::string full(zredit_maxtyped, 'f');
    struct {
        std::string text;
        int cursor, key;
        std::string after;
        int cursorafter;
    } const cases[] = {
        {"abc", 3, 'd', "abcd", 4},
        {"abc", 0, 'x', "xabc", 1},
        {"abc", 1, zrkey_backspace, "bc", 0},
        {"abc", 0, zrkey_backspace, "abc", 0},
        {"abc", 3, zrkey_backspace, "ab", 2},
        {"abc", 0, zrkey_delete, "bc", 0},
        {"abc", 3, zrkey_delete, "abc", 3},
        {"abc", 2, zrkey_left, "abc", 1},
        {"abc", 0, zrkey_left, "abc", 0},
        {"abc", 3, zrkey_right, "abc", 3},
        {"abc", 2, zrkey_home, "abc", 0},
        {"abc", 1, zrkey_end, "abc", 3},
        {"abc", 1, 5, "abc", 1},           // bytes below 32 are key codes without a meaning
        {"abc", 1, 31, "abc", 1},
        {"abc", 1, zrkey_tab, "abc", 1},
        {"abc", 1, 127, "a\x7f" "bc", 2},
        {"", 0, zrkey_backspace, "", 0},
        {"", 0, zrkey_delete, "", 0},
        {full, 254, 'z', full, 254},
        {full, 0, 'z', full, 0},
        {full.substr(1), 253, 'z', full.substr(1) + "z", 254},
        // The application shortened the text behind the field's back.
        {"abc", 200, 'x', "abcx", 4},
        {"abc", 200, zrkey_backspace, "ab", 2},
        {"abc", 200, zrkey_delete, "abc", 3},
        {"abc", -5, zrkey_delete, "bc", 0},
    };
    auto* e = make<zredit>("zredit", "E", screen, 0, 0, 5000, 20);
    zrdisplay_focus = e;
    for (const auto& t : cases) {
        snprintf(e->Text, sizeof e->Text, "%s", t.text.c_str());
        e->cursor = t.cursor;
        e->key(0, 0);      // nothing; keeps the stale cursor for the real key
        e->cursor = t.cursor;
        key(t.key);
        EXPECT_EQ(std::string(e->Text), t.after) << t.text.size() << " " << t.cursor << " " << t.key;
        EXPECT_EQ(e->cursor, t.cursorafter) << t.text.size() << " " << t.cursor << " " << t.key;
    }
    EXPECT_TRUE(tcalls.empty());
    tset(e, "OnReturn", "Press");
    tset(e, "Text", "hello");
    key(zrkey_return);
    EXPECT_EQ(tjoin(tcalls), "Press(hello)");
}

TEST_F(Edit, CaretStaysInsideTheField)
{
    auto* e = make<zredit>("zredit", "E", screen, 100, 100, 50, 20);
    tset(e, "Text", "0123456789");   // 80 pixels
    e->cursor = 10;
    e->update();
    EXPECT_EQ(e->caretx, 48);
    EXPECT_EQ(e->scroll, -32);
    e->cursor = 7;
    e->update();
    EXPECT_EQ(e->caretx, 56 - 32);
    e->cursor = 0;
    e->update();
    EXPECT_EQ(e->caretx, 0);
    EXPECT_EQ(e->scroll, 0);

    // Clicks place the cursor: right of the text at its end, at the left edge at 0, and in
    // between at the first character boundary at or right of x - 2.
    auto* wide = make<zredit>("zredit", "W", screen, 100, 200, 300, 20);
    tset(wide, "Text", "abcd");
    struct {
        int x, cursor;
    } const clicks[] = {{250, 4}, {0, 0}, {17, 2}, {9, 1}, {26, 3}, {33, 4}};
    for (const auto& c : clicks) {
        click(100 + c.x, 205);
        EXPECT_EQ(wide->cursor, c.cursor) << c.x;
    }
}

struct geometry {
    int vbar, hbar, hlen, vlen, scrollx, scrolly, hpos, vpos;
};
geometry geometryof(const zrscrollframe* f)
{
    return {f->vbar, f->hbar, f->hlen, f->vlen, f->scrollx, f->scrolly, f->hpos, f->vpos};
}
bool operator==(const geometry& a, const geometry& b)
{
    return memcmp(&a, &b, sizeof a) == 0;
}
void PrintTo(const geometry& g, std::ostream* os)
{
    *os << g.vbar << " " << g.hbar << " " << g.hlen << " " << g.vlen << " " << g.scrollx << " "
        << g.scrolly << " " << g.hpos << " " << g.vpos;
}

TEST_F(Edit, ScrollFrameGeometry)
{
    struct {
        const char* what;
        int cw, ch;
        geometry g;
    } const cases[] = {
        {"64 x 64 is the size seen already", 64, 64, {0, 0, 0, 0, 0, 36, 0, 0}},
        {"small content at the top", 50, 30, {0, 0, 0, 0, 0, 70, 0, 0}},
        {"both bars", 300, 400, {16, 16, 14, 10, 0, 0, 16, 34}},
        {"wide only", 150, 50, {0, 16, 45, 0, 0, 50, 16, 0}},
        {"tall only: scroll 0 shows the bottom", 50, 150, {16, 0, 0, 45, 0, 0, 0, 16}},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.what);
        auto* f = make<zrscrollframe>("zrscrollframe", "F", screen, 0, 0, 100, 100);
        make("zrframe", "Content", f, 0, 0, t.cw, t.ch);
        f->update();
        EXPECT_EQ(geometryof(f), t.g);
        zrnode_delete(f);
    }
}

TEST_F(Edit, ScrollFrameArrowsThumbsAndResizes)
{
    auto* f = make<zrscrollframe>("zrscrollframe", "F", screen, 0, 0, 100, 100);
    make("zrframe", "Content", f, 0, 0, 300, 400);
    screen->update();
    click(5, 5);       // left arrow: already at the left end
    EXPECT_EQ(f->scrollx, 0);
    click(75, 5);      // right arrow
    EXPECT_EQ(f->scrollx, -16);
    for (int i = 0; i < 20; i++) click(75, 5);
    EXPECT_EQ(f->scrollx, 100 - 16 - 300);
    click(5, 5);
    EXPECT_EQ(f->scrollx, 100 - 16 - 300 + 16);
    click(95, 20);     // lower arrow: already at the bottom
    EXPECT_EQ(f->scrolly, 16);
    click(95, 90);     // upper arrow
    EXPECT_EQ(f->scrolly, 0);

    // Dragging the horizontal thumb: the grabbed point follows the mouse.
    f->scrollx = 0;
    screen->update();
    ASSERT_EQ(f->hpos, 16);
    mouse(20, 5, zrmouse_leftdown);
    EXPECT_EQ(f->drag, 1);
    mouse(50, 5, zrmouse_move);
    EXPECT_EQ(f->scrollx, (4 - 50 + 16) * 216 / 37);
    EXPECT_EQ(f->hpos + f->hgrab, 49);
    mouse(50, 5, zrmouse_leftup);
    EXPECT_EQ(f->drag, 0);

    // Dragging the vertical thumb.
    const int grab = f->vpos + 2;
    mouse(95, grab, zrmouse_leftdown);
    EXPECT_EQ(f->drag, 2);
    mouse(95, grab + 12, zrmouse_move);
    EXPECT_NEAR(f->vpos + f->vgrab, grab + 12, 1);
    mouse(95, 50, zrmouse_leftup);

    // The frame resized after its bars were computed: tracks of no or negative length
    // leave the offsets alone rather than dividing by them.
    for (int size : {316, 400, 284, 0, -50, 416}) {
        f->W = size;
        f->H = size;
        screen->update();
        mouse(20, 5, zrmouse_leftdown);
        mouse(60, 60, zrmouse_move);
        mouse(60, 60, zrmouse_leftup);
        screen->update();
    }
    EXPECT_EQ(f->cw, 300);
}

TEST_F(Edit, ListBoxItemsSelectionAndRefill)
{
    auto* list = make<zrlistbox>("zrlistbox", "List", screen, 10, 10, 100, 60);
    tset(list, "OnSelect", "Select");
    zrlistbox_setitems(list, "");
    const int32_t baseline = zrnodepool_inuse();
    zrlistbox_setitems(list, "alpha\0beta\0a very long name indeed\0");
    screen->update();
    auto* column = list->content();
    ASSERT_NE(column, nullptr);
    auto* alpha = static_cast<zrtext*>(column->first);
    auto* beta = static_cast<zrtext*>(alpha->next);
    auto* longest = static_cast<zrtext*>(beta->next);
    EXPECT_EQ(alpha->W, 82);                 // the list's width - 18
    EXPECT_EQ(longest->W, 23 * 8 + 8);
    EXPECT_EQ(alpha->X, 2);
    EXPECT_EQ(alpha->H, 18);
    EXPECT_EQ(alpha->Y, 36);
    EXPECT_EQ(column->H, 54);
    EXPECT_EQ(list->hbar, 16);               // 186 wide: a horizontal bar
    EXPECT_EQ(list->vbar, 16);

    // The top item lies at 10 + scroll y + 36 on the screen.
    const int top = 10 + list->scrolly + 36 + 5;
    click(20, top);
    EXPECT_EQ(tjoin(tcalls), "Select(alpha)");
    EXPECT_EQ(alpha->selected, 1);
    EXPECT_EQ(zrdisplay_focus, alpha);
    key(zrkey_up);                           // on the first item: nothing
    key(zrkey_down);
    EXPECT_EQ(tjoin(tcalls), "Select(alpha) Select(beta)");
    EXPECT_EQ(alpha->selected, 0);
    EXPECT_EQ(beta->selected, 1);
    key(zrkey_down);
    key(zrkey_down);                         // on the last item: nothing
    EXPECT_EQ(zrdisplay_focus, longest);
    EXPECT_EQ(tjoin(tcalls), "Select(alpha) Select(beta) Select(a very long name indeed)");

    // Refilled while an item holds the focus and the hover.
    zrdisplay_hover = longest;
    zrlistbox_setitems(list, "x\0y\0");
    EXPECT_EQ(zrdisplay_focus, nullptr);
    EXPECT_EQ(zrdisplay_hover, nullptr);
    EXPECT_EQ(tdump(column), std::string(column->Name) + "[<name> <name>]");
    EXPECT_EQ(static_cast<zrtext*>(column->first)->Text, std::string("x"));
    key(zrkey_down);
    click(20, top);
    zrlistbox_setitems(list, "");
    EXPECT_EQ(zrnodepool_inuse(), baseline);
    EXPECT_TRUE(zrnodepool_check());

    // A list box without items shows an empty column; a press calls nobody.
    tcalls.clear();
    click(20, top);
    EXPECT_TRUE(tcalls.empty());
}

TEST_F(Edit, ListBoxStopsCleanlyWhenThePoolIsFull)
{
    auto* list = make<zrlistbox>("zrlistbox", "List", screen, 10, 10, 100, 60);
    std::string names;
    for (int i = 0; i < 3000; i++) names += "aircraft " + std::to_string(i) + '\0';
    names += '\0';
    zrlistbox_setitems(list, names.c_str());
    EXPECT_TRUE(zrnodepool_check());
    EXPECT_TRUE(zrnode_checktree(zrnode_root));
    EXPECT_GT(list->content()->first ? 1 : 0, 0);
    zrlistbox_setitems(list, "one\0");
    EXPECT_EQ(list->content()->first, list->content()->last);
}

TEST_F(Edit, ComboBoxOpensAndClosesItsList)
{
    const int32_t baseline = zrnodepool_inuse();
    auto* combo = make<zrcombo>("zrcombo", "Combo", screen, 100, 200, 120, 20);
    EXPECT_TRUE(tset(combo, "Edit.Text", "hello"));
    EXPECT_EQ(tget(combo, "Edit.Text"), "hello");
    EXPECT_FALSE(tset(combo, "Edit.Parent", "Screen"));
    screen->update();
    EXPECT_EQ(combo->edit.parent, combo);
    EXPECT_EQ(combo->edit.X, 2);
    EXPECT_EQ(combo->edit.W, 98);
    EXPECT_EQ(combo->edit.H, 20);
    const int32_t closed = zrnodepool_inuse();

    click(150, 205);   // on the edit field: no list
    EXPECT_EQ(combo->list, nullptr);
    EXPECT_EQ(zrdisplay_focus, &combo->edit);
    click(215, 205);   // the arrow zone
    ASSERT_NE(combo->list, nullptr);
    EXPECT_EQ(combo->open, 1);
    EXPECT_EQ(combo->first, combo->list);
    EXPECT_EQ(combo->list->Y, -22);
    EXPECT_EQ(combo->list->H, 20);
    EXPECT_EQ(combo->list->W, 120);
    EXPECT_EQ(zrdisplay_focus, combo->list);
    click(215, 205);   // again: closes
    EXPECT_EQ(combo->list, nullptr);
    EXPECT_EQ(zrnodepool_inuse(), closed);

    click(215, 205);
    ASSERT_NE(combo->list, nullptr);
    click(400, 400);   // the focus goes elsewhere
    EXPECT_EQ(combo->list, nullptr);
    EXPECT_EQ(combo->open, 0);
    EXPECT_EQ(zrnodepool_inuse(), closed);

    // Deleting the combo box never gives its embedded field back to the pool.
    click(215, 205);
    zrnode_delete(combo);
    EXPECT_TRUE(zrnodepool_check());
    EXPECT_EQ(zrnodepool_inuse(), baseline);
    EXPECT_EQ(zrdisplay_focus, nullptr);
}

} // namespace
