// Batched drawing of the widgets. Every step of zrdraw.h lands in a batch of one OpenGL state
// (lines or quads, texture, blending, scissor); the batches are drawn as vertex arrays when the
// outermost batching scope ends, so a screen of widgets costs a handful of draws instead of
// one per step. A step joins an earlier batch of its state only when nothing drawn since that
// batch touches the same pixels (an overlap grid of small cells keeps the pixels the latest
// batches drew in each), so the picture keeps the order in which the steps came. Before the
// batches are drawn, what a later opaque rectangle paints over is left out (a software
// rasteriser pays for every pixel it fills). Outside any scope each step is drawn at once.
#include "gui/widgets/zrdraw.h"

#include "engine/gl/zrgltext.h"
#include "engine/gl/zrgltexture.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

enum {
    zrbatch_cellshift = 4,     // cells of 16 x 16 pixels
    zrbatch_gridcells = 256,   // cells along each side; pixels beyond fall in the edge cells
    zrbatch_stride = 8,        // floats per vertex: x, y, r, g, b, a, s, t
    zrgui_iconcolumns = 16,    // cells along each side of the icon texture
    zrcover_minarea = 1024,    // pixels; smaller opaque rectangles hide nothing
    zrcover_maxpieces = 64,    // a rectangle cut around covers stops being cut at this many
    zrgrid_notes = 4,          // batches a cell of the overlap grid tells apart
};

struct zrbox {
    int32_t x0, y0, x1, y1;   // pixels x0..x1-1 by y0..y1-1
};

struct zrbatchkey {
    GLenum mode;                  // GL_QUADS or GL_LINES
    const zrgltexture* texture;   // null draws untextured
    bool blend;
    bool clipped;
    zrbox scissor;                // only while clipped

    bool operator==(const zrbatchkey& o) const
    {
        if (mode != o.mode || texture != o.texture || blend != o.blend || clipped != o.clipped)
            return false;
        return !clipped || (scissor.x0 == o.scissor.x0 && scissor.y0 == o.scissor.y0 &&
                            scissor.x1 == o.scissor.x1 && scissor.y1 == o.scissor.y1);
    }
};

struct zrbatch {
    zrbatchkey key;
    std::vector<float> vertices;
};

// An opaque rectangle that paints over whatever was drawn under it before: it is the step
// numbered step of the batch numbered batch.
struct zrcover {
    zrbox box;
    size_t batch, step;
};

// Pixels x0..x1-1 by y0..y1-1 within one cell of the overlap grid.
struct zrcellbox {
    int16_t x0, y0, x1, y1;
};

// A batch and the pixels it drew in a cell.
struct zrgridnote {
    int32_t batch;
    zrcellbox box;
};

// What the batches drew into a cell, valid while its generation is the current one: the
// latest few batches, latest first, each with the pixels it drew there; the latest of the
// batches before them and the pixels they drew there together (batch -1 while there are
// none). A long line drawn early thus keeps only the batches of its time, not the later
// ones, from taking steps beside them.
struct zrgridcell {
    uint32_t generation;
    int32_t count;
    zrgridnote notes[zrgrid_notes];
    zrgridnote rest;
};

struct zrbatcher {
    // Batches in drawing order; those past used keep their storage for the next frame.
    std::vector<zrbatch> batches;
    size_t used = 0;
    std::vector<zrbox> scissors;   // the widgets' nested clip rectangles
    zrgridcell grid[zrbatch_gridcells * zrbatch_gridcells];
    uint32_t generation = 1;
    int32_t depth = 0;
    // OpenGL's current colour and blending, read once after each flush: a step that sets no
    // colour draws in the one the caller left.
    zrcolor color = {1, 1, 1, 1};
    bool colorknown = false;
    bool blendknown = false;
    bool blending = true;
    // Blending leaves a pixel as it was under a texel of alpha 0 (the usual alpha blending of
    // a modulated texture), so a step changes only the pixels under its texels' ink.
    bool clearkeeps = false;
    // Pixels are drawn (not fed back, where the scissor does not apply).
    bool rendering = true;
    // A quarter turn to the left about (turnx, turny) for text that reads upward.
    bool turned = false;
    int32_t turnx = 0, turny = 0;
    // Scratch space of the pass that leaves out covered pixels, kept from frame to frame.
    std::vector<zrcover> covers;
    std::vector<zrbox> pieces;
    std::vector<float> kept;
};

