// Geometry meshes: text and ".tgo" readers, mesh blocks, drawing and vertex access.
// Both readers first parse into plain vectors and check every count and index there; only a
// whole, checked geometry becomes memory reserves, so a damaged file never leaves half a mesh.
#include "engine/geometry/zrgeometry.h"

#include <GL/gl.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/gl/zrgl.h"
#include "engine/system/zrsystem.h"

namespace {

// The numbers after the GL layout are the stride in bytes, the byte offsets of texture
// coordinates, colour and normal (-1 when absent), the number of colour components and the offset
// of the position. Row i must hold id i + 1, because zrgeometry_format looks rows up by id - 1,
// and the offsets must match GL's own interleaved layouts, since glInterleavedArrays reads the
// same bytes.
const zrvertexformat formats[] = {
    {"tcnv", 1, GL_T2F_C4F_N3F_V3F, 48, 0, 8, 24, 4, 36},
    {"tcv", 2, GL_T2F_C3F_V3F, 32, 0, 8, -1, 3, 20},
    {"cnv", 3, GL_C4F_N3F_V3F, 40, -1, 0, 16, 4, 28},
    {"tnv", 4, GL_T2F_N3F_V3F, 32, 0, -1, 8, 0, 20},
    {"tv", 5, GL_T2F_V3F, 20, 0, -1, -1, 0, 8},
    {"cv", 6, GL_C3F_V3F, 24, -1, 0, -1, 3, 12},
    {"nv", 7, GL_N3F_V3F, 24, -1, -1, 0, 0, 12},
    {"v", 8, GL_V3F, 12, -1, -1, -1, 0, 0},
};

// The order in which "f" lines are matched: the first keyword that prefixes the word wins.
const int32_t keywordorder[] = {1, 2, 4, 3, 5, 6, 7, 8};

// Stands in for a position or normal that a mesh does not have. It is shared, so the setters must
// never get its address.
const float zerovector[3] = {0, 0, 0};

// One mesh as parsed, before it becomes reserves.
struct meshsource {
    std::string name;
    std::string texturename = "none";
    std::string texturefile;   // the last texture named other than "none"
    int32_t repeats = 0, repeatt = 0;
    int32_t format = 0;
    uint32_t vertexcount = 0;
    std::vector<float> vertexfloats;   // text: 11 values per vertex as read
    std::vector<uint8_t> vertices;     // laid out in the format
    std::vector<uint32_t> triangles;
    std::vector<uint32_t> strips;      // without end mark
    std::vector<double> hullvertices;
    std::vector<uint32_t> hullfaces;   // without end mark
    uint32_t hullvertexcount = 0, hullfacecount = 0, hullindexcount = 0;
    // The three numbers of the "ch" line. The first limits the "chp" lines; the sum of the other
    // two limits the entries taken from "chf" lines. They start at 0, so hull lines that come
    // before "ch" are ignored.
    uint64_t hulldeclared[3] = {0, 0, 0};
    float ambient[4] = {0.7f, 0.7f, 0.7f, 1};
    float diffuse[4] = {0.9f, 0.9f, 0.9f, 1};
    float specular[4] = {0, 0, 0, 1};
    float shininess = 50;
    int32_t transparent = 0;
    // Set when a line could not be read as indices, so that checkindices reports the mesh even if
    // all the lists that were kept are valid.
    bool badindex = false;
};

// ---------------------------------------------------------------------------------------------
// Words and numbers of a text line

// The next word of text at *p, separated by the characters of seps; empty at the end.
std::string nextword(const char** p, const char* seps)
{
    // Both loops test for the terminator first: strchr also finds the NUL that ends seps, so
    // without that test the first loop would run past the end of the text.
    const char* s = *p;
    while (*s && strchr(seps, *s)) s++;
    const char* e = s;
    while (*e && !strchr(seps, *e)) e++;
    *p = e;
    return std::string(s, e);
}

const char* blanks = " \t";

// Reads up to n numbers into out, as a scan would: it stops at the first word that is no
// number and leaves the rest of out as it was. Returns how many were read.
int32_t readfloats(const char* p, float* out, int32_t n)
{
    for (int32_t i = 0; i < n; i++) {
        std::string w = nextword(&p, blanks);
        if (w.empty()) return i;
        char* end;
        float v = strtof(w.c_str(), &end);
        // strtof accepts a number with a tail, so "1.5x" reads as 1.5; only a word that does not
        // begin with a number stops the scan.
        if (end == w.c_str()) return i;
        out[i] = v;
    }
    return n;
}

// A whole word as an integer; false when the word is no integer.
bool wordinteger(const std::string& w, long long* out)
{
    if (w.empty()) return false;
    char* end;
    // strtoll sets errno on overflow but never clears it, so it has to be 0 beforehand. A tail as
    // in "12a" leaves *end non-zero and fails the word.
    errno = 0;
    long long v = strtoll(w.c_str(), &end, 10);
    if (*end || errno) return false;
    *out = v;
    return true;
}

// The integer at the start of a word, 0 when there is none.
long long scaninteger(const std::string& w)
{
    errno = 0;
    long long v = strtoll(w.c_str(), nullptr, 10);
    return errno ? 0 : v;
}

// "n i1 ... in" of a strip or hull face line; false when the line holds less than it says.
bool readlist(const char* p, std::vector<uint32_t>* out)
{
    long long n;
    if (!wordinteger(nextword(&p, " "), &n) || n < 1 || n > INT32_MAX) return false;
    // Collected apart and appended only when complete, so a broken line adds nothing to out. "3 0
    // 1 2" appends 3, 0, 1, 2: the count stays in front of its indices. The list grows word by
    // word, so a huge count on a short line costs no memory before it fails.
    std::vector<uint32_t> list = {(uint32_t)n};
    for (long long i = 0; i < n; i++) {
        long long v;
        if (!wordinteger(nextword(&p, " "), &v) || v < 0 || v > UINT32_MAX) return false;
        list.push_back((uint32_t)v);
    }
    out->insert(out->end(), list.begin(), list.end());
    return true;
}

bool startsexact(const char* line, const char* prefix)
{
    return strncmp(line, prefix, strlen(prefix)) == 0;
}

// ---------------------------------------------------------------------------------------------
// Checks shared by both readers

// Keeps the strips whose indices all lie below count; a list cut short ends where it breaks.
std::vector<uint32_t> checklist(const std::vector<uint32_t>& list, uint32_t count, bool* bad)
{
    std::vector<uint32_t> kept;
    for (size_t i = 0; i < list.size();) {
        uint32_t n = list[i];
        // A count of 0 must not stay in the list, because zrgeometry_drawelements takes it for the
        // end mark. Comparing with what is left, instead of adding n to i, cannot overflow. After
        // a bad count the start of the next strip is unknown, so the rest is given up.
        if (n == 0 || n > list.size() - i - 1) {
            *bad = true;
            break;
        }
        bool ok = true;
        // One index out of range drops its whole strip, but the following ones are still checked.
        // With count 4, the list 3 0 1 2 3 0 9 2 keeps 3 0 1 2 and sets bad.
        for (uint32_t k = 1; k <= n; k++) ok = ok && list[i + k] < count;
        if (ok) kept.insert(kept.end(), list.begin() + (ptrdiff_t)i,
                            list.begin() + (ptrdiff_t)(i + n + 1));
        else *bad = true;
        i += (size_t)n + 1;
    }
    return kept;
}

// Runs once the vertex counts are final. It filters the three index lists and takes the hull's
// face and index counts from what survived, not from what the file declared, so that the counts
// fit the list.
void checkindices(meshsource& m, const char* path)
{
    bool bad = false;
    std::vector<uint32_t> tris;
    for (size_t i = 0; i + 2 < m.triangles.size(); i += 3) {
        if (m.triangles[i] < m.vertexcount && m.triangles[i + 1] < m.vertexcount &&
            m.triangles[i + 2] < m.vertexcount)
            tris.insert(tris.end(), &m.triangles[i], &m.triangles[i] + 3);
        else
            bad = true;
    }
    m.triangles = tris;
    m.strips = checklist(m.strips, m.vertexcount, &bad);
    m.hullfaces = checklist(m.hullfaces, m.hullvertexcount, &bad);
    uint32_t faces = 0;
    // Each face takes one entry for its count plus its indices. The list 3 0 1 2 4 0 1 2 3 has 9
    // entries and 2 faces, which leaves 7 hull indices.
    for (size_t i = 0; i < m.hullfaces.size(); i += m.hullfaces[i] + 1) faces++;
    if (m.hullvertexcount == 0) m.hullfaces.clear(), faces = 0;
    m.hullfacecount = faces;
    m.hullindexcount = (uint32_t)m.hullfaces.size() - faces;
    if (bad || m.badindex)
        zrsystem_log("zrgeometry:  mesh %s of '%s' has indices outside its lists, dropped\n",
                     m.name.c_str(), path);
}

// ---------------------------------------------------------------------------------------------
// Text reader

std::vector<std::string> splitlines(const uint8_t* data, size_t size)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < size) {
        const uint8_t* lf = (const uint8_t*)memchr(data + start, '\n', size - start);
        // The last line needs no line feed: its end is then the end of the data, and start = end +
        // 1 finishes the loop. Data that ends in a line feed gives no extra empty line.
        size_t end = lf ? (size_t)(lf - data) : size;
        std::string line((const char*)data + start, end - start);
        // The line reader ends a line at its CR, and a NUL ends it as text.
        line.resize(strcspn(line.c_str(), "\r"));
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

void parseformat(meshsource& m, const char* word)
{
    // Only the beginning of the word has to match, so "tnvx" is taken as "tnv". An unknown word
    // gives format 0, for which zrgeometry_format returns null.
    for (int32_t id : keywordorder) {
        const char* k = formats[id - 1].keyword;
        if (strncmp(word, k, strlen(k)) == 0) {
            m.format = id;
            return;
        }
    }
    m.format = 0;
}

}   // namespace

