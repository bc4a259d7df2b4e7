// Drawing of the plain widgets, the icon cells, bevels and the display's screen, on a real
// context: the primitives through feedback, clipping and pixel placement through read-back.
#include "gui/widgets/draw/drawtest.h"

#include <functional>

namespace {

using PlainDrawing = ZrDrawTest;

// A 256 x 256 atlas whose cell c is one colour: red 8 * column, green 8 * row, blue 200.
std::string cellatlas()
{
    // Rows of 256 * 3 = 768 bytes are already a multiple of four, so the picture needs none of the
    // padding a BMP row may otherwise have.
    std::vector<uint8_t> rows(256 * 256 * 3);
    for (int y = 0; y < 256; y++)
        for (int x = 0; x < 256; x++) {
            uint8_t* p = &rows[(y * 256 + x) * 3];
            const int column = x / 16, row = y / 16;   // cell row 0 is the bottom of the picture
            // A 24-bit BMP stores blue, green, red, so the column goes into the third byte to come
            // back as red. The largest value is 8 * 15 = 120, and neighbouring cells differ by 8
            // in red or green, enough for an exact comparison to notice a sample from the wrong
            // cell.
            p[0] = 200;
            p[1] = (uint8_t)(8 * row);
            p[2] = (uint8_t)(8 * column);
        }
    return zrtest_bmp(24, 256, 256, rows);
}
// The colour as 0xRRGGBB, matching cellatlas: cell 17 is column 1, row 1, so 0x0808c8; cell 138 is
// column 10, row 8, so 0x5040c8.
uint32_t cellcolor(int cell) { return (uint32_t)(8 * (cell % 16)) << 16 | (8 * (cell / 16)) << 8 | 200; }

// The test font with opaque glyphs: text shows as solid boxes in its colour.
void solidfont()
{
    // Call this before open(), which loads the GUI resources: a font written later would not be
    // the one the display uses.
    std::string f = tfontfile();
    // The header stays, so the glyph metrics are those of the ordinary test font; what follows it
    // is replaced whole by set bits.
    f.replace(zrgl_fontheadersize, std::string::npos, std::string(64, '\xff'));
    zrtest_writefile("texture/arial8b.zrf", f);
}

// Feedback reports coordinates and vertex colours but no texels, so the contents matter only to a
// test that reads pixels back.
zrgltexture* blanktexture(const char* name)
{
    zrgltexture* t = zrgl_createtexture(name, zrgl_formatrgba, 2, 2, zrgl_filternearest,
                                        zrgl_wrapclamp, zrgl_wrapclamp, 0);
    return t;
}

} // namespace

TEST_F(PlainDrawing, IconCellsComeFromTheirRowAndColumn)
{
    open();
    const struct {
        int cell;
        // The left and bottom edges, then the right and top ones. t falls as y rises, because row
        // 0 is at the bottom of the picture, where t is 1: cell 138 is row 8, so its lower edge is
        // at 1 - 8/16 = 8/16 and its upper edge at 7/16.
        float s0, t0, s1, t1;
    } cases[] = {
        {0, 0, 1, 1 / 16.f, 15 / 16.f},
        {7, 7 / 16.f, 1, 8 / 16.f, 15 / 16.f},
        {17, 1 / 16.f, 15 / 16.f, 2 / 16.f, 14 / 16.f},
        {64, 0, 12 / 16.f, 1 / 16.f, 11 / 16.f},
        {138, 10 / 16.f, 8 / 16.f, 11 / 16.f, 7 / 16.f},
        {255, 15 / 16.f, 1 / 16.f, 1, 0},
    };
    for (const auto& c : cases) {
        auto polys = tpolygons(tfeedback([&] { zrgui_drawicon(c.cell, 10, 20); }));
        // An assertion, because polys[0] is read next. tpolygons merges the two triangles a quad
        // may be reported as, so one icon is one polygon.
        ASSERT_EQ(polys.size(), 1u) << c.cell;
        EXPECT_EQ(polys[0].box(), "10 20 26 36") << c.cell;
        for (const fbvertex& q : polys[0].v) {
            EXPECT_FLOAT_EQ(q.s, q.x == 10 ? c.s0 : c.s1) << c.cell;
            EXPECT_FLOAT_EQ(q.t, q.y == 20 ? c.t0 : c.t1) << c.cell;
        }
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    }
    // Without the icon texture nothing is drawn.
    zrgltexture* icons = zrgl_guiicons;
    // The checks until the pointer is restored are EXPECTs, which do not leave the test, so a
    // failure still puts the atlas back.
    zrgl_guiicons = nullptr;
    EXPECT_TRUE(tfeedback([] { zrgui_drawicon(4, 10, 20); }).empty());
    zricon* icon = make<zricon>("zricon", "i", screen, 5, 5);
    icon->Icon = 3;
    zrbuttonimage* b = make<zrbuttonimage>("zrbuttonimage", "b", screen, 50, 5, 20, 20);
    EXPECT_EQ(tdescribe(tfeedback([&] {
                  icon->draw(0, 0);
                  b->draw(0, 0);
              })),
              "");
    zrgl_guiicons = icons;
}

