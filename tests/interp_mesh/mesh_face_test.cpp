// The face record's own tests: usability and cells, shape and similarity, keys, sprite
// quads, interpolation and winding.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "mesh_fixture.h"

namespace {

using mesh_test::tri;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(MeshFace, UsableFacesByWeightsAreaAndCoordinates) {
    struct Case {
        const char* what;
        float weight[3];
        float x2;
        bool usable;
    } cases[] = {
        {"weights 0, 0, 2", {0, 0, 2}, 0, false},   {"weights 1, 1, 1", {1, 1, 1}, 0, true},
        {"weights 0, 0, 0", {0, 0, 0}, 0, true},    {"negative weights", {-1, -1, -1}, 0, false},
        {"weight NaN", {1, kNaN, 1}, 0, false},     {"corner NaN", {0, 0, 0}, kNaN, false},
        {"corner infinite", {0, 0, 0}, kInf, false},
    };
    for (const Case& c : cases) {
        MeshFace f = tri(10, 10, 1);
        std::memcpy(f.weight, c.weight, sizeof f.weight);
        f.x[2] += c.x2;
        EXPECT_EQ(mesh_face_usable(&f, nullptr, nullptr), c.usable) << c.what;
    }
    MeshFace off = tri(10, 10, 1);
    off.valid = 0;
    EXPECT_FALSE(mesh_face_usable(&off, nullptr, nullptr));
    EXPECT_FALSE(mesh_face_usable(nullptr, nullptr, nullptr));
}

TEST(MeshFace, AreaBelowHalfIsUnusable) {
    // Twice the signed area is (y2 - y0)(x1 - x0) with the other corner straight above.
    for (auto [height, usable] : {std::pair{0.49f, false}, {0.5f, true}}) {
        MeshFace f = tri(10, 10, 1, 1);
        f.y[2] = 10 + height;
        EXPECT_EQ(mesh_face_usable(&f, nullptr, nullptr), usable) << height;
    }
}

TEST(MeshFace, CellIsTheCentroidIn32PixelCells) {
    struct Case {
        float x2;  // x0 = 0, x1 = 1
        int32_t cell;
    } cases[] = {{94.9f, 0}, {-1.1f, -1}, {95.0f, 1}, {-97.0f, -1}, {-97.1f, -2}};
    for (const Case& c : cases) {
        MeshFace f = tri(0, 0, 1, 1);
        f.x[2] = c.x2;
        f.y[2] = 10;
        int32_t cx = 99, cy = 99;
        ASSERT_TRUE(mesh_face_usable(&f, &cx, &cy)) << c.x2;
        EXPECT_EQ(cx, c.cell) << c.x2;
        EXPECT_EQ(cy, 0);
    }
    MeshFace far = tri(1e11f, 0, 1, 1e5f);  // its cell is beyond 32 bits
    EXPECT_FALSE(mesh_face_usable(&far, nullptr, nullptr));
}

TEST(MeshFace, ShapesAgreeByWindingAndAreaRatio) {
    const MeshFace a = tri(10, 10, 1, 10);
    MeshFace mirror = a;
    std::swap(mirror.x[1], mirror.x[2]);
    std::swap(mirror.y[1], mirror.y[2]);
    EXPECT_TRUE(mesh_face_shape_agrees(&a, &a));
    struct Case {
        float size;
        bool agrees;
    } cases[] = {{20, true}, {20.1f, false}, {5, true}, {4.9f, false}};  // area ratios 4 and 1/4
    for (const Case& c : cases) {
        const MeshFace b = tri(0, 0, 7, c.size);  // keys play no part
        EXPECT_EQ(mesh_face_shape_agrees(&a, &b), c.agrees) << c.size;
    }
    EXPECT_FALSE(mesh_face_shape_agrees(&a, &mirror));
}

TEST(MeshFace, SimilarFacesByDistanceMirrorAndFlip) {
    const MeshFace a = tri(100, 100, 1, 10);
    MeshFace mirror = a;
    std::swap(mirror.x[1], mirror.x[2]);
    std::swap(mirror.y[1], mirror.y[2]);
    EXPECT_FALSE(mesh_face_similar(&a, &mirror, false));
    EXPECT_FALSE(mesh_face_similar(&a, &mirror, true));
    MeshFace near_mirror = mirror;
    near_mirror.x[0] += 1;
    EXPECT_FALSE(mesh_face_similar(&a, &near_mirror, true));
    for (auto [shift, similar] : {std::pair{32.0f, true}, {33.0f, false}}) {
        const MeshFace b = tri(100 + shift, 100, 1, 10);
        EXPECT_EQ(mesh_face_similar(&a, &b, false), similar) << shift;
        EXPECT_EQ(mesh_face_similar(&b, &a, false), similar) << shift;
    }
    // Turned half round about corner 0: the same winding at both ends, none on the way.
    MeshFace turned = a;
    turned.x[1] = 90;
    turned.y[2] = 90;
    EXPECT_FALSE(mesh_face_similar(&a, &turned, true));
    MeshFace other_key = a;
    other_key.key = 2;
    EXPECT_FALSE(mesh_face_similar(&a, &other_key, false));
    // Area ratio 4 is only taken relaxed.
    const MeshFace big = tri(100, 100, 1, 20);
    EXPECT_FALSE(mesh_face_similar(&a, &big, false));
    EXPECT_TRUE(mesh_face_similar(&a, &big, true));
}

TEST(MeshFace, SimilarFacesNeedMatchingWeights) {
    struct Case {
        float a, b;
        bool similar;
    } cases[] = {{0, 0, true}, {1, 2, true}, {1, 2.1f, false}, {1, 0.5f, true}, {1, 0.49f, false}, {0, 1, false}};
    for (const Case& c : cases) {
        MeshFace a = tri(10, 10, 1), b = tri(12, 10, 1);
        for (int k = 0; k < 3; ++k) {
            a.weight[k] = c.a;
            b.weight[k] = c.b;
        }
        EXPECT_EQ(mesh_face_similar(&a, &b, false), c.similar) << c.a << " " << c.b;
    }
}

// Three vertex records of 30 words with the code word (13) holding a float.
struct Vertices {
    uint32_t words[90] = {};
    explicit Vertices(uint32_t base) {
        for (int i = 0; i < 90; ++i) words[i] = base * 1000 + uint32_t(i);
    }
    void code(int vertex, uint32_t code) {
        const float f = float(code);
        std::memcpy(&words[vertex * 30 + 13], &f, 4);
    }
};

TEST(MeshFace, KeysLeaveTheTextureWindowBitsOutOfTheAlternateKey) {
    // Bit 21 set and bit 1 clear: bits 2 to 10 are masked.
    Vertices a(7), b(7);
    for (int v = 0; v < 3; ++v) {
        a.code(v, 0x200000u | 0x0104u);
        b.code(v, 0x200000u | 0x0390u);
    }
    uint64_t alt_a = 0, alt_b = 0;
    const uint64_t ka = mesh_face_key(0xcbf29ce484222325ull, a.words, 30, &alt_a);
    const uint64_t kb = mesh_face_key(0xcbf29ce484222325ull, b.words, 30, &alt_b);
    EXPECT_NE(ka, kb);
    EXPECT_NE(alt_a, 0u);
    EXPECT_EQ(alt_a, alt_b);
    EXPECT_EQ(mesh_face_key(0xcbf29ce484222325ull, a.words, 30, nullptr), ka);
    // Bit 1 set too: nothing is masked and there is no alternate key.
    Vertices c(7), d(7);
    for (int v = 0; v < 3; ++v) {
        c.code(v, 0x200002u | 0x0104u);
        d.code(v, 0x200002u | 0x0390u);
    }
    uint64_t alt_c = 1, alt_d = 1;
    EXPECT_NE(mesh_face_key(1, c.words, 30, &alt_c), mesh_face_key(1, d.words, 30, &alt_d));
    EXPECT_EQ(alt_c, 0u);
    EXPECT_EQ(alt_d, 0u);
    // One vertex without the pattern: no alternate key either.
    a.code(2, 0x0104u);
    uint64_t alt_mixed = 1;
    mesh_face_key(1, a.words, 30, &alt_mixed);
    EXPECT_EQ(alt_mixed, 0u);
}

TEST(MeshFace, KeyFollowsTheHashSteps) {
    // A uniform triangle without masked bits: words 2 and 3 of each vertex, then vertex 0's
    // attributes and code, then the word 1.
    Vertices v(3);
    for (int i = 0; i < 3; ++i) {
        v.code(i, 5);
        for (int w = 8; w <= 18; ++w)
            if (w != 13) v.words[i * 30 + w] = 40 + uint32_t(w);
    }
    auto step = [](uint64_t h, uint32_t word) { return (h ^ word) * 0x100000001b3ull; };
    uint64_t h = 11;
    for (int i = 0; i < 3; ++i) h = step(step(h, v.words[i * 30 + 2]), v.words[i * 30 + 3]);
    for (int w = 8; w <= 12; ++w) h = step(h, v.words[w]);
    h = step(h, 5);
    for (int w = 14; w <= 18; ++w) h = step(h, v.words[w]);
    h = step(h, 1);
    EXPECT_EQ(mesh_face_key(11, v.words, 30, nullptr), h);
    // Another attribute on one vertex makes it not uniform: a different road.
    v.words[30 + 9] ^= 1;
    EXPECT_NE(mesh_face_key(11, v.words, 30, nullptr), h);
}

// A quad as the recorder draws a sprite: corners P0 P1 P2, then P1 P2 P3.
void quad(MeshFace* f, float left_top, float left_bottom, int32_t sprite_id) {
    const float px[4] = {left_top, 30, left_bottom, 32}, py[4] = {10, 10, 30, 30};
    const int first[3] = {0, 1, 2}, second[3] = {1, 2, 3};
    f[0] = tri(0, 0, 9);
    f[1] = tri(0, 0, 9);
    for (int j = 0; j < 3; ++j) {
        f[0].x[j] = px[first[j]];
        f[0].y[j] = py[first[j]];
        f[1].x[j] = px[second[j]];
        f[1].y[j] = py[second[j]];
    }
    const float d0 = 100, d1 = 120;
    const float depth0[3] = {d0, d1, d0}, depth1[3] = {d1, d0, d1};
    std::memcpy(f[0].depth, depth0, sizeof depth0);
    std::memcpy(f[1].depth, depth1, sizeof depth1);
    f[0].sprite_id = f[1].sprite_id = sprite_id;
}

TEST(MeshFace, SpriteQuadsAndTheirRectangles) {
    MeshFace f[2];
    MeshRect r{};
    quad(f, 10, 12, 1);  // the left edge leans
    EXPECT_FALSE(mesh_quad_rect(f, 2, 0, &r));
    quad(f, 10, 12, 5);
    ASSERT_TRUE(mesh_quad_rect(f, 2, 0, &r));
    EXPECT_DOUBLE_EQ(r.left, 11);
    EXPECT_DOUBLE_EQ(r.top, 10);
    EXPECT_DOUBLE_EQ(r.right, 31);
    EXPECT_DOUBLE_EQ(r.bottom, 30);
    quad(f, 10, 10, 1);
    f[1].x[2] = 30;  // upright
    ASSERT_TRUE(mesh_quad_rect(f, 2, 0, &r));
    EXPECT_DOUBLE_EQ(r.left, 10);
    EXPECT_DOUBLE_EQ(r.right, 30);
    EXPECT_DOUBLE_EQ(r.bottom, 30);
    EXPECT_FALSE(mesh_quad_rect(f, 2, 1, &r));  // no face after it
    quad(f, 10, 12, 5);
    f[1].sprite_id = 6;
    EXPECT_FALSE(mesh_quad_rect(f, 2, 0, &r));
    quad(f, 10, 12, 5);
    f[1].depth[1] = 101;  // the shared corner must keep its depth
    EXPECT_FALSE(mesh_quad_rect(f, 2, 0, &r));
    quad(f, 10, 12, 5);
    f[1].x[0] = 30.5f;  // corner 0 of the second face is not P1
    EXPECT_FALSE(mesh_quad_rect(f, 2, 0, &r));
    quad(f, 10, 12, 0);
    EXPECT_FALSE(mesh_quad_rect(f, 2, 0, &r));
}

TEST(MeshFace, LerpOfHomogeneousCorners) {
    MeshFace from = tri(0, 0, 1), to = tri(0, 0, 1);
    from.w[0] = 2;
    from.x[0] = 2 * 40.0f;  // X = x W for x = 40
    to.x[0] = 10;
    from.x[1] = 4;
    to.x[1] = 8;
    from.weight[1] = 1;
    to.weight[1] = 3;
    MeshFace out{};
    mesh_face_lerp(&from, &to, 0.5f, &out);
    EXPECT_FLOAT_EQ(out.w[0], 1.5f);
    EXPECT_FLOAT_EQ(out.x[0], (2 * 40.0f + 10) / 2 / 1.5f);
    EXPECT_FLOAT_EQ(out.x[1], 6);
    EXPECT_EQ(out.w[1], 0);
    EXPECT_FLOAT_EQ(out.weight[1], 2);
    // W reaching zero: the position collapses and w is kept nonzero.
    MeshFace zero_from = from, zero_to = to;
    zero_from.w[0] = 2;
    zero_to.w[0] = -2;
    mesh_face_lerp(&zero_from, &zero_to, 0.5f, &out);
    EXPECT_EQ(out.x[0], 0);
    EXPECT_EQ(out.w[0], -1e-30f);
}

TEST(MeshFace, LerpEnds) {
    MeshFace from = tri(0, 0, 1), to = tri(5, 5, 2);
    MeshFace out;
    std::memset(&out, 0x5A, sizeof out);
    mesh_face_lerp(&from, &to, kNaN, &out);
    EXPECT_EQ(std::memcmp(&out, &to, sizeof out), 0);
    mesh_face_lerp(&from, &to, 0, &out);
    EXPECT_EQ(std::memcmp(&out, &from, sizeof out), 0);
    mesh_face_lerp(nullptr, &to, 0.5f, &out);
    EXPECT_EQ(std::memcmp(&out, &to, sizeof out), 0);
    mesh_face_lerp(&from, nullptr, 0.5f, &out);
    EXPECT_EQ(std::memcmp(&out, &from, sizeof out), 0);
    mesh_face_lerp(&from, &to, 0.5f, nullptr);
    // A from-face with homogeneous corners at fraction 0 still divides them out.
    from.w[2] = 2;
    from.x[2] = 20;
    mesh_face_lerp(&from, &to, -1, &out);
    EXPECT_FLOAT_EQ(out.x[2], 10);
    EXPECT_EQ(out.key, to.key);
}

TEST(MeshFace, WindingOfAnInterpolatedFace) {
    const MeshFace ref = tri(0, 0, 1);
    MeshFace same = tri(3, 3, 1), mirror = ref;
    std::swap(mirror.x[1], mirror.x[2]);
    std::swap(mirror.y[1], mirror.y[2]);
    EXPECT_TRUE(mesh_face_winding_ok(&ref, &same));
    EXPECT_FALSE(mesh_face_winding_ok(&ref, &mirror));
    same.w[1] = 0.01f;
    EXPECT_FALSE(mesh_face_winding_ok(&ref, &same));
    same.w[1] = 0.02f;
    EXPECT_TRUE(mesh_face_winding_ok(&ref, &same));
    MeshFace flat = ref;
    flat.y[2] = 0;
    EXPECT_TRUE(mesh_face_winding_ok(&flat, &mirror));
}

TEST(MeshFace, DepthValidity) {
    struct Case {
        float z;
        bool valid;
    } cases[] = {{0, false}, {-1, false}, {1e-3f, true}, {65534.9f, true}, {65535, false}, {kNaN, false},
                 {kInf, false}};
    for (const Case& c : cases) EXPECT_EQ(depth_valid(c.z), c.valid) << c.z;
}

}  // namespace