zrbatcher batcher;

void syncstate()
{
    if (!batcher.blendknown) {
        batcher.blending = glIsEnabled(GL_BLEND) == GL_TRUE;
        batcher.blendknown = true;
        GLint mode = GL_RENDER;
        glGetIntegerv(GL_RENDER_MODE, &mode);
        batcher.rendering = mode == GL_RENDER;
        batcher.clearkeeps = false;
        if (batcher.blending) {
            GLint v[7];
            const GLenum names[] = {GL_BLEND_SRC_RGB, GL_BLEND_DST_RGB, GL_BLEND_SRC_ALPHA,
                                    GL_BLEND_DST_ALPHA, GL_BLEND_EQUATION_RGB,
                                    GL_BLEND_EQUATION_ALPHA};
            for (int32_t i = 0; i < 6; i++)
                glGetIntegerv(names[i], &v[i]);
            glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &v[6]);
            batcher.clearkeeps = v[0] == GL_SRC_ALPHA && v[1] == GL_ONE_MINUS_SRC_ALPHA &&
                                 v[2] == GL_SRC_ALPHA && v[3] == GL_ONE_MINUS_SRC_ALPHA &&
                                 v[4] == GL_FUNC_ADD && v[5] == GL_FUNC_ADD &&
                                 v[6] == GL_MODULATE;
        }
    }
    if (!batcher.colorknown) {
        GLfloat c[4];
        glGetFloatv(GL_CURRENT_COLOR, c);
        batcher.color = {c[0], c[1], c[2], c[3]};
        batcher.colorknown = true;
    }
}

// Textures whose texels all cover what lies below.
bool opaquetexture(const zrgltexture* t)
{
    return t->format == zrgl_formatrgb || t->format == zrgl_formatluminance;
}

int32_t cellof(int32_t pixel)
{
    return std::clamp(pixel >> zrbatch_cellshift, 0, zrbatch_gridcells - 1);
}

// box in the narrower coordinates of the grid's notes.
zrcellbox narrowbox(const zrbox& box)
{
    auto narrow = [](int32_t v) {
        return (int16_t)std::clamp(v, (int32_t)INT16_MIN, (int32_t)INT16_MAX);
    };
    return {narrow(box.x0), narrow(box.y0), narrow(box.x1), narrow(box.y1)};
}

bool meets(const zrcellbox& a, const zrcellbox& b)
{
    return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

zrcellbox join(const zrcellbox& a, const zrcellbox& b)
{
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1),
            std::max(a.y1, b.y1)};
}

// Adds note to the rest of a cell's notes.
void fold(zrgridnote& rest, const zrgridnote& note)
{
    rest.box = rest.batch < 0 ? note.box : join(rest.box, note.box);
    rest.batch = std::max(rest.batch, note.batch);
}

// Notes in a cell that batch drew the pixels part there.
void mark(zrgridcell& c, int32_t batch, const zrcellbox& part)
{
    if (c.generation != batcher.generation) {
        c.generation = batcher.generation;
        c.count = 1;
        c.notes[0] = {batch, part};
        c.rest.batch = -1;
        return;
    }
    int32_t at = 0;   // where the batch stands among the notes, latest first
    while (at < c.count && c.notes[at].batch > batch)
        at++;
    if (at < c.count && c.notes[at].batch == batch) {
        c.notes[at].box = join(c.notes[at].box, part);
        return;
    }
    if (at == zrgrid_notes) {
        // A step that joined a batch older than all the noted ones.
        fold(c.rest, {batch, part});
        return;
    }
    if (c.count == zrgrid_notes)
        fold(c.rest, c.notes[--c.count]);
    for (int32_t i = c.count; i > at; i--)
        c.notes[i] = c.notes[i - 1];
    c.notes[at] = {batch, part};
    c.count++;
}

