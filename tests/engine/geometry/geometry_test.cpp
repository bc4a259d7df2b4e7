// Geometry meshes: both file forms with every vertex format, loaded, drawn on a real context
// and read back; materials and textures; vertex access; damaged files.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/geometry/zrgeometry.h"
#include "engine/gl/zrgl.h"
#include "engine/gl/zrgltexture.h"
#include "engine/system/zrsystem.h"
#include "support/zrtestgl.h"

namespace {

// The layout of each format as the files define it: offsets of s t, colour, normal, position.
struct layout {
    const char* keyword;
    // Offsets and stride are in bytes, and -1 marks an attribute the format lacks. colours is the
    // number of floats in the colour, 0 for none. The attributes fill the stride without gaps: for
    // tcnv, 8 + 16 + 12 + 12 = 48.
    int32_t id, stride, st, colour, colours, normal, position;
} layouts[] = {
    {"tcnv", 1, 48, 0, 8, 4, 24, 36}, {"tcv", 2, 32, 0, 8, 3, -1, 20},
    {"cnv", 3, 40, -1, 0, 4, 16, 28}, {"tnv", 4, 32, 0, -1, 0, 8, 20},
    {"tv", 5, 20, 0, -1, 0, -1, 8},   {"cv", 6, 24, -1, 0, 3, -1, 12},
    {"nv", 7, 24, -1, -1, 0, 0, 12},  {"v", 8, 12, -1, -1, 0, -1, 0},
};

// The field order matters: packvertex copies 12 bytes from x, 12 from nx and 8 from s, so the
// members of those groups must stay adjacent floats.
struct vertex {
    float x, y, z, nx, ny, nz, r, g, b, s, t;
};

// One vertex in the layout of l, colour alpha 1 for four components.
std::vector<uint8_t> packvertex(const layout& l, const vertex& v, float alpha)
{
    std::vector<uint8_t> out(l.stride);
    memcpy(&out[l.position], &v.x, 12);
    if (l.normal >= 0) memcpy(&out[l.normal], &v.nx, 12);
    if (l.colour >= 0) {
        // Alpha is the fourth float, so it is copied just for the formats with colours 4 (16
        // bytes); with colours 3 the copy stops after blue, at 12 bytes.
        float c[4] = {v.r, v.g, v.b, alpha};
        memcpy(&out[l.colour], c, 4 * l.colours);
    }
    if (l.st >= 0) memcpy(&out[l.st], &v.s, 8);
    return out;
}

// A text line always runs position, normal, colour, s t, whatever the order in memory: tcnv stores
// s t first but writes it last. %g prints six significant digits, enough for the short values used
// here to come back as the same floats.
std::string textline(const layout& l, const vertex& v)
{
    char buf[256];
    std::string s = "v ";
    snprintf(buf, sizeof buf, "%g %g %g", v.x, v.y, v.z);
    s += buf;
    // The comma operator keeps both the print and the append under the if. Written as two
    // statements, the append would run for formats without a normal too and add the previous
    // contents of buf again.
    if (l.normal >= 0) snprintf(buf, sizeof buf, " %g %g %g", v.nx, v.ny, v.nz), s += buf;
    if (l.colour >= 0) snprintf(buf, sizeof buf, " %g %g %g", v.r, v.g, v.b), s += buf;
    if (l.st >= 0) snprintf(buf, sizeof buf, " %g %g", v.s, v.t), s += buf;
    return s + "\n";
}

// The four bytes in the machine's own order. The explicit length keeps zero bytes, which would
// otherwise end the string.
std::string u32(uint32_t v)
{
    return std::string((const char*)&v, 4);
}
std::string f32(float v)
{
    return std::string((const char*)&v, 4);
}

// One mesh of a binary file. tgofile derives the triangle, strip and hull vertex counts from the
// lists, but vertexcount, hullfaces and hullindices are set by the test and must agree with the
// data. Strips and faces are flat lists in which a count precedes its indices. hullindices leaves
// those counts out: faces {2, 0, 1, 1, 2} are 2 faces with 3 indices.
struct tgomesh {
    std::string name;
    int32_t format = 8;
    uint32_t vertexcount = 0;
    std::string vertices;
    std::vector<uint32_t> triangles, strips;
    std::vector<double> hull;
    std::vector<uint32_t> faces;
    uint32_t hullfaces = 0, hullindices = 0;
    std::string texture;
    float diffuse[4] = {1, 0, 0, 1};
    float shininess = 20;
    int32_t repeats = 1, repeatt = 0;
};

// A ".tgo" file with header and record sizes larger than their fields, to exercise the skips.
std::string tgofile(const std::vector<tgomesh>& meshes, uint32_t header = 16, uint32_t record = 240)
{
    // The fields of the header take 12 bytes; with the default of 16 the last four are filler that
    // a reader has to skip by the size stored first.
    std::string f = u32(header) + u32(record) + u32((uint32_t)meshes.size());
    f.resize(header, 'h');
    for (const tgomesh& m : meshes) {
        // The fields end at byte 228, with gaps at 100, 180 and 212. Those gaps and the tail up to
        // 240 keep the letter r, so a reader that takes a wrong offset gets nonsense instead of
        // zeros.
        std::string r(record, 'r');
        std::string name = m.name;
        // Padding to exactly 72 bytes keeps the replace from changing the record's length, which
        // would shift the fields after it. A longer name is cut and then has no terminating zero.
        name.resize(72, 0);
        r.replace(0, 72, name);
        r.replace(72, 28, u32(m.format) + u32(m.vertexcount) + u32((uint32_t)m.triangles.size() / 3) +
                              u32((uint32_t)m.strips.size()) + u32((uint32_t)m.hull.size() / 3) +
                              u32(m.hullfaces) + u32(m.hullindices));
        std::string texture = m.texture;
        texture.resize(64, 0);
        r.replace(104, 64, texture);
        r.replace(168, 12, f32(0.1f) + f32(0.2f) + f32(0.3f));
        r.replace(184, 16, f32(m.diffuse[0]) + f32(m.diffuse[1]) + f32(m.diffuse[2]) + f32(m.diffuse[3]));
        r.replace(200, 12, f32(0.4f) + f32(0.5f) + f32(0.6f));
        r.replace(216, 12, f32(m.shininess) + u32(m.repeats) + u32(m.repeatt));
        // The data follow their record in a fixed order: vertices, triangle indices, strips, hull
        // vertices as doubles, hull faces.
        f += r + m.vertices;
        for (uint32_t i : m.triangles) f += u32(i);
        for (uint32_t i : m.strips) f += u32(i);
        // Faces are written just for a mesh with hull vertices, so a test that wants faces in the
        // file has to give it a hull.
        if (!m.hull.empty()) {
            f += std::string((const char*)m.hull.data(), m.hull.size() * 8);
            for (uint32_t i : m.faces) f += u32(i);
        }
    }
    return f;
}

int32_t meshcount(const zrmesh* first)
{
    int32_t n = 0;
    for (; first; first = first->next) n++;
    return n;
}

// A copy of the raw vertex memory, so a snapshot taken before a change can be compared with one
// taken after it.
std::vector<uint8_t> vertexbytes(const zrmesh* m)
{
    return std::vector<uint8_t>(m->vertices, m->vertices + (size_t)m->vertexcount * m->stride);
}

class Geometry : public ZrGlTest {
protected:
    void TearDown() override
    {
        // Freed before the base class tears down, because the mesh can own textures and buffers of
        // the context. A test that loads into a handle of its own has to free that one itself.
        zrgeometry_free(&geometry);
        ZrGlTest::TearDown();
    }
    zrmesh* geometry = nullptr;