TEST_F(PlainDrawing, IconCellsLandOnWholePixels)
{
    // Written before open(), which reads the atlas along with the other resources.
    zrtest_writefile("texture/zricons.bmp", cellatlas());
    open();
    // Icons are tinted by the current colour; white leaves the atlas colours as they are.
    glColor4f(1, 1, 1, 1);
    zrgui_drawicon(17, 30, 40);
    zrgui_drawicon(138, 60, 40);
    // Columns 29 to 76 and rows 39 to 56: the two icons, the gap between them and a border one
    // pixel wide, so an icon shifted or enlarged by a single pixel is noticed.
    const std::vector<uint8_t> px = pixels(29, 39, 48, 18);
    auto at = [&](int x, int y) {
        // Four bytes a pixel, 48 pixels a row, lowest row first: pixel (60, 40) starts at byte (1
        // * 48 + 31) * 4 = 316.
        const uint8_t* p = &px[((y - 39) * 48 + (x - 29)) * 4];
        return (uint32_t)p[0] << 16 | (uint32_t)p[1] << 8 | p[2];
    };
    for (int y = 39; y < 57; y++)
        for (int x = 29; x < 77; x++) {
            uint32_t want = 0;
            if (y >= 40 && y < 56 && x >= 30 && x < 46) want = cellcolor(17);
            if (y >= 40 && y < 56 && x >= 60 && x < 76) want = cellcolor(138);
            // An assertion, so that a misplaced icon reports its first wrong pixel and not
            // hundreds of them.
            ASSERT_EQ(at(x, y), want) << x << "," << y;
        }
}

TEST_F(PlainDrawing, ChildrenDrawLastFirstFromTheirParentsCorner)
{
    open();
    zrgraphic* parent = make("zrgraphic", "p", screen, 100, 50, 200, 100);
    zrrectangle* a = make<zrrectangle>("zrrectangle", "a", parent, 10, 5, 20, 10);
    zrrectangle* b = make<zrrectangle>("zrrectangle", "b", parent, 0, 0, 30, 30);
    a->Color = {1, 0, 0, 1};
    b->Color = {0, 1, 0, 1};
    // The rectangles overlap, so the order matters: b, the later child, is drawn first and a ends
    // up on top. a's box is the parent's (100, 50) plus its own (10, 5).
    EXPECT_EQ(tdescribe(tfeedback([] { zrdisplay_drawscreen(); })),
              "R 100 50 130 80 (0 1 0 1); R 110 55 130 65 (1 0 0 1)");
}

