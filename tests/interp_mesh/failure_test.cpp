// Refused allocations leave the results they would have changed as they were, and the same
// input gives the same results bit for bit.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "match_fixture.h"
#include "renderer_gl/interp/mesh/cell_index.h"
#include "renderer_gl/interp/mesh/sprite_match.h"

namespace {

using mesh_test::Matching;
using mesh_test::RefuseAlloc;
using mesh_test::tri;

// A scene for every step: a level panned by 3 pixels and shifted in model space, some faces
// whose key changed with an alternate key, and a sprite quad.
struct Scene {
    std::vector<MeshFace> prev, cur;
    Scene() {
        for (int i = 0; i < 30; ++i) {
            // Keys repeat after 24 faces, so faces 0 and 24 both carry key 100 in both meshes.
            // What tells them apart is position: their model x values are 0 and 1200.
            MeshFace c = mesh_test::deep_tri(i, 100 + uint64_t(i % 24));
            mesh_test::set_model(&c, 50 * i, 3 * i, -20 * i);
            MeshFace p = c;
            for (float& x : p.x) x -= 3;
            mesh_test::shift_model(&p, 8, 0, 0);
            if (i >= 26) {
                // Previous face 26 gets key 726 while the current one keeps 102, so the pair has
                // only alternate key 926 in common. Current key 102 also belongs to previous face
                // 2, which must not be taken for it.
                c.alt_key = p.alt_key = 900 + uint64_t(i);
                p.key = 700 + uint64_t(i);
            }
            cur.push_back(c);
            prev.push_back(p);
        }
    }
};

struct Results {
    Matching m;
    CameraModel camera{}, inverse{};
    bool fitted = false, inverted = false;
    double scale = 0;
    std::vector<int32_t> owner, found;
    std::vector<MeshFace> out;

