// The level read for probe lighting on synthetic level data in guest RAM: the faces of a
// quad, the reads that fail, placeholder blocks, the watched quick check, material updates
// and a state load's full read.
#include <gtest/gtest.h>

#include <cstdlib>

#include "level_guest.h"

namespace {

using namespace level_guest;
// Lays out small levels in the fake guest's RAM, steps the level reader and checks the face lists
// that reach the runtime's submit callback, which collects them in `submissions`. One next_read()
// is thirty calls, which hold one read while the lighting stays on. Later reads are judged against
// what was submitted before, so the order of RAM writes and reads within a test matters. The
// switches `lit`, `direct` and `accept` and the counter `patches` are shared globals that reset()
// puts back before each test.
constexpr uint32_t kRecord = 0x80090000u, kMesh = 0x800A0000u;

struct LevelRead : testing::Test {
    void SetUp() override {
        reset();
        // A material's first word is the clut, then v and u of corner 0; the second is the page,
        // then v and u of corner 1. Here that gives clut 0x1234 with (0x20, 0x40) and page 0x0056
        // with (0x50, 0x60).
        put_material(3, 0x1234'40'20u, 0x0056'60'50u);
        put_material(4, 0x0777'10'08u, 0x0888'30'28u);
    }
    // told_read() leaves the variable set, so it is removed here; otherwise it would carry over
    // into tests that compare standard error exactly.
    void TearDown() override { unsetenv("PSX_DDGI"); }
    // One room (number 5 at P = 100, 200, 300) holding `blocks`.
    static void one_room(const std::vector<Block>& blocks) {
        put_room(0, 5, kRecord, kMesh, 100, 200, 300);
        put_mesh(kMesh, blocks);
    }
    // Four shades and one colour entry give e = (4 + 2 + 3) & ~3 = 8, so the first vertex word
    // lies at mesh + 8 + 8. The single colour belongs to shade 0x80, the third vertex.
    static Block quad_block(uint32_t material = 3) {
        return {{1, 2, 0x80, 4}, {0x7C1F}, {vertex(1, 2, 3), vertex(4, 5, 6), vertex(7, 8, 9), vertex(10, 11, 12)},
                {{0, 1, 2, 3, material}}};
    }
    // The read's standard error with PSX_DDGI set.
    static std::string told_read() {
        setenv("PSX_DDGI", "1", 1);
        testing::internal::CaptureStderr();
        next_read();
        return testing::internal::GetCapturedStderr();
    }
};

TEST_F(LevelRead, AQuadGivesTwoShadedTexturedFaces) {
    one_room({quad_block()});
    next_read();
    ASSERT_EQ(submissions.size(), 1u);
    EXPECT_EQ(submissions[0].materials_only, 0);
    const auto& f = submissions[0].faces;
    ASSERT_EQ(f.size(), 2u);
    // Vertex 0 (a 1, b 2, c 3): x = 8 (-200 - 4), y = 8 (-300 - 6), z = 8 (100 + 2).
    EXPECT_EQ(f[0].world[0][0], -1632.0f);
    EXPECT_EQ(f[0].world[0][1], -2448.0f);
    EXPECT_EQ(f[0].world[0][2], 816.0f);
    // Second face: corners 2, 1, 3.
    EXPECT_EQ(f[1].world[0][2], 8.0f * (100 + 14));
    EXPECT_EQ(f[1].world[2][2], 8.0f * (100 + 20));
    // Shade 1 grey 2; shade 0x80 the colour entry 0x7C1F (red 31, green 0, blue 31).
    EXPECT_EQ(f[0].colour[0][0], 2);
    // The 5-bit channels are expected times eight: 31 * 8 = 248.
    EXPECT_EQ(f[0].colour[2][0], 248);
    EXPECT_EQ(f[0].colour[2][1], 0);
    EXPECT_EQ(f[0].colour[2][2], 248);
    // c0 (0x20, 0x40), c1 (0x50, 0x60), c2 (0x20, 0x5F), c3 (0x3F, 0x5F).
    const uint8_t uv[2][3][2] = {{{0x20, 0x40}, {0x50, 0x60}, {0x20, 0x5F}}, {{0x20, 0x5F}, {0x50, 0x60}, {0x3F, 0x5F}}};
    // The material holds only two coordinate pairs. The values expected at c2 and c3 are the first
    // pair plus (0, 0x1F) and (0x1F, 0x1F): 0x40 + 0x1F = 0x5F and 0x20 + 0x1F = 0x3F.
    for (int face = 0; face < 2; ++face) {
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(f[face].uv[k][0], uv[face][k][0]) << face << " " << k;
            EXPECT_EQ(f[face].uv[k][1], uv[face][k][1]) << face << " " << k;
        }
        EXPECT_EQ(f[face].clut, 0x1234);
        EXPECT_EQ(f[face].page, 0x0056);
        EXPECT_EQ(f[face].flags, 1);
    }
}

