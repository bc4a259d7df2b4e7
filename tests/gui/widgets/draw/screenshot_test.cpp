// One of every widget class in its states, drawn with the shipped font and icons at two
// display sizes; the pictures are kept in the build folder for a person to look at.
#include "gui/widgets/draw/drawtest.h"

#include "engine/system/zrsystem.h"

#include <filesystem>

namespace {

struct ScreenshotSize {
    int width, height;
};

class Screenshot : public ZrDrawTest, public ::testing::WithParamInterface<ScreenshotSize> {
protected:
    int top = 0;   // the display's height: widgets are placed from the top
    template <class T = zrgraphic>
    T* put(const char* cls, const char* name, zrnode* parent, int x, int yfromtop, int w, int h)
    {
        // y counts down from the top of the parent.
        zrgraphic* p = zrwidget(parent);
        return make<T>(cls, name, parent, x, (p ? p->H : top) - yfromtop - h, w, h);
    }
    template <class T>
    T* labelled(const char* cls, zrnode* parent, int x, int y, const char* text)
    {
        T* w = put<T>(cls, text, parent, x, y, 140, 18);
        strcpy(w->Text, text);
        return w;
    }
    // The absolute lower-left corner of widget's parent.
    static void origin(zrgraphic* widget, int* x, int* y)
    {
        *x = *y = 0;
        for (zrnode* n = widget->parent; n; n = n->parent) {
            zrgraphic* g = zrwidget(n);
            if (!g || g == zrdisplay_instance) break;
            *x += g->X;
            *y += g->Y;
        }
    }
};

// Input bars as the frontend draws them, in a volume of 0..180 by 0..200.
int32_t drawbars(void*)
{
    const float colors[4][3] = {{0.9f, 0.2f, 0.2f}, {0.2f, 0.7f, 0.2f}, {0.2f, 0.3f, 0.9f},
                                {0.9f, 0.7f, 0.1f}};
    const float values[4] = {120, 60, 180, 90};
    for (int i = 0; i < 4; i++) {
        glColor4f(colors[i][0], colors[i][1], colors[i][2], 1);
        glRectf(10 + 42.0f * i, 10, 40 + 42.0f * i, 10 + values[i]);
    }
    return 0;
}

uint32_t rgb(const std::vector<uint8_t>& px, int w, int x, int y)
{
    const uint8_t* p = &px[((size_t)y * w + x) * 4];
    return (uint32_t)p[0] << 16 | (uint32_t)p[1] << 8 | p[2];
}

} // namespace

