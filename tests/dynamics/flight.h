// A flight harness for the dynamics tests: loads a model the way the program does (from
// "aircraft/<name>.dns" in the working directory), places it and runs frames.
#pragma once

#include "dynamics/modelloader.h"
#include "dynamics/simulation.h"
#include "dynamics/vecmath.h"
#include "support/zrtest.h"

#include <cmath>
#include <string>

inline std::string zrtest_sampleglider()
{
    return zrtest_readfile(zrtest_sourcedir() + "/data/aircraft/glider.dns");
}

struct ZrFlight {
    AircraftState a;

    // Writes aircraft/<name>.dns into the working directory and loads it.
    bool load(const std::string& name, const std::string& text)
    {
        zrtest_writefile("aircraft/" + name + ".dns", text);
        std::snprintf(a.name, sizeof a.name, "%s", name.c_str());
        return LoadAircraftModel(&TheSimulation, &a);
    }
    void unload() { FreeAircraftModel(&TheSimulation, &a); }
    dynamicsystem* d() { return a.dynamics; }

    // Level at a heading (degrees clockwise from +x), flying along the nose at speed (m/s).
    void place(vec3 p, float headingdeg, float speed)
    {
        const float h = headingdeg * 3.14159265f / 180;
        const vec3 f = {std::cos(h), -std::sin(h), 0}, s = {std::sin(h), std::cos(h), 0}, u = {0, 0, 1};
        const vec3 cols[4] = {f, s, u, p};
        for (int c = 0; c < 4; c++) {
            a.pose_rows[0 * 4 + c] = cols[c].x;
            a.pose_rows[1 * 4 + c] = cols[c].y;
            a.pose_rows[2 * 4 + c] = cols[c].z;
        }
        a.velocity[0] = speed * f.x;
        a.velocity[1] = speed * f.y;
        a.velocity[2] = 0;
        a.ground_height = 0;
        a.ground_normal[0] = a.ground_normal[1] = 0;
        a.ground_normal[2] = 1;
        SimulationSetPose(&TheSimulation, &a);
    }

    // One frame as the flight frame runs it.
    void frame(float dt)
    {
        a.dt = dt;
        SimulationStep(&TheSimulation, &a);
    }

    vec3 position() const { return {a.pose_rows[3], a.pose_rows[7], a.pose_rows[11]}; }
    vec3 velocity() const { return {a.velocity[0], a.velocity[1], a.velocity[2]}; }
    vec3 forward() const { return {a.pose_rows[0], a.pose_rows[4], a.pose_rows[8]}; }
    vec3 side() const { return {a.pose_rows[1], a.pose_rows[5], a.pose_rows[9]}; }
    float rolldeg() const { return std::atan2(side().z, a.pose_rows[10]) * 180 / 3.14159265f; }

    // Kinetic (translation and rotation) plus potential energy, joules.
    double energy()
    {
        dynamicsystem* s = d();
        const vec3 v = s->velocity, w = s->body_angular_velocity;
        const vec3 Iw = MatrixTurn(s->inertia, w);
        return 0.5 * s->mass * dot(v, v) + 0.5 * dot(w, Iw) + s->mass * DynamicsGravity * s->position.z;
    }
};