// One line of a mesh's body.
static void zrgeometry_parseline(meshsource& m, const char* line)
{
    if (zrsystem_startswith(line, "texture") || zrsystem_startswith(line, "mt ")) {
        const char* p = strpbrk(line, blanks);
        if (!p) return;
        std::string word = nextword(&p, blanks);
        long long s = scaninteger(nextword(&p, blanks));
        long long t = scaninteger(nextword(&p, blanks));
        m.texturename = word.substr(0, 127);
        // A later "none" changes texturename but keeps the file and the repeat flags of the last
        // real texture, and zrgeometry_build loads by texturefile.
        if (m.texturename != "none") {
            m.texturefile = m.texturename;
            m.repeats = s != 0;
            m.repeatt = t != 0;
        }
    } else if (zrsystem_startswith(line, "mc ")) {
        // Starts from the present diffuse colour, so components missing from the line keep their
        // values, alpha included.
        float c[4] = {m.diffuse[0], m.diffuse[1], m.diffuse[2], m.diffuse[3]};
        readfloats(line + 3, c, 4);
        memcpy(m.diffuse, c, sizeof c);
        // An alpha of exactly 1 replaces the colour just read with fixed greys, 0.9 for ambient
        // and diffuse and 0.6 for specular. Any other alpha keeps the colour, copies it to ambient
        // and marks the mesh transparent. No line sets transparent back to 0.
        if (c[3] == 1.0f) {
            for (int i = 0; i < 3; i++) m.ambient[i] = m.diffuse[i] = 0.9f, m.specular[i] = 0.6f;
            m.ambient[3] = m.diffuse[3] = m.specular[3] = 1;
        } else {
            for (int i = 0; i < 3; i++) m.ambient[i] = c[i];
            m.transparent = 1;
        }
    } else if (zrsystem_startswith(line, "diffuse")) {
        readfloats(line + 7, m.diffuse, 4);
        if (m.diffuse[3] != 1.0f) m.transparent = 1;
    } else if (zrsystem_startswith(line, "ambient")) {
        readfloats(line + 7, m.ambient, 3);
        m.ambient[3] = 1;
    } else if (zrsystem_startswith(line, "specular")) {
        readfloats(line + 8, m.specular, 3);
        m.specular[3] = 1;
    } else if (zrsystem_startswith(line, "shininess")) {
        // The file gives shininess as a fraction of 255, so 0.2 becomes 51. drawone limits the
        // result to GL's range.
        float s = m.shininess / 255;
        if (readfloats(line + 9, &s, 1) == 1) m.shininess = s * 255;
    } else if (startsexact(line, "v ")) {
        // All eleven places are stored, zero where the line is shorter, because the format that
        // gives them a meaning may come on a later line; layoutvertices sorts them out at the end.
        float v[11] = {};
        readfloats(line + 2, v, 11);
        m.vertexfloats.insert(m.vertexfloats.end(), v, v + 11);
        m.vertexcount++;
    } else if (startsexact(line, "t ")) {
        const char* p = line + 2;
        long long v[3];
        bool ok = true;
        // The three indices are read before any is stored, so a bad line cannot shift the grouping
        // of the triangles after it.
        for (auto& x : v) ok = ok && wordinteger(nextword(&p, blanks), &x) && x >= 0 && x <= UINT32_MAX;
        if (!ok) {
            m.badindex = true;
            return;
        }
        for (auto x : v) m.triangles.push_back((uint32_t)x);
    } else if (startsexact(line, "q ")) {
        if (!readlist(line + 2, &m.strips)) m.badindex = true;
    } else if (startsexact(line, "chp")) {
        // Hull vertices beyond the declared number are ignored, without marking the mesh as bad.
        if (m.hullvertices.size() / 3 >= m.hulldeclared[0]) return;
        float v[3] = {};
        readfloats(line + 3, v, 3);
        for (float x : v) m.hullvertices.push_back(x);
    } else if (startsexact(line, "chf")) {
        // After "ch 8 2 8" there is room for 2 + 8 = 10 entries, which is two faces of four
        // corners at five entries each. A face that no longer fits is left out whole.
        std::vector<uint32_t> face;
        if (!readlist(line + 3, &face)) {
            m.badindex = true;
            return;
        }
        // The faces block holds hull faces + hull indices entries.
        if (m.hullfaces.size() + face.size() > m.hulldeclared[1] + m.hulldeclared[2]) return;
        m.hullfaces.insert(m.hullfaces.end(), face.begin(), face.end());
    }
}

