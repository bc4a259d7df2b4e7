/*
 * Loads models from small text files and checks what the loader leaves in the aircraft, the
 * simulation and the shared globals. A test writes or names a model, loads it through the flight
 * harness, inspects the resulting dynamics system and unloads it again. Unloading must hand every
 * block back to the model pool, which several tests check last. The application's hooks and the
 * simulation are global, so what one test leaves set can reach the next.
 */
#include "dynamics/flight.h"
#include "dynamics/loadqueue.h"
#include "dynamics/modelpool.h"
#include "dynamics/wind.h"
#include "modeltest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Only the hooks are cleared here; each test unloads its own model. A mesh hook left installed
// would run its check for a part list in tests whose model has none.
class Loader : public ZrTempDir {
protected:
    void TearDown() override
    {
        ModelLoaderSetHooks(nullptr, nullptr);
        ZrTempDir::TearDown();
    }
    ZrFlight f;
};

TEST_F(Loader, LoadsTheNamedModelWithItsBodyAndFreesAllOfIt)
{
    // Non-zero channels beforehand show which ones loading clears: 0 to 15 become 0, 16 to 31 keep
    // 0.5.
    for (int c = 0; c < 32; c++) f.a.channels[c] = 0.5f;
    ASSERT_TRUE(f.load("glider", zrtest_sampleglider()));
    dynamicsystem* d = f.d();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(TheSimulation.current, d);
    EXPECT_EQ(d->aircraft_state, &f.a);
    EXPECT_EQ(f.a.part_list, d->parts);
    EXPECT_STREQ(d->parts->Name, "body");
    EXPECT_FLOAT_EQ(d->mass, 0.6f);
    EXPECT_FLOAT_EQ(d->inertia[0], 0.05f);          // row X
    EXPECT_NEAR(d->inverse_inertia[10], 1 / 0.09f, 1e-3f);  // row ZT
    EXPECT_FLOAT_EQ(d->density, 1.22f);
    EXPECT_EQ(d->state, DynamicsFlying);
    EXPECT_EQ(d->forward.x, 1);
    EXPECT_EQ(d->side.y, 1);
    EXPECT_EQ(d->world_to_body[10], 1);
    // The centre of gravity's record comes first (the end of the list), then two for each of
    // the five skid points.
    int records = 0;
    for (ContactRecord* r = d->contact_table.contact_list; r; r = r->next) records++;
    EXPECT_EQ(records, 11);
    // New records go in at the head of the list, so the first one made is its tail.
    EXPECT_EQ(d->contact_table.contacts[0].next, nullptr);
    EXPECT_EQ(d->contact_table.BumpGrid[5][5], 1.0f);
    EXPECT_FLOAT_EQ(TheWind.direction, 1.7f);
    EXPECT_FLOAT_EQ(TheWind.speed, 1.0f);
    for (int c = 0; c < 32; c++) EXPECT_EQ(f.a.channels[c], c < 16 ? 0.0f : 0.5f) << c;
    // Every part is initialised: the frame's fourth row.
    for (object* p = d->parts; p; p = p->next) EXPECT_EQ(p->ww, 1) << p->Name;

    f.unload();
    EXPECT_TRUE(zrtest_poolisempty());
    EXPECT_EQ(f.a.dynamics, nullptr);
    EXPECT_EQ(f.a.part_list, nullptr);
    EXPECT_EQ(TheSimulation.current, nullptr);
    // A second free does nothing.
    f.unload();
    EXPECT_TRUE(zrtest_poolisempty());
}

// Of two matching dummies the later one wins, so the mass is 3 and not 2. The wing has the type
// but the wrong class, and the last dummy has no type, so their 9 and 11 are ignored. YT fills the
// second row of four, whose middle element is index 5.
TEST_F(Loader, BodyDataComesFromTheLastDummyOfType6Only)
{
    const std::string text =
        "// DNS FILE\n"
        "dummy a;\na.Type = 6;\na.M = 2;\na.Expo = 0.5;\n"
        "dummy b;\nb.Type = 6;\nb.M = 3;\nb.Expo = 0.25;\nb.YT = ( 0 7 0 );\n"
        "wing c;\nc.Type = 6;\nc.M = 9;\n"
        "dummy e;\ne.M = 11;\n";
    ASSERT_TRUE(f.load("m", text));
    EXPECT_EQ(f.d()->mass, 3);
    EXPECT_EQ(f.d()->expo, 0.25f);
    EXPECT_EQ(f.d()->inverse_inertia[5], 7);
    f.unload();
    EXPECT_TRUE(zrtest_poolisempty());
}

TEST_F(Loader, AModelWithoutABodyOrFileLoadsButCannotFly)
{
    // The name is set directly because load() would write the file. A failed load still allocates
    // a dynamics system, so the caller must unload it; with mass 0 the first frame ends in a crash
    // without moving the aircraft.
    std::snprintf(f.a.name, sizeof f.a.name, "missing");
    EXPECT_FALSE(LoadAircraftModel(&TheSimulation, &f.a));
    ASSERT_NE(f.d(), nullptr);
    EXPECT_EQ(f.a.part_list, nullptr);
    EXPECT_EQ(f.d()->mass, 0);
    f.place({0, 0, 100}, 0, 10);
    f.frame(0.02f);
    EXPECT_EQ(f.a.state, DynamicsCrashed);
    EXPECT_EQ(f.position().z, 100);
    f.unload();
    EXPECT_TRUE(zrtest_poolisempty());
}

TEST_F(Loader, PelloraAndUh1dInAnyCaseAreMarked)
{
    const struct {
        const char* name;
        int32_t pellora;
    } cases[] = {{"UH1D", 1}, {"Pellora", 1}, {"pellora", 1}, {"uh1d2", 0}, {"glider", 0}, {"", 0}};
    for (auto c : cases) {
        // Start from the opposite value, so a load that leaves the flag alone fails in either
        // direction.
        ModelIsPellora = 1 - c.pellora;
        std::snprintf(f.a.name, sizeof f.a.name, "%s", c.name);
        LoadAircraftModel(&TheSimulation, &f.a);
        EXPECT_EQ(ModelIsPellora, c.pellora) << c.name;
        f.unload();
    }
}

// The hooks are lambdas without captures, so what they record has to live outside the test.
std::vector<AircraftState*> loadobjcalls;
std::vector<int32_t> queuecodes;

TEST_F(Loader, CallsTheApplicationsHooksForTheMeshAndTheSoundList)
{
    loadobjcalls.clear();
    queuecodes.clear();
    ModelLoaderSetHooks(
        [](AircraftState* a) -> int32_t {
            loadobjcalls.push_back(a);
            // The parts are read before the mesh is loaded.
            EXPECT_NE(a->part_list, nullptr);
            return 0;
        },
        [](SoundCommand* list) {
            for (int i = 0; i < LoadQueueRows; i++) {
                queuecodes.push_back(list[i].code);
                if (list[i].code == SoundEnd) break;
            }
        });
    // A cursor left over from earlier use must not matter: the list still has its end mark in the
    // first row.
    LoadQueueCursor = 7;
    ASSERT_TRUE(f.load("glider", zrtest_sampleglider()));
    EXPECT_EQ(loadobjcalls, std::vector<AircraftState*>{&f.a});
    EXPECT_EQ(queuecodes, std::vector<int32_t>{SoundEnd});   // no part of the glider sounds
    f.unload();
}

}   // namespace