// The current clip rectangle: the widgets' innermost one, else the one pushed around them.
bool currentclip(zrbox* box)
{
    int32_t x, y, w, h;
    if (!batcher.scissors.empty()) {
        *box = batcher.scissors.back();
        return true;
    }
    if (!zrgl_currentscissor(&x, &y, &w, &h))
        return false;
    *box = {x, y, x + std::max(w, 0), y + std::max(h, 0)};
    return true;
}

zrbatch& newbatch(const zrbatchkey& key)
{
    if (batcher.used == batcher.batches.size())
        batcher.batches.emplace_back();
    zrbatch& b = batcher.batches[batcher.used++];
    b.key = key;
    b.vertices.clear();
    return b;
}

// Whole pixels below and above v; far beyond any window the coordinates are held at a
// billion pixels.
constexpr float zrbatch_farpixels = 1e9f;

int32_t floorpixel(float v)
{
    v = std::clamp(v, -zrbatch_farpixels, zrbatch_farpixels);
    const int32_t i = (int32_t)v;
    return i - (v < (float)i ? 1 : 0);
}

int32_t ceilpixel(float v)
{
    v = std::clamp(v, -zrbatch_farpixels, zrbatch_farpixels);
    const int32_t i = (int32_t)v;
    return i + (v > (float)i ? 1 : 0);
}

// The pixels a step of count vertices can touch: a quad's area, a line's pixels through their
// centres.
zrbox stepbox(GLenum mode, const float* v, int32_t count)
{
    float minx = v[0], maxx = v[0], miny = v[1], maxy = v[1];
    for (int32_t i = 1; i < count; i++) {
        const float* q = v + i * zrbatch_stride;
        minx = std::min(minx, q[0]);
        maxx = std::max(maxx, q[0]);
        miny = std::min(miny, q[1]);
        maxy = std::max(maxy, q[1]);
    }
    if (mode == GL_LINES)
        return {floorpixel(minx), floorpixel(miny), floorpixel(maxx) + 1,
                floorpixel(maxy) + 1};
    return {floorpixel(minx), floorpixel(miny), ceilpixel(maxx), ceilpixel(maxy)};
}