    // The colour as 0xRRGGBB, so red reads as 0xff0000; any further component is left out.
    uint32_t pixel(int x, int y)
    {
        std::vector<uint8_t> p = readpixels(x, y, 1, 1);
        return (uint32_t)p[0] << 16 | (uint32_t)p[1] << 8 | p[2];
    }
};

// Corners of a square from (x0, y0) to (x1, y1), as one strip, in red.
std::vector<vertex> square(float x0, float y0, float x1, float y1)
{
    // The order is the two corners at y0, then the two at y1, which a strip draws as 0 1 2 3 and a
    // triangle list as 0 1 2 and 2 1 3. s and t run from 0 to 1 along x and y.
    return {{x0, y0, 0, 0, 0, 1, 1, 0, 0, 0, 0}, {x1, y0, 0, 0, 0, 1, 1, 0, 0, 1, 0},
            {x0, y1, 0, 0, 0, 1, 1, 0, 0, 0, 1}, {x1, y1, 0, 0, 0, 1, 1, 0, 0, 1, 1}};
}

}   // namespace

TEST_F(Geometry, EveryVertexFormatInBothFormsLoadsAndDraws)
{
    for (const layout& l : layouts) {
        SCOPED_TRACE(l.keyword);
        std::vector<vertex> vs = square(20, 20, 60, 40);
        // The diffuse line is red like the vertex colours, so formats without a colour must show
        // the same red pixel as those with one.
        std::string text = std::string("# a square\ng square\nf ") + l.keyword + "\ndiffuse 1 0 0 1\n";
        tgomesh t;
        t.name = "square";
        t.format = l.id;
        t.vertexcount = 4;
        for (const vertex& v : vs) {
            text += textline(l, v);
            // Alpha is 0 here because a text line carries no alpha and the text loader stores 0.
            // With 1, the byte comparison of the two meshes below would fail for tcnv and cnv.
            std::vector<uint8_t> b = packvertex(l, v, 0);
            t.vertices += std::string(b.begin(), b.end());
        }
        // The strip line ends in a carriage return and a line feed, unlike the lines before it, so
        // both line ends are read in one file.
        text += "q 4 0 1 2 3\r\n";
        t.strips = {4, 0, 1, 2, 3};
        zrtest_writefile("g/square.obj", text);
        zrtest_writefile("g/square.tgo", tgofile({t}));

        zrmesh* fromtext = nullptr;
        // With a last argument of 0 the named file is loaded even though its binary twin lies
        // beside it.
        ASSERT_EQ(zrgeometry_load("g/square.obj", &fromtext, 0), 1);
        ASSERT_EQ(zrgeometry_load("g/square.obj", &geometry, 1), 1);   // prefers the ".tgo"
        ASSERT_TRUE(fromtext && geometry);
        EXPECT_STREQ(geometry->info->path, "g/square.tgo");
        for (zrmesh* m : {fromtext, geometry}) {
            EXPECT_STREQ(m->name, "square");
            EXPECT_EQ(m->vertexformat, l.id);
            EXPECT_EQ(m->stride, l.stride);
            EXPECT_EQ(m->vertexcount, 4u);
            // Five entries: the count 4 and its four indices. The list is closed by a 0 that the
            // count leaves out, which is entry 5 below.
            EXPECT_EQ(m->stripindexcount, 5u);
            EXPECT_EQ(m->primitive, (uint32_t)GL_TRIANGLE_STRIP);
            EXPECT_EQ(m->stripindices[5], 0u);
            EXPECT_EQ(m->transparent, 0);
            EXPECT_EQ(m->next, nullptr);
            // The copy of normals and positions made at load.
            EXPECT_FLOAT_EQ(m->normalposition[6 + 3], 60);
            // normalposition holds six floats per vertex, the normal and then the position. 6 + 2
            // is vertex 1's normal z and 6 + 3 its x. Formats without a normal get zeros.
            EXPECT_FLOAT_EQ(m->normalposition[6 + 2], l.normal >= 0 ? 1 : 0);
        }
        EXPECT_EQ(vertexbytes(fromtext), vertexbytes(geometry));

        for (zrmesh* m : {fromtext, geometry}) {
            glClear(GL_COLOR_BUFFER_BIT);
            zrgeometry_draw(m);
            // The square covers x 20 to 60 and y 20 to 40: one point inside, one left of it and
            // one just past its right edge.
            EXPECT_EQ(pixel(40, 30), 0xff0000u);
            EXPECT_EQ(pixel(10, 30), 0x000000u);
            EXPECT_EQ(pixel(61, 30), 0x000000u);
        }
        EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
        // The local handle is freed in each round; the fixture's handle is reused, and the next
        // load into it replaces the mesh.
        zrgeometry_free(&fromtext);
        EXPECT_EQ(fromtext, nullptr);
    }
}

