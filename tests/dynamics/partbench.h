// A bare dynamicsystem for the force model tests: level at the origin, at rest, with the
// centre of gravity's contact record taken, the globals that parts share cleared, and parts
// that the test owns linked into its list.
#pragma once

#include "dynamics/engine.h"
#include "dynamics/loadqueue.h"
#include "dynamics/modelloader.h"
#include "dynamics/partforce.h"
#include "dynamics/rotor.h"
#include "dynamics/simulation.h"
#include "dynamics/vecmath.h"
#include "engine/audio/zrsound.h"

#include <gtest/gtest.h>

#include <cmath>

#include <memory>
#include <vector>

struct ZrPartBench {
    std::unique_ptr<dynamicsystem> owned = std::make_unique<dynamicsystem>();
    dynamicsystem& d = *owned;
    std::vector<std::shared_ptr<void>> parts;   // each deleted as its own class
    zrsoundslot slot;

    ZrPartBench()
    {
        d.forward = {1, 0, 0};
        d.side = {0, 1, 0};
        d.up = {0, 0, 1};
        DynamicSystemBuildMatrices(&d);
        d.density = DynamicsAirDensity;
        d.mass = 1;
        InteractionClear(&d.contact_table);
        InteractionAddContact(&d.contact_table, vec3{}, vec3{});
        for (float& c : ControlChannels) c = 0;
        HeadingLockActive = 0;
        SharedEngineSpeed = 0;
        RotorRelaxRate = 0;
        ModelIsPellora = 0;
        LoadQueueRewind();
    }
    ~ZrPartBench() { ModelIsPellora = 0; }

    // Appends a part to the end of the list (the order in which they step).
    template <class P>
    P* add(const char* name)
    {
        auto owned_part = std::make_shared<P>();
        P* p = owned_part.get();
        parts.push_back(owned_part);
        std::snprintf(p->Name, sizeof p->Name, "%s", name);
        object** tail = &d.parts;
        while (*tail) tail = &(*tail)->next;
        *tail = p;
        return p;
    }
    void init()
    {
        for (object* p = d.parts; p; p = p->next) p->Init(&d);
        for (object* p = d.parts; p; p = p->next) p->Reset(&d);
    }
    // One substep of the parts alone: accumulators cleared, every part advanced in order, or
    // only the one part given.
    void advance(float dt, object* only = nullptr)
    {
        d.body_force = d.body_torque = {};
        LoadQueueRewind();
        for (object* p = d.parts; p; p = p->next)
            if (!only || p == only) p->Advance(&d, dt);
        LoadQueueEnd();
    }
    // Rows of the LoadQueue that apply this slot's settings.
    int applied() const
    {
        int n = 0;
        for (int i = 0; i < LoadQueueRows && LoadQueue[i].code != SoundEnd; i++)
            if (LoadQueue[i].code == SoundApply && LoadQueue[i].subject == &slot) n++;
        return n;
    }
};

inline ::testing::AssertionResult zrtest_vecnear(vec3 a, vec3 b, float tolerance)
{
    if (std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance && std::fabs(a.z - b.z) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") is not within "
                                         << tolerance << " of (" << b.x << ", " << b.y << ", " << b.z << ")";
}
#define EXPECT_VEC_NEAR(a, b, tolerance) EXPECT_TRUE(zrtest_vecnear((a), (b), (tolerance)))