TEST_P(Screenshot, EveryWidgetInItsStates)
{
    const ScreenshotSize size = GetParam();
    open(size.width, size.height, true);
    top = size.height;
    ASSERT_NE(zrgl_guiicons, nullptr);
    ASSERT_EQ(zrdisplay_lineheight(), 14);
    zrdisplay* d = zrdisplay_instance;
    d->ColorTitleLeftActive = {0.38166666f, 0.46273336f, 0.6304616f, 1};
    d->ColorSelect = {0.2f, 0.35f, 0.7f, 1};
    d->ColorSelectFont = {1, 1, 1, 1};

    zrgraphic* s = make("zrscreen", "Screen", d, 0, 0, size.width, size.height);
    zrnode_delete(screen);
    screen = s;
    d->Screen = s;
    auto* sw = put<zrscreenwindow>("zrscreenwindow", "Main", s, 0, 0, size.width, size.height);
    strcpy(sw->Title, "All widgets");
    for (const char* m : {"File", "Edit", "View"}) strcpy(put<zrmenuitem>("zrmenuitem", m, sw, 0, 0, 0, 0)->Text, m);

    // Left column: buttons, check boxes, radio buttons, edits, combo box, slider.
    auto* ok = put<zrbutton>("zrbutton", "OK", sw, 10, 46, 70, 24);
    strcpy(ok->Text, "OK");
    auto* down = put<zrbutton>("zrbutton", "Down", sw, 86, 46, 70, 24);
    strcpy(down->Text, "Pressed");
    down->pressed = 1;
    auto* wide = put<zrbutton>("zrbutton", "Wide", sw, 162, 46, 64, 24);
    strcpy(wide->Text, "Caption too wide");
    const char* checks[] = {"Unchecked", "Checked", "Pressed", "Pressed, checked"};
    for (int i = 0; i < 4; i++) {
        auto* c = labelled<zrcheckbox>("zrcheckbox", sw, 10, 78 + 20 * i, checks[i]);
        c->checked = i & 1;
        c->pressed = i >> 1;
    }
    const char* radios[] = {"Off", "Selected", "Pressed", "Disabled"};
    for (int i = 0; i < 4; i++) {
        auto* r = labelled<zrradio>("zrradio", sw, 160, 78 + 20 * i, radios[i]);
        r->selected = i == 1 || i == 3;
        r->pressed = i == 2;
        r->Disabled = i == 3;
    }
    auto* edit = put<zredit>("zredit", "Edit", sw, 10, 166, 140, 20);
    strcpy(edit->Text, "Edit with caret");
    edit->cursor = 9;
    auto* edit2 = put<zredit>("zredit", "Edit2", sw, 160, 166, 140, 20);
    strcpy(edit2->Text, "A long text scrolled to its end");
    edit2->cursor = (int)strlen(edit2->Text);
    auto* combo = put<zrcombo>("zrcombo", "Combo", sw, 10, 194, 140, 20);
    strcpy(combo->edit.Text, "Combo box");
    auto* slider = put<zrslider>("zrslider", "Slider", sw, 160, 194, 140, 20);
    slider->knob = 50;

    // Labels in a frame: normal, selected, multi-line; a turned label beside them.
    auto* frame = put("zrframe", "Frame", sw, 10, 222, 290, 100);
    auto* t1 = put<zrtext>("zrtext", "T1", frame, 4, 4, 240, 18);
    strcpy(t1->Text, "A text label");
    auto* t2 = put<zrtext>("zrtext", "T2", frame, 4, 24, 240, 18);
    strcpy(t2->Text, "A selected text label");
    t2->selected = 1;
    t2->Color = {0, 0, 0, 1};
    auto* t3 = put<zrtextmultiline>("zrtextmultiline", "T3", frame, 4, 44, 240, 52);
    strcpy(t3->Text, "Multi-line text wraps at blanks\\nand at forced breaks, clipped below.");
    auto* t4 = put<zrtext90>("zrtext90", "T4", frame, 258, 4, 24, 92);
    strcpy(t4->Text, "Turned");

    // Containers: column and row of icons, rectangles, terminal.
    auto* column = put<zrcolumn>("zrcolumn", "Column", sw, 10, 330, 140, 40);
    column->Color = {0.6f, 0.75f, 0.9f, 1};
    auto* row = put("zrrow", "Row", column, 4, 4, 132, 20);
    const int icons[] = {0, 12, 13, 14, 15, 64, 138, 21};
    for (int i = 0; i < 8; i++) {
        auto* ic = put<zricon>("zricon", nullptr, row, 2 + 16 * i, 2, 16, 16);
        ic->Icon = icons[i];
    }
    auto* rect = put<zrrectangle>("zrrectangle", "Rect", sw, 160, 330, 60, 40);
    rect->Color = {0.85f, 0.4f, 0.2f, 1};
    auto* term = put<zrterminal>("zrterminal", "StdoutTerm", sw, 10, 378, 290, 50);
    term->Color = {0.05f, 0.05f, 0.1f, 1};
    zrterminal_print(term, "terminal line one", 0.6f, 1, 0.6f, 1);
    zrterminal_print(term, "zrdisplay open ok", 0, 1, 0, 1);
    zrterminal_print(term, "a warning in yellow", 1, 1, 0.3f, 1);

    // Images: plain, adapting, a highlighted adapting button, the icon sheet as a button.
    zrgltexture* pointer = zrgl_loadtexture("texture/mouse.zrt", zrgl_formatrgba,
                                            zrgl_filternearest, zrgl_wrapclamp, zrgl_wrapclamp, 0, 0);
    auto* img = put<zrimage>("zrimage", "Image", sw, 230, 330, 32, 32);
    img->Texture = pointer;
    img->Color = {1, 1, 1, 1};
    auto* adapt = put("zrgraphic", "Group", sw, 266, 330, 36, 40);
    auto* aimg = put<zradaptingimage>("zradaptingimage", "AImage", adapt, 0, 0, 16, 16);
    aimg->Texture = pointer;
    aimg->Color = {0.4f, 0.6f, 1, 1};
    aimg->Wf = aimg->Hf = 0.5f;
    aimg->Yf = 0.5f;
    auto* abtn = put<zradaptingbutton>("zradaptingbutton", "AButton", adapt, 18, 0, 16, 16);
    abtn->Texture = pointer;
    abtn->TextureHighlight = pointer;
    abtn->ColorLow = {0.5f, 0.5f, 0.5f, 1};
    abtn->ColorHigh = {1, 0.8f, 0.2f, 1};
    abtn->Xf = abtn->Wf = abtn->Hf = 0.5f;
    zrdisplay_hover = abtn;
    // The icon sheet at half its size.
    put<zrbuttonimage>("zrbuttonimage", "Sheet", sw, 496, 346, 128, 128);

    // Right side: a list box scrolled to its middle, a scroll frame, a tree.
    auto* list = put<zrlistbox>("zrlistbox", "List", sw, 320, 46, 150, 120);
    zrlistbox_setitems(list, "Alpha\0Bravo\0Charlie\0Delta\0Echo\0Foxtrot\0Golf\0Hotel\0India\0"
                             "Juliett\0Kilo\0Lima\0\0");
    auto* frame2 = put<zrscrollframe>("zrscrollframe", "Scroll", sw, 480, 46, 150, 120);
    auto* big = put("zrgraphic", "Big", frame2, 0, 0, 300, 260);
    auto* area = put<zropenglarea>("zropenglarea", "Area", big, 10, 10, 180, 120);
    area->Left = 0, area->Right = 180, area->Lower = 0, area->Upper = 200;
    area->Near = -1, area->Far = 1;
    area->Function = drawbars;
    auto* treeframe = put<zrscrollframe>("zrscrollframe", "TreeFrame", sw, 320, 176, 150, 290);
    auto* tree = put<zrtree>("zrtree", "Tree", treeframe, 0, 0, 150, 290);
    tree->Root = sw;
    sw->flags |= zrnode_expanded;
    frame->flags |= zrnode_expanded;
    tree->highlight = frame;

    // Windows: one active with an open popup, one inactive.
    auto* w1 = put<zrwindow>("zrwindow", "Active", sw, 480, 176, 150, 110);
    strcpy(w1->Title, "Active window");
    w1->Icon = 64;
    auto* popup = put<zrpopup>("zrpopup", "Popup", w1, 8, 28, 120, 70);
    const char* items[] = {"Open", "", "Recent", "Save"};
    zrpopupitem* pitems[4];
    for (int i = 0; i < 4; i++) {
        pitems[i] = put<zrpopupitem>("zrpopupitem", nullptr, popup, 0, 0, 0, 0);
        strcpy(pitems[i]->Text, items[i]);
    }
    pitems[0]->Icon = 64;
    pitems[2]->Popup = popup;
    pitems[3]->Icon = 2;
    auto* w2 = put<zrwindow>("zrwindow", "Inactive", sw, 480, 290, 150, 52);
    strcpy(w2->Title, "Inactive window");
    w2->Icon = 64;
    auto* w3 = put<zrwindow>("zrwindow", "Hidden", d, 0, 0, 100, 100);   // parked: not drawn
    strcpy(w3->Title, "never shown");

    // Lay out, scroll, and pick the focus: the popup's third item.
    zrdisplay_focus = pitems[3];
    s->update();
    for (int i = 0; i < 10; i++) s->update();
    list->scrolly += 40;
    frame2->scrollx -= 60;
    frame2->scrolly += 30;
    s->update();
    w1->active = 1;
    // Shown after the layout, which closes a popup without the focus.
    put("zrpopup", "Empty", w2, 8, 24, 120, 22);
    for (zrnode* item = list->content() ? list->content()->first : nullptr; item; item = item->next)
        if (zrwidget_istext(item) && !strcmp(static_cast<zrtext*>(item)->Text, "Hotel"))
            static_cast<zrtext*>(item)->selected = 1;
    d->reloadtextures();

    ASSERT_EQ(zrgl_loadmouse("texture/mouse.zrt"), 1);
    zrgl_uploadtexture(zrmousestate.cursortexture);
    zrdisplay_begindraw();
    glClear(GL_COLOR_BUFFER_BIT);
    zrmousestate.x = 170;
    zrmousestate.y = size.height - 60;
    const auto prims = tfeedback([] { zrdisplay_drawscreen(); });
    zrdisplay_drawscreen();
    // The edit field with the focus, drawn again with its caret.
    zrdisplay_focus = edit;
    int ex, ey;
    origin(edit, &ex, &ey);
    edit->update();
    edit->draw(ex, ey);
    zrdisplay_focus = nullptr;
    // The pointer on top of everything.
    glColor4f(1, 1, 1, 1);
    glEnable(GL_TEXTURE_2D);
    zrgl_drawmouse();
    glDisable(GL_TEXTURE_2D);

    const std::vector<uint8_t> px = pixels(0, 0, size.width, size.height);
    std::filesystem::create_directories(zrtest_binarydir() + "/screenshots");
    zrtest_writescreenshot(zrtest_binarydir() + "/screenshots/widgets_" +
                               std::to_string(size.width) + "x" + std::to_string(size.height) +
                               ".bmp",
                           px, size.width, size.height);

    // The picture agrees with the primitives: the screen window's raised bevel on its
    // outermost pixels, its panel inside, the title bar's ends in their colours.
    const int W = size.width, H = size.height;
    EXPECT_EQ(rgb(px, W, 0, H / 2), 0xffffffu);
    EXPECT_EQ(rgb(px, W, W / 2, H - 1), 0xffffffu);
    EXPECT_EQ(rgb(px, W, W - 1, H / 2), 0u);
    EXPECT_EQ(rgb(px, W, W / 2, 0), 0u);
    EXPECT_EQ(rgb(px, W, W - 5, H / 2), 0xccccccu);
    const uint32_t left = rgb(px, W, 2, H - 19);   // ColorTitleLeftActive
    EXPECT_NEAR((int)(left >> 16), 0x61, 2);
    EXPECT_NEAR((int)(left >> 8 & 0xff), 0x76, 2);
    EXPECT_NEAR((int)(left & 0xff), 0xa0, 2);
    // Check box cells land whole on the pixel grid: the checked, pressed box's pixels match
    // the atlas cell blended over the panel.
    auto atlas = [&](const char* name) {
        std::string bytes = zrtest_readfile(std::string("texture/") + name);
        zrglimage image;
        EXPECT_EQ(zrgl_readbmp((const uint8_t*)bytes.data(), bytes.size(), name, zrgl_formatrgb,
                               nullptr, 0, &image), 1);
        return image;
    };
    const zrglimage colour = atlas("zricons.bmp"), alpha = atlas("zricons_trans.bmp");
    zrgraphic* box = zrwidget(zrnode_find(sw, "Pressed, checked"));
    ASSERT_NE(box, nullptr);
    const int bx = box->X, by = box->Y + box->H / 2 - 6;
    int mismatches = 0;
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++) {
            // Cell 7: column 7, row 0; the image's rows run top first, row 0 at the bottom.
            const size_t texel = ((size_t)(255 - y) * 256 + 7 * 16 + x) * 3;
            const float a = alpha.pixels[texel] / 255.0f;
            const uint32_t got = rgb(px, W, bx + x, by + y);
            for (int k = 0; k < 3; k++) {
                const float want = colour.pixels[texel + k] * a + 204 * (1 - a);
                const int g = (got >> (16 - 8 * k)) & 0xff;
                mismatches += std::abs(g - want) > 1.5f;
            }
        }
    EXPECT_EQ(mismatches, 0);
    // The hidden window drew nothing; the feedback holds the primitives of the shown tree.
    EXPECT_GT(prims.size(), 200u);
}

INSTANTIATE_TEST_SUITE_P(Sizes, Screenshot,
                         ::testing::Values(ScreenshotSize{640, 480}, ScreenshotSize{1920, 1080}),
                         [](const auto& info) {
                             return std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height);
                         });
