// Collision queries on small scenes: ground height and normal, the contact probe's hits,
// gathering near a point and under it, bounded lists, and a freed tree.
#include <gtest/gtest.h>

#include <cmath>

#include "dynamics/parts.h"
#include "engine/system/zrsystem.h"
#include "scene.h"
#include "support/zrtest.h"

namespace {

zrcollisionworld& W = zrcollision_world;

class CollisionQuery : public ZrCollisionTest {};

ContactRecord segment(vec3 a, vec3 b)
{
    ContactRecord r;
    r.point_a = a;
    r.point_b = b;
    r.hits = 7;
    return r;
}

TEST_F(CollisionQuery, GroundHeightOfASlopeAndOfARoof)
{
    scene s;
    // A slope z = 1 + x / 10 + y / 20 over 0..40, and a flat roof at z = 3 over 50..60.
    s.triangles.push_back({0, 0, 1, 40, 0, 5, 40, 40, 7});
    s.triangles.push_back({0, 0, 1, 40, 40, 7, 0, 40, 3});
    s.square(50, 0, 60, 10, 3);
    s.build(2);

    struct {
        float p[3];
        float height;
        float normal[3];
    } cases[] = {
        {{20, 10, 6.5f}, 3.5f, {-0.0993808f, -0.0496904f, 0.993808f}},   // above the slope
        {{55, 5, 3.5f}, 3, {0, 0, 1}},                    // 0.5 m above the roof
        {{55, 5, 3}, 0, {0, 0, 1}},                       // on the roof: it does not count
        {{55, 5, 2}, 0, {0, 0, 1}},                       // below the roof
        {{20, 10, 3}, 0, {0, 0, 1}},                      // below the slope
        {{-5, 10, 50}, 0, {0, 0, 1}},                     // outside the world in x
        // The slope's highest corner is more than 1 m above the point: the area is not
        // listed and the height falls to the ground square's.
        {{5, 39, 4}, 0, {0, 0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.p[0] << "," << c.p[1] << "," << c.p[2]);
        float n[3] = {9, 9, 9};
        EXPECT_NEAR(zrcollision_groundheight(&W, c.p, n), c.height, 1e-4);
        for (int k = 0; k < 3; k++) EXPECT_NEAR(n[k], c.normal[k], 1e-5);
        EXPECT_EQ(W.querypoint[2], c.p[2] + 1);
    }
    const float p[3] = {20, 10, 10};
    EXPECT_NEAR(zrcollision_groundheight(&W, p, nullptr), 3.5f, 1e-4);
}

TEST_F(CollisionQuery, GroundBelowZeroGivesZeroAndUp)
{
    scene s;
    s.square(0, 0, 10, 10, -2);
    s.build(1);
    const float p[3] = {5, 5, 1};
    float n[3];
    EXPECT_EQ(zrcollision_groundheight(&W, p, n), 0);
    EXPECT_EQ(n[2], 1);
}

TEST_F(CollisionQuery, TheProbeFindsCrossingsWithTheirSideDepthAndSurface)
{
    scene s;
    s.square(0, 0, 10, 10, 1);
    // A post that makes the world tall enough to hold the query box's upper corners.
    s.triangles.push_back({9, 9, 0, 10, 9, 0, 10, 9, 10});
    s.build(1);
    const float p[3] = {5, 5, 1};
    zrcollision_gather(&W, p, 2);

    struct {
        const char* name;
        vec3 a, b;
        int hits;
        float normalz, depth;
    } cases[] = {
        {"down through the face", {3, 6, 1.5f}, {3, 6, 0.5f}, 1, 1, 0.5f},
        {"up through the face", {3, 6, 0.25f}, {3, 6, 2}, 1, -1, 0.75f},
        {"along the face", {2, 3, 1}, {8, 9, 1}, 0, 0, 0},
        {"ending on the face", {3, 6, 2}, {3, 6, 1}, 0, 0, 0},
        {"beside the face", {12, 5, 2}, {12, 5, 0}, 0, 0, 0},
        {"through the face and the ground square", {3, 6, 1.5f}, {3, 6, -0.5f}, 2, 1, 0.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ContactRecord r = segment(c.a, c.b);
        zrcollision_probe(&W, &r);
        ASSERT_EQ(r.hits, c.hits);
        if (!c.hits) continue;
        // The ground square is first in the list: in the last case it is the first hit.
        const int k = c.hits == 2 ? 1 : 0;
        EXPECT_FLOAT_EQ(r.hit_normal[k].z, c.normalz);
        EXPECT_EQ(r.hit_normal[k].x, 0);
        EXPECT_FLOAT_EQ(r.hit_depth[k], c.depth);
        EXPECT_EQ(r.hit_surface[k], (int32_t)zrcollision_surfacescenery);
        if (c.hits == 2) {
            EXPECT_EQ(r.hit_surface[0], (int32_t)zrcollision_surfaceground);
            EXPECT_FLOAT_EQ(r.hit_depth[0], 1.5f);
        }
    }

    // Every record of the list is probed, the last one included.
    ContactRecord last = segment({3, 6, 1.5f}, {3, 6, 0.5f});
    ContactRecord first = segment({50, 50, 5}, {50, 50, 4});
    first.next = &last;
    zrcollision_probe(&W, &first);
    EXPECT_EQ(first.hits, 0);
    EXPECT_EQ(last.hits, 1);
}

TEST_F(CollisionQuery, TheFirstTwoCrossingsInListOrderAreKept)
{
    scene s;
    s.square(0, 0, 10, 10, 3);
    s.square(0, 0, 10, 10, 2);
    s.square(0, 0, 10, 10, 1);
    s.build(1);
    const float p[3] = {5, 5, 2};
    zrcollision_gather(&W, p, 2);
    ContactRecord r = segment({3, 6, 0.5f}, {3, 6, 3.5f});
    zrcollision_probe(&W, &r);
    ASSERT_EQ(r.hits, 2);
    // Not the nearest two: the list's first two, the planes at 3 and 2 m.
    EXPECT_FLOAT_EQ(r.hit_depth[0], 2.5f);
    EXPECT_FLOAT_EQ(r.hit_depth[1], 1.5f);
    EXPECT_FLOAT_EQ(r.hit_normal[0].z, -1);
}

TEST_F(CollisionQuery, GatherVisitsTheLeavesOfTheBoxCornersAndFiltersByDistance)
{
    scene s;
    for (int i = 0; i < 30; i++) s.square(float(i), 0, float(i) + 1, 1, 1);
    s.triangles.push_back({10, 5, 1, 20, 5, 1, 15, 8, 1});   // across x = 15
    s.triangles.push_back({29, 0, 0, 30, 0, 0, 30, 0, 10});  // a post: the world is 10 m tall
    s.build(1);
    ASSERT_NE(W.nodes[0].low, nullptr);
    const float split = W.nodes[0].low->max[0];
    ASSERT_EQ(split, 15);

    // A point straddling the split plane: both pieces of the crossing triangle.
    const float p[3] = {15, 6, 1.2f};
    zrcollision_gather(&W, p, 1);
    EXPECT_EQ(W.querymin[2], p[2] - 1);
    int pieces = 0, count = 0;
    bool ground = false;
    for (zrcollisionarea** a = W.candidates; *a; a++, count++) {
        if (*a == &zrcollision_groundquad) ground = true;
        else if ((*a)->centre[1] > 4) pieces++;
    }
    EXPECT_EQ(pieces, 2);
    EXPECT_FALSE(ground);   // the box stays above z = 0

    // 1.5 m above the squares, within their spheres but beyond the radius from their plane.
    const float above[3] = {5, 0.5f, 2.5f};
    zrcollision_gather(&W, above, 1);
    EXPECT_EQ(W.candidates[0], nullptr);

    // Near the floor, far from every area: only the ground square.
    const float q[3] = {25, 30, 0.5f};
    zrcollision_gather(&W, q, 1);
    EXPECT_EQ(W.candidates[0], &zrcollision_groundquad);
    EXPECT_EQ(W.candidates[1], nullptr);
    // Above the floor and outside the world: nothing.
    const float r[3] = {100, 100, 50};
    zrcollision_gather(&W, r, 1);
    EXPECT_EQ(W.candidates[0], nullptr);
}

TEST_F(CollisionQuery, ShadowAreasFaceUpwardAndLieBelowThePoint)
{
    scene s;
    s.square(0, 0, 10, 10, 2);     // floor
    s.square(0, 0, 10, 10, 20);    // a ceiling above the point
    s.triangles.push_back({0, 0, 5, 0, 10, 5, 0, 10, 8});   // a wall
    s.square(4, 30, 6, 32, 1.5f);  // a floor far away in y
    s.build(1);
    const float p[3] = {5, 5, 10};
    zrcollision_gathershadow(&W, p, 1);
    int floor = 0, other = 0;
    ASSERT_EQ(W.shadowareas[0], &zrcollision_groundquad);
    for (zrcollisionarea** a = W.shadowareas + 1; *a; a++) ((*a)->maxz == 2 ? floor : other)++;
    EXPECT_EQ(floor, 2);
    EXPECT_EQ(other, 0);

    // Top corners above the world box: the ground square only.
    const float high[3] = {5, 5, 30};
    zrcollision_gathershadow(&W, high, 1);
    EXPECT_EQ(W.shadowareas[0], &zrcollision_groundquad);
    EXPECT_EQ(W.shadowareas[1], nullptr);
}

TEST_F(CollisionQuery, ListsStopAtTheirLastPlace)
{
    scene s;
    for (int i = 0; i < 1600; i++) s.square(0, 0, 10, 10, 1 + float(i) * 1e-3f);
    s.build(1000);   // one leaf of 3200 areas
    ASSERT_EQ(W.maxareas, 3200);
    // 2200 areas lie within 0.55 m of the point's height, 2000 below it.
    const float p[3] = {5, 5, 2};
    zrcollision_gather(&W, p, 0.55f);
    zrcollision_gathershadow(&W, p, 0.55f);
    int n = 0;
    while (W.candidates[n]) n++;
    EXPECT_EQ(n, zrcollision_listsize - 1);
    n = 0;
    while (W.shadowareas[n]) n++;
    EXPECT_EQ(n, zrcollision_listsize - 1);
    // The highest surface below the point still counts though it lies beyond the list's end.
    const float above[3] = {5, 5, 2.7f};
    EXPECT_NEAR(zrcollision_groundheight(&W, above, nullptr), 1 + 1599e-3f, 1e-4);
}

TEST_F(CollisionQuery, AFreedTreeIsNeitherReadNorDescended)
{
    scene s;
    s.square(0, 0, 10, 10, 1);
    s.build(1);
    const float p[3] = {5, 5, 1};
    zrcollision_gather(&W, p, 2);
    zrcollision_gathershadow(&W, p, 2);
    zrcollision_free(&W);
    EXPECT_EQ(W.candidates[0], nullptr);
    EXPECT_EQ(W.shadowareas[0], nullptr);
    ContactRecord r = segment({3, 6, 1.5f}, {3, 6, 0.5f});
    zrcollision_probe(&W, &r);   // under ASan: no read of the released areas
    EXPECT_EQ(r.hits, 0);

    zrcollision_gather(&W, p, 2);
    EXPECT_EQ(W.candidates[0], &zrcollision_groundquad);
    EXPECT_EQ(W.candidates[1], nullptr);
    zrcollision_gathershadow(&W, p, 2);
    EXPECT_EQ(W.shadowareas[1], nullptr);
    float n[3];
    EXPECT_EQ(zrcollision_groundheight(&W, p, n), 0);
    EXPECT_EQ(n[2], 1);
}

}   // namespace
