// Both hierarchy builds answer every ray as a brute-force Moeller-Trumbore over all faces
// does; the build's edge cases and the texels of faces and nodes.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "renderer_gl/ddgi/ddgi_bvh.h"

namespace ddgi_test {
namespace {

// The reference answer, worked out in double precision. A determinant near zero means that the ray
// runs parallel to the face, which is then skipped; its sign is not tested, so both sides of a
// face count. u and v place the hit inside the triangle, and t must lie strictly between tmin and
// tmax.
bool brute_hit(const std::vector<ddgi_face>& faces, const float o[3], const float d[3], float tmin, float tmax) {
    for (const ddgi_face& f : faces) {
        double e1[3], e2[3], s[3];
        for (int a = 0; a < 3; ++a) {
            e1[a] = f.world[1][a] - f.world[0][a];
            e2[a] = f.world[2][a] - f.world[0][a];
            s[a] = o[a] - f.world[0][a];
        }
        const double p[3] = {d[1] * e2[2] - d[2] * e2[1], d[2] * e2[0] - d[0] * e2[2], d[0] * e2[1] - d[1] * e2[0]};
        const double det = e1[0] * p[0] + e1[1] * p[1] + e1[2] * p[2];
        if (std::fabs(det) < 1e-9) continue;
        const double u = (s[0] * p[0] + s[1] * p[1] + s[2] * p[2]) / det;
        const double q[3] = {s[1] * e1[2] - s[2] * e1[1], s[2] * e1[0] - s[0] * e1[2], s[0] * e1[1] - s[1] * e1[0]};
        const double v = (d[0] * q[0] + d[1] * q[1] + d[2] * q[2]) / det;
        const double t = (e2[0] * q[0] + e2[1] * q[1] + e2[2] * q[2]) / det;
        if (u >= 0 && u <= 1 && v >= 0 && u + v <= 1 && t > tmin && t < tmax) return true;
    }
    return false;
}

// A right triangle in a plane of constant z, with legs of the given size along x and y. The other
// fields are zero.
ddgi_face face_at(float x, float y, float z, float size) {
    ddgi_face f{};
    const float c[3][3] = {{x, y, z}, {x + size, y, z}, {x, y + size, z}};
    for (int i = 0; i < 3; ++i)
        for (int a = 0; a < 3; ++a) f.world[i][a] = c[i][a];
    return f;
}

struct Tree {
    std::vector<ddgi_bvh_node> nodes;
    std::vector<ddgi_prim_ref> refs;
    // Node 0 is the root and taken from the start, so the builds hand out child nodes from index
    // 1.
    uint32_t used = 1;
};

Tree build(const std::vector<ddgi_face>& faces, bool median) {
    Tree t;
    // A binary tree with one face in each leaf has at most 2n - 1 nodes, so this is enough for
    // either build.
    t.nodes.resize(2 * faces.size() + 1);
    t.refs.resize(faces.size());
    // The references must be filled before a build, which splits ranges of them, and a query needs
    // the same nodes, references and faces together.
    ddgi_bvh_refs(faces.data(), int(faces.size()), t.refs.data());
    if (median) ddgi_bvh_build_median(t.nodes.data(), t.refs.data(), 0, 0, uint32_t(faces.size()), &t.used);
    else ddgi_bvh_build(t.nodes.data(), t.refs.data(), 0, 0, uint32_t(faces.size()), 0, &t.used);
    return t;
}

bool tree_hit(const Tree& t, const std::vector<ddgi_face>& faces, const float o[3], const float d[3], float tmin,
              float tmax) {
    return ddgi_bvh_any_hit(t.nodes.data(), t.refs.data(), faces.data(), o, d, tmin, tmax) != 0;
}

TEST(DdgiBvh, BothBuildsAnswerRandomRaysAsBruteForce) {
    for (unsigned seed : {1u, 2u, 3u}) {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> pos(-1000.0f, 1000.0f), size(-80.0f, 80.0f);
        std::vector<ddgi_face> faces(seed == 3 ? 5000 : 700);
        for (ddgi_face& f : faces) {
            const float base[3] = {pos(rng), pos(rng), pos(rng)};
            // Corner 0 is the base itself; the other two lie up to 80 units from it on each axis.
            for (int c = 0; c < 3; ++c)
                for (int a = 0; a < 3; ++a) f.world[c][a] = base[a] + (c ? size(rng) : 0.0f);
        }
        for (bool median : {false, true}) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << (median ? " median" : " binned"));
            const Tree t = build(faces, median);
            ASSERT_LE(t.used, t.nodes.size());
            int hits = 0;
            for (int r = 0; r < 2000; ++r) {
                const float o[3] = {pos(rng), pos(rng), pos(rng)};
                float d[3] = {pos(rng), pos(rng), pos(rng)};
                const float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
                // With a direction of unit length, t is a distance, so the limits below are in
                // world units.
                for (float& x : d) x /= len;
                // Every third ray is short, so faces lying beyond the limit must be left out as
                // well.
                const float tmax = r % 3 ? 3000.0f : 300.0f;
                const bool want = brute_hit(faces, o, d, 1.0f, tmax);
                hits += want;
                ASSERT_EQ(tree_hit(t, faces, o, d, 1.0f, tmax), want) << "ray " << r;
            }
            // Without a fair number of hits, a tree that always answers no would pass too.
            EXPECT_GT(hits, 20) << "the rays meet something";
        }
    }
}