// Adds count vertices (zrbatch_stride floats each) drawn as mode with texture; ink, when
// given, holds every texel of the step whose alpha is not 0.
void emit(GLenum mode, const zrgltexture* texture, const float* v, int32_t count,
          const zrbox* ink = nullptr)
{
    syncstate();
    zrbox box = stepbox(mode, v, count);
    bool opaque = true;
    for (int32_t i = 0; i < count; i++)
        opaque = opaque && v[i * zrbatch_stride + 5] == 1.0f;

    zrbatchkey key = {mode, texture, false, false, {}};
    key.blend = batcher.blending && !(opaque && (!texture || opaquetexture(texture)));
    zrbox clip;
    if (currentclip(&clip)) {
        // A step wholly inside its clip rectangle needs no scissor and can share a batch
        // with any other; one that crosses it keeps it.
        if (box.x0 < clip.x0 || box.y0 < clip.y0 || box.x1 > clip.x1 || box.y1 > clip.y1) {
            key.clipped = true;
            key.scissor = clip;
            box = {std::max(box.x0, clip.x0), std::max(box.y0, clip.y0),
                   std::min(box.x1, clip.x1), std::min(box.y1, clip.y1)};
            // Wholly outside it (a list's items scrolled away) the step draws no pixel.
            if (batcher.rendering && (box.x0 >= box.x1 || box.y0 >= box.y1)) {
                if (batcher.depth == 0)
                    zrdraw_flush();
                return;
            }
        }
    }
    // The order of steps matters only where a pixel changes.
    if (ink && batcher.clearkeeps)
        box = {std::max(box.x0, ink->x0), std::max(box.y0, ink->y0), std::min(box.x1, ink->x1),
               std::min(box.y1, ink->y1)};

    // The latest batch that drew on these pixels; the step must come after it.
    int32_t after = -1;
    const bool empty = box.x0 >= box.x1 || box.y0 >= box.y1;
    const int32_t cx0 = cellof(box.x0), cy0 = cellof(box.y0);
    const int32_t cx1 = cellof(box.x1 - 1), cy1 = cellof(box.y1 - 1);
    // What a cell notes lies within the cell (the edge cells reach out without end), so it
    // meets the step where it meets the step's part of the cell.
    const zrcellbox whole = narrowbox(box);
    for (int32_t cy = cy0; cy <= cy1 && !empty; cy++)
        for (int32_t cx = cx0; cx <= cx1; cx++) {
            const zrgridcell& c = batcher.grid[cy * zrbatch_gridcells + cx];
            if (c.generation != batcher.generation)
                continue;
            if (cx > cx0 && cx < cx1 && cy > cy0 && cy < cy1) {
                // The step covers this cell whole: whatever was drawn there meets it.
                after = std::max(after, c.notes[0].batch);
                continue;
            }
            // The notes come latest first, and all before the rest.
            int32_t i = 0;
            while (i < c.count && c.notes[i].batch > after && !meets(c.notes[i].box, whole))
                i++;
            if (i < c.count) {
                after = std::max(after, c.notes[i].batch);
            } else if (c.rest.batch > after && meets(c.rest.box, whole)) {
                after = c.rest.batch;
            }
        }
    int32_t j = (int32_t)batcher.used - 1;
    while (j >= 0 && j >= after && !(batcher.batches[(size_t)j].key == key))
        j--;
    zrbatch* batch;
    if (j >= 0 && j >= after) {
        batch = &batcher.batches[(size_t)j];
    } else {
        batch = &newbatch(key);
        j = (int32_t)batcher.used - 1;
    }
    batch->vertices.insert(batch->vertices.end(), v, v + count * zrbatch_stride);
    // The step's part of each cell: the cell itself but where the step's edges cut it.
    for (int32_t cy = cy0; cy <= cy1 && !empty; cy++) {
        const int16_t y0 = cy == cy0 ? whole.y0 : (int16_t)(cy << zrbatch_cellshift);
        const int16_t y1 = cy == cy1 ? whole.y1 : (int16_t)((cy + 1) << zrbatch_cellshift);
        for (int32_t cx = cx0; cx <= cx1; cx++) {
            const int16_t x0 = cx == cx0 ? whole.x0 : (int16_t)(cx << zrbatch_cellshift);
            const int16_t x1 = cx == cx1 ? whole.x1 : (int16_t)((cx + 1) << zrbatch_cellshift);
            mark(batcher.grid[cy * zrbatch_gridcells + cx], j, {x0, y0, x1, y1});
        }
    }
    if (batcher.depth == 0)
        zrdraw_flush();
}

// One vertex at (x, y) in colour c with texture coordinates (s, t), turned if text is.
float* vertex(float* out, float x, float y, const zrcolor& c, float s, float t)
{
    if (batcher.turned) {
        const float u = x;
        x = (float)batcher.turnx - y;
        y = (float)batcher.turny + u;
    }
    out[0] = x;
    out[1] = y;
    out[2] = c.r;
    out[3] = c.g;
    out[4] = c.b;
    out[5] = c.a;
    out[6] = s;
    out[7] = t;
    return out + zrbatch_stride;
}

// The quad (x0, y0)-(x1, y1) with texture coordinates s0..s1 left to right, t0 at the bottom
// and t1 at the top, in the current colour.
void quad(const zrgltexture* texture, float x0, float y0, float x1, float y1, float s0,
          float t0, float s1, float t1, const zrbox* ink = nullptr)
{
    syncstate();
    float v[4 * zrbatch_stride];
    float* p = vertex(v, x0, y0, batcher.color, s0, t0);
    p = vertex(p, x1, y0, batcher.color, s1, t0);
    p = vertex(p, x1, y1, batcher.color, s1, t1);
    vertex(p, x0, y1, batcher.color, s0, t1);
    emit(GL_QUADS, texture, v, 4, batcher.turned ? nullptr : ink);
}