// Each plain widget at (10, 20), 40 x 30, drawn from the corner (0, 0).
TEST_F(PlainDrawing, PlainWidgetsDrawWhatTheyShow)
{
    open();
    zrgltexture* tex = blanktexture("t1");
    zrgltexture* high = blanktexture("t2");
    const char* frame =
        "L 10.5 20.5 10.5 49.5 (0 0 0 1); L 10.5 49.5 49.5 49.5 (0 0 0 1); "
        "L 10.5 20.5 49.5 20.5 (1 1 1 1); L 49.5 20.5 49.5 49.5 (1 1 1 1)";
    const struct {
        const char* cls;
        // Null when the defaults are enough. It runs after the hover and the current colour are
        // reset, so it may set either of them.
        std::function<void(zrgraphic*)> setup;
        std::string want;
    } cases[] = {
        {"zrrectangle", [](zrgraphic* g) { static_cast<zrrectangle*>(g)->Color = {1, 0, 0, 1}; },
         "R 10 20 50 50 (1 0 0 1)"},
        {"zrterminal", [](zrgraphic* g) { static_cast<zrterminal*>(g)->Color = {0, 0, 0.5, 1}; },
         "R 10 20 50 50 (0 0 0.5 1)"},
        {"zrcolumn", [](zrgraphic* g) { static_cast<zrcolumn*>(g)->Color = {1, 1, 0, 0}; }, ""},
        {"zrcolumn", [](zrgraphic* g) { static_cast<zrcolumn*>(g)->Color = {0, 0, 1, 0.5}; },
         "R 10 20 50 50 (0 0 1 0.5)"},
        {"zrrow", nullptr, "R 10 20 50 50 (1 1 1 1)"},
        {"zrframe", nullptr, frame},
        {"zrimage", [](zrgraphic* g) { static_cast<zrimage*>(g)->Color = {1, 0, 0, 1}; }, ""},
        {"zrimage",
         [&](zrgraphic* g) {
             static_cast<zrimage*>(g)->Texture = tex;
             static_cast<zrimage*>(g)->Color = {0.5, 1, 1, 1};
         },
         "Q 10 20 50 50 (0.5 1 1 1)"},
        {"zradaptingimage",
         [&](zrgraphic* g) {
             static_cast<zradaptingimage*>(g)->Texture = tex;
             static_cast<zradaptingimage*>(g)->Color = {1, 0.5, 1, 1};
         },
         "Q 10 20 50 50 (1 0.5 1 1)"},
        {"zradaptingbutton",
         [&](zrgraphic* g) {
             auto* b = static_cast<zradaptingbutton*>(g);
             b->Texture = tex;
             // Without the mouse over it the button takes ColorLow.
             b->ColorLow = {0, 1, 0, 1};
         },
         "Q 10 20 50 50 (0 1 0 1)"},
        {"zradaptingbutton",   // the mouse over it, no highlight texture: nothing
         [&](zrgraphic* g) {
             static_cast<zradaptingbutton*>(g)->Texture = tex;
             zrdisplay_hover = g;
         },
         ""},
        {"zradaptingbutton",
         [&](zrgraphic* g) {
             auto* b = static_cast<zradaptingbutton*>(g);
             b->Texture = tex;
             b->TextureHighlight = high;
             b->ColorHigh = {1, 0, 0, 0.5};
             // The description does not name the texture, so it is ColorHigh that shows the
             // highlight was chosen.
             zrdisplay_hover = g;
         },
         "Q 10 20 50 50 (1 0 0 0.5)"},
        {"zricon",   // in the colour the widget before it left
         [](zrgraphic* g) {
             static_cast<zricon*>(g)->Icon = 17;
             glColor4f(0, 1, 0, 1);
         },
         "I 17 10 20 (0 1 0 1)"},
        {"zrbuttonimage", nullptr, "Q 10 20 50 50 (1 1 1 0.7)"},
        {"zrbuttonimage", [](zrgraphic* g) { static_cast<zrbutton*>(g)->pressed = 1; },
         "Q 10 20 50 50 (0.6 0.6 0.6 1)"},
        {"zrcheckbox",
         [](zrgraphic* g) { strcpy(static_cast<zrcheckbox*>(g)->Text, "ab"); },
         "I 4 10 29 (1 1 1 1); T 26 27 (0 0 0 1) 2"},
        {"zrcheckbox",
         [](zrgraphic* g) {
             static_cast<zrcheckbox*>(g)->checked = 1;
         },
         "I 5 10 29 (1 1 1 1)"},
        {"zrcheckbox",
         [](zrgraphic* g) {
             static_cast<zrcheckbox*>(g)->pressed = 1;
         },
         "I 6 10 29 (1 1 1 1)"},
        {"zrcheckbox",
         [](zrgraphic* g) {
             static_cast<zrcheckbox*>(g)->checked = 1;
             // The cell is 4, plus 1 when checked, plus 2 when pressed: 4 + 1 + 2 = 7. It sits at
             // y = 20 + 30 / 2 - 6 = 29. The text is empty here, so no glyphs follow.
             static_cast<zrcheckbox*>(g)->pressed = 1;
         },
         "I 7 10 29 (1 1 1 1)"},
        {"zrcheckbox",   // any state that is not 0 shows as checked, never another cell
         [](zrgraphic* g) { static_cast<zrcheckbox*>(g)->checked = -1; },
         "I 5 10 29 (1 1 1 1)"},
        {"zrradio", [](zrgraphic* g) { strcpy(static_cast<zrradio*>(g)->Text, "abc"); },
         "I 8 10 29 (1 1 1 1); T 26 27 (0 0 0 1) 3"},
        {"zrradio",
         [](zrgraphic* g) {
             auto* r = static_cast<zrradio*>(g);
             r->selected = r->pressed = 1;
             // A disabled caption is drawn twice: white, one pixel right and down, then grey over
             // it at the usual place. The order matters, as the grey copy must stay on top.
             r->Disabled = 1;
             strcpy(r->Text, "ab");
         },
         "I 11 10 29 (1 1 1 1); T 27 26 (1 1 1 1) 2; T 26 27 (0.5 0.5 0.5 1) 2"},
        {"zrradio", [](zrgraphic* g) { static_cast<zrradio*>(g)->selected = 1; },
         "I 9 10 29 (1 1 1 1)"},
        {"zrradio", [](zrgraphic* g) { static_cast<zrradio*>(g)->pressed = 1; },
         "I 10 10 29 (1 1 1 1)"},
        {"zrslider", [](zrgraphic* g) { static_cast<zrslider*>(g)->knob = 12; },
         "L 10.5 34.5 50.5 34.5 (1 1 1 1); L 10.5 35.5 50.5 35.5 (0 0 0 1); "
         "R 22 20 27 50 (0.8 0.8 0.8 1); "
         "L 22.5 20.5 22.5 49.5 (1 1 1 1); L 22.5 49.5 27.5 49.5 (1 1 1 1); "
         "L 22.5 20.5 27.5 20.5 (0 0 0 1); L 27.5 20.5 27.5 49.5 (0 0 0 1)"},
    };
    // Raised while the widget is being named, so a failure message shows the case's position
    // counted from 1, one more than the number in the widget's name.
    int i = 0;
    for (const auto& c : cases) {
        zrgraphic* g = make(c.cls, ("w" + std::to_string(i++)).c_str(), screen, 10, 20, 40, 30);
        // The previous case may have left this pointing at a widget that has since been deleted.
        zrdisplay_hover = nullptr;
        // No expected string contains 0.25, so a widget that forgets to set its colour is caught.
        glColor4f(0.25f, 0.25f, 0.25f, 1);
        if (c.setup) c.setup(g);
        glEnable(GL_TEXTURE_2D);   // a terminal starts from any state
        if (strcmp(c.cls, "zrterminal") != 0) glDisable(GL_TEXTURE_2D);
        EXPECT_EQ(tdescribe(tfeedback([&] { g->draw(0, 0); })), c.want) << c.cls << " " << i;
        // Texturing is off again between widgets.
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D)) << c.cls << " " << i;
        zrnode_delete(g);
    }
    zrdisplay_hover = nullptr;
}

