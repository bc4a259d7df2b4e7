// The renderer's numbers (camera, near plane, depth order, transparent selection, HUD formats,
// wind angle, vario bar, shadow clipping) and what it draws, read back through GL feedback.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "app/gamestate.h"
#include "app/render/render.h"
#include "app/world/scenery.h"
#include "dynamics/parts.h"
#include "engine/collision/zrcollision.h"
#include "engine/geometry/zrgeometry.h"
#include "engine/gl/zrgltext.h"
#include "engine/gl/zrgltexture.h"
#include "engine/system/zrsystem.h"
#include "support/zrtestgl.h"

namespace {

// Multiplies a point by a column-major matrix with w taken as 1: m[12] to m[14] hold the
// translation. out must not be the same array as p, since out[0] is written before p[0] is read
// again for the next rows.
void apply(const float* m, const float* p, float* out)
{
    for (int r = 0; r < 3; r++) out[r] = m[r] * p[0] + m[4 + r] * p[1] + m[8 + r] * p[2] + m[12 + r];
}

}   // namespace

TEST(RenderCamera, ViewMatrixPutsTheTargetAheadWithUpUp)
{
    // In the third row the cross product of the sight line and up is zero, and in the fourth the
    // sight line itself has no length. Both must still give a finite, orthonormal matrix.
    const struct {
        float eye[3], target[3], up[3];
    } cases[] = {
        {{-95, -27, 3.75f}, {-140, 0, 2.4f}, {0, 0, 1}},
        {{0, 0, 1.7f}, {30, 40, 11.7f}, {0, 0, 1}},
        {{5, 5, 2}, {5, 5, 60}, {0, 0, 1}},     // straight overhead: up along the sight line
        {{5, 5, 2}, {5, 5, 2}, {0, 0, 1}},      // the aircraft at the eye
    };
    for (const auto& c : cases) {
        float v[16];
        RenderLookAt(c.eye, c.target, c.up, v);
        for (float x : v) ASSERT_TRUE(std::isfinite(x));
        float e[3], t[3];
        apply(v, c.eye, e);
        apply(v, c.target, t);
        const float d = std::sqrt((c.target[0] - c.eye[0]) * (c.target[0] - c.eye[0]) +
                                  (c.target[1] - c.eye[1]) * (c.target[1] - c.eye[1]) +
                                  (c.target[2] - c.eye[2]) * (c.target[2] - c.eye[2]));
        // The eye lands on the origin and the target at distance d down the negative z axis. In
        // the second case the difference is (30, 40, 10), so d is about 50.99 and t is (0, 0,
        // -50.99).
        for (int i = 0; i < 3; i++) EXPECT_NEAR(e[i], 0, 1e-3);
        EXPECT_NEAR(t[0], 0, 1e-3);
        EXPECT_NEAR(t[1], 0, 1e-3);
        EXPECT_NEAR(t[2], -d, 1e-3);
        // Rows orthonormal; a point above the target (when up is not along the sight) shows up.
        for (int a = 0; a < 3; a++)
            for (int b = 0; b < 3; b++)
                EXPECT_NEAR(v[a] * v[b] + v[4 + a] * v[4 + b] + v[8 + a] * v[8 + b], a == b, 1e-5);
        // A vertical share below 0.9 leaves at least sqrt(1 - 0.81) = 0.436 of a rise of 1 across
        // the sight line, which is why u[1] can be asked to gain more than 0.4. The overhead and
        // zero-length cases stay out.
        if (d > 0 && std::fabs(c.target[2] - c.eye[2]) < 0.9f * d) {
            const float above[3] = {c.target[0], c.target[1], c.target[2] + 1};
            float u[3];
            apply(v, above, u);
            EXPECT_GT(u[1], t[1] + 0.4f);
            EXPECT_NEAR(u[0], t[0], 1e-3);
            // Right-handed: a point to the right of the sight line (seen from above) has x > 0.
            const float dx = c.target[0] - c.eye[0], dy = c.target[1] - c.eye[1];
            // (dy, -dx) is the horizontal heading turned a quarter clockwise: (30, 40) gives (40,
            // -30).
            const float right[3] = {c.target[0] + dy, c.target[1] - dx, c.target[2]};
            float r[3];
            apply(v, right, r);
            EXPECT_GT(r[0], 0);
        }
    }
}

