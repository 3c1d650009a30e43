// Face correspondence: seeds, unique keys, model-space translations and alternate keys.
#include <gtest/gtest.h>

#include "match_fixture.h"

namespace {

using mesh_test::Matching;
using mesh_test::set_model;
using mesh_test::shift_model;
using mesh_test::tri;

// The two faces with key 1 are ten pixels apart, so a search from one finds both and the pair is
// ambiguous in either direction. Key 2 occurs once and matches.
TEST(MeshSeeds, IdenticalNeighboursStayUnmatchedBySeedAndByKey) {
    const std::vector<MeshFace> mesh = {tri(10, 10, 1), tri(20, 10, 1), tri(200, 150, 2)};
    Matching m;
    m.seeds(mesh, mesh);
    EXPECT_EQ(m.seed, (std::vector<int32_t>{-1, -1, 2}));
    m.faces(mesh, mesh);
    EXPECT_EQ(m.match, (std::vector<int32_t>{-1, -1, 2}));
    // Kind 0 does not separate unmatched faces from seeded ones, so it has to be read together
    // with match. A match through a unique key gives kind 1 even where a seed already named the
    // same face.
    EXPECT_EQ(m.kind, (std::vector<int32_t>{0, 0, 1}));
}

TEST(MeshSeeds, NoSeedWithoutTheReverseAnswer) {
    // Current face 0 finds only previous face 0, which finds current faces 0 and 1.
    const std::vector<MeshFace> prev = {tri(100, 100, 3), tri(250, 40, 4)};
    const std::vector<MeshFace> cur = {tri(104, 100, 3), tri(96, 100, 3), tri(251, 41, 4)};
    Matching m;
    m.seeds(prev, cur);
    // The face with key 4 moved one pixel on both axes and is still seeded, so movement alone does
    // not cost the other two their seeds.
    EXPECT_EQ(m.seed, (std::vector<int32_t>{-1, -1, 1}));
}

TEST(MeshSeeds, NoSeedsOutsideTheCounts) {
    const std::vector<MeshFace> one = {tri(10, 10, 1)};
    std::vector<MeshFace> many(MESH_MAX_FACES + 1, tri(10, 10, 1));
    many[0] = tri(10, 10, 2);
    Matching m;
    m.seeds(many, one);
    EXPECT_EQ(m.seed, (std::vector<int32_t>{-1}));
    m.seeds({}, one);
    EXPECT_EQ(m.seed, (std::vector<int32_t>{-1}));
    // The same Matching is reused, so this also shows that a refused call leaves nothing behind
    // that blocks a later one.
    m.seeds(one, one);
    EXPECT_EQ(m.seed, (std::vector<int32_t>{0}));
}

TEST(MeshSeeds, ACrowdIsGivenUpOn) {
    // 300 identical faces in one cell: the walk stops after 256 visits.
    std::vector<MeshFace> crowd(300, tri(10, 10, 1));
    const std::vector<MeshFace> one = {tri(10, 10, 1)};
    Matching m;
    m.seeds(crowd, one);
    EXPECT_EQ(m.seed[0], -1);
    const uint32_t buckets = 1024;
    ASSERT_NE(mesh_grid_build(&m.prev_grid, crowd.data(), 300, buckets), nullptr);
    ASSERT_NE(mesh_grid_build(&m.cur_grid, one.data(), 1, buckets), nullptr);
    // The first grid is the one searched and the second supplies the face at the given index. Here
    // one face looks into the crowd and gets -1; below, crowd face 5 looks into the grid of one
    // and finds face 0.
    EXPECT_EQ(mesh_grid_find_unique(&m.prev_grid, &m.cur_grid, 0), -1);
    EXPECT_EQ(mesh_grid_find_unique(&m.cur_grid, &m.prev_grid, 5), 0);
}

// Faces with their own keys at model positions spread over the level.
std::vector<MeshFace> level(int n, uint64_t first_key, int model_x) {
    std::vector<MeshFace> faces;
    for (int i = 0; i < n; ++i) {
        // Ten faces to a row, 25 pixels apart. Face 11 lands at screen (35, 35) and model (model_x
        // + 440, 77, -330). All three model axes step, so pairing the wrong faces gives a
        // different translation from the true one.
        MeshFace f = tri(float(10 + 25 * (i % 10)), float(10 + 25 * (i / 10)), first_key + uint64_t(i));
        set_model(&f, model_x + 40 * i, 7 * i, -30 * i);
        faces.push_back(f);
    }
    return faces;
}

// Previous faces: the current ones moved in model space by t, listed in reverse.
std::vector<MeshFace> moved(const std::vector<MeshFace>& cur, int tx, int ty, int tz) {
    // Reversing makes current face i previous face n - 1 - i, so a match that merely repeats the
    // index fails the tests.
    std::vector<MeshFace> prev(cur.rbegin(), cur.rend());
    for (MeshFace& f : prev) shift_model(&f, tx, ty, tz);
    return prev;
}

TEST(MeshTranslation, AShiftedLevelChoosesItsTranslation) {
    std::vector<MeshFace> cur = level(12, 100, 0);
    std::vector<MeshFace> prev = moved(cur, 100, 0, -40);
    // Matched by its key, but elsewhere in model space.
    MeshFace stray = tri(300, 220, 500);
    set_model(&stray, 2000, 2000, 2000);
    // The stray goes into cur before the shift and into prev after it, which leaves its own
    // translation at (7, 300, 0) against (100, 0, -40) for the level.
    cur.push_back(stray);
    shift_model(&stray, 7, 300, 0);
    prev.push_back(stray);
    Matching m;
    m.faces(prev, cur);
    EXPECT_EQ(m.result, 12);
    // The translation is previous minus current: added to a current model position it gives the
    // previous one.
    EXPECT_EQ(m.translation[0], 100);
    EXPECT_EQ(m.translation[1], 0);
    EXPECT_EQ(m.translation[2], -40);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(m.match[size_t(i)], 11 - i) << i;
        EXPECT_EQ(m.kind[size_t(i)], 1) << i;
    }
    // A unique key is not enough once a translation is chosen: the stray disagrees with it and
    // loses its match.
    EXPECT_EQ(m.match[12], -1);
    EXPECT_EQ(m.kind[12], 0);
}