TEST_F(Geometry, TextLinesFillTheMesh)
{
    zrtest_writefile("m.obj",
                     "v 9 9 9\n"                       // before any mesh: belongs to none
                     "g first extra words\n"
                     "f tcnv\n"
                     "v 1 2 3 0 0 1 0.5 0.5 0.5 0.25 0.75\n"
                     "v 0 0 0 0 0 0 0 0 0 0 0\n"
                     "v 0 0 0\n" "v 0 0 0\n" "v 0 0 0\n" "v 0 0 0\n" "v 0 0 0\n"
                     "q 4 0 1 2 3\n"
                     "q 3 4 5 6\n"
                     "t 0 1 2\n"
                     "mc 1 0 0 1\n"
                     "shininess 0.2\n"
                     "ch 4 2 6\n"
                     "chp 0 0 0\n" "chp 1 0 0\n" "chp 0 1 0\n" "chp 0 0 1\n"
                     "chf 3 0 1 2\n" "chf 3 1 2 3\n"
                     "g second\n"
                     "f cnv\n"
                     "mc 1 0 0 0.5\n"
                     "AMBIENT 0.1 0.2 0.3\n"
                     "Specular 0.4 0.5 0.6\n"
                     "g third\n"
                     "f v\n"
                     "diffuse 0.1 0.2 0.3 1\n");
    // The meshes are linked in file order. The name stops at the first space, so "first extra
    // words" gives "first".
    ASSERT_EQ(zrgeometry_load("m.obj", &geometry, 0), 1);
    ASSERT_EQ(meshcount(geometry), 3);
    zrmesh* m = geometry;
    EXPECT_STREQ(m->name, "first");
    EXPECT_EQ(m->info->meshcount, 3);
    EXPECT_EQ(m->vertexcount, 7u);
    // Read as floats, an index is the byte offset divided by 4: position at byte 36 is v[9], and
    // alpha at byte 20 is v[5].
    const float* v = (const float*)m->vertices;
    EXPECT_FLOAT_EQ(v[9], 1);    // position at byte 36
    EXPECT_FLOAT_EQ(v[10], 2);
    EXPECT_FLOAT_EQ(v[11], 3);
    EXPECT_FLOAT_EQ(v[8], 1);    // normal z at byte 32
    EXPECT_FLOAT_EQ(v[2], 0.5f); // colour at byte 8, alpha 0
    EXPECT_FLOAT_EQ(v[5], 0.0f);
    EXPECT_FLOAT_EQ(v[0], 0.25f);
    EXPECT_FLOAT_EQ(v[1], 0.75f);
    // Both strips lie in one list, (1 + 4) + (1 + 3) = 9 entries. The tenth, the closing 0, is
    // compared as well but not counted.
    const uint32_t strips[] = {4, 0, 1, 2, 3, 3, 4, 5, 6, 0};
    EXPECT_EQ(m->stripindexcount, 9u);
    EXPECT_EQ(memcmp(m->stripindices, strips, sizeof strips), 0);
    EXPECT_EQ(m->trianglecount, 1u);
    EXPECT_EQ(m->triangleindexcount, 3u);
    // The mc line asked for a red of 1, yet 0.9 is what stays. The second mesh, whose mc line has
    // alpha 0.5, keeps its 1.
    EXPECT_FLOAT_EQ(m->diffuse[0], 0.9f);   // the reset wins
    EXPECT_FLOAT_EQ(m->specular[0], 0.6f);
    // The text value 0.2 is stored as 51, which is 0.2 times 255. The second mesh has no shininess
    // line and shows the default of 50.
    EXPECT_FLOAT_EQ(m->shininess, 51);
    EXPECT_EQ(m->transparent, 0);
    EXPECT_EQ(m->hullvertexcount, 4u);
    EXPECT_EQ(m->hullfacecount, 2u);
    // The ch line declares 4 vertices, 2 faces and 6 indices. The face list also stores a count
    // before each face, so it has 2 + 6 = 8 entries and a closing 0.
    EXPECT_EQ(m->hullindexcount, 6u);
    // Three doubles per hull vertex: entry 11 is the z of vertex 3, from the line "chp 0 0 1".
    EXPECT_DOUBLE_EQ(m->hullvertexcopy[11], 1.0);
    const uint32_t faces[] = {3, 0, 1, 2, 3, 1, 2, 3, 0};
    EXPECT_EQ(memcmp(m->hullfaces, faces, sizeof faces), 0);
    EXPECT_STREQ(m->texturename, "none");

    m = m->next;
    EXPECT_STREQ(m->name, "second");
    EXPECT_FLOAT_EQ(m->diffuse[0], 1);
    EXPECT_FLOAT_EQ(m->diffuse[3], 0.5f);
    EXPECT_FLOAT_EQ(m->ambient[0], 0.1f);   // the ambient line came later
    // Keywords such as AMBIENT and Specular match in any case here. The format word does not, as
    // TCNV shows further down.
    EXPECT_FLOAT_EQ(m->specular[2], 0.6f);
    EXPECT_FLOAT_EQ(m->specular[3], 1);
    EXPECT_EQ(m->transparent, 1);
    EXPECT_FLOAT_EQ(m->shininess, 50);
    EXPECT_EQ(m->vertexformat, 3);

    m = m->next;
    EXPECT_FLOAT_EQ(m->ambient[0], 0.7f);
    EXPECT_FLOAT_EQ(m->diffuse[2], 0.3f);
    EXPECT_EQ(m->transparent, 0);
    // A mesh without strips is set to triangles, even when it has no triangles either.
    EXPECT_EQ(m->primitive, (uint32_t)GL_TRIANGLES);

    // The format word is matched as a prefix, in a fixed order.
    const struct {
        const char* word;
        // 0 is the result for a word that matches no format: a lone t, capitals, or nothing at
        // all.
        int32_t id;
    } formats[] = {{"tcnvx", 1}, {"tcv", 2}, {"tnv", 4}, {"cnv", 3}, {"tv", 5}, {"cv", 6},
                   {"nv", 7},    {"vv", 8},  {"t", 0},   {"TCNV", 0}, {"", 0}};
    for (const auto& f : formats) {
        zrtest_writefile("f.obj", std::string("g a\nf ") + f.word + "\nv 1 2 3\n");
        ASSERT_EQ(zrgeometry_load("f.obj", &geometry, 0), 1);
        EXPECT_EQ(geometry->vertexformat, f.id) << f.word;
        // A mesh without a layout keeps no vertices.
        EXPECT_EQ(geometry->vertexcount, f.id ? 1u : 0u) << f.word;
    }
}