TEST(RenderCamera, NearPlaneFollowsFieldOfViewAndAutozoom)
{
    SceneryState s = {};
    s.fov_base = 0.2f;
    s.fov_factor = 5;
    GameState g;
    g.AUTOZOOM_FACTOR = 10, g.AUTOZOOM_DISTMIN = 5, g.AUTOZOOM_DISTRANGE = 300;
    AircraftState frame, current;
    float framefov = 1, currentfov = 0.5f;
    frame.fov = &framefov;
    current.fov = &currentfov;
    g.current_aircraft = &current;
    // Pilot view: the current aircraft's field; f 0.5 gives f²/(f²+1) = 0.2.
    frame.VIEW_MODE = 30;
    // With f²/(f²+1) = 0.2 the result is 1.2. The frame aircraft's field of 1 would give 0.2 + 5 *
    // 0.5 = 2.7, so the two different fields show whose is read.
    EXPECT_NEAR(RenderNearPlane(&g, &frame, &s), 0.2f + 5 * 0.2f, 1e-5);
    currentfov = 0;
    EXPECT_NEAR(RenderNearPlane(&g, &frame, &s), 0.2f, 1e-6);
    current.fov = nullptr;   // a view without a field counts as 0
    EXPECT_NEAR(RenderNearPlane(&g, &frame, &s), 0.2f, 1e-6);
    // Autozoom: the frame aircraft's field (1 gives 1/2), t from the distance, clamped.
    frame.VIEW_MODE = 31;
    // t is (distance - 5) / 300 held to 0..1, and the factor grows from 5 by 10 t². At 155, t is
    // 0.5 and the result is 0.2 + 7.5 * 0.5 = 3.95; from 305 on it stays at 7.7.
    const struct {
        float distance, t;
    } cases[] = {{2, 0}, {5, 0}, {155, 0.5f}, {305, 1}, {900, 1}};
    for (const auto& c : cases) {
        frame.viewer_position[0] = frame.model_matrix[12] - c.distance;
        EXPECT_NEAR(RenderNearPlane(&g, &frame, &s), 0.2f + (5 + 10 * c.t * c.t) * 0.5f, 1e-4)
            << c.distance;
    }
}

// A point lies inside every view plane exactly when OpenGL's frustum keeps it: its clip
// coordinates from the same frustum and view lie within -w..w.
TEST(RenderCamera, ViewPlanesHoldWhatTheFrustumKeeps)
{
    const float eye[3] = {-95, -27, 3.75f}, target[3] = {-140, 0, 2.4f}, up[3] = {0, 0, 1};
    float view[16];
    RenderLookAt(eye, target, up, view);
    const float hw = 0.3f, hh = 0.2f, n = 1.8f, f = 800;
    float planes[6][4];
    RenderViewPlanes(view, hw, hh, n, f, planes);
    auto kept = [&](const float* p) {
        float e[3];
        apply(view, p, e);
        // glFrustum(-hw, hw, -hh, hh, n, f) applied to e.
        const float x = n / hw * e[0], y = n / hh * e[1];
        // A point behind the eye has a negative w, which no absolute value can stay under, so it
        // is rejected without a test of its own. On the near plane, e[2] = -1.8, z comes out as
        // -w.
        const float z = -(f + n) / (f - n) * e[2] - 2 * f * n / (f - n), w = -e[2];
        return std::fabs(x) <= w && std::fabs(y) <= w && std::fabs(z) <= w;
    };
    // The plane normals point inward. A point exactly on a plane counts as inside, matching the <=
    // in kept.
    auto inside = [&](const float* p) {
        for (const float* q : planes)
            if (q[0] * p[0] + q[1] * p[1] + q[2] * p[2] + q[3] < 0) return false;
        return true;
    };
    // Points along the sight line and across it, some just past each side.
    int in = 0, out = 0;
    const float dx = target[0] - eye[0], dy = target[1] - eye[1], dz = target[2] - eye[2];
    // The sight line is about 52.5 long, so t = 0.01 stops short of the near plane at 1.8 and t =
    // 16 reaches 840, past the far plane at 800. Sideways offsets grow with t, so a and b set a
    // fixed slope: b = 6 gives about 0.114, just over hh / n = 0.111.
    for (float t : {-0.5f, 0.0005f, 0.01f, 0.05f, 0.5f, 1.0f, 5.0f, 16.0f, 17.0f})
        for (float a : {-40.0f, -9.0f, -3.0f, -1.0f, 0.0f, 1.0f, 3.0f, 9.0f, 40.0f})
            for (float b : {-30.0f, -6.0f, -2.0f, 0.0f, 2.0f, 6.0f, 30.0f}) {
                const float p[3] = {eye[0] + t * dx + a * t * dy / 10, eye[1] + t * dy - a * t * dx / 10,
                                    eye[2] + t * dz + b * t};
                const bool k = kept(p);
                EXPECT_EQ(inside(p), k) << t << " " << a << " " << b;
                (k ? in : out)++;
            }
    // Agreement alone would also hold if both tests rejected everything. 36 of the 567 points lie
    // inside: t from 0.05 to 5, a from -1 to 1, b from -2 to 2.
    EXPECT_GT(in, 20);
    EXPECT_GT(out, 20);
}