TEST_F(LevelRead, BadLevelWordsFailWithTheLineOnce) {
    // The last case puts the table where a single eight-byte material would end at 0x80200001, one
    // byte beyond the console's 2 MB of RAM.
    struct Case {
        const char* name;
        uint32_t address, value;
    } cases[] = {
        {"no rooms", kRoomCount, 0},
        {"257 rooms", kRoomCount, 257},
        {"table past the end", kTable, 0x801FFFF9u},
    };
    const std::string line = "vantorque: the level's meshes did not read whole, the lighting keeps the faces it had\n";
    for (const Case& c : cases) {
        reset();
        one_room({quad_block()});
        // Written after reset(), which sets both the room count and the table address and would
        // overwrite the bad value.
        fake::write32(c.address, c.value);
        testing::internal::CaptureStderr();
        // Both reads fail but the line is expected once, so a repeated failure stays silent. Each
        // case expects it anew because reset() also clears the reader's state.
        next_read();
        next_read();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), line) << c.name;
        EXPECT_TRUE(submissions.empty()) << c.name;
    }
}

TEST_F(LevelRead, ARoomWithoutMeshAddsOnlyToTheShape) {
    // Mesh address 0 is not a fault: the read counts as whole and submits an empty list, where a
    // failed read submits nothing.
    put_room(0, 5, kRecord, 0, 100, 200, 300);
    next_read();
    ASSERT_EQ(submissions.size(), 1u);
    EXPECT_TRUE(submissions[0].faces.empty());
    // Its position is part of the shape: moving it submits again, still no faces.
    fake::write32(kRecord + 28, 201);
    next_read();
    ASSERT_EQ(submissions.size(), 2u);
    EXPECT_TRUE(submissions[1].faces.empty());
}

TEST_F(LevelRead, AWordWithThreeCopiesAddsFourVertices) {
    // The word's top two bits are the copy count, at most 3. The one word yields 1 + 3 vertices at
    // the same position, yet each takes its own shade, so 10, 20, 30, 40 come out as 20, 40, 60,
    // 80.
    Block b{{10, 20, 30, 40}, {}, {vertex(1, 1, 1, 3)}, {{0, 1, 2, 3, 3}}};
    one_room({b});
    next_read();
    ASSERT_EQ(submissions.size(), 1u);
    const auto& f = submissions[0].faces;
    ASSERT_EQ(f.size(), 2u);
    EXPECT_EQ(f[0].colour[0][0], 20);
    EXPECT_EQ(f[0].colour[1][0], 40);
    EXPECT_EQ(f[0].colour[2][0], 60);
    EXPECT_EQ(f[1].colour[2][0], 80);
    EXPECT_EQ(f[1].world[2][0], f[0].world[0][0]);
}

TEST_F(LevelRead, MeshFaultsFailTheRead) {
    // One word with three copies makes vertices 0 to 3, so corner 4 is the first bad one. In the
    // second case e is 4 and the extra word makes a vertex number 4. In the third, shade 0xFF asks
    // for entry 127, which would lie at e - 2 * 128 = -252, ahead of the shades.
    struct Case {
        const char* name;
        Block block;
    } cases[] = {
        {"corner at the vertex count", {{1, 1, 1, 1}, {}, {vertex(0, 0, 0, 3)}, {{0, 1, 2, 4, 3}}}},
        {"vertex number reaching e", {{1, 1, 1, 1}, {}, {vertex(0, 0, 0, 3), vertex(0, 0, 0)}, {}}},
        {"colour entry before the shades", {{0xFF, 1, 1, 1}, {}, {vertex(0, 0, 0)}, {}}},
    };
    for (const Case& c : cases) {
        reset();
        put_material(3, 0, 0);
        one_room({c.block});
        testing::internal::CaptureStderr();
        next_read();
        EXPECT_NE(testing::internal::GetCapturedStderr(), "") << c.name;
        EXPECT_TRUE(submissions.empty()) << c.name;
    }
}

TEST_F(LevelRead, AStandInBlockIsLeftOutAndCounted) {
    Block stand_in = quad_block();
    // The kind is the low byte of the block's first word and the length sits above it, so the
    // reader can still step over this block to the next. Only the second quad's 2 faces are
    // counted.
    stand_in.kind = 0x7F;
    one_room({stand_in, quad_block()});
    std::string told = told_read();
    EXPECT_NE(told.find(", 2 faces, 1 stand-in blocks left out\n"), std::string::npos) << told;
    // rfind with position 0 matches only at the start, so nothing may be printed ahead of this
    // line.
    EXPECT_EQ(told.rfind("vantorque: level read in ", 0), 0u) << told;
}

