// Collision tree build on hand-made scenes: leaves, splits and clipped pieces, the ground
// square, the counts the reserves are sized by, scenes that must not split for ever, the
// prefiltered build against the plain one, and the path through a real geometry file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>

#include "engine/geometry/zrgeometry.h"
#include "engine/system/zrsystem.h"
#include "scene.h"
#include "support/zrtest.h"

namespace {

zrcollisionworld& W = zrcollision_world;

class CollisionBuild : public ZrCollisionTest {};

// Every area's numbers are finite, its corners (the edge planes' points) lie inside its leaf
// and inside all of its own edge planes.
void expectsoundareas(zrcollisionworld* w)
{
    std::vector<zrcollisionnode*> all;
    leaves(w->nodes, &all);
    int32_t areas = 0, planes = 0;
    for (zrcollisionnode* leaf : all) {
        for (zrcollisionarea* a = leaf->arealist; a; a = a->next) {
            areas++;
            ASSERT_TRUE(std::isfinite(a->distance) && std::isfinite(a->radius));
            for (zrcollisionplane* e = a->edges; e; e = e->next) {
                planes++;
                for (int k = 0; k < 3; k++) {
                    ASSERT_TRUE(std::isfinite(e->normal[k]) && std::isfinite(e->point[k]));
                    EXPECT_GE(e->point[k], leaf->min[k] - 1e-3f);
                    EXPECT_LE(e->point[k], leaf->max[k] + 1e-3f);
                }
                for (zrcollisionplane* f = a->edges; f; f = f->next)
                    EXPECT_GE(f->normal[0] * e->point[0] + f->normal[1] * e->point[1] +
                                  f->normal[2] * e->point[2],
                              f->distance - 1e-3f);
            }
        }
    }
    EXPECT_EQ(areas, w->areacount);
    EXPECT_EQ(planes, w->planecount);
    EXPECT_EQ(w->areacursor, w->areas + w->areacount);
    EXPECT_EQ(w->planecursor, w->edgeplanes + w->planecount);
    EXPECT_LE(w->nodecount, (int32_t)zrcollision_maxnodes);
    // After the build only the tree is kept: no triangles, and a node block of the nodes in use
    // whose links (children, each node's chain of six faces) all point into it.
    EXPECT_EQ(w->tris, nullptr);
    EXPECT_EQ(w->nodecursor, w->nodes + w->nodecount);
    for (zrcollisionnode* n = w->nodes; n < w->nodecursor; n++) {
        for (zrcollisionnode* child : {n->low, n->high}) {
            if (!child) continue;
            EXPECT_TRUE(child > n && child < w->nodecursor);
        }
        int faces = 0;
        for (const zrcollisionplane* f = n->faces; f; f = f->next, faces++)
            ASSERT_EQ(f, &n->faces[faces]);
        EXPECT_EQ(faces, 6);
    }
}

TEST_F(CollisionBuild, OneTriangleHighUpIsOneLeafInABoxThatReachesTheOrigin)
{
    scene s;
    s.triangles.push_back({2, 3, 10, 6, 3, 10, 2, 7, 12});
    s.build(1);
    ASSERT_NE(W.nodes, nullptr);
    EXPECT_EQ(W.trianglecount, 1);
    EXPECT_EQ(W.nodecount, 1);
    EXPECT_EQ(W.areacount, 1);
    EXPECT_EQ(W.planecount, 3);
    EXPECT_EQ(W.maxareas, 1);
    EXPECT_EQ(W.maxdepth, 1);
    const float min[3] = {0, 0, 0}, max[3] = {6, 7, 12};
    for (int k = 0; k < 3; k++) {
        EXPECT_EQ(W.min[k], min[k]);
        EXPECT_EQ(W.max[k], max[k]);
        EXPECT_EQ(W.minleafsize[k], W.size[k]);
    }
    zrcollisionarea* a = W.nodes[0].arealist;
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->next, nullptr);
    EXPECT_EQ(a->surface, (int32_t)zrcollision_surfacescenery);
    // The normal of (c1 - c0) x (c2 - c0), and the running midpoint of the corners.
    const float n[3] = {0, -1 / std::sqrt(5.0f), 2 / std::sqrt(5.0f)};
    for (int k = 0; k < 3; k++) EXPECT_NEAR(a->normal[k], n[k], 1e-6);
    EXPECT_FLOAT_EQ(a->centre[0], 3);
    EXPECT_FLOAT_EQ(a->centre[1], 5);
    EXPECT_FLOAT_EQ(a->centre[2], 11);
    EXPECT_EQ(a->minz, 10);
    EXPECT_EQ(a->maxz, 12);
    EXPECT_FLOAT_EQ(a->distance, n[1] * 3 + n[2] * 10);
    // Edge normals point into the triangle.
    const float inside[3] = {3, 4, 10.5f};
    EXPECT_TRUE(zrcollision_insidearea(a, inside));