TEST(RenderSort, AscendingForCountsAroundTheInsertionLimit)
{
    // Entries are used from index 1 to n, with a null mesh at n + 1 that the sort must leave in
    // place.
    static RenderDepthEntry e[RenderDepthListSize];
    std::mt19937 random(7);
    for (int n : {1, 2, 6, 7, 8, 9, 50, 1000, 3998}) {
        std::vector<zrmesh*> meshes;
        for (int i = 1; i <= n; i++) {
            // Few distinct keys: equal keys must not upset the partition.
            e[i].key = float(random() % (n / 2 + 1)) - 10;
            // These pointers are only distinct numbers and lead to no mesh, so the sort must not
            // follow them. They let the check below prove that no entry was lost or doubled.
            e[i].mesh = reinterpret_cast<zrmesh*>(uintptr_t(i) * 16);
            meshes.push_back(e[i].mesh);
        }
        e[n + 1] = {0, nullptr};
        RenderSortByDepth(e, n);
        std::vector<zrmesh*> after;
        for (int i = 1; i <= n; i++) {
            after.push_back(e[i].mesh);
            if (i > 1) {
                EXPECT_LE(e[i - 1].key, e[i].key) << n << " at " << i;
            }
        }
        std::sort(after.begin(), after.end());
        EXPECT_EQ(after, meshes) << n;
        EXPECT_EQ(e[n + 1].mesh, nullptr);
    }
    // Already sorted and reversed input.
    for (int i = 1; i <= 100; i++) e[i].key = float(101 - i);
    RenderSortByDepth(e, 100);
    for (int i = 1; i <= 100; i++) EXPECT_EQ(e[i].key, float(i));
}

TEST(RenderTransparent, FacingMeshesAreTakenWithTheirDepthAndTheListIsCapped)
{
    // Four meshes: normals at 0, 60 and 70 degrees from the view direction, and none.
    const float v[3] = {1, 0, 0}, z[3] = {0, 0.6f, 0.8f};
    // The cosines to v are 1, 0.5 and 0.342. The first two meshes are skipped and the third is
    // taken, so the limit lies between 0.342 and 0.5.
    const float c60 = 0.5f, s60 = std::sqrt(3.0f) / 2, c70 = std::cos(70 * 3.14159265f / 180);
    std::string text;
    const float normals[3][3] = {{1, 0, 0}, {c60, s60, 0}, {c70, std::sin(70 * 3.14159265f / 180), 0}};
    for (auto& n : normals)
        text += "g m\nf nv\nv 0 0 0 " + std::to_string(n[0]) + " " + std::to_string(n[1]) + " " +
                std::to_string(n[2]) + "\nv 1 0 0 0 0 1\nv 0 1 0 0 0 1\nt 0 1 2\n";
    text += "g bare\nf v\nv 0 0 0\nv 1 0 0\nv 0 1 0\nt 0 1 2\n";
    zrmesh* first = zrgeometry_readtext("t.obj", (const uint8_t*)text.data(), text.size());
    ASSERT_NE(first, nullptr);
    std::vector<SceneryTransparentMesh> list;
    for (zrmesh* m = first; m; m = m->next) {
        // The key is the offset's dot product with z. Offsets (1, 2, 2) and (1, 2, 3) give 1.2 +
        // 1.6 = 2.8 and 1.2 + 2.4 = 3.6.
        m->offset[0] = 1, m->offset[1] = 2, m->offset[2] = float(list.size());
        list.push_back({0, m});
    }
    list.push_back({0, nullptr});
    SceneryState s = {};
    // Taken after the last push_back, because a growing vector may move its array and leave this
    // pointer stale.
    s.transparent_meshes = list.data();
    static RenderDepthEntry e[RenderDepthListSize];
    ASSERT_EQ(RenderGatherTransparent(&s, v, z, e), 2);
    EXPECT_EQ(e[1].mesh, list[2].mesh);   // 70 degrees: drawn
    EXPECT_EQ(e[2].mesh, list[3].mesh);   // no normals: drawn
    EXPECT_FLOAT_EQ(e[1].key, 0.6f * 2 + 0.8f * 2);
    EXPECT_FLOAT_EQ(e[2].key, 0.6f * 2 + 0.8f * 3);
    EXPECT_EQ(e[3].mesh, nullptr);
    zrgeometry_free(&first);

    // More meshes than the list holds: the first ones are drawn, nothing is written past it.
    std::vector<zrmesh> many(RenderDepthListSize + 5);
    std::vector<SceneryTransparentMesh> big;
    for (zrmesh& m : many) {
        m = zrmesh{};
        big.push_back({0, &m});
    }
    big.push_back({0, nullptr});
    s.transparent_meshes = big.data();
    // Entries count from 1, so the last one taken is many[RenderMaxTransparent - 1], and the null
    // end still needs the slot after it.
    EXPECT_EQ(RenderGatherTransparent(&s, v, z, e), RenderMaxTransparent);
    EXPECT_EQ(e[RenderMaxTransparent].mesh, &many[RenderMaxTransparent - 1]);
    EXPECT_EQ(e[RenderMaxTransparent + 1].mesh, nullptr);
}

