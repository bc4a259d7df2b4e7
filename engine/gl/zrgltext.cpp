// Fonts, text, the mouse cursor and the scissor stack.
#include <GL/gl.h>

#include <cstring>
#include <vector>

#include "engine/gl/zrgltext.h"
#include "engine/system/zrsystem.h"

// Draws and measures text from bitmap fonts, draws the mouse cursor and keeps a stack of clipping
// rectangles. A font file is checked and split by zrgl_readfont, then zrgl_loadfont copies its
// image into a shared alpha texture; zrgl_setfont makes it the font that drawing and measuring
// use. Loading sends nothing to OpenGL, so the textures must be uploaded before they are drawn.
// The current font and the scissor stack are state shared by all callers.
zrfont zrgl_guifont;
zrgltexture* zrgl_guiicons;

namespace {

// Borrowed, not owned: the font must live as long as it is current. Null means no text is drawn
// and widths are 0.
zrfont* currentfont;

// In the coordinates of glScissor: x and y are the lower left corner, in window pixels.
struct scissorrect {
    int32_t x, y, width, height;
};
// Nested widgets push and pop in pairs; the stack grows as deep as they nest.
std::vector<scissorrect> scissors;

// Copied with memcpy because the header is a plain byte array with no promise of alignment for an
// int32_t.
int32_t headerint(const uint8_t* header, int32_t index)
{
    int32_t v;
    memcpy(&v, header + 4 * index, 4);
    return v;
}

// Width of a glyph for measuring and drawing: bytes below 32 have no record and take no room.
int32_t advance(uint8_t c)
{
    zrglyph g;
    return zrgl_fontglyph(currentfont, c, &g) ? g.width : 0;
}

void setscissor(const scissorrect& r)
{
    // A child wholly outside its parent comes out with a negative size; GL would refuse it
    // and keep clipping to the parent.
    glScissor(r.x, r.y, r.width > 0 ? r.width : 0, r.height > 0 ? r.height : 0);
}

}   // namespace

int32_t zrgl_fontwidth(const zrfont* f) { return headerint(f->header, 0); }
int32_t zrgl_fontheight(const zrfont* f) { return headerint(f->header, 1); }
int32_t zrgl_fontlineheight(const zrfont* f) { return headerint(f->header, 4); }

// Seven 4-byte fields fill the first 28 bytes, and the 20-byte records follow, beginning with code
// 32. For 'A' (65) the record starts at 28 + 20 * 33 = 688. The last one reachable, code 255,
// starts at 4488 and so lies well within the 5148 bytes.
bool zrgl_fontglyph(const zrfont* font, uint8_t c, zrglyph* g)
{
    if (!font || c < 32) return false;
    const uint8_t* r = font->header + 28 + zrgl_glyphsize * (c - 32);
    g->width = r[0];
    g->height = r[1];
    memcpy(&g->left, r + 4, 4);
    memcpy(&g->top, r + 8, 4);
    memcpy(&g->right, r + 12, 4);
    memcpy(&g->bottom, r + 16, 4);
    return true;
}

// header must have room for zrgl_fontheadersize bytes. Both outputs stay untouched when the result
// is 0.
int32_t zrgl_readfont(const uint8_t* data, size_t size, uint8_t* header,
                      std::vector<uint8_t>* pixels)
{
    if (size < zrgl_fontheadersize) return 0;
    int32_t w, h;
    memcpy(&w, data, 4);
    memcpy(&h, data + 4, 4);
    // Checked before the sizes are multiplied, so a damaged header cannot ask for a huge or
    // negative image.
    if (w < 1 || h < 1 || w > zrgl_maxtexturedimension || h > zrgl_maxtexturedimension) return 0;
    memcpy(header, data, zrgl_fontheadersize);
    // A short image keeps zero bytes where the file ends.
    const size_t bytes = (size_t)w * (size_t)h;
    pixels->assign(bytes, 0);
    // Cannot wrap below zero, thanks to the size test at the top. Bytes beyond the image are
    // ignored.
    size_t present = size - zrgl_fontheadersize;
    memcpy(pixels->data(), data + zrgl_fontheadersize, present < bytes ? present : bytes);
    return 1;
}