    EXPECT_TRUE(zrcollision_groundquadready);
    EXPECT_EQ(zrcollision_groundquad.surface, (int32_t)zrcollision_surfaceground);
    EXPECT_EQ(zrcollision_groundquad.distance, 0);
    const float sea[3] = {-99000, 99000, 0};
    EXPECT_TRUE(zrcollision_insidearea(&zrcollision_groundquad, sea));

    for (const char* line : {"zrcollision:  omin=(0.0,0.0,0.0)  omax=(6.0,7.0,12.0)",
                             "zrcollision:  otnmaxareas=1  otnminsize=(6.000,7.000,12.000)",
                             "zrcollision:  total mem=", "zrcollision:  time="})
        EXPECT_NE(zrtest_logline(line), nullptr) << line;
    EXPECT_LT(zrtest_logline("zrcollision:  otnmaxareas"), zrtest_logline("zrcollision:  total mem"));
}

// n small triangles spread over a 100 m square.
scene spread(int n)
{
    scene s;
    for (int i = 0; i < n; i++) {
        const float x = 10.0f * float(i % 10) + 1, y = 10.0f * float(i / 10) + 1;
        s.triangles.push_back({x, y, 1, x + 2, y, 1, x, y + 2, 1});
    }
    return s;
}

TEST_F(CollisionBuild, FortyNinePiecesStayInOneLeafAndFiftySplit)
{
    spread(49).build(1);
    EXPECT_EQ(W.nodecount, 1);
    EXPECT_EQ(W.nodes[0].areacount, 49);
    EXPECT_EQ(W.maxareas, 49);
    zrcollision_free(&W);

    spread(50).build(1);
    EXPECT_GT(W.nodecount, 1);
    EXPECT_EQ(W.areacount, 50);
    EXPECT_LT(W.maxareas, 50);
    // The world is 93 x 43 x 1: the first split halves x.
    zrcollisionnode& root = W.nodes[0];
    ASSERT_NE(root.low, nullptr);
    EXPECT_EQ(root.low->max[0], 46.5f);
    EXPECT_EQ(root.high->min[0], 46.5f);
    EXPECT_EQ(root.high->max[1], 43);
    EXPECT_EQ(root.zsplit, 0);
    expectsoundareas(&W);
    // The tree holds its nodes in a block of their size, not the whole pool.
    zrsystem_reportreserves();
    const std::string nodes = "zrsystem:  colloctn=" +
                              std::to_string(W.nodecount * (int32_t)sizeof(zrcollisionnode)) + " bytes";
    EXPECT_NE(zrtest_logline(nodes.c_str()), nullptr) << nodes;
    EXPECT_EQ(zrtest_logline("zrsystem:  triangles="), nullptr);
}

TEST_F(CollisionBuild, ATriangleAcrossTheSplitPlaneIsStoredAsAPieceInEachHalf)
{
    scene s = spread(60);
    // Across x = 46.5, the root's split plane.
    s.triangles.push_back({36, 20, 0.5f, 56, 20, 0.5f, 46, 40, 0.5f});
    s.build(1);
    expectsoundareas(&W);
    int pieces = 0, wide = 0;
    std::vector<zrcollisionnode*> all;
    leaves(W.nodes, &all);
    for (zrcollisionnode* leaf : all)
        for (zrcollisionarea* a = leaf->arealist; a; a = a->next)
            if (a->minz == 0.5f) {
                pieces++;
                int corners = 0;
                for (zrcollisionplane* e = a->edges; e; e = e->next) corners++;
                EXPECT_GE(corners, 3);
                EXPECT_TRUE(leaf->max[0] <= 46.5f || leaf->min[0] >= 46.5f);
                if (corners >= 4) wide++;
            }
    EXPECT_GE(pieces, 2);
    EXPECT_GE(wide, 1);   // a triangle cut by a box keeps 4 or more corners
}

TEST_F(CollisionBuild, APieceThatOnlyTouchesABoxIsNoArea)
{
    // A triangle meets the box x <= 10 only along its edge at x = 10.
    scene s;
    s.triangles.push_back({10, 0, 0, 20, 0, 0, 10, 10, 0});
    s.triangles.push_back({0, 0, 0, 1, 0, 0, 0, 1, 0});
    s.build(1);
    zrcollisionnode box = {};
    box.min[0] = -10, box.max[0] = 10, box.max[1] = 10, box.max[2] = 1;
    zrcollision_initnode(&W, &box);
    float out[zrcollision_maxcorners][3];
    tri t = s.triangles[0];
    EXPECT_EQ(zrcollision_clip(&box, (const float(*)[3])t.data(), out), 0);
    t = s.triangles[1];
    EXPECT_EQ(zrcollision_clip(&box, (const float(*)[3])t.data(), out), 3);
}

