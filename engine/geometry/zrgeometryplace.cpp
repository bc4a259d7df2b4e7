// Large triangle meshes (a scenery's terrain, its woods) drawn only where a view can see them:
// their triangles are grouped by place in the index buffer, each group with the box around it,
// and a draw leaves out the groups outside the view.
#include <cmath>

#include "engine/geometry/zrgeometry.h"
#include "engine/system/zrsystem.h"

namespace {

constexpr uint32_t GroupedFrom = 512;        // triangles; smaller meshes draw whole
constexpr uint32_t TrianglesPerGroup = 128;  // on average over the mesh's area
constexpr uint32_t MaxCellsPerAxis = 32;
// Boxes grow by this share of the mesh's extent (and a millimetre), so that rounding in the
// planes never leaves out a group that reaches a pixel.
constexpr float BoxMargin = 1e-4f;
constexpr float BoxMarginMetres = 1e-3f;

}   // namespace

bool zrgeometry_boxoutside(const float lo[3], const float hi[3], const float (*planes)[4],
                           int32_t planecount)
{
    for (int32_t i = 0; i < planecount; i++) {
        const float* p = planes[i];
        // The box's corner farthest along the plane's normal.
        const float x = p[0] >= 0 ? hi[0] : lo[0], y = p[1] >= 0 ? hi[1] : lo[1],
                    z = p[2] >= 0 ? hi[2] : lo[2];
        if (p[0] * x + p[1] * y + p[2] * z + p[3] < 0) return true;
    }
    return false;
}

bool zrgeometry_groupbyplace(zrmesh* m, std::vector<uint32_t>* order)
{
    zrsystem_release(&m->clusters);
    m->clustercount = 0;
    const zrvertexformat* f = zrgeometry_format(m->vertexformat);
    if (!f || !m->vertices || m->stripindexcount || !m->triangleindices ||
        m->trianglecount < GroupedFrom)
        return false;
    const uint32_t* t = m->triangleindices;
    const uint32_t n = m->trianglecount;
    auto position = [&](uint32_t v) {
        return (const float*)(m->vertices + (size_t)v * f->stride + f->position);
    };
    float lo[3] = {INFINITY, INFINITY, INFINITY}, hi[3] = {-INFINITY, -INFINITY, -INFINITY};
    for (uint32_t i = 0; i < 3 * n; i++) {
        if (t[i] >= m->vertexcount) return false;
        const float* p = position(t[i]);
        for (int k = 0; k < 3; k++) lo[k] = std::fmin(lo[k], p[k]), hi[k] = std::fmax(hi[k], p[k]);
    }
    for (int k = 0; k < 3; k++)
        if (!std::isfinite(lo[k]) || !std::isfinite(hi[k])) return false;

    // A grid over the two longest sides of the mesh's box.
    const float extent[3] = {hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]};
    const int shortest = extent[2] <= extent[0] && extent[2] <= extent[1] ? 2
                         : extent[1] <= extent[0]                         ? 1
                                                                          : 0;
    const int a = shortest == 0 ? 1 : 0, b = shortest == 2 ? 1 : 2;
    uint32_t cells = (uint32_t)std::lround(std::sqrt(double(n) / TrianglesPerGroup));
    if (cells > MaxCellsPerAxis) cells = MaxCellsPerAxis;
    if (cells < 2) return false;
    auto cellof = [&](uint32_t tri) {
        uint32_t c[2];
        const int axes[2] = {a, b};
        for (int j = 0; j < 2; j++) {
            const int k = axes[j];
            const float mid = (position(t[3 * tri])[k] + position(t[3 * tri + 1])[k] +
                               position(t[3 * tri + 2])[k]) / 3;
            const float u = extent[k] > 0 ? (mid - lo[k]) / extent[k] : 0;
            const int64_t i = (int64_t)(u * float(cells));
            c[j] = i < 0 ? 0 : i >= (int64_t)cells ? cells - 1 : (uint32_t)i;
        }
        return c[1] * cells + c[0];
    };

    // Counting sort by cell, each cell's triangles in their order in the mesh.
    std::vector<uint32_t> start(cells * cells + 1, 0), cellofs(n);
    for (uint32_t i = 0; i < n; i++) start[(cellofs[i] = cellof(i)) + 1]++;
    uint32_t used = 0;
    for (uint32_t c = 0; c < cells * cells; c++) {
        used += start[c + 1] != 0;
        start[c + 1] += start[c];
    }
    zrsystem_reserve(&m->clusters, (int32_t)(used * sizeof(zrmeshcluster)), "zrgeometry.clusters");
    if (!m->clusters) return false;
    order->assign(3 * (size_t)n, 0);
    std::vector<uint32_t> next(start.begin(), start.end() - 1);
    for (uint32_t i = 0; i < n; i++) {
        const uint32_t at = next[cellofs[i]]++;
        for (int k = 0; k < 3; k++) (*order)[3 * (size_t)at + k] = t[3 * i + k];
    }
    const float margin = BoxMargin * std::fmax(extent[0], std::fmax(extent[1], extent[2])) +
                         BoxMarginMetres;
    for (uint32_t c = 0; c < cells * cells; c++) {
        if (start[c] == start[c + 1]) continue;
        zrmeshcluster& g = m->clusters[m->clustercount++];
        g.first = start[c];
        g.count = start[c + 1] - start[c];
        for (int k = 0; k < 3; k++) g.lo[k] = INFINITY, g.hi[k] = -INFINITY;
        for (uint32_t i = 3 * g.first; i < 3 * (g.first + g.count); i++) {
            const float* p = position((*order)[i]);
            for (int k = 0; k < 3; k++)
                g.lo[k] = std::fmin(g.lo[k], p[k]), g.hi[k] = std::fmax(g.hi[k], p[k]);
        }
        for (int k = 0; k < 3; k++) g.lo[k] -= margin, g.hi[k] += margin;
    }
    return true;
}