TEST_F(Geometry, MeshTexturesComeFromTheGeometrysDirectory)
{
    const std::string wood = zrtest_bmp(24, 2, 2, std::vector<uint8_t>(12, 200));
    zrtest_writefile("obj/wood.bmp", wood);
    zrtest_writefile("obj/glass.bmp", wood);
    // The companion is found by its name, glass.bmp with _trans before the extension. It turns the
    // three components of the picture into four.
    zrtest_writefile("obj/glass_trans.bmp", wood);
    // The two numbers after a texture name are the repeat switches for s and t: "1 0" repeats in s
    // and clamps in t.
    zrtest_writefile("obj/m.obj",
                     "g a\nf v\nTEXTURE wood.bmp 1 0\n"
                     "g b\nf v\nmt wood.bmp 0 0\n"
                     "g c\nf v\ntexture none 0 0\n"
                     "g d\nf v\ntexture glass.bmp 1 1\n");
    ASSERT_EQ(zrgeometry_load("obj/m.obj", &geometry, 0), 1);
    zrmesh* a = geometry;
    zrmesh* b = a->next;
    zrmesh* c = b->next;
    zrmesh* d = c->next;
    ASSERT_NE(a->texture, nullptr);
    EXPECT_STREQ(a->texture->path, "obj/wood.bmp");
    EXPECT_STREQ(a->texturename, "wood.bmp");
    EXPECT_EQ(a->texture->wraps, (uint32_t)GL_REPEAT);
    EXPECT_EQ(a->texture->wrapt, (uint32_t)GL_CLAMP);
    EXPECT_EQ(a->texture->mipmap, 1);
    EXPECT_EQ(a->texture->format, 3);
    EXPECT_EQ(a->texture->filter, (uint32_t)GL_LINEAR);
    // Two meshes naming the same file share one texture and count as two references. Mesh b asked
    // for "0 0", but the wrap modes set for a are the ones that stay.
    EXPECT_EQ(b->texture, a->texture);
    EXPECT_EQ(a->texture->refcount, 2);
    EXPECT_EQ(c->texture, nullptr);
    EXPECT_STREQ(c->texturename, "none");
    // An alpha companion makes a mesh transparent.
    ASSERT_NE(d->texture, nullptr);
    EXPECT_EQ(d->texture->format, 4);
    EXPECT_EQ(d->transparent, 1);
    EXPECT_EQ(a->transparent, 0);
    // Textures this geometry loaded first.
    EXPECT_EQ(a->info->texturecount, 2);
    // Three meshes have a texture but the list has two entries, since b added a reference and no
    // new texture.
    EXPECT_EQ(a->info->textures[0], a->texture);
    EXPECT_EQ(a->info->textures[1], d->texture);

    // A ".zrt" twin wins; the binary form names its texture in the record.
    zrtest_writefile("obj/wood.zrt", zrtest_zrt(3, 1, 1, 0, {1, 2, 3}));
    tgomesh t;
    t.texture = "wood.bmp";
    zrtest_writefile("obj/t.tgo", tgofile({t}));
    zrmesh* binary = nullptr;
    ASSERT_EQ(zrgeometry_load("obj/t.tgo", &binary, 0), 1);
    ASSERT_NE(binary->texture, nullptr);
    // The text geometry still holds "obj/wood.bmp" at this point, and the new load takes the twin
    // all the same instead of reusing the loaded picture.
    EXPECT_STREQ(binary->texture->path, "obj/wood.zrt");
    EXPECT_EQ(binary->texture->wraps, (uint32_t)GL_REPEAT);
    EXPECT_FLOAT_EQ(binary->ambient[2], 0.3f);
    // The record stores three floats for ambient; the fourth component is filled in as 1.
    EXPECT_FLOAT_EQ(binary->ambient[3], 1);
    EXPECT_FLOAT_EQ(binary->specular[0], 0.4f);
    EXPECT_FLOAT_EQ(binary->shininess, 20);

    // Freeing gives back every block and texture reference.
    zrgeometry_free(&binary);
    zrgeometry_free(&geometry);
    // A slot with id 0 is free. The texture shared by a and b reaches this state only once both
    // references are given back.
    for (const zrgltexture& s : zrgltexturetable) EXPECT_EQ(s.id, 0u);
}