// Scenes that split without end when read literally: each must finish inside the node pool
// with sound areas.
TEST_F(CollisionBuild, ScenesThatCouldSplitForEverEnd)
{
    struct testcase {
        const char* name;
        scene s;
        float cube[3];
    };
    std::vector<testcase> cases;

    scene fan;   // 60 triangles meeting at the origin
    for (int i = 0; i < 60; i++) {
        const float a = float(i) * 6.2831853f / 60, b = float(i + 1) * 6.2831853f / 60;
        fan.triangles.push_back({0, 0, 0, 10 * std::cos(a), 10 * std::sin(a), 1,
                                 10 * std::cos(b), 10 * std::sin(b), 1});
    }
    cases.push_back({"fan, cube 0", fan, {0, 0, 0}});

    scene tall;   // 10 x 20 x 5 with cube (1, 100, 100): only x may split
    for (int i = 0; i < 60; i++) {
        const float x = float(i % 10), y = float(i / 10) * 3;
        tall.triangles.push_back({x, y, 0, x + 1, y, 5, x, y + 2, 2});
    }
    tall.triangles.push_back({0, 20, 0, 10, 20, 0, 10, 20, 5});
    cases.push_back({"no axis", tall, {1, 100, 100}});

    scene flat;   // zero-area triangles: points and lines
    for (int i = 0; i < 60; i++) {
        const float x = float(i);
        flat.triangles.push_back({x, 0, 0, x, 0, 0, x, 0, 0});
        flat.triangles.push_back({x, 0, 0, x + 1, 1, 1, x + 2, 2, 2});
    }
    cases.push_back({"zero area", flat, {0, 0, 0}});

    scene stack;   // 60 copies of one triangle
    for (int i = 0; i < 60; i++) stack.triangles.push_back({0, 0, 0, 1, 0, 0, 0, 1, 0});
    cases.push_back({"stacked, cube 0", stack, {0, 0, 0}});

    for (testcase& c : cases) {
        SCOPED_TRACE(c.name);
        zrsystem_resetlog();
        const zrcollisionsource source{&c.s, scene::each};
        zrcollision_build(&W, &source, c.cube);
        ASSERT_NE(W.nodes, nullptr);
        expectsoundareas(&W);
        for (zrcollisionarea* a = W.areas; a < W.areas + W.areacount; a++)
            for (int k = 0; k < 3; k++) ASSERT_FALSE(std::isnan(a->normal[k]));
        zrcollision_free(&W);
    }
}

TEST_F(CollisionBuild, ASceneryTooLargeForTheNodePoolKeepsEvenLeaves)
{
    // 90 000 triangles over 1 km: about 2000 leaves of up to 49 pieces would need more nodes
    // than the pool holds.
    scene s;
    for (int j = 0; j < 212; j++)
        for (int i = 0; i < 212; i++)
            s.square(-500 + 4.7f * float(i), -500 + 4.7f * float(j), -500 + 4.7f * float(i + 1),
                     -500 + 4.7f * float(j + 1), 1 + 0.01f * float((i * 7 + j * 3) % 11));
    s.build(1);
    EXPECT_NE(zrtest_logline("zrcollision:  node pool full"), nullptr);
    EXPECT_EQ(W.nodecount, (int32_t)zrcollision_maxnodes - 1);
    // Every region was split about as far as every other.
    EXPECT_LT(W.maxareas, 200);
    EXPECT_EQ(W.areacursor, W.areas + W.areacount);
    const float p[3] = {480, 480, 2};
    EXPECT_GT(zrcollision_groundheight(&W, p, nullptr), 1);
}

TEST_F(CollisionBuild, NoStaticTrianglesStillGivesTheGroundSquare)
{
    scene empty;
    empty.build(1);
    EXPECT_NE(zrtest_logline("zrcollision:  no triangles"), nullptr);
    EXPECT_EQ(W.nodes, nullptr);
    EXPECT_TRUE(zrcollision_groundquadready);
    const float p[3] = {5, 5, 0.5f};
    zrcollision_gather(&W, p, 1);
    EXPECT_EQ(W.candidates[0], &zrcollision_groundquad);
    EXPECT_EQ(W.candidates[1], nullptr);
    float n[3] = {};
    EXPECT_EQ(zrcollision_groundheight(&W, p, n), 0);
    EXPECT_EQ(n[2], 1);
}