// The pixels of an icon cell drawn at (0, 0) under texels whose alpha is not 0, where the
// icon texture maps its texels one to one onto the cell's pixels: pixel row j of cell (row,
// column) shows texel row 255 - 16 row - j, pixel column i texel column 16 column + i. Read
// from the texels each time: a texture loaded anew may reuse the old one's memory.
bool iconink(int32_t cell, zrbox* ink)
{
    const zrgltexture* t = zrgl_guiicons;
    constexpr int32_t side = (int32_t)zrgui_iconcolumns * zrgui_iconsize;   // texels a side
    if (!t->pixels || t->format != zrgl_formatrgba || t->width != side || t->height != side ||
        cell < 0 || cell >= zrgui_iconcolumns * zrgui_iconcolumns)
        return false;
    const int32_t column = cell % zrgui_iconcolumns, row = cell / zrgui_iconcolumns;
    const uint8_t* bottomleft =
        t->pixels + ((side - 1 - zrgui_iconsize * row) * side + zrgui_iconsize * column) * 4;
    // The alpha of the texel that pixel (i, j) of the cell shows.
    auto alpha = [&](int32_t i, int32_t j) { return bottomleft[(i - j * side) * 4 + 3]; };
    auto rowinked = [&](int32_t j) {
        for (int32_t i = 0; i < zrgui_iconsize; i++)
            if (alpha(i, j))
                return true;
        return false;
    };
    int32_t y0 = 0, y1 = zrgui_iconsize;
    while (y0 < y1 && !rowinked(y0))
        y0++;
    while (y1 > y0 && !rowinked(y1 - 1))
        y1--;
    auto columninked = [&](int32_t i) {
        for (int32_t j = y0; j < y1; j++)
            if (alpha(i, j))
                return true;
        return false;
    };
    int32_t x0 = 0, x1 = y0 < y1 ? zrgui_iconsize : 0;
    while (x0 < x1 && !columninked(x0))
        x0++;
    while (x1 > x0 && !columninked(x1 - 1))
        x1--;
    *ink = {x0, y0, x1, y1};
    return true;
}

// Through the pixel centres: a line on the pixel grid itself lights the row or column beside
// it on some rasterisers, which puts a bevel one pixel outside its widget.
float* linevertices(float* out, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                    const zrcolor& c)
{
    out = vertex(out, (float)x0 + 0.5f, (float)y0 + 0.5f, c, 0, 0);
    return vertex(out, (float)x1 + 0.5f, (float)y1 + 0.5f, c, 0, 0);
}


// ---------------------------------------------------------------------------------------------
// Leaving out what is painted over

int64_t area(const zrbox& b)
{
    return b.x0 < b.x1 && b.y0 < b.y1 ? (int64_t)(b.x1 - b.x0) * (b.y1 - b.y0) : 0;
}

zrbox intersection(const zrbox& a, const zrbox& b)
{
    return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1),
            std::min(a.y1, b.y1)};
}

bool inside(const zrbox& inner, const zrbox& outer)
{
    return inner.x0 >= outer.x0 && inner.y0 >= outer.y0 && inner.x1 <= outer.x1 &&
           inner.y1 <= outer.y1;
}

// The pixels a quad fills when it is a rectangle upright on the pixel grid: its corners on
// whole pixels, the first and third opposite.
bool pixelrect(const float* v, zrbox* box)
{
    const float* a = v;
    const float* b = v + zrbatch_stride;
    const float* c = v + 2 * zrbatch_stride;
    const float* d = v + 3 * zrbatch_stride;
    auto whole = [](float v) { return v == (float)floorpixel(v); };
    if (a[0] == c[0] || a[1] == c[1] || !whole(a[0]) || !whole(a[1]) || !whole(c[0]) ||
        !whole(c[1]))
        return false;
    const bool upright = (b[0] == a[0] && b[1] == c[1] && d[0] == c[0] && d[1] == a[1]) ||
                         (b[0] == c[0] && b[1] == a[1] && d[0] == a[0] && d[1] == c[1]);
    if (!upright)
        return false;
    *box = {(int32_t)std::min(a[0], c[0]), (int32_t)std::min(a[1], c[1]),
            (int32_t)std::max(a[0], c[0]), (int32_t)std::max(a[1], c[1])};
    return true;
}

// A rectangle of one colour and no texture: it may be drawn as several smaller ones.
bool plainrect(const zrbatch& b, const float* v, zrbox* box)
{
    if (b.key.texture || !pixelrect(v, box))
        return false;
    for (int32_t i = 1; i < 4; i++)
        for (int32_t k = 2; k < 6; k++)
            if (v[i * zrbatch_stride + k] != v[k])
                return false;
    return true;
}

