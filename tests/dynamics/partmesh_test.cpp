// Meshes bound to parts at load: generated drawn-only parts, frames made orthonormal, vertices
// re-expressed in the part's frame.
#include "dynamics/flight.h"
#include "engine/geometry/zrgeometry.h"
#include "modeltest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace {

int32_t loadobj(AircraftState* a)
{
    char path[160];
    std::snprintf(path, sizeof path, "aircraft/%s.obj", a->name);
    return zrgeometry_load(path, &a->meshes, 0);
}

// One triangle of "nv" vertices: position, then normal.
std::string mesh(const std::string& name, const std::string& v0 = "2 0 0 0 0 1")
{
    return "g " + name + "\nf nv\nv " + v0 + "\nv 0 1 0 0 0 1\nv 0 0 1 0 0 1\nt 0 1 2\n";
}

class PartMesh : public ZrTempDir {
protected:
    void SetUp() override
    {
        ZrTempDir::SetUp();
        ModelLoaderSetHooks(loadobj, nullptr);
    }
    void TearDown() override
    {
        f.unload();
        zrgeometry_free(&f.a.meshes);
        EXPECT_TRUE(zrtest_poolisempty());
        ModelLoaderSetHooks(nullptr, nullptr);
        ZrTempDir::TearDown();
    }
    object* part(const char* name)
    {
        for (object* p = f.a.part_list; p; p = p->next)
            if (std::strcmp(p->Name, name) == 0) return p;
        return nullptr;
    }
    ZrFlight f;
};

TEST_F(PartMesh, UnclaimedMeshesBecomeDrawnPartsAtTheFrontOfTheList)
{
    const std::string longname(40, 'k');
    zrtest_writefile("aircraft/m.obj", mesh("") + mesh("") + mesh("canopy") + mesh("wing1") + mesh(longname));
    ASSERT_TRUE(f.load("m", zrtest_sampleglider() + "wing wing1;\nwing1.Z = ( 0 0 1 );\nwing1.X = ( 1 0 0 );\n"));
    std::string order;
    for (object* p = f.a.part_list; p; p = p->next) order += std::string(p->TypeName()) + " " + p->Name + "\n";
    EXPECT_EQ(order.substr(0, order.find("dummy")), "puregraphic " + longname.substr(0, 31) +
                                                       "\npuregraphic canopy\npuregraphic Graphic001\n"
                                                       "puregraphic Graphic000\n");
    // Both the unnamed meshes and their parts take the generated names.
    EXPECT_STREQ(f.a.meshes->name, "Graphic000");
    EXPECT_STREQ(f.a.meshes->next->name, "Graphic001");
    // Every generated part holds its mesh, the cut name too; the file's wing1 holds its own.
    for (object* p = f.a.part_list; std::strcmp(p->TypeName(), "puregraphic") == 0; p = p->next) {
        ASSERT_NE(p->mesh, nullptr) << p->Name;
        EXPECT_EQ(std::string(p->mesh->name).substr(0, 31), p->Name);
        EXPECT_EQ(p->X.x, 1);
        EXPECT_EQ(p->Z.z, 1);
    }
    EXPECT_EQ(part("wing1")->mesh, f.a.meshes->next->next->next);
    EXPECT_EQ(part("body")->mesh, nullptr);
}

TEST_F(PartMesh, ABoundPartIsMadeOrthonormalAndItsMeshMovesIntoItsFrame)
{
    zrtest_writefile("aircraft/m.obj", mesh("flapL", "2 0 1 1 0 0") + mesh("bad") + mesh("rud", "2 1 3 0.48 0.64 0.6"));
    const std::string parts = "flap flapL;\nflapL.X = ( 2 0 0.5 );\nflapL.Y = ( 7 7 7 );\nflapL.Z = ( 0 0 3 );\n"
                              "flapL.R = ( 1 0 0 );\n"
                              "graphic loose;\nloose.X = ( 2 0 0.5 );\nloose.Z = ( 0 0 3 );\n"
                              "graphic bad;\nbad.X = ( 1 0 0 );\nbad.Z = ( 2 0 0 );\n"
                              "graphic rud;\nrud.X = ( 1 0 0 );\nrud.Z = ( 0 1 0 );\nrud.R = ( 1 0 0 );\n";
    ASSERT_TRUE(f.load("m", zrtest_sampleglider() + parts));
    object* p = part("flapL");
    ASSERT_NE(p->mesh, nullptr);
    // Z leads: Z = (0, 0, 1); Y = Z x X normalised = (0, 1, 0); X = Y x Z = (1, 0, 0).
    EXPECT_EQ(p->Z.z, 1);
    EXPECT_EQ(p->Y.y, 1);
    EXPECT_EQ(p->Y.x, 0);
    EXPECT_EQ(p->X.x, 1);
    EXPECT_EQ(p->X.z, 0);
    // Vertex (2, 0, 1) relative to R = (1, 0, 0) in that frame.
    float v[3], n[3];
    zrgeometry_getvertexposition(p->mesh, 0, v);
    EXPECT_FLOAT_EQ(v[0], 1);
    EXPECT_FLOAT_EQ(v[2], 1);
    zrgeometry_getvertexnormal(p->mesh, 0, n);
    EXPECT_FLOAT_EQ(n[0], 1);

    // A turned frame (Z along the aircraft's y): X = (1, 0, 0), Y = Z x X = (0, 0, -1). Position
    // and normal are both given in it, the position from R.
    object* r = part("rud");
    ASSERT_NE(r->mesh, nullptr);
    const float position[3] = {1, -3, 1}, normal[3] = {0.48f, -0.6f, 0.64f};
    zrgeometry_getvertexposition(r->mesh, 0, v);
    zrgeometry_getvertexnormal(r->mesh, 0, n);
    for (int i = 0; i < 3; i++) {
        EXPECT_NEAR(v[i], position[i], 1e-6f) << "position " << i;
        EXPECT_NEAR(n[i], normal[i], 1e-6f) << "normal " << i;
    }

    // Without a mesh the frame stays exactly as the file gave it.
    EXPECT_EQ(part("loose")->X.x, 2);
    EXPECT_EQ(part("loose")->X.z, 0.5f);
    EXPECT_EQ(part("loose")->Z.z, 3);

    // Z along X gives no frame: frame and mesh are left alone rather than filled with NaN.
    object* b = part("bad");
    ASSERT_NE(b->mesh, nullptr);
    EXPECT_EQ(b->Z.x, 2);
    zrgeometry_getvertexposition(b->mesh, 0, v);
    EXPECT_EQ(v[0], 2);
    EXPECT_TRUE(std::isfinite(v[1]) && std::isfinite(v[2]));
}

TEST_F(PartMesh, WithoutAMeshFileNothingIsBoundOrGenerated)
{
    ASSERT_TRUE(f.load("glider", zrtest_sampleglider()));
    EXPECT_EQ(f.a.meshes, nullptr);
    EXPECT_STREQ(f.a.part_list->Name, "body");
    for (object* p = f.a.part_list; p; p = p->next) EXPECT_EQ(p->mesh, nullptr);
}

}   // namespace
