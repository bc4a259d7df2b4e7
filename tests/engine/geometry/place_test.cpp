// Large triangle meshes grouped by place in their index buffer, and drawn only where the
// groups' boxes reach inside a set of planes.
#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "engine/geometry/zrgeometry.h"
#include "engine/gl/zrgl.h"
#include "engine/system/zrsystem.h"
#include "support/zrtestgl.h"

namespace {

constexpr int Cells = 48;           // a square grid of Cells x Cells cells
constexpr float CellSize = 5;       // pixels
constexpr uint32_t GridTriangles = 2 * Cells * Cells;

// The grid as text geometry, its colour running with x and y so that every part of it shows.
std::string grid()
{
    std::string t = "g grid\nf cv\n";
    char line[128];
    for (int j = 0; j <= Cells; j++)
        for (int i = 0; i <= Cells; i++) {
            std::snprintf(line, sizeof line, "v %g %g 0 %g %g 0.5\n", i * CellSize, j * CellSize,
                          float(i) / Cells, float(j) / Cells);
            t += line;
        }
    for (int j = 0; j < Cells; j++)
        for (int i = 0; i < Cells; i++) {
            const int a = j * (Cells + 1) + i, b = a + 1, c = a + Cells + 1, d = c + 1;
            std::snprintf(line, sizeof line, "t %d %d %d\nt %d %d %d\n", a, b, d, a, d, c);
            t += line;
        }
    return t;
}

using Triangle = std::array<uint32_t, 3>;

std::vector<Triangle> triangles(const uint32_t* indices, uint32_t count)
{
    std::vector<Triangle> out;
    for (uint32_t i = 0; i < count; i++) out.push_back({indices[3 * i], indices[3 * i + 1], indices[3 * i + 2]});
    std::sort(out.begin(), out.end());
    return out;
}

class GeometryPlace : public ZrGlTest {
protected:
    zrmesh* mesh = nullptr;
    void SetUp() override
    {
        ZrGlTest::SetUp();
        zrtest_writefile("grid.obj", grid());
        ASSERT_EQ(zrgeometry_load("grid.obj", &mesh, 0), 1);
        ASSERT_TRUE(mesh);
        ASSERT_EQ(mesh->trianglecount, GridTriangles);
    }
    void TearDown() override
    {
        zrgeometry_free(&mesh);
        zrglcaps.vertexbufferobject = 1;
        ZrGlTest::TearDown();
    }
    // The mesh drawn whole or inside the planes; the triangles the rasteriser received.
    size_t draw(const float (*planes)[4], int32_t planecount)
    {
        static float buffer[1 << 20];
        glClear(GL_COLOR_BUFFER_BIT);
        zrgeometry_setarrays(mesh);
        zrgeometry_drawelementsinside(mesh, planes, planecount);
        glFeedbackBuffer(1 << 20, GL_2D, buffer);
        glRenderMode(GL_FEEDBACK);
        zrgeometry_setarrays(mesh);
        zrgeometry_drawelementsinside(mesh, planes, planecount);
        const int n = glRenderMode(GL_RENDER);
        size_t polygons = 0;
        for (int i = 0; i < n; i += 2 + 2 * int(buffer[i + 1])) polygons++;
        return polygons;
    }
};

}   // namespace

TEST_F(GeometryPlace, LargeTriangleListsAreGroupedByPlace)
{
    std::vector<uint32_t> order;
    ASSERT_TRUE(zrgeometry_groupbyplace(mesh, &order));
    ASSERT_EQ(order.size(), 3u * GridTriangles);
    // The same triangles, each once, corners in their own order.
    EXPECT_EQ(triangles(order.data(), GridTriangles), triangles(mesh->triangleindices, GridTriangles));
    ASSERT_GT(mesh->clustercount, 4u);
    uint32_t next = 0;
    float widest = 0;
    for (uint32_t c = 0; c < mesh->clustercount; c++) {
        const zrmeshcluster& g = mesh->clusters[c];
        EXPECT_EQ(g.first, next) << c;
        next = g.first + g.count;
        for (uint32_t i = 3 * g.first; i < 3 * next; i++) {
            float p[3];
            zrgeometry_getvertexposition(mesh, order[i], p);
            for (int k = 0; k < 3; k++) {
                EXPECT_LE(g.lo[k], p[k]) << c;
                EXPECT_GE(g.hi[k], p[k]) << c;
            }
        }
        widest = std::max(widest, std::max(g.hi[0] - g.lo[0], g.hi[1] - g.lo[1]));
    }
    EXPECT_EQ(next, GridTriangles);
    // Each group is a small part of the grid.
    EXPECT_LT(widest, Cells * CellSize / 3);

    // Small meshes and strips are drawn as they are.
    zrmesh* small = nullptr;
    zrtest_writefile("small.obj", "g s\nf v\nv 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nt 0 1 2\nt 2 1 3\n"
                                  "g q\nf v\nv 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nq 4 0 1 2 3\n");
    ASSERT_EQ(zrgeometry_load("small.obj", &small, 0), 1);
    for (zrmesh* m = small; m; m = m->next) {
        EXPECT_FALSE(zrgeometry_groupbyplace(m, &order)) << m->name;
        EXPECT_EQ(m->clusters, nullptr);
    }
    zrgeometry_free(&small);
}

