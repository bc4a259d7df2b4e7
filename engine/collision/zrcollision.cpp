// Collision tree build. The split counts the pieces of each box and the fill stores them; both
// clip through zrcollision_clip, and this file is compiled without floating-point contraction,
// so the two passes agree to the bit and the reserves sized by the split always hold the fill.
#include "engine/collision/zrcollision.h"

#include <algorithm>
#include <climits>
#include <deque>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "engine/geometry/zrgeometry.h"
#include "engine/system/zrsystem.h"

zrcollisionworld zrcollision_world;
zrcollisionarea zrcollision_groundquad;
int32_t zrcollision_groundquadready = 0;
int32_t zrcollision_prefilter = 1;

namespace {

constexpr float GroundHalfSize = 100000.0f;   // m
// Triangles farther than this outside a box (relative to the coordinates, at least 1e-4 m)
// cannot leave a piece in it: the clip's rounding is many orders of magnitude smaller.
constexpr float PrefilterMargin = 1e-4f;

zrcollisionplane groundquadedges[4];

float dot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

void cross(const float* a, const float* b, float* out)
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

// A zero vector stays zero: a degenerate triangle or edge gets no direction instead of NaN, and
// an area without a normal never yields a hit or counts as ground.
void normalise(float* v)
{
    const float length = std::sqrt(dot(v, v));
    if (length > 0) {
        v[0] /= length;
        v[1] /= length;
        v[2] /= length;
    } else {
        v[0] = v[1] = v[2] = 0;
    }
}

void setplane(zrcollisionplane* plane, const float* point, const float* normal)
{
    std::memcpy(plane->point, point, sizeof plane->point);
    std::memcpy(plane->normal, normal, sizeof plane->normal);
    plane->distance = dot(normal, point);
}

int32_t clipplane(const float (*in)[3], int32_t n, const zrcollisionplane& plane, float (*out)[3])
{
    int32_t m = 0;
    const float* prev = in[n - 1];
    for (int32_t i = 0; i < n; i++) {
        const float* cur = in[i];
        const float dp = plane.distance - dot(plane.normal, prev);
        const float dc = plane.distance - dot(plane.normal, cur);
        if (dp <= 0) {
            std::memcpy(out[m++], prev, 3 * sizeof(float));
        }
        if (dp * dc < 0) {
            const float t = dp / (dp - dc);
            for (int k = 0; k < 3; k++) out[m][k] = prev[k] + (cur[k] - prev[k]) * t;
            m++;
        }
        prev = cur;
    }
    return m;
}

bool finitecorners(const float* c0, const float* c1, const float* c2)
{
    for (int k = 0; k < 3; k++)
        if (!std::isfinite(c0[k]) || !std::isfinite(c1[k]) || !std::isfinite(c2[k])) return false;
    return true;
}

// The two passes over the source: counting, then taking.
struct takestate {
    zrcollisionworld* w;
    int32_t count;
};

void countsink(void* user, const float* c0, const float* c1, const float* c2)
{
    takestate* s = (takestate*)user;
    if (finitecorners(c0, c1, c2) && s->count < INT32_MAX / (int32_t)sizeof(zrcollisiontriangle))
        s->count++;
}

void widen(zrcollisionworld* w, const float* c)
{
    for (int k = 0; k < 3; k++) {
        if (c[k] > w->max[k]) w->max[k] = c[k];
        else if (c[k] < w->min[k]) w->min[k] = c[k];
    }
}

void takesink(void* user, const float* c0, const float* c1, const float* c2)
{
    takestate* s = (takestate*)user;
    zrcollisionworld* w = s->w;
    if (!finitecorners(c0, c1, c2) || w->trianglecount >= s->count) return;
    zrcollisiontriangle* t = &w->tris[w->trianglecount++];
    const float* c[3] = {c0, c1, c2};
    for (int i = 0; i < 3; i++) {
        std::memcpy(t->corner[i], c[i], sizeof t->corner[i]);
        widen(w, c[i]);
    }
    float e1[3], e2[3];
    for (int k = 0; k < 3; k++) e1[k] = c1[k] - c0[k], e2[k] = c2[k] - c0[k];
    cross(e1, e2, t->normal);
    normalise(t->normal);
}

// Build-time bookkeeping beside the pool: the triangles each leaf was found to hold, so the
// fill clips only those.
struct buildlists {
    std::vector<float> boxes;             // per triangle: min x y z, max x y z
    std::vector<uint32_t> leafindices;
    std::vector<uint32_t> leaffirst, leafcount;   // per node of the pool
    bool poolfull = false;
};
buildlists lists;

float margin(float a, float b)
{
    return PrefilterMargin * std::fmax(1.0f, std::fmax(std::fabs(a), std::fabs(b)));
}

bool mayreach(const float* box, const zrcollisionnode* node)
{
    for (int k = 0; k < 3; k++) {
        const float lo = box[k], hi = box[3 + k];
        if (hi < node->min[k] - margin(node->min[k], lo)) return false;
        if (lo > node->max[k] + margin(node->max[k], hi)) return false;
    }
    return true;
}

void boxtriangles(zrcollisionworld* w)
{
    lists.boxes.assign((size_t)w->trianglecount * 6, 0);
    for (int32_t i = 0; i < w->trianglecount; i++) {
        const zrcollisiontriangle& t = w->tris[i];
        float* b = &lists.boxes[(size_t)i * 6];
        for (int k = 0; k < 3; k++) {
            b[k] = std::fmin(t.corner[0][k], std::fmin(t.corner[1][k], t.corner[2][k]));
            b[3 + k] = std::fmax(t.corner[0][k], std::fmax(t.corner[1][k], t.corner[2][k]));
        }
    }
}

// The axis to halve: x when its extent reaches its cell size and is the larger of x and y,
// else y, else z. When that names no axis, or one that halving no longer shrinks, the first
// axis that is still above its cell size shrinks instead, so every branch ends.
int32_t splitaxis(const zrcollisionworld* w, const float* s)
{
    const float* c = w->cube;
    int32_t axis = -1;
    if (s[0] >= c[0] && s[0] >= s[1]) axis = 0;
    else if (s[1] >= c[1]) axis = 1;
    else if (s[2] >= c[2]) axis = 2;
    if (axis >= 0 && s[axis] * 0.5f < s[axis]) return axis;
    for (int k = 0; k < 3; k++)
        if (s[k] > c[k] && s[k] * 0.5f < s[k]) return k;
    return -1;
}

void leaf(zrcollisionworld* w, zrcollisionnode* node, const float* s,
          const std::vector<uint32_t>& held)
{
    if (node->areacount > w->maxareas) w->maxareas = node->areacount;
    if (w->depth > w->maxdepth) w->maxdepth = w->depth;
    if (s[0] < w->minleafsize[0] && s[1] < w->minleafsize[1] && s[2] < w->minleafsize[2])
        std::memcpy(w->minleafsize, s, sizeof w->minleafsize);
    w->areacount += node->areacount;
    w->planecount += node->edgecount;
    const size_t index = (size_t)(node - w->nodes);
    lists.leaffirst[index] = (uint32_t)lists.leafindices.size();
    lists.leafcount[index] = (uint32_t)held.size();
    lists.leafindices.insert(lists.leafindices.end(), held.begin(), held.end());
}

// A box waiting to be split, with the triangles that can reach it.
struct pendingbox {
    zrcollisionnode* node;
    int32_t depth;
    std::vector<uint32_t> candidates;
};

// Boxes are split level by level rather than one branch down to its leaves first: the tree is
// the same, but a scenery too large for the node pool ends with leaves of even size everywhere
// instead of one corner split finely and the rest not at all.
void splitall(zrcollisionworld* w, zrcollisionnode* root, std::vector<uint32_t> all)
{
    std::deque<pendingbox> queue;
    queue.push_back({root, 1, std::move(all)});
    float piece[zrcollision_maxcorners][3];
    while (!queue.empty()) {
        pendingbox box = std::move(queue.front());
        queue.pop_front();
        zrcollisionnode* node = box.node;
        w->depth = box.depth;
        w->nodecount++;

        // The triangles that may leave a piece here; only they can reach the children.
        std::vector<uint32_t> held;
        for (uint32_t i : box.candidates) {
            if (zrcollision_prefilter && !mayreach(&lists.boxes[(size_t)i * 6], node)) continue;
            const int32_t n = zrcollision_clip(node, w->tris[i].corner, piece);
            if (n >= 3) {
                node->areacount++;
                node->edgecount += n;
            }
            held.push_back(i);
        }

        float s[3];
        for (int k = 0; k < 3; k++) s[k] = node->max[k] - node->min[k];
        const float* c = w->cube;
        int32_t axis = -1;
        if (node->areacount >= zrcollision_leaflimit && (s[0] > c[0] || s[1] > c[1] || s[2] > c[2]))
            axis = splitaxis(w, s);
        if (axis >= 0 && w->nodecursor + 2 > w->nodes + zrcollision_maxnodes) {
            if (!lists.poolfull)
                zrsystem_log("zrcollision:  node pool full, boxes of more than %d pieces kept\n",
                             zrcollision_leaflimit - 1);
            lists.poolfull = true;
            axis = -1;
        }
        if (axis < 0) {
            leaf(w, node, s, held);
            continue;
        }

        if (axis == 2) node->zsplit = 1;
        float half[3] = {s[0], s[1], s[2]};
        half[axis] = s[axis] * 0.5f;
        zrcollisionnode* low = node->low = w->nodecursor++;
        zrcollisionnode* high = node->high = w->nodecursor++;
        for (int k = 0; k < 3; k++) {
            low->min[k] = node->min[k];
            high->min[k] = node->min[k] + (k == axis ? half[k] : 0);
            low->max[k] = low->min[k] + half[k];
            high->max[k] = high->min[k] + half[k];
        }
        zrcollision_initnode(w, low);
        zrcollision_initnode(w, high);
        queue.push_back({low, box.depth + 1, held});
        queue.push_back({high, box.depth + 1, std::move(held)});
    }
    w->depth = 0;
}

void fill(zrcollisionworld* w, zrcollisionnode* node)
{
    if (node->low) {
        fill(w, node->low);
        fill(w, node->high);
        return;
    }
    node->arealist = nullptr;
    zrcollisionarea* last = nullptr;
    zrcollisionarea* const areaend = w->areas + w->areacount;
    zrcollisionplane* const planeend = w->edgeplanes + w->planecount;
    const size_t index = (size_t)(node - w->nodes);
    float piece[zrcollision_maxcorners][3];
    for (uint32_t k = 0; k < lists.leafcount[index]; k++) {
        const zrcollisiontriangle& t = w->tris[lists.leafindices[lists.leaffirst[index] + k]];
        const int32_t n = zrcollision_clip(node, t.corner, piece);
        if (n < 3) continue;
        // The split counted this piece; a fill that finds more would write past the reserves.
        if (w->areacursor >= areaend || w->planecursor + n > planeend) {
            zrsystem_log("zrcollision:  ERROR, more pieces than counted\n");
            return;
        }
        zrcollisionarea* area = w->areacursor++;
        std::memcpy(area->normal, t.normal, sizeof area->normal);
        zrcollision_makearea(piece, area, w->planecursor, n, zrcollision_surfacescenery);
        w->planecursor += n;
        if (last) last->next = area;
        else node->arealist = area;
        area->next = nullptr;
        last = area;
    }
}

void makegroundquad()
{
    const float corners[4][3] = {{-GroundHalfSize, -GroundHalfSize, 0},
                                 {GroundHalfSize, -GroundHalfSize, 0},
                                 {GroundHalfSize, GroundHalfSize, 0},
                                 {-GroundHalfSize, GroundHalfSize, 0}};
    zrcollision_groundquad.normal[0] = 0;
    zrcollision_groundquad.normal[1] = 0;
    zrcollision_groundquad.normal[2] = 1;
    zrcollision_makearea(corners, &zrcollision_groundquad, groundquadedges, 4,
                         zrcollision_surfaceground);
    zrcollision_groundquadready = 1;
}

void buildtree(zrcollisionworld* w)
{
    std::memcpy(w->minleafsize, w->size, sizeof w->minleafsize);
    w->depth = w->maxdepth = w->maxareas = 0;
    w->nodecount = w->areacount = w->planecount = 0;

    zrcollisionnode* root = w->nodes;
    w->nodecursor = root + 1;
    std::memcpy(root->min, w->min, sizeof root->min);
    std::memcpy(root->max, w->max, sizeof root->max);
    zrcollision_initnode(w, root);

    boxtriangles(w);
    lists.leafindices.clear();
    lists.leaffirst.assign(zrcollision_maxnodes, 0);
    lists.leafcount.assign(zrcollision_maxnodes, 0);
    lists.poolfull = false;
    std::vector<uint32_t> all((size_t)w->trianglecount);
    for (int32_t i = 0; i < w->trianglecount; i++) all[(size_t)i] = (uint32_t)i;
    splitall(w, root, std::move(all));

    zrsystem_reserve(&w->areas, (int32_t)std::min<int64_t>(INT32_MAX, (int64_t)w->areacount * (int64_t)sizeof(zrcollisionarea)), "collarea");
    zrsystem_reserve(&w->edgeplanes, (int32_t)std::min<int64_t>(INT32_MAX, (int64_t)w->planecount * (int64_t)sizeof(zrcollisionplane)), "collcp");
    w->areacursor = w->areas;
    w->planecursor = w->edgeplanes;
    if (w->areas && w->edgeplanes) {
        fill(w, root);
    } else {
        // Without room for the areas every leaf stays empty.
        w->areacount = w->planecount = 0;
        for (zrcollisionnode* n = w->nodes; n < w->nodecursor; n++) n->arealist = nullptr;
    }

    lists = buildlists{};
    makegroundquad();
    zrsystem_log("zrcollision:  otnmaxareas=%d  otnminsize=(%.3f,%.3f,%.3f)\n", w->maxareas,
                 w->minleafsize[0], w->minleafsize[1], w->minleafsize[2]);
}

// Moves the nodes in use into a block of their own size. Children and the chained faces point
// into the block; the areas lie elsewhere and stay.
void shrinknodes(zrcollisionworld* w)
{
    const int32_t used = (int32_t)(w->nodecursor - w->nodes);
    if (used <= 0 || used >= zrcollision_maxnodes) return;
    zrcollisionnode* nodes = nullptr;
    zrsystem_reserve(&nodes, used * (int32_t)sizeof(zrcollisionnode), "colloctn");
    if (!nodes) return;
    std::memcpy(static_cast<void*>(nodes), w->nodes, (size_t)used * sizeof(zrcollisionnode));
    const auto moved = [&](auto* old) {
        using type = decltype(old);
        if (!old) return old;
        const ptrdiff_t offset = reinterpret_cast<char*>(old) - reinterpret_cast<char*>(w->nodes);
        return reinterpret_cast<type>(reinterpret_cast<char*>(nodes) + offset);
    };
    for (int32_t i = 0; i < used; i++) {
        zrcollisionnode& n = nodes[i];
        n.low = moved(n.low);
        n.high = moved(n.high);
        for (zrcollisionplane& f : n.faces) f.next = moved(f.next);
    }
    zrsystem_release(&w->nodes);
    w->nodes = nodes;
    w->nodecursor = nodes + used;
}

}   // namespace