// A count above zero marks a leaf, and zero an inner node. Five faces use three nodes: the root
// and its two children.
TEST(DdgiBvh, FourFacesAreOneLeafAndFiveSplit) {
    for (int n : {4, 5}) {
        std::vector<ddgi_face> faces;
        for (int i = 0; i < n; ++i) faces.push_back(face_at(100.0f * i, 0, 0, 10));
        for (bool median : {false, true}) {
            const Tree t = build(faces, median);
            EXPECT_EQ(t.nodes[0].count, n == 4 ? 4u : 0u) << n << (median ? " median" : " binned");
            EXPECT_EQ(t.used, n == 4 ? 1u : 3u);
        }
    }
}

// With all centroids in one point no plane can separate the faces. The binned build halves them by
// number, 40 into 20 and 20, and splits these again as they exceed four. The median build keeps
// all 40 in a single leaf. Both trees must still find the faces.
TEST(DdgiBvh, EqualCentroidsFallBackToTheMedianSplitOrOneLeaf) {
    std::vector<ddgi_face> faces(40, face_at(5, 5, 5, 10));
    const Tree binned = build(faces, false);
    EXPECT_EQ(binned.nodes[0].count, 0u);
    // Children are stored side by side, so the right one is at first + 1. The sum is zero when
    // both are inner nodes.
    EXPECT_EQ(binned.nodes[binned.nodes[0].first].count + binned.nodes[binned.nodes[0].first + 1].count, 0u)
        << "20 and 20 split again";
    const Tree median = build(faces, true);
    EXPECT_EQ(median.nodes[0].count, 40u);
    const float o[3] = {6, 6, -100}, d[3] = {0, 0, 1};
    EXPECT_TRUE(tree_hit(binned, faces, o, d, 1, 1000));
    EXPECT_TRUE(tree_hit(median, faces, o, d, 1, 1000));
}

TEST(DdgiBvh, AxisParallelRaysAndTheOpenInterval) {
    std::vector<ddgi_face> faces;
    for (int i = 0; i < 30; ++i) faces.push_back(face_at(50.0f * i, 0, 100, 20));
    const Tree t = build(faces, false);
    // Two of the three direction components are zero, which the box test has to survive. The ray
    // meets the second face, which starts at x = 50, at a distance of exactly 100, so limits of
    // 100 test both open ends of the interval.
    const float o[3] = {52, 2, 0}, d[3] = {0, 0, 1};
    struct Case {
        const char* what;
        float tmin, tmax;
        bool hit;
    } cases[] = {
        {"well within", 1, 200, true}, {"at exactly tmax", 1, 100, false}, {"at exactly tmin", 100, 200, false},
        {"beyond tmax", 1, 99, false},
    };
    for (const Case& c : cases) EXPECT_EQ(tree_hit(t, faces, o, d, c.tmin, c.tmax), c.hit) << c.what;
    const float back[3] = {0, 0, -1}, beside[3] = {1, 0, 0};
    EXPECT_FALSE(tree_hit(t, faces, o, back, 1, 1000));
    // Runs along x at z = 100.5, parallel to all the faces, so it can cross none of them.
    const float side_o[3] = {-10, 2, 100.5f};
    EXPECT_FALSE(tree_hit(t, faces, side_o, beside, 1, 5000)) << "in the faces' plane, edge on";
}

// The texels hold floats, so packed integers must stay below 2^24 to be exact. A texture
// coordinate pair packs as u + 256 * v, here 255 + 256 * 7 = 2047. A colour packs as r + 256 * g +
// 65536 * b, here 1 + 512 + 16711680 = 16712193, and even three bytes of 255 still fit.
TEST(DdgiBvh, FaceAndNodeTexelsCarryTheirFieldsExactly) {
    ddgi_face f = face_at(1.5f, -2.25f, 3.0f, 4.0f);
    f.uv[0][0] = 255;
    f.uv[0][1] = 7;
    f.uv[2][1] = 255;
    f.colour[1][0] = 1;
    f.colour[1][1] = 2;
    f.colour[1][2] = 255;
    f.clut = 0x7FC0;
    f.page = 0x1FF;
    f.flags = 7;
    ddgi_texel t[5];
    ddgi_face_texels(&f, t);
    EXPECT_EQ(t[0].v[0], 1.5f);
    EXPECT_EQ(t[0].v[1], -2.25f);
    EXPECT_EQ(t[1].v[0], 5.5f);
    EXPECT_EQ(t[0].v[3], 255.0f + 256.0f * 7);
    EXPECT_EQ(t[2].v[3], 256.0f * 255);
    EXPECT_EQ(t[3].v[0], float(0x7FC0));
    EXPECT_EQ(t[3].v[1], float(0x1FF));
    EXPECT_EQ(t[3].v[2], 7.0f);
    EXPECT_EQ(t[3].v[3], 0.0f);
    EXPECT_EQ(t[4].v[1], 1.0f + 256 * 2 + 65536.0f * 255);
    EXPECT_EQ(t[4].v[3], 0.0f);
    // 196607 is also below 2^24, so it comes back unrounded. It shares the first texel with the
    // first corner, and the final 0 shares the second with the other corner.
    const ddgi_bvh_node n{{-1, -2, -3}, {4, 5, 6}, 196607, 0};
    ddgi_texel nt[2];
    ddgi_node_texels(&n, nt);
    EXPECT_EQ(nt[0].v[2], -3.0f);
    EXPECT_EQ(nt[0].v[3], 196607.0f);
    EXPECT_EQ(nt[1].v[0], 4.0f);
    EXPECT_EQ(nt[1].v[3], 0.0f);
}

}  // namespace
}  // namespace ddgi_test
