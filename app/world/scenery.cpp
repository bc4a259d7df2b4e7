// Scenery files: "scenery/<name>.geo" read twice (statements and object count, then the
// objects), the objects' geometries from "scenery/<name>/", the transparent meshes, the cloud
// and ground textures shaped once, and the collision tree of the static objects, which becomes
// the dynamics' ground.
#include "app/world/scenery.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/gamestate.h"
#include "dynamics/simulation.h"
#include "engine/collision/zrcollision.h"
#include "engine/geometry/zrgeometry.h"
#include "engine/gl/zrgltexture.h"
#include "engine/system/zrsystem.h"

namespace {
// The light comes from straight above.
SceneryState initialstate()
{
    SceneryState s = {};
    s.light_direction[2] = 1;
    return s;
}
}   // namespace

SceneryState TheSceneryState = initialstate();

namespace {

// The pilot's view limits when no scenery has given any: turn step (degrees), step (m),
// lowest eye height, nearest and farthest distance (m).
constexpr float DefaultViewerLimits[5] = {5, 0.5f, 1.5f, 5, 300};
// A cell size of 0 would split boxes down to nothing around every corner many triangles share.
constexpr float DefaultCube = 1.0f;   // m
constexpr float GroundTint[3] = {0.22f, 0.6f, 0.87f};

// What the two readings keep between lines.
struct reading {
    GameState* g;
    SceneryState* s;
    int32_t line;
    bool second;
    float offset[3];
    int32_t objects;         // OBJECT lines seen
    int32_t capacity;        // object records reserved
    char cloudpath[SceneryWordSize];
    char groundpath[SceneryWordSize];
};

// The values of one statement: words and numbers after the keyword, in the order of its
// format ('s' word, 'd' integer, 'f' float). A statement may hold fewer values than its format;
// the missing ones stay as they were. A statement with a word too long for its place or a
// number out of range or not finite is refused whole.
struct value {
    char word[SceneryWordSize];
    int32_t i;
    float f;
};
struct scanned {
    int32_t count = 0;
    value v[9] = {};
};

scanned scan(const reading& rd, const char* keyword, const char* text, const char* format)
{
    scanned r;
    const char* p = text;
    bool refused = false, notanumber = false;
    for (const char* f = format; *f && r.count < 9 && !refused; f++) {
        p += std::strspn(p, " \t\v\f");
        const size_t length = std::strcspn(p, " \t\v\f");
        if (length == 0) break;
        const std::string word(p, length);
        p += length;
        value& v = r.v[r.count];
        char* end = nullptr;
        if (*f == 's') {
            refused = length >= SceneryWordSize;
            if (!refused) std::memcpy(v.word, word.c_str(), length + 1);
        } else if (*f == 'd') {
            errno = 0;
            const long n = std::strtol(word.c_str(), &end, 10);
            refused = errno == ERANGE || n < INT32_MIN || n > INT32_MAX;
            v.i = (int32_t)n;
        } else {
            v.f = std::strtof(word.c_str(), &end);
            refused = end != word.c_str() && !std::isfinite(v.f);
        }
        // The values before a word that is not (all) a number stand; the rest stay as they were.
        if (end && *end) notanumber = true;
        if (end == word.c_str()) break;
        r.count++;
        if (notanumber) break;
    }
    if (refused) r.count = 0;
    // Both readings see every line: the second one tells.
    if (rd.second && refused)
        zrsystem_log("scenery:  line %d: %s ignored (a word too long or a number out of range)\n",
                     rd.line, keyword);
    else if (rd.second && notanumber)
        zrsystem_log("scenery:  line %d: %s holds a word that is not a number\n", rd.line, keyword);
    return r;
}

void take(const scanned& r, int32_t k, int32_t* out) { if (k < r.count) *out = r.v[k].i; }
void take(const scanned& r, int32_t k, float* out) { if (k < r.count) *out = r.v[k].f; }
void take(const scanned& r, int32_t k, char* out) { if (k < r.count) std::memcpy(out, r.v[k].word, SceneryWordSize); }
void takefloats(const scanned& r, int32_t first, float* out, int32_t n)
{
    for (int32_t k = 0; k < n; k++) take(r, first + k, &out[k]);
}

bool startswith(const char* line, const char* keyword)
{
    return std::strncmp(line, keyword, std::strlen(keyword)) == 0;
}

void loadobject(reading& rd, const char* text)
{
    SceneryState* s = rd.s;
    const int32_t k = rd.objects++;
    if (!rd.second || !s->objects || k >= rd.capacity) return;
    SceneryObject* o = &s->objects[k];

    const scanned r = scan(rd, "OBJECT", text, "ssfffffff");
    char file[SceneryWordSize] = "";
    take(r, 0, file);
    take(r, 2, &o->speed);
    takefloats(r, 3, o->axis, 3);
    takefloats(r, 6, o->centre, 3);
    if (!file[0]) return;

    char path[SceneryNameSize];
    const int n = std::snprintf(path, sizeof path, "scenery/%s/%s", s->name, file);
    if (n < 0 || n >= (int)sizeof path) {
        zrsystem_log("scenery:  line %d: object path too long\n", rd.line);
        return;
    }
    if (zrsystem_filesize(path) <= 0) {
        zrsystem_log("scenery:  line %d: object file %s missing\n", rd.line, path);
        return;
    }
    std::memcpy(o->path, path, (size_t)n + 1);
    zrgeometry_load(path, &o->geometry, 0);
    if (o->speed != 0 || !o->geometry) return;
    const float* d = rd.offset;
    for (zrmesh* m = o->geometry; m; m = m->next) {
        for (int i = 0; i < 3; i++) m->offset[i] += d[i];
        for (uint32_t v = 0; v < m->vertexcount; v++) {
            float p[3];
            zrgeometry_getvertexposition(m, v, p);
            for (int i = 0; i < 3; i++) p[i] += d[i];
            zrgeometry_setvertexposition(m, v, p);
        }
    }
}

void startposition(reading& rd, const char* text)
{
    SceneryState* s = rd.s;
    if (!rd.second) return;
    if (s->start_count >= SceneryMaxStarts) {
        zrsystem_log("scenery:  line %d: more than %d start positions, ignored\n", rd.line,
                     (int)SceneryMaxStarts);
        return;
    }
    const int32_t k = s->start_count++;
    const scanned r = scan(rd, "START_POSITION", text, "fffffff");
    takefloats(r, 0, s->start_positions[k], 3);
    take(r, 3, &s->start_headings[k]);
    takefloats(r, 4, s->start_viewers[k], 3);
}

void readline(reading& rd, const char* line)
{
    SceneryState* s = rd.s;
    if (startswith(line, "OBJECT")) {
        loadobject(rd, line + 6);
    } else if (startswith(line, "SCENERY")) {
        int32_t size = s->world_size;
        const scanned r = scan(rd, "SCENERY", line + 7, "d");
        take(r, 0, &size);
        // The far plane and the throttle bound come from it: it must be a real size.
        if (size >= 2) s->world_size = size;
        else if (rd.second) zrsystem_log("scenery:  line %d: SCENERY %d ignored\n", rd.line, size);
    } else if (startswith(line, "SKY")) {
        const scanned r = scan(rd, "SKY", line + 3, "dds");
        take(r, 0, &s->cloud_height);
        take(r, 1, &s->cloud_repeat);
        take(r, 2, rd.cloudpath);
    } else if (startswith(line, "GROUND")) {
        const scanned r = scan(rd, "GROUND", line + 6, "sdss");
        if (r.count > 0)
            s->ground_type = std::strcmp(r.v[0].word, "SOLID") == 0 ? SceneryGroundSolid : SceneryGroundPlane;
        take(r, 1, &s->ground_repeat);
        take(r, 2, rd.groundpath);
    } else if (startswith(line, "POSITION")) {
        takefloats(scan(rd, "POSITION", line + 8, "fff"), 0, rd.offset, 3);
    } else if (startswith(line, "START_POSITION")) {
        startposition(rd, line + 14);
    } else if (startswith(line, "CLOUD")) {
        const scanned r = scan(rd, "CLOUD", line + 5, "ff");
        take(r, 0, &s->cloud_density);
        take(r, 1, &s->cloud_exponent);
    } else if (startswith(line, "FOV")) {
        const scanned r = scan(rd, "FOV", line + 3, "ff");
        float base = s->fov_base;
        take(r, 0, &base);
        // The near plane of the projection: it must lie in front of the eye.
        if (base > 0) s->fov_base = base;
        else if (rd.second) zrsystem_log("scenery:  line %d: FOV %g ignored\n", rd.line, base);
        take(r, 1, &s->fov_factor);
    } else if (startswith(line, "CUBE")) {
        takefloats(scan(rd, "CUBE", line + 4, "fff"), 0, s->cube, 3);
    } else if (startswith(line, "VIEWER")) {
        takefloats(scan(rd, "VIEWER", line + 6, "fffff"), 0, rd.g->viewer_limits, 5);
    }
}

void readfile(reading& rd, const char* path)
{
    FILE* file = zrsystem_fopen(path, zrsystem_openread);
    if (!file) return;
    rd.line = 0;
    rd.objects = 0;
    rd.offset[0] = rd.offset[1] = rd.offset[2] = 0;
    while (!zrsystem_feof(file)) {
        const char* line = zrsystem_freadline(file);
        if (zrsystem_feof(file) && !line[0]) break;
        rd.line++;
        readline(rd, line);
    }
    zrsystem_fclose(file);
}

void freeobjects(SceneryState* s)
{
    if (s->objects)
        for (SceneryObject* o = s->objects; o; o = o->next) zrgeometry_free(&o->geometry);
    zrsystem_release(&s->transparent_meshes);
    zrsystem_release(&s->objects);
}

void setdefaults(GameState* g, SceneryState* s)
{
    s->transparent_count = 0;
    s->start_index = 0;
    s->start_count = 0;
    s->start_positions[0][0] = s->start_positions[0][1] = s->start_positions[0][2] = 0;
    s->start_viewers[0][0] = 4.0f;
    s->start_viewers[0][1] = 2.0f;
    s->start_viewers[0][2] = 1.0f;
    s->world_size = 8000;
    s->ground_repeat = 8;
    s->ground_type = SceneryGroundSolid;
    s->cloud_repeat = 4;
    s->cloud_height = 350;
    s->cloud_density = 0.7f;
    s->cloud_exponent = 0.5f;
    s->fov_base = 0.2f;
    s->fov_factor = 5.0f;
    // A program that has never read a VIEWER line gets usable limits.
    const float* v = g->viewer_limits;
    if (v[0] == 0 && v[1] == 0 && v[2] == 0 && v[3] == 0 && v[4] == 0)
        std::memcpy(g->viewer_limits, DefaultViewerLimits, sizeof DefaultViewerLimits);
}

void listtransparent(SceneryState* s)
{
    int32_t count = 0;
    for (SceneryObject* o = s->objects; o; o = o->next)
        for (zrmesh* m = o->geometry; m; m = m->next) count += m->transparent ? 1 : 0;
    zrsystem_reserve(&s->transparent_meshes, (count + 1) * (int32_t)sizeof(SceneryTransparentMesh),
                     "transparentgeom");
    if (s->transparent_meshes) {
        SceneryTransparentMesh* e = s->transparent_meshes;
        for (SceneryObject* o = s->objects; o; o = o->next)
            for (zrmesh* m = o->geometry; m; m = m->next)
                if (m->transparent) (e++)->mesh = m;
        e->mesh = nullptr;
        s->transparent_count = count;
    }
    zrsystem_log("  %d transparent geometries\n", s->transparent_count);
}

// A texture file shared with an earlier scenery was shaped when it was first loaded.
bool freshlyloaded(const zrgltexture* t) { return t && t->refcount == 1 && t->pixels; }

void loadtextures(SceneryState* s, const reading& rd)
{
    s->cloud_texture = rd.cloudpath[0]
                           ? zrgl_loadtexture(rd.cloudpath, zrgl_formatalpha, zrgl_filterlinear,
                                              zrgl_wraprepeat, zrgl_wraprepeat, 1, 0)
                           : nullptr;
    if (freshlyloaded(s->cloud_texture) && s->cloud_texture->format == zrgl_formatalpha) {
        zrgltexture* t = s->cloud_texture;
        for (int64_t i = 0; i < (int64_t)t->width * t->height; i++) {
            const double a = 255.0 * s->cloud_density *
                             std::pow(double(float(t->pixels[i]) / 255.0f), double(s->cloud_exponent));
            t->pixels[i] = (uint8_t)std::fmax(0.0, std::fmin(255.0, std::trunc(a)));
        }
    }
    if (s->ground_type == SceneryGroundSolid) return;
    s->ground_texture = rd.groundpath[0]
                            ? zrgl_loadtexture(rd.groundpath, zrgl_formatrgb, zrgl_filterlinear,
                                               zrgl_wraprepeat, zrgl_wraprepeat, 1, 0)
                            : nullptr;
    if (s->ground_type == SceneryGroundPlane && freshlyloaded(s->ground_texture) &&
        s->ground_texture->format == zrgl_formatrgb) {
        zrgltexture* t = s->ground_texture;
        for (int64_t i = 0; i < (int64_t)t->width * t->height * 3; i++)
            t->pixels[i] = (uint8_t)(float(t->pixels[i]) * GroundTint[i % 3]);
    }
}

// The collision source: every triangle of the static objects.
void eachstatictriangle(void* context, zrcollisiontrianglesink sink, void* user)
{
    for (SceneryObject* o = ((SceneryState*)context)->objects; o; o = o->next)
        if (o->speed == 0 && o->geometry) zrcollision_eachmeshtriangle(o->geometry, sink, user);
}

}   // namespace

