// Hand-made scenes for the collision tests: triangles fed to the build directly.
#pragma once

#include <array>
#include <vector>

#include "engine/collision/zrcollision.h"
#include "support/zrtest.h"

using tri = std::array<float, 9>;

struct scene {
    std::vector<tri> triangles;

    static void each(void* context, zrcollisiontrianglesink sink, void* user)
    {
        for (const tri& t : ((scene*)context)->triangles) sink(user, &t[0], &t[3], &t[6]);
    }
    // Two triangles, counter-clockwise seen from above, covering x0..x1, y0..y1 at height z.
    void square(float x0, float y0, float x1, float y1, float z)
    {
        triangles.push_back({x0, y0, z, x1, y0, z, x1, y1, z});
        triangles.push_back({x0, y0, z, x1, y1, z, x0, y1, z});
    }
    void build(float cube = 1, zrcollisionworld* w = &zrcollision_world)
    {
        const zrcollisionsource source{this, each};
        const float c[3] = {cube, cube, cube};
        zrcollision_build(w, &source, c);
    }
};

// The leaves of the tree in fill order.
inline void leaves(zrcollisionnode* node, std::vector<zrcollisionnode*>* out)
{
    if (node->low) {
        leaves(node->low, out);
        leaves(node->high, out);
    } else {
        out->push_back(node);
    }
}

// A collision test in its own folder that leaves the module as it found it: the world's tree
// freed, the default ground and the prefilter switch back to what they were.
class ZrCollisionTest : public ZrTempDir {
protected:
    int32_t groundready = 0;
    int32_t prefilter = 1;
    void SetUp() override
    {
        ZrTempDir::SetUp();
        groundready = zrcollision_groundquadready;
        prefilter = zrcollision_prefilter;
    }
    void TearDown() override
    {
        zrcollision_free(&zrcollision_world);
        zrcollision_groundquadready = groundready;
        zrcollision_prefilter = prefilter;
        ZrTempDir::TearDown();
    }
};