namespace {

// Lays the text floats of each vertex out in the mesh's format.
void layoutvertices(meshsource& m)
{
    const zrvertexformat* f = zrgeometry_format(m.format);
    m.vertices.clear();
    if (!f) return;
    m.vertices.assign((size_t)m.vertexcount * f->stride, 0);
    for (uint32_t i = 0; i < m.vertexcount; i++) {
        const float* v = &m.vertexfloats[(size_t)i * 11];
        uint8_t* out = &m.vertices[(size_t)i * f->stride];
        // The text order is position, normal, colour, texture coordinates, and parts the format
        // lacks are not in the line, so k advances only past parts that exist. For "tv" the
        // texture coordinates are values 3 and 4; for "tcnv" the normal starts at 3, the colour at
        // 6 and the texture coordinates at 9.
        int32_t k = 3;
        memcpy(out + f->position, v, 12);
        if (f->normal >= 0) memcpy(out + f->normal, v + k, 12), k += 3;
        if (f->colour >= 0) {
            // A four-component colour gets alpha 0.
            float c[4] = {v[k], v[k + 1], v[k + 2], 0};
            memcpy(out + f->colour, c, 4 * (size_t)f->colours);
            k += 3;
        }
        if (f->texcoord >= 0) memcpy(out + f->texcoord, v + k, 8);
    }
    m.vertexfloats.clear();
}

std::vector<meshsource> parsetext(const char* path, const uint8_t* data, size_t size)
{
    std::vector<meshsource> meshes;
    for (const std::string& l : splitlines(data, size)) {
        const char* line = l.c_str();
        if (startsexact(line, "g ")) {
            meshes.emplace_back();
            const char* p = line + 2;
            meshes.back().name = nextword(&p, blanks).substr(0, 127);
            continue;
        }
        // Lines before the first mesh belong to none.
        if (meshes.empty()) continue;
        meshsource& m = meshes.back();
        if (startsexact(line, "f ")) {
            const char* p = line + 2;
            parseformat(m, nextword(&p, blanks).c_str());
        } else if (startsexact(line, "ch ")) {
            const char* p = line + 3;
            for (uint64_t& declared : m.hulldeclared) {
                long long v = scaninteger(nextword(&p, blanks));
                declared = v > 0 ? (uint64_t)v : 0;
            }
        } else {
            zrgeometry_parseline(m, line);
        }
    }
    // The second pass waits for the whole file because format, vertices and indices of a mesh may
    // come in any order. The vertex count must be settled before checkindices: for a mesh without
    // a format it becomes 0, which empties the triangle and strip lists too.
    for (meshsource& m : meshes) {
        if (!zrgeometry_format(m.format) && m.vertexcount) {
            zrsystem_log("zrgeometry:  mesh %s of '%s' has no vertex format\n", m.name.c_str(),
                         path);
            m.vertexcount = 0;
        }
        layoutvertices(m);
        // The hull holds as many vertices as the file gives, up to its declared size.
        m.hullvertexcount = (uint32_t)(m.hullvertices.size() / 3);
        checkindices(m, path);
    }
    return meshes;
}

// ---------------------------------------------------------------------------------------------
// Binary reader

struct cursor {
    const uint8_t* data;
    size_t size, at;
    // Once false it stays false and every later take returns null, so a caller may take several
    // blocks in a row and test ok once before using them.
    bool ok = true;
    bool need(uint64_t n)
    {
        // at never passes size, so the subtraction cannot wrap, whereas at + n could for a huge n.
        if (!ok || n > size - at) ok = false;
        return ok;
    }
    const uint8_t* take(uint64_t n)
    {
        if (!need(n)) return nullptr;
        const uint8_t* p = data + at;
        at += (size_t)n;
        return p;
    }
};

uint32_t getu32(const uint8_t* p)
{
    // Put together byte by byte, so the value is read as little endian on any machine and p needs
    // no alignment.
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

float getf32(const uint8_t* p)
{
    uint32_t u = getu32(p);
    float f;
    memcpy(&f, &u, 4);
    return f;
}

std::string fixedstring(const uint8_t* p, size_t n)
{
    size_t len = strnlen((const char*)p, n);
    // A field without a NUL loses its last byte: 72 bytes give at most 71 characters.
    return std::string((const char*)p, len < n ? len : n - 1);
}

std::vector<uint32_t> getu32s(const uint8_t* p, uint64_t n)
{
    // Checks nothing itself; the caller must already have taken 4 * n bytes from the cursor.
    std::vector<uint32_t> v((size_t)n);
    for (uint64_t i = 0; i < n; i++) v[i] = getu32(p + 4 * i);
    return v;
}

// The file is a header, then for each mesh a record followed directly by its blocks: vertices,
// triangles, strips and, when there are hull vertices, the hull. No block has an offset of its
// own, so one wrong size would misplace everything after it; that is why a failure anywhere
// discards all meshes and sets damaged.
std::vector<meshsource> parsetgo(const char* path, const uint8_t* data, size_t size, bool* damaged)
{
    std::vector<meshsource> meshes;
    cursor c{data, size, 0};
    const uint8_t* head = c.take(12);
    if (!head) {
        *damaged = true;
        return {};
    }
    const uint32_t headersize = getu32(head), recordsize = getu32(head + 4),
                   count = getu32(head + 8);
    // The fields read below end at byte 228 of a record and byte 12 of the header. Larger sizes
    // are allowed, and the additional bytes are stepped over.
    if (headersize < 12 || recordsize < 228 || (int32_t)count < 0) c.ok = false;
    c.take((uint64_t)headersize - 12);
    // Every mesh needs at least its record: a count beyond that cannot be true.
    if (c.ok && (uint64_t)count * recordsize > c.size - c.at) c.ok = false;
    for (uint32_t n = 0; c.ok && n < count; n++) {
        const uint8_t* r = c.take(recordsize);
        if (!r) break;
        meshsource m;
        m.name = fixedstring(r, 72);
        m.format = (int32_t)getu32(r + 72);
        m.vertexcount = getu32(r + 76);
        // Counts are widened to 64 bits so that the byte sizes below, such as triangles * 12,
        // cannot wrap and slip past the cursor's check.
        const uint64_t triangles = getu32(r + 80), strips = getu32(r + 84);
        const uint64_t hv = getu32(r + 88), hf = getu32(r + 92), hi = getu32(r + 96);
        m.texturename = fixedstring(r + 104, 64);
        if (!m.texturename.empty()) m.texturefile = m.texturename;
        for (int i = 0; i < 3; i++) {
            m.ambient[i] = getf32(r + 168 + 4 * i);
            m.specular[i] = getf32(r + 200 + 4 * i);
        }
        for (int i = 0; i < 4; i++) m.diffuse[i] = getf32(r + 184 + 4 * i);
        m.ambient[3] = m.specular[3] = 1;
        m.shininess = getf32(r + 216);
        m.repeats = getu32(r + 220) != 0;
        m.repeatt = getu32(r + 224) != 0;
        m.transparent = m.diffuse[3] < 1.0f;

        const zrvertexformat* f = zrgeometry_format(m.format);
        if (!f && m.vertexcount) {
            c.ok = false;   // the vertex bytes could not be stepped over
            break;
        }
        const uint64_t vbytes = f ? (uint64_t)m.vertexcount * f->stride : 0;
        const uint8_t* v = c.take(vbytes);
        const uint8_t* t = c.take(triangles * 12);
        const uint8_t* s = c.take(strips * 4);
        // The vectors are sized only after the blocks are known to lie within the file, so a false
        // count cannot cause a huge allocation.
        if (!c.ok) break;
        m.vertices.assign(v, v + vbytes);
        m.triangles = getu32s(t, triangles * 3);
        m.strips = getu32s(s, strips);
        if (hv > 0) {
            const uint8_t* h = c.take(hv * 24);
            const uint8_t* faces = c.take((hf + hi) * 4);
            if (!c.ok) break;
            m.hullvertices.resize((size_t)hv * 3);
            memcpy(m.hullvertices.data(), h, (size_t)hv * 24);
            m.hullfaces = getu32s(faces, hf + hi);
            m.hullvertexcount = (uint32_t)hv;
        }
        checkindices(m, path);
        meshes.push_back(std::move(m));
    }
    if (!c.ok) {
        *damaged = true;
        return {};
    }
    return meshes;
}

// ---------------------------------------------------------------------------------------------
// Mesh blocks

template <typename T>
bool reserveblock(T** slot, uint64_t bytes, const char* tag)
{
    // zrsystem_reserve takes a signed 32-bit size, so anything larger is refused here instead of
    // being cut by the cast.
    if (bytes > (uint64_t)INT32_MAX) return false;
    zrsystem_reserve(slot, (int32_t)bytes, tag);
    return *slot != nullptr;
}

void freebuffers(zrmesh* m);

// Releases in the reverse of fillmesh's order. It also runs when fillmesh stopped halfway, with
// the later slots still unfilled.
void freemeshblocks(zrmesh* m)
{
    zrsystem_release(&m->hullvertexcopy);
    zrsystem_release(&m->hullfaces);
    zrsystem_release(&m->hullvertices);
    zrsystem_release(&m->normalposition);
    zrsystem_release(&m->stripindices);
    zrsystem_release(&m->triangleindices);
    zrsystem_release(&m->vertices);
}

// Fills mesh m's blocks from s; false when memory ran out (the mesh is then left empty).
bool fillmesh(zrmesh* m, const meshsource& s)
{
    const zrvertexformat* f = zrgeometry_format(s.format);
    m->vertexformat = s.format;
    m->glformat = f ? f->glformat : 0;
    m->stride = f ? f->stride : 0;
    m->vertexcount = s.vertexcount;
    m->triangleindexcount = (uint32_t)s.triangles.size();
    m->trianglecount = m->triangleindexcount / 3;
    m->stripindexcount = (uint32_t)s.strips.size();
    // Strips win over triangles when a mesh has both, as they do in zrgeometry_drawelements.
    m->primitive = m->stripindexcount ? GL_TRIANGLE_STRIP : GL_TRIANGLES;
    const uint64_t nv = s.vertexcount;
    // Both index blocks get one entry more than is copied below. The strip list needs it as its
    // end mark, and since nothing here writes that 0, the code relies on zrsystem_reserve handing
    // out zeroed memory. The chain stops at the first block that fails.
    bool ok = reserveblock(&m->vertices, s.vertices.size(), "zrvertex_tcnv") &&
              reserveblock(&m->triangleindices, (s.triangles.size() + 1) * 4, "geometryindex") &&
              reserveblock(&m->stripindices, (s.strips.size() + 1) * 4, "geometrystripindex") &&
              reserveblock(&m->normalposition, nv * 24, "zrvertex_nv_copy");
    if (ok && s.hullvertexcount > 0) {
        m->hullvertexcount = s.hullvertexcount;
        m->hullfacecount = s.hullfacecount;
        m->hullindexcount = s.hullindexcount;
        ok = reserveblock(&m->hullvertices, (uint64_t)s.hullvertexcount * 24, "chullvertex") &&
             reserveblock(&m->hullfaces, (s.hullfaces.size() + 1) * 4, "chullindex") &&
             reserveblock(&m->hullvertexcopy, (uint64_t)s.hullvertexcount * 24,
                          "chullvertexcopy");
    }
    // The mesh stays in the list with its counts at 0, so drawing and vertex access skip it while
    // its neighbours remain usable.
    if (!ok) {
        freemeshblocks(m);
        m->vertexcount = m->triangleindexcount = m->trianglecount = m->stripindexcount = 0;
        m->hullvertexcount = m->hullfacecount = m->hullindexcount = 0;
        m->primitive = GL_TRIANGLES;
        return false;
    }
    if (!s.vertices.empty()) memcpy(m->vertices, s.vertices.data(), s.vertices.size());
    if (!s.triangles.empty()) memcpy(m->triangleindices, s.triangles.data(), s.triangles.size() * 4);
    if (!s.strips.empty()) memcpy(m->stripindices, s.strips.data(), s.strips.size() * 4);
    if (m->hullvertexcount) {
        memcpy(m->hullvertices, s.hullvertices.data(), (size_t)m->hullvertexcount * 24);
        if (!s.hullfaces.empty())
            memcpy(m->hullfaces, s.hullfaces.data(), s.hullfaces.size() * 4);
        memcpy(m->hullvertexcopy, m->hullvertices, (size_t)m->hullvertexcount * 24);
    }
    // Six floats per vertex, normal first, then position; a format without normals gives zeros.
    // This has to follow the copy into m->vertices, which the two getters read. The vertex setters
    // do not update this block.
    for (uint32_t i = 0; i < m->vertexcount; i++) {
        zrgeometry_getvertexnormal(m, i, m->normalposition + 6 * (size_t)i);
        zrgeometry_getvertexposition(m, i, m->normalposition + 6 * (size_t)i + 3);
    }
    return true;
}

}   // namespace

// A texture name comes from the file: it must stay inside the geometry's folder, so no
// absolute name and no ".." among its parts.
static bool zrgeometry_insidefolder(const std::string& name)
{
    // The second character is tested for a colon because a name such as "C:x" leaves the folder
    // without starting with a slash.
    if (name.empty() || name[0] == '/' || name[0] == '\\' || (name.size() > 1 && name[1] == ':'))
        return false;
    size_t start = 0;
    for (;;) {
        size_t end = name.find_first_of("/\\", start);
        // Only a whole part equal to ".." is refused: "a/../b" fails, "a..b/c" passes. Both kinds
        // of slash separate parts.
        if (name.compare(start, end == std::string::npos ? std::string::npos : end - start, "..") == 0)
            return false;
        if (end == std::string::npos) return true;
        start = end + 1;
    }
}

static void zrgeometry_loadmeshtexture(zrmesh* m, const std::string& directory,
                                       const meshsource& s, const char* geometrypath)
{
    if (!zrgeometry_insidefolder(s.texturefile)) {
        zrsystem_log("zrgeometry:  texture '%s' of '%s' lies outside its folder\n",
                     s.texturefile.c_str(), geometrypath);
        return;
    }
    std::string path = directory + s.texturefile;
    m->texture = zrgl_loadtexture(path.c_str(), zrgl_formatrgb, zrgl_filterlinear,
                                  s.repeats ? zrgl_wraprepeat : zrgl_wrapclamp,
                                  s.repeatt ? zrgl_wraprepeat : zrgl_wrapclamp, 1, 0);
    // Without its texture the mesh stays and is drawn with its material colours alone.
    if (!m->texture) return;
    if (m->texture->format == zrgl_formatrgba) m->transparent = 1;
    zrgeometryinfo* info = m->info;
    // A count of 1 is taken to mean that no other mesh holds the texture yet, so one shared by
    // several meshes is listed once. The array has one place per mesh, hence the limit.
    if (m->texture->refcount == 1 && info->texturecount < info->meshcount)
        info->textures[info->texturecount++] = m->texture;
}

// Turns parsed meshes into the geometry's reserves; null for none.
static zrmesh* zrgeometry_build(const char* path, const std::vector<meshsource>& sources)
{
    if (sources.empty()) return nullptr;
    const uint64_t n = sources.size();
    std::string tag = path;
    zrmesh* meshes = nullptr;
    zrgeometryinfo* info = nullptr;
    zrgltexture** textures = nullptr;
    // All meshes lie in one block, joined by next in file order, so the address of the first
    // serves as the handle for the whole geometry. If any of the three blocks fails, none is kept.
    if (!reserveblock(&meshes, n * sizeof(zrmesh), (tag + ".zrgeometry").c_str()) ||
        !reserveblock(&info, sizeof(zrgeometryinfo), (tag + ".zrgeometryinfo").c_str()) ||
        !reserveblock(&textures, n * sizeof(zrgltexture*), (tag + ".pptexture").c_str())) {
        zrsystem_release(&textures);
        zrsystem_release(&info);
        zrsystem_release(&meshes);
        zrsystem_log("zrgeometry:  no memory for '%s'\n", path);
        return nullptr;
    }
    info->meshcount = (int32_t)n;
    info->meshes = meshes;
    info->textures = textures;
    snprintf(info->path, sizeof info->path, "%s", path);

    // Textures lie in the geometry's directory.
    std::string directory = path;
    size_t slash = directory.find_last_of("/\\");
    // The slash is kept: "data/town/a.txt" gives "data/town/", and a bare file name gives an empty
    // prefix.
    directory = slash == std::string::npos ? "" : directory.substr(0, slash + 1);

    bool lost = false;
    for (size_t i = 0; i < n; i++) {
        const meshsource& s = sources[i];
        zrmesh* m = &meshes[i];
        m->info = info;
        m->next = i + 1 < n ? &meshes[i + 1] : nullptr;
        snprintf(m->name, sizeof m->name, "%s", s.name.c_str());
        snprintf(m->texturename, sizeof m->texturename, "%s", s.texturename.c_str());
        memcpy(m->ambient, s.ambient, sizeof m->ambient);
        memcpy(m->diffuse, s.diffuse, sizeof m->diffuse);
        memcpy(m->specular, s.specular, sizeof m->specular);
        m->shininess = s.shininess;
        m->transparent = s.transparent;
        if (!fillmesh(m, s)) lost = true;
        // Has to come after info and transparent are set: it lists the texture in info and may
        // raise transparent for a texture with alpha, which an assignment afterwards would undo.
        if (!s.texturefile.empty()) zrgeometry_loadmeshtexture(m, directory, s, path);
    }
    if (lost) zrsystem_log("zrgeometry:  no memory for all meshes of '%s'\n", path);
    return meshes;
}

const zrvertexformat* zrgeometry_format(int32_t id)
{
    // Null is the sign for "no layout", and callers test it before they use a stride or offset.
    return id >= 1 && id <= 8 ? &formats[id - 1] : nullptr;
}

zrmesh* zrgeometry_readtext(const char* path, const uint8_t* data, size_t size)
{
    return zrgeometry_build(path, parsetext(path, data, size));
}

zrmesh* zrgeometry_readtgo(const char* path, const uint8_t* data, size_t size, bool* damaged)
{
    bool bad = false;
    std::vector<meshsource> meshes = parsetgo(path, data, size, &bad);
    // damaged separates the two reasons for a null result: a broken file, or a whole one that gave
    // no geometry. It may be null.
    if (damaged) *damaged = bad;
    return bad ? nullptr : zrgeometry_build(path, meshes);
}

int32_t zrgeometry_load(const char* path, zrmesh** handle, int32_t preferbinary)
{
    if (!path || !handle) return 0;
    std::string p = path;
    if (preferbinary && p.size() >= 4) {
        // Replaces the last four characters, so "town.txt" becomes "town.tgo". The binary is used
        // only when it exists and is not empty; otherwise the given path is read.
        std::string binary = p.substr(0, p.size() - 4) + ".tgo";
        if (zrsystem_filesize(binary.c_str()) > 0) p = binary;
    }
    int32_t size = zrsystem_filesize(p.c_str());
    if (size <= 0) {
        zrsystem_log("file '%s' not found\n", p.c_str());
        return 0;
    }
    std::vector<uint8_t> file((size_t)size);
    int32_t n = zrsystem_readfile(p.c_str(), file.data(), size);
    // After a short read only the bytes that arrived are parsed, not the zeros behind them.
    file.resize(n > 0 ? (size_t)n : 0);

    const bool binary = p.size() >= 4 && zrsystem_strequal(p.c_str() + p.size() - 4, ".tgo");
    std::vector<meshsource> meshes;
    if (binary) {
        bool damaged = false;
        meshes = parsetgo(p.c_str(), file.data(), file.size(), &damaged);
        if (damaged) {
            // The old geometry stays: nothing of the damaged file is kept.
            zrsystem_log("zrgeometry:  file '%s' is damaged\n", p.c_str());
            return 0;
        }
    } else {
        meshes = parsetext(p.c_str(), file.data(), file.size());
    }
    // The old geometry is freed only after the new file has been read and parsed. The result is 1
    // even when the build returns null, as for a file without meshes, so a caller has to look at
    // the handle as well.
    zrgeometry_free(handle);
    *handle = zrgeometry_build(p.c_str(), meshes);
    return 1;
}

void zrgeometry_free(zrmesh** handle)
{
    if (!handle || !*handle) return;
    zrmesh* first = *handle;
    zrgeometryinfo* info = first->info;
    // The block address and the count are fetched before info is released, since they are needed
    // afterwards. The mesh block goes last, because its records hold the pointers to everything
    // freed in the loop.
    zrmesh* meshes = info ? info->meshes : first;
    int32_t count = info ? info->meshcount : 1;
    if (info) zrsystem_release(&info->textures);
    zrsystem_release(&info);
    for (int32_t i = 0; i < count; i++) {
        freebuffers(&meshes[i]);
        zrgl_releasetexture(meshes[i].texture);
        meshes[i].texture = nullptr;
        freemeshblocks(&meshes[i]);
    }
    zrsystem_release(&meshes);
    *handle = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Drawing

namespace {

// The mesh whose buffers are bound for the draw that follows zrgeometry_setarrays.
const zrmesh* boundmesh;

bool usebuffers()
{
    // The entry points are tested as well as the flag, because they are called through pointers.
    // Without a current context no buffer call may be made, and the mesh is then drawn from
    // memory.
    return zrglcaps.vertexbufferobject && zrglcaps.glBindBufferARB && zrglcaps.glGenBuffersARB &&
           zrglcaps.glBufferDataARB && zrglcaps.glDeleteBuffersARB && zrgl_hascontext();
}

void bindbuffers(uint32_t vertices, uint32_t indices)
{
    auto bind = (PFNGLBINDBUFFERARBPROC)zrglcaps.glBindBufferARB;
    bind(GL_ARRAY_BUFFER_ARB, vertices);
    // Binding 0 to both targets makes GL read pointers as memory addresses again.
    bind(GL_ELEMENT_ARRAY_BUFFER_ARB, indices);
}

// The triangle list into the bound index buffer's start, grouped by place where the mesh is
// large enough.
void filltriangles(zrmesh* m)
{
    auto subdata = (PFNGLBUFFERSUBDATAARBPROC)zrglcaps.glBufferSubDataARB;
    std::vector<uint32_t> grouped;
    const uint32_t* triangles =
        zrgeometry_groupbyplace(m, &grouped) ? grouped.data() : m->triangleindices;
    if (subdata && m->triangleindexcount && triangles)
        subdata(GL_ELEMENT_ARRAY_BUFFER_ARB, 0, (GLsizeiptrARB)((uint64_t)m->triangleindexcount * 4),
                triangles);
}

// The buffers of m in the current context, made and filled when missing, refilled when the
// vertices changed; false when the mesh stays in memory.
bool preparebuffers(zrmesh* m)
{
    if (!usebuffers() || !m->vertices) return false;
    auto data = (PFNGLBUFFERDATAARBPROC)zrglcaps.glBufferDataARB;
    const uint64_t vbytes = (uint64_t)m->vertexcount * (uint64_t)m->stride;
    // A buffer name is valid only in the context that made it, so a changed serial leads to new
    // buffers below. When only the vertices changed, the same names are kept and refilled.
    if (m->vertexbuffer && m->buffercontext == zrgl_contextserial()) {
        if (m->bufferstale) {
            bindbuffers(m->vertexbuffer, m->indexbuffer);
            data(GL_ARRAY_BUFFER_ARB, (GLsizeiptrARB)vbytes, m->vertices, GL_STATIC_DRAW_ARB);
            // Moved vertices move the groups' boxes.
            if (m->clusters) filltriangles(m);
            m->bufferstale = 0;
        }
        return true;
    }
    // Names of an earlier context died with it.
    GLuint names[2] = {0, 0};
    ((PFNGLGENBUFFERSARBPROC)zrglcaps.glGenBuffersARB)(2, names);
    if (!names[0] || !names[1]) return false;
    m->vertexbuffer = names[0];
    m->indexbuffer = names[1];
    m->buffercontext = zrgl_contextserial();
    m->bufferstale = 0;
    bindbuffers(m->vertexbuffer, m->indexbuffer);
    data(GL_ARRAY_BUFFER_ARB, (GLsizeiptrARB)vbytes, m->vertices, GL_STATIC_DRAW_ARB);
    // Triangles first, then the strip list with its end mark.
    const uint64_t tris = (uint64_t)m->triangleindexcount * 4;
    const uint64_t strips = m->stripindices ? ((uint64_t)m->stripindexcount + 1) * 4 : 0;
    // The null pointer only sets the size; the two parts are written afterwards. With 10 triangles
    // the strip list begins at byte 10 * 3 * 4 = 120, the offset that zrgeometry_drawelements
    // works out again, so the two must agree.
    data(GL_ELEMENT_ARRAY_BUFFER_ARB, (GLsizeiptrARB)(tris + strips), nullptr, GL_STATIC_DRAW_ARB);
    auto subdata = (PFNGLBUFFERSUBDATAARBPROC)zrglcaps.glBufferSubDataARB;
    filltriangles(m);
    if (subdata && strips)
        subdata(GL_ELEMENT_ARRAY_BUFFER_ARB, (GLintptrARB)tris, (GLsizeiptrARB)strips,
                m->stripindices);
    return true;
}

void freebuffers(zrmesh* m)
{
    // Buffers of a context that is gone are not this context's to delete.
    if (m->vertexbuffer && m->buffercontext == zrgl_contextserial() && usebuffers()) {
        const GLuint names[2] = {m->vertexbuffer, m->indexbuffer};
        ((PFNGLDELETEBUFFERSARBPROC)zrglcaps.glDeleteBuffersARB)(2, names);
    }
    // Cleared even when nothing could be deleted, so that the next preparebuffers makes new
    // buffers instead of using dead names.
    m->vertexbuffer = m->indexbuffer = 0;
    m->buffercontext = 0;
    zrsystem_release(&m->clusters);
    m->clustercount = 0;
}

}   // namespace

static void drawone(zrmesh* m, const zrgltexture** bound)
{
    // A mesh without a layout or vertices has nothing to point the arrays at.
    if (!zrgeometry_format(m->vertexformat) || !m->vertexcount || !m->vertices) return;
    if (m->texture) {
        // bound remembers the texture of the previous mesh in a list and saves binding it again. A
        // null bound, as from zrgeometry_drawmesh, binds every time.
        if (!bound || *bound != m->texture) glBindTexture(GL_TEXTURE_2D, m->texture->id);
        if (bound) *bound = m->texture;
        glEnable(GL_TEXTURE_2D);
    } else {
        glDisable(GL_TEXTURE_2D);
        if (bound) *bound = nullptr;
    }
    // The current colour serves drawing without lighting, the material values drawing with it.
    glColor4fv(m->diffuse);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, m->ambient);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, m->diffuse);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, m->specular);
    // GL takes shininess from 0 to 128 and ignores anything else.
    float shininess = m->shininess < 0 ? 0 : m->shininess > 128 ? 128 : m->shininess;
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, shininess);
    zrgeometry_setarrays(m);
    zrgeometry_drawelements(m);
}