// The font must be zeroed or loaded before, since its old texture and pixels are released.
// Whatever can return 0 happens before that release, so a failed reload leaves the font as it was.
// A missing texture slot still returns 1, with font->texture null.
int32_t zrgl_loadfont(const char* path, zrfont* font, int32_t filter)
{
    if (!path || !font) return 0;
    zrsystem_log("zrgl:  loading font v2 %s=", path);
    int32_t size = zrsystem_filesize(path);
    if (size < 1) {
        zrsystem_log("fail\n");
        return 0;
    }
    std::vector<uint8_t> file((size_t)size);
    int32_t n = zrsystem_readfile(path, file.data(), size);
    uint8_t header[zrgl_fontheadersize];
    std::vector<uint8_t> image;
    // n, not size, is passed on, so a short read is judged by the bytes that really arrived.
    if (n < 0 || !zrgl_readfont(file.data(), (size_t)n, header, &image)) {
        zrsystem_log("damaged, fail\n");
        return 0;
    }
    const int32_t w = headerint(header, 0), h = headerint(header, 1);
    zrsystem_log("(%dx%d) ", w, h);
    zrsystem_log("(%dx%d) ", headerint(header, 2), headerint(header, 3));
    uint8_t* pixels = nullptr;
    zrsystem_reserve(&pixels, (int32_t)image.size(), "zrglfont");
    if (!pixels) {
        zrsystem_log("fail\n");
        return 0;
    }
    memcpy(pixels, image.data(), image.size());

    // A record loaded again gives its old blocks back first.
    zrgl_releasetexture(font->texture);
    zrsystem_release(&font->pixels);
    memcpy(font->header, header, sizeof header);
    font->pixels = pixels;
    // The texture is shared by path, alpha format and size, like any blank texture.
    font->texture = zrgl_createtexture(path, zrgl_formatalpha, w, h, filter, zrgl_wrapclamp,
                                       zrgl_wrapclamp, 0);
    if (font->texture) memcpy(font->texture->pixels, pixels, image.size());
    zrsystem_log("ok\n");
    return 1;
}

// A null font, or one without a texture, leaves no current font instead of keeping the previous
// one.
void zrgl_setfont(zrfont* font)
{
    currentfont = font && font->texture ? font : nullptr;
}

zrfont* zrgl_currentfont()
{
    return currentfont;
}

namespace {

zrgltexture* loadicons()
{
    return zrgl_loadtexture("texture/zricons.bmp", zrgl_formatrgba, zrgl_filternearest,
                            zrgl_wrapclamp, zrgl_wrapclamp, 0, 0);
}

}   // namespace

void zrgl_loadguiresources()
{
    // If the font fails to load, the current font stays whatever it was; the icons are loaded
    // either way.
    if (zrgl_loadfont("texture/arial8b.zrf", &zrgl_guifont, zrgl_filternearest))
        zrgl_setfont(&zrgl_guifont);
    zrgl_guiicons = loadicons();
}

void zrgl_loadguiicons()
{
    // Loading again would raise the texture's reference count, and the single release below would
    // then not free it.
    if (!zrgl_guiicons) zrgl_guiicons = loadicons();
}

void zrgl_releaseguiicons()
{
    zrgl_releasetexture(zrgl_guiicons);
    // Lets zrgl_loadguiicons load afresh and makes a second release do nothing.
    zrgl_guiicons = nullptr;
}

int32_t zrgl_loadmouse(const char* path)
{
    zrsystem_log("zrgl:  loading mouse %s=", path ? path : "");
    zrgltexture* t = zrgl_loadtexture(path, zrgl_formatrgba, zrgl_filternearest, zrgl_wrapclamp,
                                      zrgl_wrapclamp, 0, 0);
    // Stored before the test, so a failed load leaves no cursor and zrgl_drawmouse draws nothing.
    zrmousestate.cursortexture = t;
    if (!t) {
        zrsystem_log("fail\n");
        return 0;
    }
    zrmousestate.cursorwidth = t->width;
    zrmousestate.cursorheight = t->height;
    zrsystem_log("ok\n");
    return 1;
}