void SceneryLoad(GameState* g, SceneryState* s)
{
    zrcollision_free(&zrcollision_world);
    freeobjects(s);
    setdefaults(g, s);
    s->name[SceneryNameSize - 1] = 0;

    char path[SceneryNameSize + 16];
    std::snprintf(path, sizeof path, "scenery/%s.geo", s->name);
    zrsystem_log("loading scenery %s=", path);

    reading rd = {};
    rd.g = g;
    rd.s = s;
    readfile(rd, path);
    const int32_t count = rd.objects;
    zrsystem_log("%d objects\n", count);
    if (count > INT32_MAX / (int32_t)sizeof(SceneryObject)) {
        zrsystem_log("scenery:  too many objects\n");
        return;
    }
    if (count > 0) {
        zrsystem_reserve(&s->objects, count * (int32_t)sizeof(SceneryObject), "allobjects");
        if (!s->objects) return;
        for (int32_t i = 0; i < count; i++) s->objects[i].next = i + 1 < count ? &s->objects[i + 1] : nullptr;
    }
    rd.capacity = count;
    rd.second = true;
    readfile(rd, path);

    s->half_size = s->world_size / 2;
    listtransparent(s);
    loadtextures(s, rd);
    SkyBuildTextures(s);

    const zrcollisionsource source{s, eachstatictriangle};
    float cube[3];
    for (int k = 0; k < 3; k++) cube[k] = s->cube[k] > 0 ? s->cube[k] : DefaultCube;
    zrcollision_build(&zrcollision_world, &source, cube);
    ContactProbe = zrcollision_probeworld;
}

void SceneryFree(GameState*, SceneryState* s) { freeobjects(s); }
