// Collision queries: the areas near a point, the contact probe of an aircraft's contact
// segments, the shadow areas under a point and the ground height. Each list holds at most
// zrcollision_listsize - 1 areas and its terminating null.
#include "engine/collision/zrcollision.h"

#include <cmath>
#include <cstring>

#include "dynamics/parts.h"

namespace {

float dot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

bool built(const zrcollisionworld* w) { return w->nodes && w->nodecount > 0; }

// Bounds count as inside, so a point on the face shared by two boxes lies in both. The test is a
// negated "in range", which makes a NaN coordinate count as outside. With axes 2 the height is
// ignored.
bool insidebox(const float* lo, const float* hi, const float* p, int axes)
{
    for (int k = 0; k < axes; k++)
        if (!(p[k] >= lo[k] && p[k] <= hi[k])) return false;
    return true;
}

struct arealist {
    zrcollisionarea** items;
    int32_t count;
    void add(zrcollisionarea* a)
    {
        // Areas past the 1999th are dropped silently, which keeps the last place free for the null
        // that end writes; zrcollision_probe stops at that null and knows no count.
        if (count < zrcollision_listsize - 1) items[count++] = a;
    }
    void end() { items[count] = nullptr; }
};

void setquery(zrcollisionworld* w, const float* p, float r)
{
    for (int k = 0; k < 3; k++) {
        w->querymin[k] = p[k] - r;
        w->querymax[k] = p[k] + r;
        w->querypoint[k] = p[k];
    }
    w->queryradius = r;
}

// Adds node to the remembered ones unless it already is there.
void remember(zrcollisionnode** nodes, int32_t* count, zrcollisionnode* node)
{
    for (int32_t i = 0; i < *count; i++)
        if (nodes[i] == node) return;
    nodes[(*count)++] = node;
}

// Down by x and y only, stopping at a leaf or at a node split along z.
zrcollisionnode* descendxy(zrcollisionnode* node, const float* p)
{
    // The high child is asked first and low is the fallback, so a point on their shared face goes
    // to high. A node split along z stops the walk, because x and y cannot choose between its
    // children.
    while (node->low && !node->zsplit)
        node = insidebox(node->high->min, node->high->max, p, 2) ? node->high : node->low;
    return node;
}

void shadowleaf(zrcollisionworld* w, const zrcollisionnode* node, arealist* list)
{
    const float* p = w->querypoint;
    const float r = w->queryradius;
    for (zrcollisionarea* a = node->arealist; a; a = a->next) {
        const float dx = a->centre[0] - p[0], dy = a->centre[1] - p[1];
        // Keeps faces that look upwards, start below the query point and whose bounding circle
        // overlaps the query circle in x and y. With r 10 and an area radius of 5, a centre 14
        // away passes (196 < 225).
        if (a->normal[2] > 0.05f && p[2] > a->minz && dx * dx + dy * dy < (r + a->radius) * (r + a->radius))
            list->add(a);
    }
}

void shadownode(zrcollisionworld* w, zrcollisionnode* node, float z, arealist* list)
{
    while (node->low) {
        // A box that begins at or above z is skipped whole, since nothing in it can lie under the
        // point. The low child is walked by recursion, the high one by the loop.
        if (z > node->low->min[2]) shadownode(w, node->low, z, list);
        node = node->high;
        if (z <= node->min[2]) return;
    }
    shadowleaf(w, node, list);
}

struct groundsearch {
    arealist list;
    float best;
    const float* p;
    float* normal;
};

void groundleaf(zrcollisionworld* w, const zrcollisionnode* node, groundsearch* g)
{
    const float* p = g->p;
    for (zrcollisionarea* a = node->arealist; a; a = a->next) {
        // The bound on normal[2] leaves out steep and downward faces and keeps the division below
        // away from zero. The height solves normal . q = distance: normal (0.6, 0, 0.8), distance
        // 8, x = 5 and y = 0 give (8 - 3) / 0.8 = 6.25.
        if (!(a->normal[2] > 0.05f && a->maxz < w->querypoint[2])) continue;
        g->list.add(a);
        // Judged at once, so that a list cut short at its last place loses no area.
        const float h = (a->distance - p[0] * a->normal[0] - p[1] * a->normal[1]) / a->normal[2];
        const float q[3] = {p[0], p[1], h};
        if (h < p[2] && h > g->best && zrcollision_insidearea(a, q)) {
            g->best = h;
            if (g->normal) std::memcpy(g->normal, a->normal, 3 * sizeof(float));
        }
    }
}

void groundnode(zrcollisionworld* w, zrcollisionnode* node, groundsearch* g)
{
    const float z = w->querypoint[2];
    while (node->low) {
        if (z > node->low->min[2]) groundnode(w, node->low, g);
        node = node->high;
        if (z <= node->min[2]) return;
    }
    groundleaf(w, node, g);
}

void up(float* normal)
{
    if (!normal) return;
    normal[0] = normal[1] = 0;
    normal[2] = 1;
}

}   // namespace

int32_t zrcollision_insidearea(const zrcollisionarea* area, const float p[3])
{
    for (const zrcollisionplane* e = area->edges; e; e = e->next)
        if (!(dot(e->normal, p) >= e->distance)) return 0;
    return 1;
}