// The quad hangs from the mouse position: (x, y) takes texture coordinate (0, 0), and the image
// reaches down to y - h and right to x + w.
void zrgl_drawmouse()
{
    const zrgltexture* t = zrmousestate.cursortexture;
    if (!t) return;
    const int32_t x = zrmousestate.x, y = zrmousestate.y;
    const int32_t w = zrmousestate.cursorwidth, h = zrmousestate.cursorheight;
    glBindTexture(GL_TEXTURE_2D, t->id);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 1);
    glVertex2i(x, y - h);
    glTexCoord2f(1, 1);
    glVertex2i(x + w, y - h);
    glTexCoord2f(1, 0);
    glVertex2i(x + w, y);
    glTexCoord2f(0, 0);
    glVertex2i(x, y);
    glEnd();
}

// (x, y) is the lower left corner of the first glyph. Bytes below 32 are skipped without moving x,
// newlines included, so text of several lines has to be drawn line by line.
void zrgl_drawtext(int32_t x, int32_t y, const char* text)
{
    // A current font reloaded without a texture slot has nothing to draw with.
    if (!currentfont || !currentfont->texture || !text) return;
    glBindTexture(GL_TEXTURE_2D, currentfont->texture->id);
    glBegin(GL_QUADS);
    for (const char* p = text; *p; p++) {
        zrglyph g;
        if (!zrgl_fontglyph(currentfont, (uint8_t)*p, &g)) continue;
        glTexCoord2f(g.left, g.bottom);
        glVertex2i(x, y);
        glTexCoord2f(g.right, g.bottom);
        glVertex2i(x + g.width, y);
        glTexCoord2f(g.right, g.top);
        glVertex2i(x + g.width, y + g.height);
        glTexCoord2f(g.left, g.top);
        glVertex2i(x, y + g.height);
        x += g.width;
    }
    glEnd();
}

// Gives the width of the widest line. With widths 5, 6 and 7 for a, b and c, "ab\nc" gives 11, as
// the newline sets line back to 0 but keeps widest.
uint32_t zrgl_textwidth(const char* text)
{
    if (!currentfont || !text) return 0;
    uint32_t widest = 0, line = 0;
    for (const char* p = text; *p; p++) {
        if (*p == '\n') {
            line = 0;
            continue;
        }
        line += (uint32_t)advance((uint8_t)*p);
        if (line > widest) widest = line;
    }
    return widest;
}

// Each push needs its zrgl_popscissor. The rectangle is confined to the one below it before being
// stored, so the top alone describes the clipping. Pushing (50, 90, 100, 40) onto (10, 10, 100,
// 100) stores (50, 90, 60, 20).
void zrgl_pushscissor(int32_t x, int32_t y, int32_t width, int32_t height)
{
    scissorrect r = {x, y, width, height};
    if (!scissors.empty()) {
        const scissorrect& top = scissors.back();
        r.x = x > top.x ? x : top.x;
        r.y = y > top.y ? y : top.y;
        // Room left up to the parent's right edge. It is negative when the child starts beyond
        // that edge, and is stored that way; setscissor turns it into 0 for OpenGL.
        int32_t right = top.x + top.width - r.x;
        int32_t upper = top.y + top.height - r.y;
        r.width = width < right ? width : right;
        r.height = height < upper ? height : upper;
    }
    scissors.push_back(r);
    setscissor(r);
    glEnable(GL_SCISSOR_TEST);
}

// An extra pop is ignored. The parent's rectangle needs no new calculation, as it was stored
// already confined.
void zrgl_popscissor()
{
    if (scissors.empty()) return;
    scissors.pop_back();
    if (scissors.empty())
        glDisable(GL_SCISSOR_TEST);
    else
        setscissor(scissors.back());
}

// The outputs are not written when the result is 0, and a size may be negative for a rectangle
// outside its parent.
int32_t zrgl_currentscissor(int32_t* x, int32_t* y, int32_t* width, int32_t* height)
{
    if (scissors.empty()) return 0;
    const scissorrect& r = scissors.back();
    *x = r.x;
    *y = r.y;
    *width = r.width;
    *height = r.height;
    return 1;
}

void zrgl_applyscissor()
{
    if (scissors.empty()) {
        glDisable(GL_SCISSOR_TEST);
        return;
    }
    setscissor(scissors.back());
    glEnable(GL_SCISSOR_TEST);
}

void zrgl_swapbuffers()
{
    zrsystem_swapbuffers();
}