TEST_F(PlainDrawing, ButtonCaptionIsCentredAndMovesWhilePressed)
{
    open();
    zrbutton* b = make<zrbutton>("zrbutton", "b", screen, 10, 20, 64, 24);
    const char* raised = "R 10 20 74 44 (0.8 0.8 0.8 1); "
                         "L 10.5 20.5 10.5 43.5 (1 1 1 1); L 10.5 43.5 73.5 43.5 (1 1 1 1); "
                         "L 10.5 20.5 73.5 20.5 (0 0 0 1); L 73.5 20.5 73.5 43.5 (0 0 0 1)";
    // The same four lines in the same order as the raised bevel, with black and white exchanged.
    const char* sunken = "R 10 20 74 44 (0.8 0.8 0.8 1); "
                         "L 10.5 20.5 10.5 43.5 (0 0 0 1); L 10.5 43.5 73.5 43.5 (0 0 0 1); "
                         "L 10.5 20.5 73.5 20.5 (1 1 1 1); L 73.5 20.5 73.5 43.5 (1 1 1 1)";
    // "AB" is 16 pixels wide, so x = 10 + (64 - 16) / 2 = 34 and y = 20 + (24 - 16) / 2 = 24;
    // pressing adds 1 to x and takes 1 from y. Ten glyphs give (64 - 80) / 2 = -8, held at the
    // left edge; the pressed shift to -7 is held there too, so that caption only moves down.
    const struct {
        const char* text;
        int pressed;
        std::string want;
    } cases[] = {
        {"AB", 0, std::string(raised) + "; T 34 24 (0 0 0 1) 2"},
        {"AB", 1, std::string(sunken) + "; T 35 23 (0 0 0 1) 2"},
        {"ABC", 0, std::string(raised) + "; T 30 24 (0 0 0 1) 3"},
        // Wider than the button: from its left edge (clipped on the right).
        {"ABCDEFGHIJ", 0, std::string(raised) + "; T 10 24 (0 0 0 1) 10"},
        {"ABCDEFGHIJ", 1, std::string(sunken) + "; T 10 23 (0 0 0 1) 10"},
    };
    for (const auto& c : cases) {
        strcpy(b->Text, c.text);
        // One button serves all the cases, so both the text and the state are set each time.
        b->pressed = c.pressed;
        EXPECT_EQ(tdescribe(tfeedback([&] { b->draw(0, 0); })), c.want) << c.text;
    }
}