TEST_F(Geometry, TextureNamesOutsideTheGeometrysFolderAreRefused)
{
    const std::string picture = zrtest_bmp(24, 2, 2, std::vector<uint8_t>(12, 200));
    // The picture outside the folder exists and is readable, so a mesh left without a texture
    // shows that the name was refused, not that the file was missing.
    zrtest_writefile("secret.bmp", picture);
    zrtest_writefile("obj/sub/inner.bmp", picture);
    const std::string absolute = dir + "/secret.bmp";
    struct namecase {
        std::string name;
        // refused means that the log names the texture, loads that the mesh ends up with one. The
        // last case is neither: the two dots are part of a file name there, not a step up.
        bool refused, loads;
    };
    const namecase cases[] = {
        {"../secret.bmp", true, false},       {"sub/../../secret.bmp", true, false},
        {"..\\secret.bmp", true, false},       {absolute, true, false},
        {"sub/inner.bmp", false, true},
        {"sub/..inner.bmp", false, false},    // an allowed name of a file that is not there
    };
    for (const namecase& c : cases) {
        SCOPED_TRACE(c.name);
        // The log is emptied for each case, so a message left by the case before cannot count for
        // this one.
        zrtest_writefile("zr.log", "");
        zrtest_writefile("obj/m.obj", "g a\nf v\ntexture " + c.name + " 1 1\n");
        tgomesh t;
        t.texture = c.name;
        zrtest_writefile("obj/t.tgo", tgofile({t}));
        for (const char* file : {"obj/m.obj", "obj/t.tgo"}) {
            zrmesh* g = nullptr;
            // A refused texture does not fail the load: the geometry is still returned, without
            // that texture.
            ASSERT_EQ(zrgeometry_load(file, &g, 0), 1);
            EXPECT_EQ(g->texture != nullptr, c.loads) << file;
            zrgeometry_free(&g);
        }
        // The message searched for is the one about the text form; for the binary form the missing
        // texture is the evidence.
        const bool logged = zrtest_readfile("zr.log").find("zrgeometry:  texture '" + c.name +
                                                           "' of 'obj/m.obj' lies outside its folder\n") !=
                            std::string::npos;
        EXPECT_EQ(logged, c.refused);
    }
}

TEST_F(Geometry, FreeGivesBackEveryBlock)
{
    // Taken before the first load, so equal numbers after the free mean that no block of any of
    // the loads is left over, including the geometry that the second load replaced.
    const int32_t reserves = zrsystemstate.reservecount;
    const int64_t bytes = zrsystemstate.reservedbytes;
    zrtest_writefile("m.obj", "g a\nf tcnv\nv 0 0 0\nv 1 0 0\nv 0 1 0\nt 0 1 2\nch 1 1 1\nchp 0 0 0\nchf 1 0\ng b\n");
    ASSERT_EQ(zrgeometry_load("m.obj", &geometry, 0), 1);
    EXPECT_GT(zrsystemstate.reservecount, reserves);
    // Loading again into the same handle replaces the geometry.
    ASSERT_EQ(zrgeometry_load("m.obj", &geometry, 0), 1);
    zrmesh* kept = geometry;
    // A missing file leaves the handle and its geometry alone.
    zrsystem_resetlog();
    EXPECT_EQ(zrgeometry_load("none.obj", &geometry, 0), 0);
    EXPECT_EQ(zrtest_readfile("zr.log"), "file 'none.obj' not found\n");
    EXPECT_EQ(geometry, kept);
    zrgeometry_free(&geometry);
    EXPECT_EQ(geometry, nullptr);
    EXPECT_EQ(zrsystemstate.reservecount, reserves);
    EXPECT_EQ(zrsystemstate.reservedbytes, bytes);
    // Freeing an empty handle, or passing no handle at all, does nothing.
    zrgeometry_free(&geometry);
    zrgeometry_free(nullptr);

    // Files without meshes load as an empty handle.
    zrtest_writefile("empty.obj", "# nothing\nv 1 2 3\n");
    zrtest_writefile("empty.tgo", tgofile({}));
    for (const char* f : {"empty.obj", "empty.tgo"}) {
        geometry = kept = nullptr;
        // The load reports success and leaves the handle null, so a caller has to judge by the
        // return value and not by the handle.
        EXPECT_EQ(zrgeometry_load(f, &geometry, 0), 1);
        EXPECT_EQ(geometry, nullptr);
    }
    EXPECT_EQ(zrsystemstate.reservecount, reserves);
}

TEST_F(Geometry, VertexAccessorsRoundTrip)
{
    for (const layout& l : layouts) {
        SCOPED_TRACE(l.keyword);
        std::string text = std::string("g a\nf ") + l.keyword + "\n";
        // Eleven numbers whatever the format: each layout takes as many as it needs from the
        // front, and the rest of the line is ignored.
        for (int i = 0; i < 3; i++) text += "v 1 2 3 4 5 6 7 8 9 10 11\n";
        zrtest_writefile("a.obj", text);
        ASSERT_EQ(zrgeometry_load("a.obj", &geometry, 0), 1);
        zrmesh* m = geometry;
        const std::vector<uint8_t> before = vertexbytes(m);
        const float p[3] = {-1.5f, 2.5f, 1e6f}, n[3] = {0.25f, -0.5f, 0.75f};
        zrgeometry_setvertexposition(m, 1, p);
        zrgeometry_setvertexnormal(m, 1, n);
        float got[3];
        zrgeometry_getvertexposition(m, 1, got);
        EXPECT_EQ(memcmp(got, p, 12), 0);
        // The address points into the mesh's own vertex memory, so it stays valid just as long as
        // the mesh does.
        EXPECT_EQ(zrgeometry_vertexpositionaddress(m, 1),
                  (float*)(m->vertices + l.stride + l.position));
        EXPECT_EQ(memcmp(m->vertices + l.stride + l.position, p, 12), 0);
        zrgeometry_getvertexnormal(m, 1, got);
        // For a format without a normal the write is dropped, and both the getter and the address
        // give a zero vector. The address is not null there, unlike that of a vertex outside the
        // mesh.
        if (l.normal >= 0) {
            EXPECT_EQ(memcmp(got, n, 12), 0);
            EXPECT_EQ(memcmp(m->vertices + l.stride + l.normal, n, 12), 0);
        } else {
            const float zero[3] = {0, 0, 0};
            EXPECT_EQ(memcmp(got, zero, 12), 0);
            EXPECT_EQ(memcmp(zrgeometry_vertexnormaladdress(m, 1), zero, 12), 0);
        }
        // Only vertex 1's position and normal changed.
        std::vector<uint8_t> after = vertexbytes(m);
        for (int i = 0; i < (int)after.size(); i++) {
            // The 12 byte ranges of vertex 1. For tcnv the position takes bytes 48 + 36 = 84 to 95
            // and the normal 72 to 83.
            bool inposition = i >= l.stride + l.position && i < l.stride + l.position + 12;
            bool innormal = l.normal >= 0 && i >= l.stride + l.normal && i < l.stride + l.normal + 12;
            if (!inposition && !innormal) {
                EXPECT_EQ(after[i], before[i]) << i;
            }
        }
        // The copy made at load stays as it was.
        EXPECT_FLOAT_EQ(m->normalposition[6 + 3], 1);
        // Outside the mesh: zeros, and writes go nowhere.
        zrgeometry_getvertexposition(m, 3, got);
        // Vertex 3 is the first one past the end of a mesh of three.
        EXPECT_EQ(got[0], 0);
        EXPECT_EQ(zrgeometry_vertexpositionaddress(m, 3), nullptr);
        zrgeometry_setvertexposition(m, 3, p);
        zrgeometry_setvertexnormal(m, 1000000, n);
        EXPECT_EQ(vertexbytes(m), after);
    }
    // Starts at 7 to show that the getter writes zeros even without a mesh and does not leave the
    // caller's array untouched.
    float got[3] = {7, 7, 7};
    zrgeometry_getvertexposition(nullptr, 0, got);
    EXPECT_EQ(got[0], 0);
}