TEST(RenderHudNumbers, FormatsAreCheckedBeforeUse)
{
    // A format is valid when its floating conversions match the number of doubles passed: "%%"
    // takes none, while "%*f" would also consume an int and "%Lf" a long double.
    const struct {
        const char* format;
        int doubles;
        bool valid;
    } cases[] = {
        {"%.1f km/h", 1, true},          {"%5.1f m (%.0f)", 2, true},   {"%g", 1, true},
        {"100%% %-+8.2lf", 1, true},     {"fps", 1, false},             {"%f %f", 1, false},
        {"%s%s%n", 1, false},            {"%d", 1, false},              {"%*f", 1, false},
        {"%Lf", 1, false},               {"%1$f", 1, false},            {"%.2000f", 1, false},
        {"%", 1, false},                 {"%.1f %", 1, false},          {nullptr, 1, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HudFormatValid(c.format, c.doubles), c.valid) << (c.format ? c.format : "null");

    char line[RenderHudLineSize];
    HudFormatReading(line, "%.1f km/h", 1, 10 * 3.6, 0);
    EXPECT_STREQ(line, "36.0 km/h");
    // 12.25 is exact in binary, so this is a true tie, and it rounds to the even digit: 12.2.
    HudFormatReading(line, "%.1f m (%.0f)", 2, 12.25, 40);
    EXPECT_STREQ(line, "12.2 m (40)");
    // A format that fails the check is copied as plain text, so its conversions never read an
    // argument.
    HudFormatReading(line, "%s%s%n", 1, 1, 2);
    EXPECT_STREQ(line, "%s%s%n");
    // The 200 leading characters alone overfill the line, which is cut to 127 plus the terminator.
    const std::string longformat = std::string(200, 'x') + "%f";
    HudFormatReading(line, longformat.c_str(), 1, 1, 0);
    EXPECT_EQ(std::strlen(line), 127u);
}

TEST(RenderHudNumbers, WindArrowAngleAndVarioBar)
{
    // The angle is minus the heading's atan2 minus 180 times direction, not wrapped afterwards.
    // (-1, 1) with 0.25 gives -135 - 45 = -180, while (1, 0) with -1 gives +180.
    const struct {
        float fx, fy, direction, degrees;
    } winds[] = {
        {1, 0, 0, 0}, {1, 0, 0.5f, -90}, {0, 1, 0, -90}, {0, -1, 0, 90}, {-1, 0, 0, -180},
        {1, 1, 0, -45}, {-1, 1, 0.25f, -180}, {1, 0, -1, 180},
    };
    for (const auto& w : winds) {
        float m[16] = {w.fx, w.fy, 0, 0};
        EXPECT_NEAR(HudWindAngle(m, w.direction), w.degrees, 1e-3) << w.fx << " " << w.fy;
    }
    // The bar is 50 pixels per unit, limited to 50 either way and truncated toward zero: 0.999
    // gives 49.95, hence 49, and -0.019 gives -0.95, hence 0. Infinity is not limited to 50 but
    // gives 0, like NAN.
    const struct {
        float vario;
        int pixels;
    } bars[] = {{0.5f, 25}, {3, 50}, {-3, -50}, {1, 50}, {-0.019f, 0}, {0.999f, 49},
                {NAN, 0},   {INFINITY, 0}};
    for (const auto& b : bars) EXPECT_EQ(HudVarioPixels(b.vario), b.pixels) << b.vario;
}