TEST_F(GeometryPlace, BoxesOutsideAPlaneAreTold)
{
    const float lo[3] = {0, 0, 0}, hi[3] = {10, 10, 10};
    const struct {
        float plane[4];
        bool outside;
    } cases[] = {
        {{1, 0, 0, 5}, false},     // x >= -5: all inside
        {{1, 0, 0, -5}, false},    // x >= 5: cut through
        {{1, 0, 0, -10}, false},   // x >= 10: touching
        {{1, 0, 0, -11}, true},    // x >= 11: past the box
        {{-1, 0, 0, -1}, true},    // x <= -1
        {{0, -1, 0, 10}, false},   // y <= 10
        {{0, 0, 1, -10.5f}, true}, // z >= 10.5
        {{1, 1, 1, -29}, false},   // the far corner reaches x + y + z = 30
        {{1, 1, 1, -31}, true},
    };
    for (const auto& c : cases) {
        const float planes[2][4] = {{0, 0, 1, 100}, {c.plane[0], c.plane[1], c.plane[2], c.plane[3]}};
        EXPECT_EQ(zrgeometry_boxoutside(lo, hi, planes, 2), c.outside)
            << c.plane[0] << " " << c.plane[1] << " " << c.plane[2] << " " << c.plane[3];
    }
    // No planes: nothing is outside.
    EXPECT_FALSE(zrgeometry_boxoutside(lo, hi, nullptr, 0));
}

TEST_F(GeometryPlace, DrawingInsidePlanesLeavesOutOnlyWhatLiesOutside)
{
    ASSERT_TRUE(zrglcaps.vertexbufferobject) << "the driver has no buffer objects";
    EXPECT_EQ(draw(nullptr, 0), GridTriangles);
    ASSERT_TRUE(zrgeometry_hasbuffers(mesh));
    ASSERT_TRUE(mesh->clusters);
    const std::vector<uint8_t> whole = readpixels(0, 0, size, size);

    // A band from x = 100 to 140 and y above 60.
    const float band[3][4] = {{1, 0, 0, -100}, {-1, 0, 0, 140}, {0, 1, 0, -60}};
    const size_t drawn = draw(band, 3);
    EXPECT_GT(drawn, 0u);
    EXPECT_LT(drawn, GridTriangles / 3);
    const std::vector<uint8_t> part = readpixels(0, 0, size, size);
    int differ = 0, shown = 0;
    for (int y = 60; y < Cells * CellSize; y++)
        for (int x = 100; x < 140; x++) {
            const size_t i = ((size_t)y * size + x) * 4;
            differ += !std::equal(&part[i], &part[i + 4], &whole[i]);
            shown += part[i + 2] > 0;
        }
    EXPECT_EQ(differ, 0);
    EXPECT_EQ(shown, 40 * (Cells * int(CellSize) - 60));

    // Moved vertices move the boxes: the grid shifted 100 pixels right is left out by a plane
    // at x <= 90 that held part of it before.
    const float left[1][4] = {{-1, 0, 0, 90}};
    EXPECT_GT(draw(left, 1), 0u);
    for (uint32_t v = 0; v < mesh->vertexcount; v++) {
        float p[3];
        zrgeometry_getvertexposition(mesh, v, p);
        p[0] += 100;
        zrgeometry_setvertexposition(mesh, v, p);
    }
    EXPECT_EQ(draw(left, 1), 0u);

    // Freed, the mesh gives back its groups with its other blocks.
    zrgeometry_free(&mesh);
    const int32_t reserves = zrsystemstate.reservecount;
    ASSERT_EQ(zrgeometry_load("grid.obj", &mesh, 0), 1);
    draw(band, 3);
    EXPECT_TRUE(mesh->clusters);
    zrgeometry_free(&mesh);
    EXPECT_EQ(zrsystemstate.reservecount, reserves);

    // Arrays in memory keep the mesh's own order and draw whole.
    zrglcaps.vertexbufferobject = 0;
    ASSERT_EQ(zrgeometry_load("grid.obj", &mesh, 0), 1);
    EXPECT_EQ(draw(band, 3), GridTriangles);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}