void zrcollision_initnode(zrcollisionworld*, zrcollisionnode* node)
{
    const float* lo = node->min;
    const float* hi = node->max;
    const float points[6][3] = {{lo[0], lo[1], 0}, {lo[0], lo[1], 0}, {hi[0], lo[1], 0},
                                {lo[0], hi[1], 0}, {0, 0, lo[2]},     {0, 0, hi[2]}};
    const float normals[6][3] = {{1, 0, 0}, {0, 1, 0}, {-1, 0, 0},
                                 {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (int i = 0; i < 6; i++) {
        setplane(&node->faces[i], points[i], normals[i]);
        node->faces[i].next = i < 5 ? &node->faces[i + 1] : nullptr;
    }
    node->areacount = node->edgecount = 0;
    node->zsplit = 0;
    node->arealist = nullptr;
    node->low = node->high = nullptr;
}

int32_t zrcollision_clip(const zrcollisionnode* node, const float (*triangle)[3], float (*out)[3])
{
    // Each plane adds at most one corner: a triangle ends with at most 9.
    float a[zrcollision_maxcorners][3], b[zrcollision_maxcorners][3];
    std::memcpy(a, triangle, 9 * sizeof(float));
    int32_t n = 3;
    float (*in)[3] = a;
    float (*to)[3] = b;
    for (const zrcollisionplane* plane = node->faces; plane; plane = plane->next) {
        n = clipplane(in, n, *plane, to);
        if (n < 3) return 0;
        std::swap(in, to);
    }
    std::memcpy(out, in, (size_t)n * 3 * sizeof(float));
    return n;
}

void zrcollision_makearea(const float (*c)[3], zrcollisionarea* area, zrcollisionplane* planes,
                          int32_t n, int32_t surface)
{
    std::memcpy(area->centre, c[0], sizeof area->centre);
    for (int32_t i = 1; i < n; i++)
        for (int k = 0; k < 3; k++) area->centre[k] = area->centre[k] + (c[i][k] - area->centre[k]) * 0.5f;

    area->minz = area->maxz = c[0][2];
    for (int32_t i = 1; i < n; i++) {
        if (c[i][2] < area->minz) area->minz = c[i][2];
        if (c[i][2] > area->maxz) area->maxz = c[i][2];
    }

    area->edges = planes;
    for (int32_t i = 0; i < n; i++) {
        const int32_t j = (i + 1) % n;
        float edge[3], normal[3];
        for (int k = 0; k < 3; k++) edge[k] = c[j][k] - c[i][k];
        cross(area->normal, edge, normal);
        normalise(normal);
        setplane(&planes[i], c[i], normal);
        planes[i].next = i + 1 < n ? &planes[i + 1] : nullptr;
    }

    area->radius = 0;
    for (int32_t i = 0; i < n; i++) {
        float d[3];
        for (int k = 0; k < 3; k++) d[k] = area->centre[k] - c[i][k];
        const float r = std::sqrt(dot(d, d));
        if (r > area->radius) area->radius = r;
    }
    area->distance = dot(area->normal, c[0]);
    area->surface = surface;
}

void zrcollision_eachmeshtriangle(zrmesh* geometry, zrcollisiontrianglesink sink, void* user)
{
    for (zrmesh* m = geometry; m; m = m->next) {
        if (!zrgeometry_format(m->vertexformat) || !m->triangleindices) continue;
        for (uint32_t i = 0; i < m->trianglecount; i++) {
            if (3 * (uint64_t)i + 2 >= m->triangleindexcount) break;
            const uint32_t* index = &m->triangleindices[3 * (size_t)i];
            if (index[0] >= m->vertexcount || index[1] >= m->vertexcount ||
                index[2] >= m->vertexcount)
                continue;
            float c[3][3];
            for (int k = 0; k < 3; k++) zrgeometry_getvertexposition(m, index[k], c[k]);
            sink(user, c[0], c[1], c[2]);
        }
    }
}

void zrcollision_build(zrcollisionworld* w, const zrcollisionsource* source, const float cube[3])
{
    const uint32_t t0 = zrsystem_microseconds();
    w->trianglecount = 0;
    for (int k = 0; k < 3; k++) {
        w->min[k] = w->max[k] = 0;
        w->cube[k] = cube[k];
    }

    takestate state{w, 0};
    if (source && source->each) source->each(source->context, countsink, &state);
    if (state.count == 0) {
        zrsystem_log("zrcollision:  no triangles\n");
        // Even a scenery without static triangles stands on the default ground.
        makegroundquad();
        return;
    }

    zrsystem_reserve(&w->tris, state.count * (int32_t)sizeof(zrcollisiontriangle), "triangles");
    if (!w->tris) return;
    source->each(source->context, takesink, &state);
    for (int32_t i = 0; i < w->trianglecount; i++)
        w->tris[i].next = i + 1 < w->trianglecount ? &w->tris[i + 1] : nullptr;

    for (int k = 0; k < 3; k++) w->size[k] = w->max[k] - w->min[k];
    zrsystem_log("zrcollision:  omin=(%.1f,%.1f,%.1f)  omax=(%.1f,%.1f,%.1f)\n", w->min[0],
                 w->min[1], w->min[2], w->max[0], w->max[1], w->max[2]);

    zrsystem_reserve(&w->nodes, zrcollision_maxnodes * (int32_t)sizeof(zrcollisionnode), "colloctn");
    if (!w->nodes) return;
    buildtree(w);
    const int64_t bytes = (int64_t)w->trianglecount * (int64_t)sizeof(zrcollisiontriangle) +
                          (int64_t)w->areacount * (int64_t)sizeof(zrcollisionarea) +
                          (int64_t)w->planecount * (int64_t)sizeof(zrcollisionplane) +
                          (int64_t)w->nodecount * (int64_t)sizeof(zrcollisionnode);
    // The queries read the areas, never the triangles they were cut from; and a scenery
    // rarely needs more than a fraction of the node pool.
    zrsystem_release(&w->tris);
    shrinknodes(w);

    zrsystem_log("zrcollision:  total mem=%d bytes\n", (int32_t)std::min<int64_t>(bytes, INT32_MAX));
    zrsystem_log("zrcollision:  time=%dmus\n", (int32_t)(zrsystem_microseconds() - t0));
}

void zrcollision_free(zrcollisionworld* w)
{
    zrsystem_release(&w->edgeplanes);
    zrsystem_release(&w->areas);
    zrsystem_release(&w->nodes);
    zrsystem_release(&w->tris);
    // The lists point into the areas just released.
    w->candidates[0] = w->shadowareas[0] = w->groundareas[0] = nullptr;
}