// Must be followed by zrgeometry_drawelements or zrgeometry_drawelementsinside for the same mesh:
// they read boundmesh to choose between offsets and addresses, and they unbind the buffers. With
// buffers the null pointer means offset 0.
void zrgeometry_setarrays(zrmesh* m)
{
    if (preparebuffers(m)) {
        boundmesh = m;
        bindbuffers(m->vertexbuffer, m->indexbuffer);
        glInterleavedArrays(m->glformat, 0, nullptr);
    } else {
        boundmesh = nullptr;
        glInterleavedArrays(m->glformat, 0, m->vertices);
    }
}

void zrgeometry_drawelements(const zrmesh* m)
{
    // From the index buffer the lists are offsets into it, else addresses in memory.
    const bool buffered = boundmesh == m;
    const uintptr_t base = buffered ? 0 : (uintptr_t)m->triangleindices;
    const uintptr_t stripbase = buffered ? (uintptr_t)m->triangleindexcount * 4 : 0;
    if (m->stripindexcount && m->stripindices) {
        // Each strip is its count followed by its indices, and a count of 0 ends the list. For 3 0
        // 1 2 4 ... the first indices start at entry 1 and the second strip's at entry 5, so in
        // the buffer they lie 4 and 20 bytes after stripbase.
        for (const uint32_t* s = m->stripindices; *s; s += *s + 1) {
            const uintptr_t at = buffered ? stripbase + (uintptr_t)(s + 1 - m->stripindices) * 4
                                          : (uintptr_t)(s + 1);
            glDrawElements(GL_TRIANGLE_STRIP, (GLsizei)*s, GL_UNSIGNED_INT, (const void*)at);
        }
    } else if (m->triangleindexcount && m->triangleindices) {
        glDrawElements(GL_TRIANGLES, (GLsizei)m->triangleindexcount, GL_UNSIGNED_INT,
                       (const void*)base);
    }
    if (buffered) {
        bindbuffers(0, 0);
        boundmesh = nullptr;
    }
}