void zrcollision_gather(zrcollisionworld* w, const float p[3], float r)
{
    setquery(w, p, r);
    arealist list{w->candidates, 0};
    // The default ground lies at height 0, so it joins once the query box reaches down there; it
    // passes no radius test and is offered even without a tree.
    if (w->querymin[2] <= 0 && zrcollision_groundquadready) list.add(&zrcollision_groundquad);
    if (!built(w)) return list.end();

    const float* lo = w->querymin;
    const float* hi = w->querymax;
    const float corners[8][3] = {{lo[0], lo[1], lo[2]}, {lo[0], hi[1], lo[2]},
                                 {hi[0], lo[1], lo[2]}, {hi[0], hi[1], lo[2]},
                                 {lo[0], lo[1], hi[2]}, {lo[0], hi[1], hi[2]},
                                 {hi[0], lo[1], hi[2]}, {hi[0], hi[1], hi[2]}};
    zrcollisionnode* leaves[8];
    int32_t count = 0;
    // Eight corners find every leaf the box touches only while 2r is no longer than a leaf's side
    // on any axis. remember keeps a leaf that holds several corners from listing its areas twice.
    for (const auto& c : corners) {
        if (!insidebox(w->min, w->max, c, 3)) continue;
        zrcollisionnode* node = w->nodes;
        while (node->low) node = insidebox(node->high->min, node->high->max, c, 3) ? node->high : node->low;
        remember(leaves, &count, node);
    }

    for (int32_t i = 0; i < count; i++) {
        for (zrcollisionarea* a = leaves[i]->arealist; a; a = a->next) {
            float d[3];
            for (int k = 0; k < 3; k++) d[k] = a->centre[k] - p[k];
            if (std::fabs(dot(a->normal, p) - a->distance) < r &&
                dot(d, d) < (r + a->radius) * (r + a->radius))
                list.add(a);
        }
    }
    list.end();
}

void zrcollision_probe(zrcollisionworld* w, ContactRecord* first)
{
    // Reads the list left by the last zrcollision_gather, so that call has to come first.
    for (ContactRecord* rec = first; rec; rec = rec->next) {
        rec->hits = 0;
        const float a[3] = {rec->point_a.x, rec->point_a.y, rec->point_a.z};
        const float b[3] = {rec->point_b.x, rec->point_b.y, rec->point_b.z};
        for (zrcollisionarea** item = w->candidates; *item; item++) {
            const zrcollisionarea* area = *item;
            // With a unit normal these are the signed distances of the segment's ends from the
            // plane, negative on the side the normal points to. Only strictly opposite signs are a
            // crossing. For da = -1 and db = 3, t is -1 / -4 = 0.25, a quarter of the way from a
            // to b.
            const float da = area->distance - dot(area->normal, a);
            const float db = area->distance - dot(area->normal, b);
            if (!(da * db < 0)) continue;
            const float t = da / (da - db);
            const float cross[3] = {a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t,
                                    a[2] + (b[2] - a[2]) * t};
            if (!zrcollision_insidearea(area, cross)) continue;
            const int32_t k = rec->hits;
            // Turns the reported normal towards end a: da below db means that a already lies on
            // the normal's side.
            const float sign = da <= db ? 1.0f : -1.0f;
            rec->hit_normal[k] = {sign * area->normal[0], sign * area->normal[1], sign * area->normal[2]};
            rec->hit_depth[k] = std::fabs(da);
            rec->hit_surface[k] = area->surface;
            if (++rec->hits == 2) break;
        }
    }
}

void zrcollision_probeworld(ContactRecord* first) { zrcollision_probe(&zrcollision_world, first); }

void zrcollision_gathershadow(zrcollisionworld* w, const float p[3], float r)
{
    setquery(w, p, r);
    arealist list{w->shadowareas, 0};
    if (zrcollision_groundquadready) list.add(&zrcollision_groundquad);
    if (!built(w)) return list.end();

    const float* lo = w->querymin;
    const float* hi = w->querymax;
    const float corners[4][3] = {{lo[0], lo[1], hi[2]}, {lo[0], hi[1], hi[2]},
                                 {hi[0], lo[1], hi[2]}, {hi[0], hi[1], hi[2]}};
    zrcollisionnode* nodes[4];
    int32_t count = 0;
    for (const auto& c : corners)
        if (insidebox(w->min, w->max, c, 3)) remember(nodes, &count, descendxy(w->nodes, c));

    const float z = (w->querymax[2] + w->querymin[2]) / 2;
    for (int32_t i = 0; i < count; i++) {
        zrcollisionnode* node = nodes[i];
        if (node->low) {
            if (z > node->low->min[2]) shadownode(w, node->low, z, &list);
            if (z > node->high->min[2]) shadownode(w, node->high, z, &list);
        } else {
            shadowleaf(w, node, &list);
        }
    }
    list.end();
}

float zrcollision_groundheight(zrcollisionworld* w, const float p[3], float* normal)
{
    w->querypoint[0] = p[0];
    w->querypoint[1] = p[1];
    w->querypoint[2] = p[2] + 1;
    // best starts at 0, so only surfaces above height 0 can win; without one the answer is height
    // 0 and an upward normal.
    groundsearch g{{w->groundareas, 0}, 0, p, normal};
    if (!built(w) || !insidebox(w->min, w->max, p, 2)) {
        g.list.end();
        up(normal);
        return 0;
    }

    zrcollisionnode* node = descendxy(w->nodes, p);
    if (node->low) {
        if (w->querypoint[2] > node->low->min[2]) groundnode(w, node->low, &g);
        if (w->querypoint[2] > node->high->min[2]) groundnode(w, node->high, &g);
    } else {
        groundleaf(w, node, &g);
    }
    g.list.end();
    if (g.best != 0) return g.best;
    up(normal);
    return 0;
}
