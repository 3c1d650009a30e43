// The lamp fit on synthetic levels whose light was baked by hand: a sunlit terrain, a
// room around one point light, an emissive panel and a flat grey level.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "renderer_gl/ddgi/ddgi_emission.h"
#include "renderer_gl/ddgi/ddgi_fit.h"

namespace ddgi_test {
namespace {

// Builds levels whose lighting is known in advance and checks that the fit recovers it from the
// vertex colours alone. The helpers create faces, work out a normal for each and store a baked
// brightness in its corners; Level then builds the ray hierarchy over them. Lamp candidates are
// found first and written into the fit, and ddgi_fit_lamps then solves for powers, sun and ambient
// light. Up is -y throughout.
struct Level {
    std::vector<ddgi_face> faces;
    std::vector<ddgi_bvh_node> nodes;
    std::vector<ddgi_prim_ref> refs;
    // Call this once the faces are complete. The returned view points into the three vectors, so
    // the Level must outlive it, and adding a face afterwards can move the storage it refers to.
    ddgi_bvh_view view() {
        refs.resize(faces.size());
        // A binary tree with one face per leaf has 2n - 1 nodes, so this is enough room. Node 0 is
        // the root, which is why the next free node starts at 1.
        nodes.resize(2 * faces.size() + 1);
        ddgi_bvh_refs(faces.data(), int(faces.size()), refs.data());
        uint32_t next = 1;
        ddgi_bvh_build(nodes.data(), refs.data(), 0, 0, uint32_t(faces.size()), 0, &next);
        return ddgi_bvh_view{nodes.data(), refs.data(), faces.data()};
    }
};

using V3 = std::array<double, 3>;

// A face seen from the side of -(b - a) x (c - a), lit to `brightness` on every corner.
void add_face(std::vector<ddgi_face>& out, const V3& a, const V3& b, const V3& c, double brightness) {
    ddgi_face f{};
    const V3 corners[3] = {a, b, c};
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < 3; ++i) f.world[k][i] = float(corners[k][i]);
    // Brightness 1 is stored as byte 128 with a gamma of 2.2, so 0.5 becomes 93. Values above
    // about 4.55 saturate at 255, and negative ones are raised to 0 before the power.
    const double byte = std::min(255.0, std::round(128.0 * std::pow(std::max(brightness, 0.0), 1 / 2.2)));
    std::memset(f.colour, int(byte), sizeof f.colour);
    out.push_back(f);
}

V3 normal_of(const V3& a, const V3& b, const V3& c) {
    const V3 e1 = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, e2 = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    // The cross product is negated to match the side add_face treats as visible. The corners must
    // not lie on one line, or the length is 0.
    V3 n = {-(e1[1] * e2[2] - e1[2] * e2[1]), -(e1[2] * e2[0] - e1[0] * e2[2]), -(e1[0] * e2[1] - e1[1] * e2[0])};
    const double l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    for (double& x : n) x /= l;
    return n;
}
double dot(const V3& a, const V3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Direction i of a spiral of 96 over the sky, for i from 0 to 95. The upward part l climbs in
// equal steps from about 0.18 to just under 1, and r makes the vector unit length. For i = 40, l
// is 40.5 * 0.8263518 / 96 + 0.17364818 = 0.522, so y is -0.522.
V3 sun_candidate(int i) {
    const double l = (i + 0.5) * 0.8263518 / 96 + 0.17364818, r = std::sqrt(1 - l * l);
    return {r * std::sin(2.3999631 * i), -l, r * std::cos(2.3999631 * i)};
}

// Rolling ground (up is -y) of n x n cells, each lit by light(normal, centre).
template <typename Light>
void terrain(std::vector<ddgi_face>& out, int n, double step, double hills, Light light) {
    // The leading minus turns hills towards -y. With hills = 0 the ground is flat and the normals
    // are equal.
    auto height = [hills](double x, double z) { return -hills * std::sin(x / 700) * std::cos(z / 900); };
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const double x = i * step, z = j * step;
            const V3 p00 = {x, height(x, z), z}, p10 = {x + step, height(x + step, z), z},
                     p01 = {x, height(x, z + step), z + step},
                     p11 = {x + step, height(x + step, z + step), z + step};
            // Both triangles are wound so that normal_of points up, to -y; swapping two corners
            // would turn the face away from the sky and leave it with ambient light only.
            for (const auto& t : {std::array<V3, 3>{p00, p01, p10}, std::array<V3, 3>{p10, p01, p11}}) {
                const V3 c = {(t[0][0] + t[1][0] + t[2][0]) / 3, (t[0][1] + t[1][1] + t[2][1]) / 3,
                              (t[0][2] + t[1][2] + t[2][2]) / 3};
                add_face(out, t[0], t[1], t[2], light(normal_of(t[0], t[1], t[2]), c));
            }
        }
}

TEST(DdgiFit, ATerrainBakedFromSunFortyFindsIt) {
    Level level;
    const V3 sun = sun_candidate(40);
    // An ambient part of 0.15 plus a cosine term, without cast shadows, over 64 x 64 cells or 8192
    // faces.
    terrain(level.faces, 64, 100, 250, [&sun](const V3& n, const V3&) { return 0.15 + 1.2 * std::max(0.0, dot(n, sun)); });
    const ddgi_bvh_view bvh = level.view();
    const int count = int(level.faces.size());
    ddgi_fit fit{};
    fit.lamp_count = ddgi_fit_candidates(&bvh, level.faces.data(), count, fit.lamps, DDGI_FIT_LAMPS);
    ddgi_fit_lamps(&bvh, level.faces.data(), count, 1, nullptr, &fit);
    // A tolerance this small passes only if the fit settles on candidate 40 itself, not on a
    // neighbour in the spiral.
    for (int a = 0; a < 3; ++a) EXPECT_NEAR(fit.sun_direction[a], sun[a], 1e-5);
    EXPECT_GT(fit.sun_strength, 0.0f);
    EXPECT_EQ(fit.sun_from_hint, 0);
    // The share of the variance in brightness that the fit explains must exceed 95 %.
    EXPECT_GT(1.0 - fit.residual_variance / fit.total_variance, 0.95);
    EXPECT_GE(fit.ambient, 0.0f);
}

TEST(DdgiFit, ARoomAroundOnePointLightPutsItsStrongestLampNearest) {
    Level level;
    const V3 light = {1200, -2200, 900};
    auto lit = [&light](const V3& n, const V3& c) {
        const V3 L = {light[0] - c[0], light[1] - c[1], light[2] - c[2]};
        const double m2 = dot(L, L), cosine = dot(L, n) / std::sqrt(m2);
        // The 300 * 300 term keeps the falloff finite close to the lamp. On the floor straight
        // below, 2200 units away, this gives 0.05 + 4e6 / (90000 + 4840000), about 0.86.
        return 0.05 + 4e6 * std::max(0.0, cosine) / (300.0 * 300.0 + m2);
    };
    // A box 4000 x 3000 x 4000 seen from inside, in 250-unit quads.
    const double s = 250;
    for (int i = 0; i < 16; ++i)
        for (int j = 0; j < 16; ++j) {
            const double u = i * s, v = j * s;
            struct Quad {
                V3 a, b, c, d;
            };
            // Walls are 3000 high but also cut into 16 rows, so a wall quad is 250 wide and 187.5
            // high.
            const double h = j * 3000.0 / 16, h1 = (j + 1) * 3000.0 / 16;
            // The corner order differs from wall to wall so that the split into a, c, b and c, d,
            // b gives normals that point into the room. Facing outwards, a wall would get no light
            // from the lamp inside.
            const Quad quads[] = {
                {{u, 0, v}, {u + s, 0, v}, {u, 0, v + s}, {u + s, 0, v + s}},                         // floor
                {{u, -3000, v}, {u, -3000, v + s}, {u + s, -3000, v}, {u + s, -3000, v + s}},         // ceiling
                {{u, -h, 0}, {u, -h1, 0}, {u + s, -h, 0}, {u + s, -h1, 0}},                           // z = 0
                {{u, -h, 4000}, {u + s, -h, 4000}, {u, -h1, 4000}, {u + s, -h1, 4000}},               // z = 4000
                {{0, -h, u}, {0, -h, u + s}, {0, -h1, u}, {0, -h1, u + s}},                           // x = 0
                {{4000, -h, u}, {4000, -h1, u}, {4000, -h, u + s}, {4000, -h1, u + s}},               // x = 4000
            };
            for (const Quad& q : quads)
                for (const auto& t : {std::array<V3, 3>{q.a, q.c, q.b}, std::array<V3, 3>{q.c, q.d, q.b}}) {
                    const V3 c = {(t[0][0] + t[1][0] + t[2][0]) / 3, (t[0][1] + t[1][1] + t[2][1]) / 3,
                                  (t[0][2] + t[1][2] + t[2][2]) / 3};
                    add_face(level.faces, t[0], t[1], t[2], lit(normal_of(t[0], t[1], t[2]), c));
                }
        }
    const ddgi_bvh_view bvh = level.view();
    const int count = int(level.faces.size());
    ddgi_fit fit{};
    fit.lamp_count = ddgi_fit_candidates(&bvh, level.faces.data(), count, fit.lamps, DDGI_FIT_LAMPS);
    // With a single lamp, the strongest and the nearest would be the same one by definition.
    ASSERT_GT(fit.lamp_count, 1);
    ddgi_fit_lamps(&bvh, level.faces.data(), count, 1, nullptr, &fit);
    int strongest = 0, nearest = 0;
    double near = 1e300;
    for (int i = 0; i < fit.lamp_count; ++i) {
        const ddgi_fitted_lamp& l = fit.lamps[i];
        EXPECT_GE(l.power, 0.0f);
        if (l.power > fit.lamps[strongest].power) strongest = i;
        const V3 p = {l.position[0], l.position[1], l.position[2]};
        const V3 d = {p[0] - light[0], p[1] - light[1], p[2] - light[2]};
        // Squared distances are enough to rank the lamps.
        if (dot(d, d) < near) near = dot(d, d), nearest = i;
    }
    EXPECT_EQ(strongest, nearest);
    EXPECT_GT(fit.lamps[strongest].power, 0.0f);
    EXPECT_GE(fit.ambient, 0.0f);
}

TEST(DdgiFit, AnEmissivePanelGetsAnEmitter) {
    std::vector<ddgi_face> faces;
    add_face(faces, {0, 0, 0}, {0, -100, 0}, {100, 0, 0}, 0.2);
    add_face(faces, {5000, 0, 0}, {5000, -100, 0}, {5100, 0, 0}, 0.2);
    // Overwrites the baked grey with full white on the second face. The first stays at byte 62,
    // too dark to emit, so one emitter is expected from two faces.
    std::memset(faces[1].colour, 255, sizeof faces[1].colour);  // the panel
    std::vector<float> emission(faces.size() * 3);
    for (size_t i = 0; i < faces.size(); ++i) ddgi_face_emission(&faces[i], &emission[i * 3]);
    ddgi_fit fit{};
    ASSERT_EQ(ddgi_fit_emitters(faces.data(), emission.data(), 2, &fit, DDGI_EMITTERS), 1);
    // The emitter sits at the face's centroid: (5000 + 5000 + 5100) / 3 = 5033.33.
    EXPECT_NEAR(fit.lamps[0].position[0], 5100.0f / 3 + 10000.0f / 3, 1e-2);
    EXPECT_NEAR(fit.lamps[0].colour[1], 1.0f, 1e-5);
    EXPECT_FLOAT_EQ(fit.lamps[0].size, 60.0f);
    EXPECT_NEAR(fit.lamps[0].direction[2], -1.0f, 1e-5) << "facing the side it is seen from";
}

TEST(DdgiFit, AFlatGreyLevelHasNoSunWithoutAHint) {
    Level level;
    // All normals are equal here, so sunlight could not be told apart from ambient light. The fit
    // has to leave the sun at zero and put the whole brightness into the ambient term.
    terrain(level.faces, 100, 100, 0, [](const V3&, const V3&) { return 0.5; });
    ASSERT_EQ(level.faces.size(), 20000u);
    const ddgi_bvh_view bvh = level.view();
    ddgi_fit fit{};
    ddgi_fit_lamps(&bvh, level.faces.data(), 20000, 1, nullptr, &fit);
    // Every second one of the 20000 faces is sampled.
    EXPECT_EQ(fit.sample_count, 10000) << "step 2";
    EXPECT_EQ(fit.sun_strength, 0.0f);
    EXPECT_EQ(fit.sun_direction[1], 0.0f);
    // 0.5 was stored as byte 93, which reads back as (93 / 128) ^ 2.2, about 0.495, so the
    // tolerance has to cover the rounding.
    EXPECT_NEAR(fit.ambient, 0.5f, 0.01f);
    const float hint[4] = {0, -1, 0, 1};
    // The same fit is passed in again, still holding the first result, and the hint must replace
    // the zero sun in it.
    ddgi_fit_lamps(&bvh, level.faces.data(), 20000, 1, hint, &fit);
    EXPECT_EQ(fit.sun_from_hint, 1);
    EXPECT_EQ(fit.sun_direction[1], -1.0f);
    EXPECT_GE(fit.sun_strength, fit.ambient);
}

}  // namespace
}  // namespace ddgi_test