TEST(MeshTranslation, FewerThanEightClaimsChooseNothing) {
    const std::vector<MeshFace> cur = level(7, 100, 0);
    const std::vector<MeshFace> prev = moved(cur, 100, 0, -40);
    Matching m;
    // The translation is input as well as output. This leftover value must be cleared when nothing
    // is chosen.
    m.translation[1] = 5;
    m.faces(prev, cur);
    EXPECT_EQ(m.result, 0);
    EXPECT_EQ(m.translation[0], 0);
    EXPECT_EQ(m.translation[1], 0);
    // The unique keys still match.
    for (int i = 0; i < 7; ++i) EXPECT_EQ(m.kind[size_t(i)], 1);
}

TEST(MeshTranslation, StaticVerticalAndSecondaryTranslations) {
    struct Group {
        int count;
        int t[3];
        int32_t kind;  // each face's kind afterwards
    };
    // Ten faces make (0, 60, 0) the chosen translation. Four faces that differ from it in y alone
    // still match, with kind 2 or 3, while four that also differ in x do not. In the second scene
    // three faces at (0, 40, 0) are too few. Groups of count 0 pad the table and add no faces.
    const Group groups[][5] = {
        {{10, {0, 60, 0}, 1}, {4, {0, 10, 0}, 3}, {4, {0, 40, 0}, 2}, {4, {30, 60, 0}, 0}, {4, {0, 0, 0}, 3}},
        {{10, {0, 60, 0}, 1}, {3, {0, 40, 0}, 0}, {0, {}, 0}, {0, {}, 0}, {0, {}, 0}},
    };
    for (const auto& scene : groups) {
        std::vector<MeshFace> prev, cur;
        std::vector<int32_t> want;
        uint64_t key = 100;
        for (const Group& g : scene) {
            // The key doubles as the model offset, so groups start 5000 units apart and cannot
            // overlap. It must advance after this call, or the offset and the keys would belong to
            // different groups.
            std::vector<MeshFace> part = level(g.count, key, int(key) * 50);
            key += 100;
            cur.insert(cur.end(), part.begin(), part.end());
            for (MeshFace f : part) {
                shift_model(&f, g.t[0], g.t[1], g.t[2]);
                prev.push_back(f);
            }
            want.insert(want.end(), size_t(g.count), g.kind);
        }
        Matching m;
        m.faces(prev, cur);
        EXPECT_EQ(m.result, 10);
        EXPECT_EQ(m.translation[1], 60);
        EXPECT_EQ(m.kind, want);
        for (size_t i = 0; i < cur.size(); ++i) EXPECT_EQ(m.match[i], want[i] ? int32_t(i) : -1) << i;
    }
}