void zrgeometry_drawelementsinside(const zrmesh* m, const float (*planes)[4], int32_t planecount)
{
    // Triangles in memory keep their own order: only the buffer is grouped.
    if (boundmesh != m || !m->clusters) return zrgeometry_drawelements(m);
    // Neighbouring groups in sight go in one call.
    uint32_t first = 0, count = 0;
    auto draw = [&] {
        if (count)
            glDrawElements(GL_TRIANGLES, (GLsizei)(3 * count), GL_UNSIGNED_INT,
                           (const void*)(uintptr_t)(first * 12));
        // Resetting the count makes a repeated flush draw nothing, so draw may be called without a
        // run.
        count = 0;
    };
    for (uint32_t i = 0; i < m->clustercount; i++) {
        const zrmeshcluster& c = m->clusters[i];
        if (zrgeometry_boxoutside(c.lo, c.hi, planes, planecount)) {
            // A run covers groups that follow each other without a gap. Groups of 100, 50 and 80
            // triangles, all in sight, make one call for 230; with the middle one hidden there are
            // two calls, the second from triangle 150, byte 1800.
            draw();
        } else if (count && first + count == c.first) {
            count += c.count;
        } else {
            draw();
            first = c.first, count = c.count;
        }
    }
    draw();
    bindbuffers(0, 0);
    boundmesh = nullptr;
}

