// The motion solve: welds, samples, the camera's carry, T-junction holds, the folding check,
// its early ends, the radix sort and a steady run that allocates nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <random>
#include <vector>

#include "solve_fixture.h"

namespace {

using mesh_test::Solve;
using mesh_test::tri;

// Each motion test fills a current and a previous face list, runs the solve on them through the
// Solve fixture, then reads the output faces and the statistics. An output corner holds the place
// its current corner had in the previous frame, so a shape drawn 2 pixels to the right in prev
// comes back with x + 2. Corners moved by the camera have a nonzero w and must be divided by it
// before comparing; those with w 0 already hold plain pixels. The last two tests check the radix
// sort against the standard library and count the allocations of a repeated solve.
float plain_x(const MeshFace& f, int j) { return f.w[j] != 0 ? f.x[j] / f.w[j] : f.x[j]; }

TEST(MeshSolve, StaticSceneWithACameraIsCarriedAndWithoutOneStays) {
    Solve with;
    mesh_test::scene(&with, 40, 0);
    // No seeds are given here, so all 40 matches reported come from the solve's own search.
    EXPECT_EQ(with.run(), 40);
    EXPECT_GT(with.stats.camera_inliers, 0);
    EXPECT_GT(with.stats.carried, 0);
    for (size_t k = 0; k < with.cur.size(); ++k)
        for (int j = 0; j < 3; ++j) {
            EXPECT_NE(with.out[k].w[j], 0);
            EXPECT_NEAR(plain_x(with.out[k], j), with.cur[k].x[j], 0.01);
        }
    Solve without;
    // Five faces are too few for a camera model, so even with every face seeded to its match
    // nothing changes.
    mesh_test::scene(&without, 5, 0);
    EXPECT_EQ(without.run(true), 0);
    EXPECT_EQ(without.stats.camera_inliers, 0);
}

// Two faces sharing the edge (10, 0)-(0, 10), each moving its own way.
struct EdgeCase {
    float depth_b;
    bool welded;
};

TEST(MeshSolve, SharedEdgesWeldOnlyAtOneDepth) {
    for (const EdgeCase c : {EdgeCase{100, true}, EdgeCase{120, false}}) {
        Solve s;
        MeshFace a = tri(0, 0, 1), b = tri(0, 0, 2, 10, c.depth_b);
        // The corners of b are (10, 0), (10, 10) and (0, 10): its corners 0 and 2 coincide with
        // corners 1 and 2 of a, and the winding stays positive.
        const float bx[3] = {10, 10, 0}, by[3] = {0, 10, 10};
        for (int j = 0; j < 3; ++j) b.x[j] = bx[j], b.y[j] = by[j];
        s.cur = {a, b};
        s.prev = s.cur;
        // The faces move 4 pixels apart, so a welded corner has two samples that cannot both be
        // met.
        for (float& x : s.prev[0].x) x += 2;
        for (float& x : s.prev[1].x) x -= 2;
        s.run(true);
        if (c.welded) {
            EXPECT_EQ(s.stats.vertices_welded, 2);
            EXPECT_EQ(s.stats.conflicting, 2);  // the shared ends disagree
        } else {
            EXPECT_EQ(s.stats.vertices_welded, 0);
            for (int j = 0; j < 3; ++j) {
                EXPECT_FLOAT_EQ(s.out[0].x[j], a.x[j] + 2);
                EXPECT_FLOAT_EQ(s.out[1].x[j], b.x[j] - 2);
            }
        }
    }
}

struct SampleCase {
    float second;   // the second face's displacement
    double shared;  // where the shared corner's displacement ends
    int conflicting;
};

TEST(MeshSolve, AVertexMovesByItsSamplesWhenTheyAgree) {
    // Samples of 2 and 2.01 agree and end at their mean, 2.005. Samples of 2 and 2.1 conflict, and
    // the corner is held at displacement 0.
    for (const SampleCase c : {SampleCase{2.01f, 2.005, 0}, SampleCase{2.1f, 0, 1}}) {
        Solve s;
        s.cur = {tri(50, 50, 1), tri(30, 30, 2, 20)};  // they meet at (50, 50)
        s.cur[1].x[1] = 50;
        s.cur[1].y[1] = 50;
        s.cur[1].x[0] = 30;
        s.cur[1].y[0] = 60;
        s.cur[1].x[2] = 35;
        s.cur[1].y[2] = 70;
        s.prev = s.cur;
        for (float& x : s.prev[0].x) x += 2;
        for (float& x : s.prev[1].x) x += c.second;
        s.run(true);
        EXPECT_EQ(s.stats.vertices_welded, 1) << c.second;
        EXPECT_NEAR(s.out[0].x[0] - 50, c.shared, 1e-4) << c.second;
        EXPECT_NEAR(s.out[1].x[1] - 50, c.shared, 1e-4) << c.second;
        EXPECT_EQ(s.stats.conflicting, c.conflicting) << c.second;
        // Corner 1 belongs to the first face alone, so it goes from 60 to 62 even when the shared
        // corner is held.
        EXPECT_NEAR(s.out[0].x[1], 62, 1e-4);
    }
}

TEST(MeshSolve, StaticTranslationFacesAreNeverCarried) {
    // The level's models moved by (0, 60, 0); four faces kept their models (a static
    // translation, kind 3) and moved on screen, in pairs meeting at corner 0 that disagree
    // there by a pixel: that corner is held, not carried, and the others keep their motion.
    Solve s;
    mesh_test::scene(&s, 30, 0, true);
    for (MeshFace& f : s.prev) mesh_test::shift_model(&f, 0, 60, 0);
    for (int i = 0; i < 4; ++i) {
        // The integer division i / 2 puts faces 0 and 1 at x 40 and depth 200, faces 2 and 3 at x
        // 120 and depth 210. Within a pair only the size differs, 10 or 16, so corner 0 is the one
        // they share.
        MeshFace f = tri(40 + 80 * float(i / 2), 225, uint64_t(5000 + i), 10 + 6 * float(i % 2), 200 + 10 * float(i / 2));
        mesh_test::set_model(&f, 9000 + 64 * i, 0, 0);
        s.cur.push_back(f);
        // The current face is already stored, so this moves only the previous copy: 3 pixels for
        // even i, 2 for odd. Its model is left alone, unlike those of the scene's 30 faces.
        for (float& x : f.x) x += float(3 - i % 2);
        s.prev.push_back(f);
    }
    s.run();
    ASSERT_GT(s.stats.camera_inliers, 0);
    for (size_t k = 30; k < 34; ++k)
        for (int j = 0; j < 3; ++j) {
            EXPECT_EQ(s.out[k].w[j], 0) << k;
            // These faces start at index 30, an even number, so k % 2 equals i % 2 and gives back
            // the same 3 or 2 pixels.
            EXPECT_FLOAT_EQ(s.out[k].x[j], s.cur[k].x[j] + (j ? float(3 - k % 2) : 0)) << k << " " << j;
        }
}

TEST(MeshSolve, ASpriteThatWouldJumpFallsBackToTheCamera) {
    Solve s;
    mesh_test::scene(&s, 30, 0);
    const float px[4] = {-30, 30, -30, 30}, py[4] = {-30, -30, 30, 30};
    const int corners[2][3] = {{0, 1, 2}, {1, 2, 3}};
    for (float shift : {0.0f, 40.0f})
        for (const auto& q : corners) {
            // The keys differ, 50 now and 51 before, so the quads are tied by their sprite id and
            // not by an equal key.
            MeshFace f = tri(0, 0, shift == 0 ? 50 : 51, 1, 500);
            for (int j = 0; j < 3; ++j) f.x[j] = 150 + shift + px[q[j]], f.y[j] = 120 + py[q[j]];
            f.sprite_id = 9;
            (shift == 0 ? s.cur : s.prev).push_back(f);
        }
    s.run();
    ASSERT_GT(s.stats.camera_inliers, 0);
    for (size_t k = 30; k < 32; ++k)
        for (int j = 0; j < 3; ++j) {
            EXPECT_NE(s.out[k].w[j], 0) << k;
            // The camera is still, so following it leaves the quad in place; accepting the sprite
            // match would put it 40 pixels away.
            EXPECT_NEAR(plain_x(s.out[k], j), s.cur[k].x[j], 0.5) << k;
        }
}

TEST(MeshSolve, TooManyFacesEndEarlyWithTheFacesBack) {
    Solve s;
    s.cur.assign(16385, tri(10, 10, 1));
    s.prev.assign(4, tri(12, 10, 1));
    EXPECT_EQ(s.run(), 0);
    // The fixture clears out to zeros before the call, so a 10 shows that the solve wrote the face
    // back, and not the 12 of the previous faces.
    for (size_t k = 0; k < s.cur.size(); k += 997) EXPECT_EQ(s.out[k].x[0], 10);
}

TEST(MeshSolve, AnUnmatchedFaceFollowsTheCameraOrStays) {
    for (int n : {30, 3}) {
        Solve s;
        mesh_test::scene(&s, n, 3);
        // Only cur gets this face, so prev is one shorter and the identity seeds leave its seed at
        // -1.
        s.cur.push_back(tri(290, 220, 7777, 12, 300));
        s.run(true);
        const MeshFace& f = s.out.back();
        for (int j = 0; j < 3; ++j) {
            if (n == 30) {
                EXPECT_NE(f.w[j], 0);
                EXPECT_NEAR(plain_x(f, j), s.cur.back().x[j] + 3, 0.05);
            } else {
                EXPECT_EQ(f.w[j], 0);
                EXPECT_EQ(f.x[j], s.cur.back().x[j]);
            }
        }
    }
}

TEST(MeshSolve, FewMatchesMoveBySamplesAlone) {
    Solve s;
    mesh_test::scene(&s, 7, 3);
    EXPECT_EQ(s.run(true), 7);
    EXPECT_EQ(s.stats.camera_inliers, 0);
    // Seven faces have 21 corners, short of the 24 that eight faces would give.
    EXPECT_LT(s.stats.camera_samples, 24);
    for (size_t k = 0; k < s.cur.size(); ++k) EXPECT_FLOAT_EQ(s.out[k].x[2], s.cur[k].x[2] + 3);
}

TEST(MeshSolve, AJunctionAtTheEdgesDepthIsHeld) {
    // c lies halfway along a-b at the depth interpolated in 1/z, within 2, or 2.5 off.
    for (const float off : {1.5f, -1.5f, 2.5f}) {
        Solve s;
        MeshFace big = tri(0, 0, 1), left = tri(0, 0, 2), right = tri(0, 0, 3);
        auto set = [](MeshFace* f, std::initializer_list<float> xy, std::initializer_list<float> z) {
            for (int j = 0; j < 3; ++j) {
                f->x[j] = xy.begin()[2 * j] + 40;
                f->y[j] = xy.begin()[2 * j + 1] + 40;
                f->depth[j] = z.begin()[j];
            }
        };
        // Halfway between depths 100 and 300, interpolating 1/z gives 2 / (1/100 + 1/300) = 150,
        // where a linear mean would give 200.
        const float dc = 150 + off;
        set(&big, {0, 0, 10, -20, 20, 0}, {100, 200, 300});
        set(&left, {0, 0, 10, 0, 10, 20}, {100, dc, 250});
        set(&right, {10, 0, 20, 0, 10, 20}, {dc, 300, 250});
        s.cur = {big, left, right};
        s.prev = s.cur;
        for (MeshFace& f : s.prev)
            for (float& x : f.x) x += 2;
        s.run(true);
        const bool held = std::fabs(off) <= 2;
        EXPECT_EQ(s.stats.t_junctions, held ? 1 : 0) << off;
        // The corner is drawn at 10 + 40 = 50. Held, it stays there; with an offset of 2.5 it is
        // no junction and moves by 2 like the rest.
        EXPECT_FLOAT_EQ(s.out[1].x[1], held ? 50 : 52) << off;
    }
}

TEST(MeshSolve, RadixSortMatchesAStableSort) {
    std::mt19937_64 random(7);
    for (int32_t n : {0, 1, 2, 50, 5000}) {
        std::vector<uint64_t> keys(static_cast<size_t>(n));
        // Shifts of up to 63 bits vary the key length and produce equal keys. About a third of the
        // keys keep only their top and bottom bytes, leaving the six between them zero.
        for (auto& k : keys) k = random() >> (random() % 64) & (random() % 3 ? ~0ull : 0xFF000000000000FFull);
        const size_t count = static_cast<size_t>(n);
        std::vector<int32_t> order(count), temp(count), expected(count);
        // The indices start in descending order, so equal keys must come out with the higher index
        // first; a sort that broke ties by index would fail.
        for (int32_t i = 0; i < n; ++i) order[size_t(i)] = expected[size_t(i)] = n - 1 - i;
        std::stable_sort(expected.begin(), expected.end(),
                         [&](int32_t a, int32_t b) { return keys[size_t(a)] < keys[size_t(b)]; });
        radix_sort_keys(keys.data(), order.data(), temp.data(), n);
        EXPECT_EQ(order, expected) << n;
    }
}

struct CountAlloc {
    int made = 0;
    CountAlloc() { mesh_alloc_set_gate(&gate, this); }
    ~CountAlloc() { mesh_alloc_set_gate(nullptr, nullptr); }
    static int gate(size_t, void* self) {
        ++static_cast<CountAlloc*>(self)->made;
        // A nonzero result lets the allocation go ahead, so this gate counts without refusing.
        return 1;
    }
};

TEST(MeshSolve, ASteadyRunAllocatesOnlyOnItsFirstFrame) {
    Solve s;
    CountAlloc count;
    for (int frame = 0; frame < 100; ++frame) {
        s.prev.clear();
        s.cur.clear();
        // The face count stays at 60 while the shift cycles through 1, 2 and 3 pixels, so the
        // workspace kept in s fits each later frame.
        mesh_test::scene(&s, 60, 1.0f + float(frame % 3));
        s.run(true);
        ASSERT_GT(s.stats.camera_inliers, 0) << frame;
        if (frame == 0) {
            EXPECT_GT(count.made, 0);
            // Frame 0 must allocate, which also proves that the gate is counting. Clearing the
            // count here makes the final check cover the other 99 frames.
            count.made = 0;
        }
    }
    EXPECT_EQ(count.made, 0);
}

}  // namespace