TEST_F(LevelRead, OneChangedMaterialIsAMaterialUpdate) {
    one_room({{{1, 1, 1, 1, 1, 1}, {}, {vertex(0, 0, 0, 3), vertex(1, 1, 1, 1)},
               {{0, 1, 2, 3, 3}, {1, 2, 4, 5, 4}, {0, 2, 3, 5, 3}}}});
    next_read();
    ASSERT_EQ(submissions.size(), 1u);
    // Only the second word changes, which holds the page and corner 1's coordinates. Quads 0 and 2
    // use material 3, so faces 0, 1, 4 and 5 must follow. Corner 1 is at index 1 in both faces of
    // a quad, which is why uv[1] is checked throughout.
    put_material(3, 0x1234'40'20u, 0x0099'62'52u);
    next_read();
    ASSERT_EQ(submissions.size(), 2u);
    EXPECT_EQ(submissions[1].materials_only, 1);
    const auto& before = submissions[0].faces;
    const auto& after = submissions[1].faces;
    ASSERT_EQ(after.size(), 6u);
    for (size_t face : {0u, 1u, 4u, 5u}) {
        EXPECT_EQ(after[face].page, 0x0099) << face;
        EXPECT_EQ(after[face].uv[1][0], 0x52) << face;
        EXPECT_EQ(after[face].uv[1][1], 0x62) << face;
    }
    // Quad 1 (material 4) is untouched, and so is every position.
    EXPECT_EQ(std::memcmp(&after[2], &before[2], 2 * sizeof(after[0])), 0);
    for (size_t face = 0; face < 6; ++face) {
        EXPECT_EQ(std::memcmp(after[face].world, before[face].world, sizeof before[face].world), 0) << face;
    }
    // The update becomes the new basis for comparison, so a read with nothing changed since
    // submits nothing.
    next_read();
    EXPECT_EQ(submissions.size(), 2u);
}

TEST_F(LevelRead, AChangedMeshIsReadWholeAgain) {
    one_room({quad_block()});
    next_read();
    // This is the block's first vertex word, at 8 + e with e = 8. Its first field goes from 1 to
    // 2, which moves z from 8 * 102 to 8 * 104.
    fake::write32(kMesh + 16, vertex(2, 2, 3));
    next_read();
    ASSERT_EQ(submissions.size(), 2u);
    EXPECT_EQ(submissions[1].materials_only, 0);
    EXPECT_EQ(submissions[1].faces[0].world[0][2], 8.0f * (100 + 4));
}

TEST_F(LevelRead, AStateLoadForcesAFullReadThatSubmitsNothing) {
    one_room({quad_block()});
    next_read();
    told_read();
    std::string quick = told_read();
    // RAM is unchanged, so the full read finds the faces already submitted and the count stays at
    // 1.
    dl::note_state_loaded();
    EXPECT_EQ(dl::state_load_generation(), 1u);
    std::string full = told_read();
    EXPECT_EQ(submissions.size(), 1u);
    EXPECT_NE(full.find(", 2 faces, 0 stand-in blocks left out\n"), std::string::npos) << full;
    EXPECT_EQ(full.find("changed"), std::string::npos) << full;
    EXPECT_EQ(quick.find("changed"), std::string::npos) << quick;
}

TEST_F(LevelRead, ReadsAtOnceWhenLitThenEveryThirtiethFrame) {
    one_room({quad_block()});
    lit = false;
    next_read();
    EXPECT_EQ(patches, 0);
    lit = true;
    dl::read_level();
    EXPECT_EQ(patches, 1);
    ASSERT_EQ(submissions.size(), 1u);
    // The level patch runs with each read and so counts them. With the read above as call 1, these
    // are calls 2 to 30, and call 31 reads again.
    for (int i = 0; i < 29; ++i) dl::read_level();
    EXPECT_EQ(patches, 1);
    dl::read_level();
    EXPECT_EQ(patches, 2);
    // Off and on again resubmits the same level at once.
    lit = false;
    dl::read_level();
    lit = true;
    dl::read_level();
    EXPECT_EQ(submissions.size(), 2u);
}

TEST_F(LevelRead, WithoutDirectRamEveryReadIsFullAndARefusalIsRetried) {
    direct = false;
    // A refused submission must not be remembered as delivered, or the next read would find
    // nothing new and the faces would never arrive.
    accept = false;
    one_room({quad_block()});
    next_read();
    EXPECT_TRUE(submissions.empty());
    accept = true;
    next_read();
    ASSERT_EQ(submissions.size(), 1u);
    EXPECT_EQ(submissions[0].materials_only, 0);
    put_material(3, 0x1234'40'20u, 0x0099'62'52u);
    next_read();
    ASSERT_EQ(submissions.size(), 2u);
    // The same material change is sent as an update when RAM can be reached directly; without that
    // the whole list goes out again.
    EXPECT_EQ(submissions[1].materials_only, 0);
}

}  // namespace