TEST_F(Geometry, TriangleListsAndTransparentMeshesDraw)
{
    // The first mesh gets its green from the vertices and the second its blue from the material;
    // its alpha of 0.5 is what makes it transparent.
    zrtest_writefile("m.obj",
                     "g tris\nf cv\n"
                     "v 10 10 0 0 1 0\nv 50 10 0 0 1 0\nv 10 50 0 0 1 0\nv 50 50 0 0 1 0\n"
                     "t 0 1 2\nt 2 1 3\n"
                     "g glass\nf v\ndiffuse 0 0 1 0.5\n"
                     "v 100 10 0\nv 140 10 0\nv 100 50 0\nv 140 50 0\nq 4 0 1 2 3\n");
    ASSERT_EQ(zrgeometry_load("m.obj", &geometry, 0), 1);
    EXPECT_EQ(geometry->primitive, (uint32_t)GL_TRIANGLES);
    EXPECT_EQ(geometry->next->transparent, 1);
    zrgeometry_draw(geometry);
    EXPECT_EQ(pixel(30, 30), 0x00ff00u);
    EXPECT_EQ(pixel(120, 30), 0x000000u);   // the transparent pass draws it
    // Drawing a single mesh does not look at the transparent flag, so this call shows what the
    // draw of the whole list left out.
    zrgeometry_drawmesh(geometry->next);
    EXPECT_EQ(pixel(120, 30), 0x0000ffu);
    zrgeometry_draw(nullptr);
    zrgeometry_drawmesh(nullptr);

    // A textured mesh shows its texels, with the top image row at the top.
    zrtest_writefile("t/tex.bmp", zrtest_bmp(24, 2, 2, {255, 0, 0, 255, 0, 0, /* top: */ 0, 0, 255, 0, 0, 255}));
    // t is 1 at y 100 and 0 at y 140, so t 0 is the top row of the image. A bitmap stores its
    // bottom row first and blue before green and red: red is expected near 140 and blue near 100.
    zrtest_writefile("t/q.obj",
                     "g q\nf tv\ntexture tex.bmp 0 0\n"
                     "v 10 100 0 0 1\nv 50 100 0 1 1\nv 10 140 0 0 0\nv 50 140 0 1 0\nq 4 0 1 2 3\n");
    zrmesh* textured = nullptr;
    ASSERT_EQ(zrgeometry_load("t/q.obj", &textured, 0), 1);
    ASSERT_NE(textured->texture, nullptr);
    // Nearest filtering without mipmaps keeps the two rows from blending, so exact colours can be
    // compared. The upload has to follow, because the texture in the context still has the
    // settings from the load.
    textured->texture->filter = GL_NEAREST;
    textured->texture->mipmap = 0;
    zrgl_uploadtexture(textured->texture);
    // Replace takes the texel as it is; the default mode would multiply it by the mesh's colour.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    zrgeometry_draw(textured);
    glDisable(GL_TEXTURE_2D);
    EXPECT_EQ(pixel(30, 135), 0xff0000u);
    EXPECT_EQ(pixel(30, 105), 0x0000ffu);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    zrgeometry_free(&textured);
}

TEST_F(Geometry, IndicesOutsideTheirListsAreDropped)
{
    // One triangle line is good: the others have an index past the 3 vertices, a negative one, or
    // one too few. The same holds for the strips, where "q 4 0 1 2" promises more than it has and
    // the line with a tab after the count is not taken.
    zrtest_writefile("m.obj",
                     "g a\nf v\nv 0 0 0\nv 1 0 0\nv 0 1 0\n"
                     "t 0 1 2\nt 0 1 3\nt 0 -1 2\nt 0 1\n"
                     "q 3 0 1 2\nq 3 0 1 9\nq -5 1 2\nq 4 0 1 2\nq 0\nq 3\t0 1 2\n"
                     "chp 1 2 3\nchf 1 0\n"            // no hull sizes yet: ignored
                     "ch 2 2 3\nchp 0 0 0\nchp 1 1 1\nchp 2 2 2\n"
                     "chf 2 0 1\nchf 1 5\nchf 1 1\nchf 1 0\n");
    zrsystem_resetlog();
    ASSERT_EQ(zrgeometry_load("m.obj", &geometry, 0), 1);
    // One line in the log for the mesh, however many entries were dropped.
    EXPECT_EQ(zrtest_readfile("zr.log"),
              "zrgeometry:  mesh a of 'm.obj' has indices outside its lists, dropped\n");
    zrmesh* m = geometry;
    EXPECT_EQ(m->trianglecount, 1u);
    const uint32_t strips[] = {3, 0, 1, 2, 0};
    EXPECT_EQ(m->stripindexcount, 4u);
    EXPECT_EQ(memcmp(m->stripindices, strips, sizeof strips), 0);
    // Two hull vertices as declared; faces up to the declared 5 entries, the one with a
    // vertex outside the hull then dropped.
    EXPECT_EQ(m->hullvertexcount, 2u);
    EXPECT_EQ(m->hullfacecount, 1u);
    EXPECT_EQ(m->hullindexcount, 2u);
    const uint32_t faces[] = {2, 0, 1, 0};
    EXPECT_EQ(memcmp(m->hullfaces, faces, sizeof faces), 0);
    zrgeometry_draw(geometry);

    // The binary form: the same checks.
    tgomesh t;
    t.vertexcount = 3;
    // Three vertices of the default format 8, at 12 bytes each.
    t.vertices = std::string(36, 0);
    t.triangles = {0, 1, 2, 0, 1, 3};
    t.strips = {3, 0, 1, 2, 3, 0, 7, 1, 2, 0};   // the last strip runs past the list
    t.hull = {0, 0, 0, 1, 1, 1};
    // The second face names vertex 2 in a hull of two vertices and is dropped; the first stays,
    // with its two indices.
    t.faces = {2, 0, 1, 1, 2};
    t.hullfaces = 2;
    t.hullindices = 3;
    zrtest_writefile("m.tgo", tgofile({t}));
    ASSERT_EQ(zrgeometry_load("m.tgo", &geometry, 0), 1);
    EXPECT_EQ(geometry->trianglecount, 1u);
    EXPECT_EQ(geometry->stripindexcount, 4u);
    EXPECT_EQ(geometry->hullfacecount, 1u);
    EXPECT_EQ(geometry->hullindexcount, 2u);
}