TEST_F(PlainDrawing, BevelsAndCaptionsStayInsideTheButton)
{
    solidfont();
    open();
    // Blue occurs in neither the bevel, the face nor the caption, so a blue pixel is one the
    // button left alone.
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    zrbutton* b = make<zrbutton>("zrbutton", "b", screen, 10, 20, 64, 24);
    strcpy(b->Text, "ABCDEFGHIJ");   // 80 pixels
    // Drawn for real, since clipping does not show in feedback: the caption would otherwise reach
    // x = 89.
    b->draw(0, 0);
    const uint32_t blue = 0x0000ff, white = 0xffffff, black = 0, grey = 0xcccccc;
    // The button covers columns 10 to 73 and rows 20 to 43. GL leaves out the last pixel of a
    // line, so a corner belongs to the line that starts there: (10, 43) to the top one, (73, 20)
    // to the right one. At (73, 43) two lines end and none starts, so the face shows. (10, 20)
    // starts both the left and the bottom line, and the bottom one is drawn later.
    const struct {
        int x, y;
        uint32_t want;
    } cases[] = {
        {9, 30, blue},   {74, 30, blue},  {30, 19, blue},   {30, 44, blue},   // outside
        {10, 22, white}, {30, 43, white}, {10, 43, white},                    // left, top
        {30, 20, black}, {73, 30, black}, {10, 20, black},  {73, 20, black},  // bottom, right
        {11, 21, grey},  {72, 42, grey},                                      // face
        {11, 30, black}, {72, 30, black},                                     // caption, clipped
        {73, 43, grey},                                                       // the open corner
    };
    for (const auto& c : cases) EXPECT_EQ(pixel(c.x, c.y), c.want) << c.x << "," << c.y;
    // The caption's rows: from ty = 24 up to 16 rows, inside the face.
    EXPECT_EQ(pixel(11, 23), grey);
    EXPECT_EQ(pixel(11, 24), black);
    EXPECT_EQ(pixel(11, 39), black);
    EXPECT_EQ(pixel(11, 40), grey);
}

TEST_F(PlainDrawing, ScreenDrawsUntexturedWhateverCameBefore)
{
    open();
    zrrectangle* r = make<zrrectangle>("zrrectangle", "r", screen, 10, 10, 20, 20);
    r->Color = {1, 0, 0, 1};
    // A frame that drew its background tiles leaves texturing on with a black texture bound.
    zrgltexture* dark = blanktexture("dark");
    // The upload comes first, because the next line binds the texture by its id.
    zrgl_uploadtexture(dark);
    glBindTexture(GL_TEXTURE_2D, dark->id);
    glEnable(GL_TEXTURE_2D);
    zrdisplay_drawscreen();
    // Read back as a pixel, because feedback would report the same red whether or not the texture
    // darkened it.
    EXPECT_EQ(pixel(20, 20), 0xff0000u);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
}

TEST_F(PlainDrawing, ScreenChildrenStartFromTheScreensOwnCorner)
{
    open();
    zrgraphic* s = make("zrscreen", "S", zrdisplay_instance, 7, 9, 640, 480);
    // The test's own screen takes the place of the fixture's, at a corner other than (0, 0) so
    // that its offset shows.
    zrdisplay_instance->Screen = s;
    zrrectangle* r = make<zrrectangle>("zrrectangle", "r", s, 10, 20, 5, 5);
    // The child's corner is (7 + 10, 9 + 20) = (17, 29); with the argument added it would be (117,
    // 129).
    r->Color = {1, 1, 1, 1};
    // The position given to the screen is not added.
    EXPECT_EQ(tdescribe(tfeedback([&] { s->draw(100, 100); })), "R 17 29 22 34 (1 1 1 1)");
}