void expectsametree(zrcollisionworld* a, zrcollisionworld* b)
{
    ASSERT_EQ(a->nodecount, b->nodecount);
    ASSERT_EQ(a->areacount, b->areacount);
    ASSERT_EQ(a->planecount, b->planecount);
    EXPECT_EQ(a->maxareas, b->maxareas);
    EXPECT_EQ(a->maxdepth, b->maxdepth);
    for (int32_t i = 0; i < a->nodecount; i++) {
        const zrcollisionnode &x = a->nodes[i], &y = b->nodes[i];
        ASSERT_EQ(std::memcmp(x.min, y.min, sizeof x.min), 0);
        ASSERT_EQ(std::memcmp(x.max, y.max, sizeof x.max), 0);
        ASSERT_EQ(x.areacount, y.areacount);
        ASSERT_EQ(x.edgecount, y.edgecount);
        ASSERT_EQ(x.arealist ? x.arealist - a->areas : -1, y.arealist ? y.arealist - b->areas : -1);
    }
    for (int32_t i = 0; i < a->areacount; i++) {
        const zrcollisionarea &x = a->areas[i], &y = b->areas[i];
        // Everything but the pointers, to the bit.
        ASSERT_EQ(std::memcmp(&x, &y, offsetof(zrcollisionarea, edges)), 0) << "area " << i;
        ASSERT_EQ(x.edges - a->edgeplanes, y.edges - b->edgeplanes);
    }
    for (int32_t i = 0; i < a->planecount; i++)
        ASSERT_EQ(std::memcmp(&a->edgeplanes[i], &b->edgeplanes[i], offsetof(zrcollisionplane, next)), 0);
}

TEST_F(CollisionBuild, ThePrefilterGivesExactlyThePlainBuildsTree)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> coord(-300, 300), small(-20, 20), height(0, 40);
    static zrcollisionworld plain, fast;
    for (int round = 0; round < 6; round++) {
        scene s;
        for (int i = 0; i < 600; i++) {
            // Small and large triangles, some shared corners, some exactly on box planes.
            const float x = coord(random), y = coord(random), z = height(random);
            const float r = round % 2 ? 60 : 5;
            s.triangles.push_back({x, y, z, x + r * small(random) / 20, y + small(random), z,
                                   x, y + r * small(random) / 20, z + small(random) / 4});
            if (i % 50 == 0) s.triangles.push_back({0, 0, 0, x, y, z, x, 0, 0});
        }
        const float cube[3] = {round < 3 ? 4.0f : 0.5f, 4, round < 3 ? 4.0f : 1.0f};
        const zrcollisionsource source{&s, scene::each};
        zrcollision_prefilter = 0;
        zrcollision_build(&plain, &source, cube);
        zrcollision_prefilter = 1;
        zrcollision_build(&fast, &source, cube);
        SCOPED_TRACE(round);
        EXPECT_GT(plain.nodecount, 20);
        expectsametree(&plain, &fast);
        zrcollision_free(&plain);
        zrcollision_free(&fast);
    }
}

class CollisionFile : public ZrCollisionTest {};

void eachgeometry(void* context, zrcollisiontrianglesink sink, void* user)
{
    zrcollision_eachmeshtriangle((zrmesh*)context, sink, user);
}

TEST_F(CollisionFile, TrianglesComeFromAGeometryFileAndBadIndicesAreLeftOut)
{
    zrtest_writefile("ground.obj",
                     "g ground\nf v\n"
                     "v 0 0 1\nv 10 0 1\nv 10 10 1\nv 0 10 1\n"
                     "t 0 1 2\nt 0 2 3\n"
                     "g roof\nf nv\n"
                     "v 2 2 3 0 0 1\nv 4 2 3 0 0 1\nv 4 4 3 0 0 1\n"
                     "t 0 1 2\n"
                     "q 3 0 1 2\n");
    zrmesh* geometry = nullptr;
    ASSERT_EQ(zrgeometry_load("ground.obj", &geometry, 0), 1);
    ASSERT_NE(geometry, nullptr);
    // An index beyond the mesh's vertices (as a damaged file could hold) is not read.
    geometry->triangleindices[4] = 1000;
    const zrcollisionsource source{geometry, eachgeometry};
    const float cube[3] = {1, 1, 1};
    zrcollision_build(&W, &source, cube);
    EXPECT_EQ(W.trianglecount, 2);
    const float p[3] = {3, 2.5f, 5};
    float n[3];
    EXPECT_FLOAT_EQ(zrcollision_groundheight(&W, p, n), 3);
    const float q[3] = {2, 8, 5};
    EXPECT_FLOAT_EQ(zrcollision_groundheight(&W, q, n), 0);   // its triangle was left out
    const float r[3] = {8, 2, 5};
    EXPECT_FLOAT_EQ(zrcollision_groundheight(&W, r, n), 1);
    zrcollision_free(&W);
    zrgeometry_free(&geometry);
}

}   // namespace