TEST_F(Geometry, DamagedBinaryFilesKeepTheOldGeometry)
{
    zrtest_writefile("old.obj", "g old\nf v\nv 0 0 0\n");
    ASSERT_EQ(zrgeometry_load("old.obj", &geometry, 0), 1);
    zrmesh* old = geometry;
    // Counted with the old geometry loaded. The same number after a failed load means that what
    // was reserved for the damaged file has been given back.
    const int32_t reserves = zrsystemstate.reservecount;

    tgomesh t;
    t.format = 1;
    t.vertexcount = 2;
    // Two vertices of format 1 at 48 bytes each.
    t.vertices = std::string(96, 0);
    t.triangles = {0, 1, 1};
    t.strips = {3, 0, 1, 1};
    t.hull = {0, 0, 0};
    t.faces = {1, 0};
    t.hullfaces = 1;
    t.hullindices = 1;
    // With two meshes, a cut in the second half of the file fails after the first mesh was
    // complete, so that one has to be released too. The file is 16 + 2 * 396 = 808 bytes long.
    const std::string good = tgofile({t, t});
    zrtest_writefile("good.tgo", good);
    zrmesh* check = nullptr;
    ASSERT_EQ(zrgeometry_load("good.tgo", &check, 0), 1);
    ASSERT_EQ(meshcount(check), 2);
    zrgeometry_free(&check);

    std::vector<std::pair<std::string, std::string>> cases;
    // Cuts all through the file (an empty file counts as missing).
    for (size_t n = 1; n < good.size(); n += 3) cases.push_back({"cut at " + std::to_string(n), good.substr(0, n)});
    // Overwrites four bytes and keeps the length, so a case differs from the good file in one
    // number alone.
    auto patched = [&](size_t at, uint32_t v) {
        std::string f = good;
        f.replace(at, 4, u32(v));
        return f;
    };
    // The first record starts right after the 16 byte header; the offsets added to it are those
    // used in tgofile, such as 72 for the format and 76 for the vertex count.
    const size_t record = 16;
    cases.push_back({"header smaller than itself", patched(0, 8)});
    cases.push_back({"header beyond the file", patched(0, 0x7fffffff)});
    cases.push_back({"record smaller than its fields", patched(4, 100)});
    cases.push_back({"huge record", patched(4, 0xffffffff)});
    // 0x10000000 records of 240 bytes come to exactly 0 in 32 bits, so the size has to be worked
    // out in a wider type.
    cases.push_back({"huge mesh count", patched(8, 0x10000000)});
    cases.push_back({"negative mesh count", patched(8, 0xffffffff)});
    cases.push_back({"unknown format with vertices", patched(record + 72, 9)});
    cases.push_back({"huge vertex count", patched(record + 76, 0x7fffffff)});
    // 0x5555556 vertices of 48 bytes are 0x100000020 bytes. Cut to 32 bits that is 32, which would
    // seem to fit into the file.
    cases.push_back({"vertex count wrapping 32 bits", patched(record + 76, 0x5555556)});
    cases.push_back({"huge triangle count", patched(record + 80, 0xffffffff)});
    // Four bytes per entry make 0x100000000, which is 0 in 32 bits. The hull count below wraps to
    // 0 in the same way at 24 bytes per vertex.
    cases.push_back({"huge strip count", patched(record + 84, 0x40000000)});
    cases.push_back({"huge hull", patched(record + 88, 0x20000000)});
    cases.push_back({"huge hull faces", patched(record + 92, 0xffffffff)});
    for (const auto& [name, file] : cases) {
        SCOPED_TRACE(name);
        zrtest_writefile("bad.tgo", file);
        zrsystem_resetlog();
        EXPECT_EQ(zrgeometry_load("bad.tgo", &geometry, 0), 0);
        EXPECT_EQ(zrtest_readfile("zr.log"), "zrgeometry:  file 'bad.tgo' is damaged\n");
        EXPECT_EQ(geometry, old);
        EXPECT_EQ(zrsystemstate.reservecount, reserves);
    }
    // Names fill their fields without an end.
    std::string unended = good;
    unended.replace(record, 72, std::string(72, 'n'));
    unended.replace(record + 104, 64, std::string(64, 'x'));
    zrtest_writefile("unended.tgo", unended);
    ASSERT_EQ(zrgeometry_load("unended.tgo", &geometry, 0), 1);
    // The last byte of each field goes to the terminating zero, so 72 letters give a name of 71
    // and 64 give 63.
    EXPECT_EQ(strlen(geometry->name), 71u);
    EXPECT_EQ(strlen(geometry->texturename), 63u);
    EXPECT_EQ(geometry->texture, nullptr);
}

