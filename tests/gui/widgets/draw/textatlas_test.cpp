// Drawn text comes from the text atlas, one quad a string: the picture must be the one the
// glyphs' own quads on the font texture give, whatever the strings, the clipping, the number
// of strings and the font loaded.
#include "gui/widgets/draw/drawtest.h"

#include "gui/widgets/zrdraw.h"
#include "gui/widgets/zrtextatlas.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

class TextAtlas : public ZrDrawTest {
protected:
    // A string of the current font the way its glyphs show, one quad each, straight on the
    // font texture.
    static void glyphquads(int x, int y, const std::string& text)
    {
        glEnable(GL_TEXTURE_2D);
        zrgl_drawtext(x, y, text.c_str());
        glDisable(GL_TEXTURE_2D);
    }

    struct line {
        int x, y;
        std::string text;
        zrcolor color;
    };

    // The first pixel, as "x,y", where the lines drawn in one scope differ from their glyphs'
    // quads; "" when none does.
    std::string difference(const std::vector<line>& lines, const int* clip = nullptr)
    {
        glClear(GL_COLOR_BUFFER_BIT);
        if (clip) {
            glScissor(clip[0], clip[1], clip[2], clip[3]);
            glEnable(GL_SCISSOR_TEST);
        }
        for (const line& l : lines) {
            glColor4f(l.color.r, l.color.g, l.color.b, l.color.a);
            glyphquads(l.x, l.y, l.text);
        }
        glDisable(GL_SCISSOR_TEST);
        const std::vector<uint8_t> want = pixels(0, 0, width, height);
        glClear(GL_COLOR_BUFFER_BIT);
        {
            zrdrawscope scope;
            if (clip) zrdraw_pushscissor(clip[0], clip[1], clip[2], clip[3]);
            for (const line& l : lines) {
                zrdraw_color(l.color);
                zrdraw_text(l.x, l.y, l.text.c_str());
            }
            if (clip) zrdraw_popscissor();
        }
        const std::vector<uint8_t> got = pixels(0, 0, width, height);
        for (size_t i = 0; i < got.size(); i++)
            if (got[i] != want[i])
                return std::to_string(i / 4 % (size_t)width) + "," +
                       std::to_string(i / 4 / (size_t)width);
        return "";
    }
};

const zrcolor black = {0, 0, 0, 1}, seered = {1, 0, 0, 0.6f}, blue = {0, 0, 1, 1};

} // namespace

TEST_F(TextAtlas, StringsShowWhatTheirGlyphsShow)
{
    open(320, 240, true);
    const int clip[] = {40, 30, 100, 50};
    const struct {
        const char* what;
        std::vector<line> lines;
        const int* clip;
    } cases[] = {
        {"one word", {{10, 10, "Channel", black}}, nullptr},
        {"every printable byte",
         {{0, 100, " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ", black},
          {0, 80, "[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~\x7f\x80\xa0\xe9\xff", blue}},
         nullptr},
        {"control bytes have no glyph", {{10, 10, "a\tb\x01" "c", black}}, nullptr},
        {"translucent over each other",
         {{10, 10, "Several words", seered}, {14, 13, "Several words", blue}, {12, 11, "W", seered}},
         nullptr},
        {"clipped", {{20, 40, "A label of some length", black}, {45, 20, "edit", blue}}, clip},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(difference(c.lines, c.clip), "") << c.what;
        for (const line& l : c.lines)
            EXPECT_TRUE(zrtextatlas_holds(l.text.c_str())) << c.what << ": " << l.text;
    }
}

// More strings than the atlas holds at once, drawn in one scope and again in the next: those
// that find no room are drawn glyph by glyph, and the next scope starts the atlas over.
TEST_F(TextAtlas, StringsBeyondItsRoomStillShow)
{
    open(640, 480, true);
    std::vector<line> lines;
    char text[32];
    for (int i = 0; i < 1500; i++) {
        snprintf(text, sizeof text, "Aircraft %04d", i);
        lines.push_back({(i * 37) % 600, (i * 53) % 460, text, i % 2 ? black : seered});
    }
    EXPECT_EQ(difference(lines), "");
    EXPECT_EQ(difference(lines), "");
}

// A font loaded anew under the same name, with other glyphs: the strings show the new ones.
TEST_F(TextAtlas, FollowsTheFontLoadedAnew)
{
    open(160, 120, true);
    const std::vector<line> lines = {{10, 10, "Invert", black}, {10, 40, "Button", blue}};
    EXPECT_EQ(difference(lines), "");
    std::string font = zrtest_readfile("texture/arial8b.zrf");
    for (size_t i = zrgl_fontheadersize; i < font.size(); i++) font[i] = (char)(255 - (uint8_t)font[i]);
    zrtest_writefile("texture/arial8b.zrf", font);
    zrgl_loadguiresources();
    zrdisplay_open();
    EXPECT_EQ(difference(lines), "");
}