// Cuts cover out of every piece, leaving up to four around it for each piece it overlaps.
void cutaway(std::vector<zrbox>& pieces, const zrbox& cover)
{
    const size_t n = pieces.size();
    for (size_t i = 0; i < n; i++) {
        const zrbox p = pieces[i];
        const zrbox o = intersection(p, cover);
        if (area(o) == 0)
            continue;
        pieces[i] = {0, 0, 0, 0};
        const zrbox around[] = {{p.x0, p.y0, p.x1, o.y0},
                                {p.x0, o.y1, p.x1, p.y1},
                                {p.x0, o.y0, o.x0, o.y1},
                                {o.x1, o.y0, p.x1, o.y1}};
        for (const zrbox& a : around)
            if (area(a) > 0)
                pieces.push_back(a);
    }
    pieces.erase(std::remove_if(pieces.begin(), pieces.end(),
                                [](const zrbox& b) { return area(b) == 0; }),
                 pieces.end());
}

// The quad of box in the colour and winding of the quad v.
void piecequad(std::vector<float>& out, const float* v, const zrbox& box)
{
    const float x0 = (float)box.x0, y0 = (float)box.y0, x1 = (float)box.x1, y1 = (float)box.y1;
    // The same turning sense as the quad it comes from.
    const float* c = v + 2 * zrbatch_stride;
    const float* b = v + zrbatch_stride;
    const bool counter = (b[0] - v[0]) * (c[1] - v[1]) - (b[1] - v[1]) * (c[0] - v[0]) > 0;
    const float corners[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    for (int32_t i = 0; i < 4; i++) {
        const float* corner = corners[counter ? i : (4 - i) % 4];
        out.push_back(corner[0]);
        out.push_back(corner[1]);
        out.insert(out.end(), v + 2, v + zrbatch_stride);
    }
}

// Every pixel keeps the colour the last opaque step over it gives, and what comes after that
// step: so a step wholly under a later opaque rectangle is left out, and a plain rectangle is
// cut around the later opaque rectangles over it.
void hidecovered()
{
    std::vector<zrcover>& covers = batcher.covers;
    covers.clear();
    for (size_t i = 0; i < batcher.used; i++) {
        const zrbatch& b = batcher.batches[i];
        // Without blending every pixel of a quad takes its colour whatever lay there. Only
        // plain rectangles hide: the title bars' gradients are thin and are drawn whole.
        if (b.key.mode != GL_QUADS || b.key.blend)
            continue;
        const size_t steps = b.vertices.size() / (4 * zrbatch_stride);
        for (size_t k = 0; k < steps; k++) {
            zrbox box;
            if (!plainrect(b, &b.vertices[k * 4 * zrbatch_stride], &box))
                continue;
            if (b.key.clipped)
                box = intersection(box, b.key.scissor);
            if (area(box) >= zrcover_minarea)
                covers.push_back({box, i, k});
        }
    }
    size_t first = 0;   // the first cover of this batch or a later one
    for (size_t i = 0; i < batcher.used && first < covers.size(); i++) {
        while (first < covers.size() && covers[first].batch < i)
            first++;
        zrbatch& b = batcher.batches[i];
        const int32_t n = b.key.mode == GL_QUADS ? 4 : 2;
        const size_t steps = b.vertices.size() / ((size_t)n * zrbatch_stride);
        std::vector<float>& kept = batcher.kept;
        bool changed = false;
        for (size_t k = 0; k < steps; k++) {
            const float* v = &b.vertices[k * (size_t)n * zrbatch_stride];
            zrbox box = stepbox(b.key.mode, v, n);
            if (b.key.clipped)
                box = intersection(box, b.key.scissor);
            zrbox rect = {0, 0, 0, 0};
            const bool plain = b.key.mode == GL_QUADS && plainrect(b, v, &rect);
            std::vector<zrbox>& pieces = batcher.pieces;
            if (plain)
                pieces.assign(1, rect);
            bool hidden = area(box) == 0, cut = false;
            for (size_t c = first; c < covers.size() && !hidden; c++) {
                const zrcover& cover = covers[c];
                if (cover.batch == i && cover.step <= k)
                    continue;
                if (inside(box, cover.box)) {
                    hidden = true;
                } else if (plain && pieces.size() < zrcover_maxpieces &&
                           area(intersection(box, cover.box)) > 0) {
                    cutaway(pieces, cover.box);
                    cut = true;
                    hidden = pieces.empty();
                }
            }
            if (hidden || cut) {
                // The steps before this one stay as they are.
                if (!changed)
                    kept.assign((const float*)b.vertices.data(), v);
                changed = true;
                if (!hidden)
                    for (const zrbox& piece : pieces)
                        piecequad(kept, v, piece);
            } else if (changed) {
                kept.insert(kept.end(), v, v + n * zrbatch_stride);
            }
        }
        if (changed)
            b.vertices.swap(kept);
    }
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Scopes and flushing

zrdrawscope::zrdrawscope()
{
    batcher.depth++;
}

zrdrawscope::~zrdrawscope()
{
    if (--batcher.depth == 0)
        zrdraw_flush();
}

void zrdraw_flush()
{
    if (batcher.used > 0) {
        hidecovered();
        glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glShadeModel(GL_SMOOTH);
        for (size_t i = 0; i < batcher.used; i++) {
            const zrbatch& b = batcher.batches[i];
            if (b.vertices.empty())
                continue;
            if (b.key.texture) {
                glBindTexture(GL_TEXTURE_2D, b.key.texture->id);
                glEnable(GL_TEXTURE_2D);
            } else {
                glDisable(GL_TEXTURE_2D);
            }
            if (b.key.blend)
                glEnable(GL_BLEND);
            else
                glDisable(GL_BLEND);
            if (b.key.clipped) {
                const zrbox& s = b.key.scissor;
                glScissor(s.x0, s.y0, std::max(s.x1 - s.x0, 0), std::max(s.y1 - s.y0, 0));
                glEnable(GL_SCISSOR_TEST);
            } else {
                glDisable(GL_SCISSOR_TEST);
            }
            const float* v = b.vertices.data();
            glVertexPointer(2, GL_FLOAT, zrbatch_stride * sizeof(float), v);
            glColorPointer(4, GL_FLOAT, zrbatch_stride * sizeof(float), v + 2);
            glTexCoordPointer(2, GL_FLOAT, zrbatch_stride * sizeof(float), v + 6);
            glDrawArrays(b.key.mode, 0, (GLsizei)(b.vertices.size() / zrbatch_stride));
        }
        glPopClientAttrib();
        // What a widget leaves behind: texturing off, blending and the scissor as they were.
        glDisable(GL_TEXTURE_2D);
        if (batcher.blending)
            glEnable(GL_BLEND);
        else
            glDisable(GL_BLEND);
        zrgl_applyscissor();
        batcher.used = 0;
        if (++batcher.generation == 0) {
            memset(batcher.grid, 0, sizeof batcher.grid);
            batcher.generation = 1;
        }
    }
    if (batcher.colorknown)
        glColor4f(batcher.color.r, batcher.color.g, batcher.color.b, batcher.color.a);
    batcher.colorknown = batcher.blendknown = false;
}

void zrdraw_pushscissor(int32_t x, int32_t y, int32_t width, int32_t height)
{
    zrbox top;
    int32_t x0 = x, y0 = y, x1 = x + width, y1 = y + height;
    if (currentclip(&top)) {
        x0 = std::max(x0, top.x0);
        y0 = std::max(y0, top.y0);
        x1 = std::min(x1, top.x1);
        y1 = std::min(y1, top.y1);
    }
    // An empty rectangle clips everything.
    batcher.scissors.push_back({x0, y0, std::max(x0, x1), std::max(y0, y1)});
}

void zrdraw_popscissor()
{
    if (!batcher.scissors.empty())
        batcher.scissors.pop_back();
}

void zrdraw_clip(int32_t* x, int32_t* y, int32_t* width, int32_t* height)
{
    zrbox top;
    if (!currentclip(&top))
        return;
    const int32_t x0 = std::max(*x, top.x0), y0 = std::max(*y, top.y0);
    const int32_t x1 = std::min(*x + *width, top.x1), y1 = std::min(*y + *height, top.y1);
    *x = x0;
    *y = y0;
    *width = std::max(x1 - x0, 0);
    *height = std::max(y1 - y0, 0);
}

void zrdraw_turn(int32_t x, int32_t y)
{
    batcher.turned = true;
    batcher.turnx = x;
    batcher.turny = y;
}

void zrdraw_straight()
{
    batcher.turned = false;
}

// ---------------------------------------------------------------------------------------------
// Steps

void zrdraw_color(const zrcolor& c)
{
    batcher.color = c;
    batcher.colorknown = true;
}

void zrdraw_rect(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    quad(nullptr, (float)x0, (float)y0, (float)x1, (float)y1, 0, 0, 0, 0);
}

void zrdraw_line(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    syncstate();
    float v[2 * zrbatch_stride];
    linevertices(v, x0, y0, x1, y1, batcher.color);
    emit(GL_LINES, nullptr, v, 2);
}

void zrdraw_bevel(int32_t x0, int32_t y0, int32_t x1, int32_t y1, bool raised)
{
    const zrcolor& light = raised ? zrdraw_white : zrdraw_black;
    const zrcolor& dark = raised ? zrdraw_black : zrdraw_white;
    float v[8 * zrbatch_stride];
    float* p = linevertices(v, x0, y0, x0, y1 - 1, light);
    p = linevertices(p, x0, y1 - 1, x1 - 1, y1 - 1, light);
    p = linevertices(p, x0, y0, x1 - 1, y0, dark);
    linevertices(p, x1 - 1, y0, x1 - 1, y1 - 1, dark);
    zrdraw_color(dark);
    emit(GL_LINES, nullptr, v, 8);
}

void zrdraw_gradient(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const zrcolor& left,
                     const zrcolor& right)
{
    float v[4 * zrbatch_stride];
    float* p = vertex(v, (float)x0, (float)y0, left, 0, 0);
    p = vertex(p, (float)x1, (float)y0, right, 0, 0);
    p = vertex(p, (float)x1, (float)y1, right, 0, 0);
    vertex(p, (float)x0, (float)y1, left, 0, 0);
    zrdraw_color(left);
    emit(GL_QUADS, nullptr, v, 4);
}

void zrdraw_text(int32_t x, int32_t y, const char* text)
{
    const zrfont* font = zrgl_currentfont();
    // A current font reloaded without a texture slot has nothing to draw with.
    if (!font || !font->texture || !text)
        return;
    for (const char* p = text; *p; p++) {
        zrglyph g;
        if (!zrgl_fontglyph(font, (uint8_t)*p, &g))
            continue;
        quad(font->texture, (float)x, (float)y, (float)(x + g.width), (float)(y + g.height),
             g.left, g.bottom, g.right, g.top);
        x += g.width;
    }
}

void zrdraw_embossed(int32_t x, int32_t y, const char* text)
{
    zrdraw_color(zrdraw_white);
    zrdraw_text(x + 1, y - 1, text);
    zrdraw_color(zrdraw_grey);
    zrdraw_text(x, y, text);
}

void zrdraw_texture(const zrgltexture* texture, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    if (!texture)
        return;
    quad(texture, (float)x0, (float)y0, (float)x1, (float)y1, 0, 1, 1, 0);
}

void zrgui_drawicon(int32_t cell, int32_t x, int32_t y)
{
    if (!zrgl_guiicons)
        return;
    const float n = zrgui_iconcolumns;
    const int32_t column = cell % zrgui_iconcolumns, row = cell / zrgui_iconcolumns;
    zrbox ink = {0, 0, 0, 0};
    const bool inked = iconink(cell, &ink);
    ink = {x + ink.x0, y + ink.y0, x + ink.x1, y + ink.y1};
    quad(zrgl_guiicons, (float)x, (float)y, (float)(x + zrgui_iconsize),
         (float)(y + zrgui_iconsize), column / n, 1 - row / n, (column + 1) / n,
         1 - (row + 1) / n, inked ? &ink : nullptr);
}