bool zrgeometry_hasbuffers(const zrmesh* m)
{
    return m && m->vertexbuffer && m->buffercontext == zrgl_contextserial() && zrgl_hascontext();
}

// Leaves transparent meshes out; a caller draws those one at a time with zrgeometry_drawmesh, in
// an order of its own.
void zrgeometry_draw(zrmesh* first)
{
    const zrgltexture* bound = nullptr;
    for (zrmesh* m = first; m; m = m->next)
        if (!m->transparent) drawone(m, &bound);
}

void zrgeometry_drawmesh(zrmesh* mesh)
{
    if (mesh) drawone(mesh, nullptr);
}

// ---------------------------------------------------------------------------------------------
// Vertex access

float* zrgeometry_vertexpositionaddress(zrmesh* m, uint32_t index)
{
    const zrvertexformat* f = m ? zrgeometry_format(m->vertexformat) : nullptr;
    // Null for a missing mesh, layout, block or vertex; the getter then gives zeros and the setter
    // does nothing. Writing through the returned address does not mark the buffers as stale, which
    // only the setters do.
    if (!f || !m->vertices || index >= m->vertexcount) return nullptr;
    return (float*)(m->vertices + (size_t)index * f->stride + f->position);
}

void zrgeometry_getvertexposition(zrmesh* m, uint32_t index, float* out)
{
    const float* p = zrgeometry_vertexpositionaddress(m, index);
    memcpy(out, p ? p : zerovector, 12);
}