// Meshes draw from buffer objects where the driver has them: the pictures are those of arrays
// in memory, for every vertex format, strips and triangle lists, textures, and vertices moved
// after the first draw.
TEST_F(Geometry, BufferObjectsShowWhatArraysInMemoryShow)
{
    ASSERT_TRUE(zrglcaps.vertexbufferobject) << "the driver has no buffer objects";
    zrtest_writefile("t/tex.bmp", zrtest_bmp(24, 2, 2, {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0}));
    std::string text;
    int row = 0;
    // Rows are 30 apart and the squares at most 24 high, so moving one up by 2 does not reach the
    // next row.
    for (const layout& l : layouts) {
        // A mesh of two strips and one of a triangle list per format, side by side.
        const float y = 8 + 30.0f * row++;
        for (int kind = 0; kind < 2; kind++) {
            // The first mesh of a row ends at x 108 and the second starts at 128, so they never
            // overlap.
            const float x = 8 + 120.0f * kind;
            text += std::string("g ") + l.keyword + std::to_string(kind) + "\nf " + l.keyword + "\n";
            if (l.st >= 0) text += "texture tex.bmp 0 0\n";
            std::vector<vertex> vs = square(x, y, x + 50, y + 24);
            for (const vertex& v : square(x + 60, y, x + 100, y + 12)) vs.push_back(v);
            for (size_t i = 0; i < vs.size(); i++) {
                vs[i].g = float(i) / 8;   // shaded across the vertices
                vs[i].nz = 1;
                text += textline(l, vs[i]);
            }
            // Both kinds draw the same two squares: the second strip 4 5 6 7 covers the same area
            // as the triangles 4 5 6 and 6 5 7.
            text += kind == 0 ? "q 4 0 1 2 3\nq 4 4 5 6 7\n" : "t 0 1 2\nt 2 1 3\nt 4 5 6\nt 6 5 7\n";
        }
    }
    zrtest_writefile("t/all.obj", text);

    auto picture = [&](bool buffers) {
        // The switch is global and has to be set before the mesh is loaded and drawn. The call
        // with true comes last, so it ends with the value it was found to have at the start.
        zrglcaps.vertexbufferobject = buffers;
        zrmesh* m = nullptr;
        EXPECT_EQ(zrgeometry_load("t/all.obj", &m, 0), 1);
        glClear(GL_COLOR_BUFFER_BIT);
        zrgeometry_draw(m);
        // The second square of each mesh moves 2 pixels up after the first draw.
        for (zrmesh* k = m; k; k = k->next) {
            // Asked after the first draw, since a mesh gets its buffers when it is drawn.
            EXPECT_EQ(zrgeometry_hasbuffers(k), buffers) << k->name;
            for (uint32_t i = 4; i < 8; i++) {
                float p[3];
                zrgeometry_getvertexposition(k, i, p);
                p[1] += 2;
                // The buffers already hold the old positions here, so the second draw shows the
                // move only if the setter's change reaches them.
                zrgeometry_setvertexposition(k, i, p);
            }
        }
        // There is no clear in between: the picture holds the first drawing with the second on
        // top, in both modes.
        zrgeometry_draw(m);
        glDisable(GL_TEXTURE_2D);
        zrgeometry_free(&m);
        return readpixels(0, 0, size, size);
    };
    const std::vector<uint8_t> inmemory = picture(false);
    const std::vector<uint8_t> buffered = picture(true);
    EXPECT_TRUE(inmemory == buffered);
    // The picture is not empty: the moved squares show at their new place.
    EXPECT_NE(pixel(8 + 60 + 20, 8 + 13), 0u);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

// Freed geometry gives its buffers back; buffers of a context that is gone are never deleted
// by name in the next one, where the same names may belong to another mesh.
TEST_F(Geometry, FreedGeometryReturnsItsBuffers)
{
    ASSERT_TRUE(zrglcaps.vertexbufferobject) << "the driver has no buffer objects";
    auto isbuffer = (PFNGLISBUFFERARBPROC)zrglcaps.glIsBufferARB;
    zrtest_writefile("red.obj", "g s\nf v\ndiffuse 1 0 0 1\nv 10 10 0\nv 60 10 0\nv 10 60 0\nv 60 60 0\nq 4 0 1 2 3\n");
    zrtest_writefile("green.obj", "g s\nf v\ndiffuse 0 1 0 1\nv 100 10 0\nv 150 10 0\nv 100 60 0\nv 150 60 0\nq 4 0 1 2 3\n");

    // A mesh drawn in a context that is then dropped, and one drawn in the new context: the
    // new context hands out the same names again.
    zrmesh* old = nullptr;
    ASSERT_EQ(zrgeometry_load("red.obj", &old, 0), 1);
    // The draw is what creates the buffers; without it there would be no names to outlive the
    // context.
    zrgeometry_draw(old);
    ASSERT_TRUE(zrgeometry_hasbuffers(old));
    dropcontext();
    makecontext();
    // The mesh still exists, but buffers that belonged to the dropped context no longer count as
    // its own.
    EXPECT_FALSE(zrgeometry_hasbuffers(old));
    ASSERT_EQ(zrgeometry_load("green.obj", &geometry, 0), 1);
    zrgeometry_draw(geometry);
    ASSERT_TRUE(zrgeometry_hasbuffers(geometry));
    // Freed after the new mesh was drawn, when the names it remembers may be those of the green
    // mesh. Deleting them here would take away the buffers checked next.
    zrgeometry_free(&old);
    EXPECT_TRUE(isbuffer(geometry->vertexbuffer) && isbuffer(geometry->indexbuffer));
    glClear(GL_COLOR_BUFFER_BIT);
    // Drawn again after the clear, so the green pixel comes from buffers that still have their
    // contents, not from the earlier drawing.
    zrgeometry_draw(geometry);
    EXPECT_EQ(pixel(120, 30), 0x00ff00u);

    // The names are kept aside because the mesh that holds them is gone after the free.
    const GLuint names[2] = {geometry->vertexbuffer, geometry->indexbuffer};
    zrgeometry_free(&geometry);
    EXPECT_FALSE(isbuffer(names[0]) || isbuffer(names[1]));
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}