    // Runs the chain in the order its data needs: seeds feed the face matches, the matches feed
    // the camera fit, and the camera feeds the sprite matches and lookups. Each run needs a fresh
    // Results, because found is appended to and never cleared.
    void run(const Scene& s) {
        const int32_t pc = int32_t(s.prev.size()), cc = int32_t(s.cur.size());
        m.seeds(s.prev, s.cur);
        const int32_t hint[3] = {8, 0, 0};
        m.faces(s.prev, s.cur, hint);
        fitted = camera_fit_from_matches(s.prev.data(), pc, s.cur.data(), cc, m.match.data(), m.kind.data(), nullptr,
                                         &camera);
        // Without a camera the later steps have no input, so found and out stay empty and scale
        // stays 0. Callers must look at fitted before they compare those.
        if (!fitted) return;
        scale = camera_depth_scale(camera.params, s.prev.data(), pc, s.cur.data(), cc, m.match.data(), m.kind.data());
        // A scale of 0 means that none was found, and the camera then keeps the one the fit gave
        // it.
        if (scale > 0) camera.scale = scale;
        inverted = camera_invert(&camera, &inverse);
        owner.assign(s.prev.size(), -1);
        // owner is match turned round: for each previous face the current face that took it, or
        // -1. If match[4] is 2, owner[2] becomes 4.
        for (int32_t k = 0; k < cc; ++k)
            if (m.match[size_t(k)] >= 0) owner[size_t(m.match[size_t(k)])] = k;
        out = s.cur;
        mesh_match_sprites(s.prev.data(), pc, s.cur.data(), cc, &camera, m.match.data(), m.kind.data(), owner.data(),
                           out.data());
        FaceCellIndex index{};
        for (const MeshFace& f : s.cur) found.push_back(mesh_cell_index_find(&index, s.prev.data(), pc, &camera, &f));
        mesh_cell_index_free(&index);
    }
};

TEST(MeshFailures, TheSceneGoesThroughEveryStep) {
    Scene s;
    Results r;
    r.run(s);
    // Previous model x is current x plus 8, so the translation is previous minus current, the same
    // sense as the hint.
    EXPECT_EQ(r.m.translation[0], 8);
    EXPECT_EQ(r.m.result, 26 + 4);  // the level and its alternate keys
    ASSERT_TRUE(r.fitted);
    // The fit counts corners, not faces: 30 matched faces of 3 corners give 90.
    EXPECT_EQ(r.camera.inliers, 90);
    EXPECT_NEAR(r.scale, 1.0, 1e-9);
    EXPECT_TRUE(r.inverted);
    // The check stops at 26 because the previous faces from there on carry other keys than the
    // current ones.
    for (int i = 0; i < 26; ++i) EXPECT_EQ(r.found[size_t(i)], i);
}

TEST(MeshFailures, TheSameInputGivesTheSameResults) {
    Scene s;
    Results a, b;
    a.run(s);
    b.run(s);
    EXPECT_EQ(a.m.seed, b.m.seed);
    EXPECT_EQ(a.m.match, b.m.match);
    EXPECT_EQ(a.m.kind, b.m.kind);
    // Comparing bytes is stricter than comparing numbers: 0.0 and -0.0 count as different, and a
    // NaN equals itself if its bits agree.
    EXPECT_EQ(std::memcmp(&a.camera, &b.camera, sizeof a.camera), 0);
    EXPECT_EQ(std::memcmp(&a.inverse, &b.inverse, sizeof a.inverse), 0);
    EXPECT_EQ(a.found, b.found);
    EXPECT_EQ(std::memcmp(a.out.data(), b.out.data(), a.out.size() * sizeof(MeshFace)), 0);
}

TEST(MeshFailures, EachRefusedAllocationOfTheSeedMatchLeavesNoSeeds) {
    const std::vector<MeshFace> mesh = {tri(10, 10, 1), tri(100, 10, 2)};
    for (int refused = 1; refused <= 3; ++refused) {
        // A new Matching for each round starts with empty grids and scratch, so there is no memory
        // from an earlier round to reuse and the allocations have to be made again.
        Matching m;
        RefuseAlloc refuse(refused);
        m.seeds(mesh, mesh);
        EXPECT_EQ(m.seed, (std::vector<int32_t>{-1, -1})) << refused;
        // Shows that the run got as far as the refused allocation. Otherwise the check on the
        // seeds could pass or fail for some other reason.
        EXPECT_GE(refuse.made, refused);
    }
    Matching m;
    m.seeds(mesh, mesh);
    EXPECT_EQ(m.seed, (std::vector<int32_t>{0, 1}));
}

TEST(MeshFailures, ARefusedTableLeavesTheSeedsAlone) {
    const std::vector<MeshFace> mesh = {tri(10, 10, 1), tri(100, 10, 2), tri(200, 10, 3)};
    Matching m;
    // These seeds are wrong on purpose: the mesh is matched with itself, so the true answer is 0,
    // 1, 2. Finding 2, -1, 0 in match afterwards shows that the seeds were passed through and no
    // matching was done.
    m.seed = {2, -1, 0};
    {
        RefuseAlloc refuse(1);
        m.faces(mesh, mesh);
    }
    EXPECT_EQ(m.result, 0);
    EXPECT_EQ(m.match, (std::vector<int32_t>{2, -1, 0}));
    EXPECT_EQ(m.kind, (std::vector<int32_t>{0, 0, 0}));
    // The refusal ended with the block above, and the same storage is used again. It must still be
    // usable, and the wrong seeds must now give way to the real matches.
    m.faces(mesh, mesh);
    EXPECT_EQ(m.match, (std::vector<int32_t>{0, 1, 2}));
}

TEST(MeshFailures, EveryRefusalInTheChainLeavesSoundResults) {
    Scene s;
    const Results whole = [&] {
        Results r;
        r.run(s);
        return r;
    }();
    int made = 0;
    {
        // Refusing number 0 refuses nothing, so this run only counts the allocations of the whole
        // chain. The loop below then refuses each of them in turn.
        RefuseAlloc count(0);
        Results r;
        r.run(s);
        made = count.made;
    }
    ASSERT_GE(made, 8);
    for (int refused = 1; refused <= made; ++refused) {
        Results r;
        {
            RefuseAlloc refuse(refused);
            r.run(s);
        }
        // Whatever was refused, matches name faces and kinds stay in range, and a step that
        // ran without its memory changed nothing it would have changed.
        for (size_t k = 0; k < s.cur.size(); ++k) {
            EXPECT_GE(r.m.match[k], -1);
            EXPECT_LT(r.m.match[k], int32_t(s.prev.size()));
            EXPECT_GE(r.m.kind[k], 0);
            EXPECT_LE(r.m.kind[k], 4);
        }
        // A refusal may cost matches or the fit itself, and without a fit found is empty. Where
        // there is a camera, though, the lookups must name the same faces as in the run with all
        // its memory.
        if (r.fitted) {
            EXPECT_EQ(r.found, whole.found) << "refused " << refused;
        }
    }
}

TEST(MeshFailures, RefusedCopiesMakeNoAlternateKeyMatches) {
    Scene s;
    Results r;
    {
        // The seed match makes three allocations and the table is the fourth, which makes the
        // fifth the first of the copies. A change in the number or order of allocations moves this
        // number.
        RefuseAlloc refuse(5);  // grids, scratch and table come first, then the copies
        r.run(s);
    }
    EXPECT_EQ(r.m.result, 26);
    for (size_t k = 26; k < 30; ++k) EXPECT_EQ(r.m.match[k], -1);
}

TEST(MeshFailures, RefusedFitAndScaleMemory) {
    Scene s;
    Matching m;
    m.seeds(s.prev, s.cur);
    m.faces(s.prev, s.cur);
    const int32_t n = int32_t(s.cur.size());
    CameraModel camera{};
    {
        RefuseAlloc refuse(1);
        EXPECT_FALSE(camera_fit_from_matches(s.prev.data(), n, s.cur.data(), n, m.match.data(), m.kind.data(),
                                             nullptr, &camera));
    }
    // A caller that goes on after a failed fit finds a model with no samples and a scale of 1, not
    // a half-written one.
    EXPECT_EQ(camera.samples, 0);
    EXPECT_EQ(camera.scale, 1.0);
    ASSERT_TRUE(camera_fit_from_matches(s.prev.data(), n, s.cur.data(), n, m.match.data(), m.kind.data(), nullptr,
                                        &camera));
    // The first refusal had its own block so that the second fit could succeed. This one lasts to
    // the end of the test and makes the scale 0, which callers read as no scale.
    RefuseAlloc refuse(1);
    EXPECT_EQ(camera_depth_scale(camera.params, s.prev.data(), n, s.cur.data(), n, m.match.data(), m.kind.data()), 0);
}

TEST(MeshFailures, RefusedCandidatesMakeNoSpriteMatches) {
    std::vector<MeshFace> prev, cur;
    for (auto* faces : {&prev, &cur}) {
        MeshFace a = tri(100, 100, 5), b = tri(110, 100, 5);
        // The two faces make one square from 100 to 120. Corners 0 and 1 of the second face repeat
        // corners 1 and 2 of the first, as a sprite quad requires, and both carry the same sprite
        // id.
        a.x[2] = 100, a.y[2] = 120, a.x[1] = 120;
        b.x[0] = 120, b.y[0] = 100, b.x[1] = 100, b.y[1] = 120, b.x[2] = 120, b.y[2] = 120;
        a.sprite_id = b.sprite_id = 9;
        faces->push_back(a);
        faces->push_back(b);
    }
    const CameraModel camera = mesh_test::still_camera();
    // The round with 0 refuses nothing and must give kind 2 to both faces. It shows that the zeros
    // of the first round come from the refusal and not from a quad that could never match.
    for (int refused : {1, 0}) {
        std::vector<int32_t> match = {-1, -1}, kind = {0, 0}, owner = {-1, -1};
        RefuseAlloc refuse(refused);
        mesh_match_sprites(prev.data(), 2, cur.data(), 2, &camera, match.data(), kind.data(), owner.data(), nullptr);
        EXPECT_EQ(kind, std::vector<int32_t>(2, refused ? 0 : 2)) << refused;
    }
}

}  // namespace