void zrgeometry_setvertexposition(zrmesh* m, uint32_t index, const float* position)
{
    float* p = zrgeometry_vertexpositionaddress(m, index);
    if (p) memcpy(p, position, 12);
    // The change reaches GL at the next preparebuffers. Without a buffer no mark is needed, since
    // a new one is filled from this memory anyway.
    if (p && m->vertexbuffer) m->bufferstale = 1;
}

static float* normaladdress(zrmesh* m, uint32_t index)
{
    const zrvertexformat* f = m ? zrgeometry_format(m->vertexformat) : nullptr;
    // Returns null where zrgeometry_vertexnormaladdress gives zerovector, so the setter can tell
    // that there is no normal and never writes into the shared zeros.
    if (!f || f->normal < 0 || !m->vertices || index >= m->vertexcount) return nullptr;
    return (float*)(m->vertices + (size_t)index * f->stride + f->normal);
}

const float* zrgeometry_vertexnormaladdress(zrmesh* m, uint32_t index)
{
    const float* n = normaladdress(m, index);
    return n ? n : zerovector;
}

void zrgeometry_getvertexnormal(zrmesh* m, uint32_t index, float* out)
{
    memcpy(out, zrgeometry_vertexnormaladdress(m, index), 12);
}

void zrgeometry_setvertexnormal(zrmesh* m, uint32_t index, const float* normal)
{
    float* n = normaladdress(m, index);
    if (n) memcpy(n, normal, 12);
    if (n && m->vertexbuffer) m->bufferstale = 1;
}
