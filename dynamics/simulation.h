// The flight dynamics of one aircraft: the rigid body moved by its parts' forces, with gravity,
// wind and thermals, the contact table and the crash detector, reached through the entry points
// on TheSimulation, each with the aircraft's AircraftState.
#pragma once

#include "dynamics/aircraftstate.h"
#include "dynamics/lanes.h"
#include "dynamics/parts.h"

#include <cstdint>

extern simulation TheSimulation;

// The channels as the parts see them: refreshed from the record every step, then shaped by the
// stick exponent and the slew limits; gyros write 9, 11 and 12.
extern float ControlChannels[ControlChannelCount];
// The slewed values of channels 4 and 5, kept between frames.
extern float ChannelSlew[2];
extern int32_t HeadingLockActive;

enum {
    DynamicsFlying = 2,
    DynamicsOnGround = 4,
    DynamicsCrashed = 1,          // bit 0
    DynamicsCrashedSpecial = 9,   // bits 0 and 3: water
};

inline constexpr float DynamicsMaxStep = 0.05f;           // s per frame
inline constexpr float DynamicsMaxHeight = 460.0f;        // m, for placing
inline constexpr float DynamicsMaxAngularSpeed = 20.0f;   // rad/s; faster is a crash
inline constexpr float DynamicsAirDensity = 1.22f;        // kg/m3
inline constexpr float DynamicsGravity = 9.81f;           // m/s2
inline constexpr float DynamicsLaunchSpeed = 20.0f;       // m/s along the nose
inline constexpr float DynamicsLaunchHeight = 2.0f;       // m above the present pose

// Put the aircraft exactly at the record's pose and velocity.
void SimulationSetPose(simulation* s, AircraftState* a);
// Put the aircraft at the record's position and heading, level, at rest, settled on the ground.
void SimulationReset(simulation* s, AircraftState* a);
// Hand launch from the present pose.
void SimulationLaunch(simulation* s, AircraftState* a);
// Advance by the record's dt: at most DynamicsMaxStep (written back), in max(1, floor(1000 dt))
// equal substeps.
void SimulationStep(simulation* s, AircraftState* a);

// A model that can be integrated: positive finite mass, finite inertia tensors.
bool DynamicSystemFlyable(const dynamicsystem* d);
// The orientation matrices from forward, side and up.
void DynamicSystemBuildMatrices(dynamicsystem* d);
void DynamicSystemResetParts(dynamicsystem* d);
void DynamicSystemStorePose(dynamicsystem* d, AircraftState* a);
void DynamicSystemSubstep(dynamicsystem* d, float h);

// The contact table.
void InteractionClear(interaction* table);
// The index of the record taken, or -1 when all 64 are taken.
int32_t InteractionAddContact(interaction* table, vec3 a, vec3 b);
// The same for a sweep, whose point_b is where its point_a was a substep before.
int32_t InteractionAddSweep(interaction* table, vec3 a, vec3 b);
void InteractionResetBumps(interaction* table);
// Lowers both points of every record of the list by the bump height under point_a; the end
// point_b of a sweep by the bump height under point_b.
void InteractionApplyBumps(interaction* table);

// The flat parts of the bump grid as a step began (no part changes the grid during a step),
// so that a record that stays in one of them from one substep to the next needs no look-up:
// which cells are flat, and for each record by its place in the contact list a box of first
// points (x and y from lo to hi) over flat cells, which a sweep's second point must lie in too.
// Which cell a point lies in is arithmetic alone, so a box holds for any record while the grid
// stays the same.
inline constexpr int InteractionFlatCells = BumpGridSize - 1;   // cells a side
struct InteractionFlats {
    float grid[BumpGridSize][BumpGridSize];
    uint32_t flatrows[InteractionFlatCells];   // bit j of row i: the cell (i, j) is flat
    lanes lo[InteractionContacts], hi[InteractionContacts];   // x, y, z, unused
    bool made = false;
};
// Takes the table's grid; the boxes made for another grid are dropped.
void InteractionPrepareFlats(InteractionFlats* flats, const interaction* table);
// InteractionApplyBumps with the flats prepared for the table's present grid: the same result.
void InteractionApplyBumpsWithin(interaction* table, InteractionFlats* flats);

// The seam where the collision probe fills the records: it tests the segment point_a to point_b
// of every record of the list and sets hits, hit_normal, hit_depth and hit_surface. Until the
// collision module registers its probe, every record reports no hit (free air).
using ContactProbeFunction = void (*)(ContactRecord* list);
extern ContactProbeFunction ContactProbe;
void ContactProbeNone(ContactRecord* list);
// The probe over one level ground, the plane z = 0, with the probe's rules: a segment that
// crosses it (touching does not count) hits once, the normal pointing to point_a's side, the
// depth that of point_a. For tools and tests that need a ground without a scenery.
void ContactProbeFlatGround(ContactRecord* list);
