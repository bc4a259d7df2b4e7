// The flight fixture of the aircraft tests: loads a shipped aircraft, stands it on a ground and
// flies it frame by frame under small autopilots that fly it as a pilot would.
#pragma once

#include "dynamics/contact.h"
#include "dynamics/flight.h"
#include "dynamics/rotor.h"
#include "engine/system/zrsystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

constexpr float Frame = 1.0f / 60;   // s
constexpr float Degree = 3.14159265f / 180;

class Aircraft : public ZrTempDir {
protected:
    void TearDown() override
    {
        ContactProbe = ContactProbeNone;
        ModelIsPellora = 0;
        if (f.a.dynamics) f.unload();
        ZrTempDir::TearDown();
    }
    void load(const std::string& name)
    {
        useground();
        ASSERT_TRUE(f.load(name, zrtest_readfile(zrtest_sourcedir() + "/data/aircraft/" + name + ".dns")));
    }
    // The ground the aircraft stands on: a flat one unless a scenery's.
    virtual void useground() { ContactProbe = ContactProbeFlatGround; }
    // Called before every frame, as the flight frame gathers the ground near the aircraft.
    virtual void beforeframe() {}
    // Standing on the ground at home, heading along home_heading (degrees clockwise from +x).
    void standing()
    {
        f.place(home, home_heading, 0);
        beforeframe();
        SimulationReset(&TheSimulation, &f.a);
    }
    // Frames for a time, the pilot setting the channels before each; false on a crash.
    bool fly(float seconds, const std::function<void()>& pilot = [] {})
    {
        for (int i = 0; i < int(seconds / Frame + 0.5f); i++) {
            pilot();
            beforeframe();
            f.frame(Frame);
            if (f.a.state & DynamicsCrashed) return false;
        }
        return true;
    }
    float pitch() const { return std::asin(std::clamp(f.forward().z, -1.0f, 1.0f)); }
    float roll() const { return f.rolldeg() * Degree; }
    vec3 rate() { return f.d()->body_angular_velocity; }
    float heading() const { return std::atan2(f.forward().y, f.forward().x); }
    // Elevator and ailerons holding a pitch attitude with the wings level.
    void holdattitude(float pitchtarget, float rolltarget = 0)
    {
        f.a.channels[2] = std::clamp(2.0f * (pitchtarget - pitch()) + 0.3f * rate().y, -1.0f, 1.0f);
        f.a.channels[1] = std::clamp(2.0f * (rolltarget - roll()) - 0.3f * rate().x, -1.0f, 1.0f);
    }
    int wheelsdown()
    {
        int n = 0;
        for (object* p = f.a.part_list; p; p = p->next)
            if (std::strcmp(p->TypeName(), "wheel") == 0 && static_cast<wheel*>(p)->friction_state) n++;
        return n;
    }
    // Frames with fixed channels until a crash ends the flight; the motion stays finite and
    // bounded throughout.
    void hold(float seconds, float channels, float speedlimit, float* highest)
    {
        for (int i = 0; i < int(seconds / Frame); i++) {
            for (int c = 0; c <= 6; c++) f.a.channels[c] = channels;
            beforeframe();
            f.frame(Frame);
            if (f.a.state & DynamicsCrashed) return;
            const vec3 p = f.position(), v = f.velocity();
            ASSERT_TRUE(vecfinite(p) && vecfinite(v) && vecfinite(f.d()->body_angular_velocity)) << i;
            ASSERT_LT(length(v), speedlimit) << i;
            ASSERT_LT(std::hypot(p.x - home.x, p.y - home.y), 1000) << i;
            *highest = std::max(*highest, p.z);
            for (object* part = f.a.part_list; part; part = part->next)
                ASSERT_TRUE(vecfinite(part->R) && vecfinite(part->X)) << part->Name;
        }
    }
    // The loaded aircraft dropped level with everything closed (it never comes back above where
    // it fell from), at full throttle from the ground, and with every channel at either end in
    // the air.
    void stabilitymatrix(const std::string& name)
    {
        for (float drop : {0.5f, 2.0f, 10.0f}) {
            standing();
            f.place(f.position() + vec3{0, 0, drop}, home_heading, 0);
            float highest = f.position().z;
            const float start = highest;
            hold(5, -1, 30, &highest);
            EXPECT_LT(highest, start + 0.05f) << drop;
            // Half a metre onto wheels or skids is a landing, not a crash.
            if (drop < 1) {
                EXPECT_FALSE(f.a.state & DynamicsCrashed) << drop;
            }
        }
        standing();
        float highest = 0;
        hold(10, 1, 80, &highest);
        for (float end : {1.0f, -1.0f}) {
            f.place(home + vec3{0, 0, 60}, home_heading, 15);
            hold(5, end, 80, &highest);
        }
    }
    ZrFlight f;
    vec3 home = {0, 0, 1};
    float home_heading = 0;
};

class Helicopter : public Aircraft {
protected:
    // Cyclic holding the disc level, the collective (or, for the fixed-pitch model, the
    // throttle) holding a height.
    void level()
    {
        f.a.channels[2] = std::clamp(1.5f * (0 - pitch()) + 0.3f * rate().y, -1.0f, 1.0f);
        f.a.channels[1] = std::clamp(1.5f * (0 - roll()) - 0.3f * rate().x, -1.0f, 1.0f);
    }
    void holdheight(float z, float base, float k = 0.15f, float damping = 0.1f)
    {
        f.a.channels[0] = std::clamp(base + k * (z - f.position().z) - damping * f.velocity().z, -1.0f, 1.0f);
    }
    // The pellora twice from the same seed: it lifts off on its throttle, holds a metre above
    // where it stood with its heading, and its gusts fly the same track both times.
    void pelloraliftsoffandrepeatsitsgusts()
    {
        auto flight = [&](std::vector<vec3>* track) {
            load("pellora");
            EXPECT_EQ(ModelIsPellora, 1);
            RotorGustState = {};
            zrsystem_seedrandom(1234);
            standing();
            const float floor = f.position().z, course = heading();
            bool ok = fly(10, [&] {
                holdheight(floor + 1.0f, 0.5f, 0.5f, 0.4f);
                level();
                track->push_back(f.position());
            });
            EXPECT_TRUE(ok);
            EXPECT_NEAR(f.position().z, floor + 1.5f, 1.0f);   // off the ground, under the ceiling
            EXPECT_LT(std::fabs(heading() - course), 5 * Degree);
            f.unload();
        };
        std::vector<vec3> first, second;
        flight(&first);
        flight(&second);
        ASSERT_EQ(first.size(), second.size());
        for (size_t i = 0; i < first.size(); i++) ASSERT_EQ(length(first[i] - second[i]), 0) << i;
    }
};