TEST(MeshTranslation, TheCarriedTranslationIsScoredWithoutCandidates) {
    // Every face has the same key: no key matches, no candidates from matches, and the first
    // faces' scan of their key finds many translations; the carried one wins.
    std::vector<MeshFace> cur = level(10, 100, 0);
    for (MeshFace& f : cur) f.key = 9;
    const std::vector<MeshFace> prev = moved(cur, 0, 0, 64);
    Matching m;
    // With the true shift all ten faces agree. Pairing every face with its neighbour instead fits
    // nine at best, so the carried value has the larger support.
    m.translation[2] = 64;
    m.faces(prev, cur);
    EXPECT_EQ(m.result, 10);
    EXPECT_EQ(m.translation[2], 64);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(m.match[size_t(i)], 9 - i);
}

TEST(MeshAltKeys, EightSurvivorsWithoutATranslation) {
    for (int n : {8, 7}) {
        std::vector<MeshFace> cur = level(n, 1000, 0), prev;
        for (int i = 0; i < n; ++i) {
            cur[size_t(i)].alt_key = 3000 + uint64_t(i);
            // The copy is taken after alt_key is set, so both sides share it, while the main keys
            // (1000 and up against 2000 and up) never meet.
            MeshFace p = cur[size_t(i)];
            p.key = 2000 + uint64_t(i);
            shift_model(&p, 5, 0, 0);
            prev.push_back(p);
        }
        const int32_t hint[3] = {5, 0, 0};
        Matching m;
        m.faces(prev, cur, hint);
        if (n == 8) {
            EXPECT_EQ(m.result, 8);
            EXPECT_EQ(m.translation[0], 5);
            for (int i = 0; i < n; ++i) {
                EXPECT_EQ(m.match[size_t(i)], i);
                EXPECT_EQ(m.kind[size_t(i)], 1);
            }
        } else {
            EXPECT_EQ(m.result, 0);
            EXPECT_EQ(m.translation[0], 0);
            EXPECT_EQ(m.match, std::vector<int32_t>(size_t(n), -1));
            EXPECT_EQ(m.kind, std::vector<int32_t>(size_t(n), 0));
        }
        // Without a hint there is no alternate-key matching at all.
        Matching plain;
        plain.faces(prev, cur);
        EXPECT_EQ(plain.result, 0);
    }
}

TEST(MeshAltKeys, OneSurvivorUnderTheChosenTranslation) {
    std::vector<MeshFace> cur = level(9, 100, 0);
    std::vector<MeshFace> prev = moved(cur, 5, 0, 0);
    MeshFace odd = tri(300, 200, 700);
    set_model(&odd, 3000, 0, 0);
    odd.alt_key = 42;
    cur.push_back(odd);
    // The current copy keeps key 700, so the alternate key 42 is the one link between the two.
    odd.key = 701;
    shift_model(&odd, 5, 0, 0);
    prev.push_back(odd);
    const int32_t hint[3] = {5, 0, 0};
    Matching m;
    m.faces(prev, cur, hint);
    // Nine faces match by key and choose (5, 0, 0). The hint equals it, so a single alternate-key
    // match is enough to be added, where eight are needed when no translation is chosen.
    EXPECT_EQ(m.result, 10);
    EXPECT_EQ(m.match[9], 9);
    EXPECT_EQ(m.kind[9], 1);
    // Another hint than the chosen translation: no alternate keys.
    const int32_t other[3] = {6, 0, 0};
    Matching o;
    o.faces(prev, cur, other);
    EXPECT_EQ(o.result, 9);
    EXPECT_EQ(o.match[9], -1);
}

TEST(MeshMatch, SeedsThatNameNoFaceAreDropped) {
    const std::vector<MeshFace> prev = {tri(10, 10, 1), tri(10, 10, 1)};
    const std::vector<MeshFace> cur = {tri(10, 10, 1), tri(40, 10, 1), tri(80, 10, 1)};
    Matching m;
    // The seeds are set by hand: 1 names a previous face, 5 lies past the two that exist and -3 is
    // negative. All keys are equal, so no key match can replace a dropped seed.
    m.seed = {1, 5, -3};
    m.faces(prev, cur);
    EXPECT_EQ(m.match, (std::vector<int32_t>{1, -1, -1}));
    EXPECT_EQ(m.kind, (std::vector<int32_t>{0, 0, 0}));
}

}  // namespace
