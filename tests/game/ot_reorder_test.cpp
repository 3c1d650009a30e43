// The depth store's new depth and the order kept between sprites, on an object table in
// guest RAM: the compression, the entry rule, the shadow pass, the written order, and which
// capture an object's slot takes.
#include <gtest/gtest.h>

#include "fake_guest.h"
#include "game/sprites/ot_reorder.h"

namespace {

namespace sp = vantorque::sprites;
// Objects lie 20 bytes apart from kTable on, each with its depth in the first halfword.
constexpr uint32_t kTable = 0x80090000u, kStore = 0x8003D1B4u, kStoreWord = 0xA4379EA0u;

struct OtReorder : ::testing::Test {
    void SetUp() override {
        fake::reset();
        sp::reset_reorder();
    }
    void TearDown() override { sp::reset_reorder(); }
    // The game's sh s7, -0x6160(at) for object n with depth d already stored.
    static void store(int n, int32_t depth) {
        // r3 carries the object's byte offset, not its index, and r1 is the base the store's
        // -0x6160 is applied to. The hook needs both to find the object and its halfword.
        fake::write16(kTable + 20 * uint32_t(n), uint32_t(depth));
        cpu_state c = fake::context();
        c.r[3] = 20 * uint32_t(n);
        c.r[1] = kTable + c.r[3] + 0x6160u;
        c.r[23] = uint32_t(depth);
        vantorque_ot_reorder_hook(&c, kStore, kStoreWord, 1);
    }
    static int32_t depth(int n) { return int16_t(fake::read16(kTable + 20 * uint32_t(n))); }
};

// No sprite is captured here, so the compressed depth is written only if it stays in the same
// entry of eight. 15 becomes 11, both in entry 1; 16 would become 12 and leave entry 2, so 16
// stays. From 136 on the compression is a plain 64 less. The slot keeps the stored and the written
// depth side by side.
TEST_F(OtReorder, TheStoredDepthIsCompressedWithinItsEntry) {
    struct Case {
        int32_t stored, compressed, written;
    } cases[] = {{8, 8, 8}, {9, 8, 8}, {15, 11, 11}, {16, 12, 16}, {135, 71, 135}, {136, 72, 136}, {200, 136, 200}, {0, 0, 0}};
    for (const Case& k : cases) {
        EXPECT_EQ(sp::compressed_depth(k.stored), k.compressed) << k.stored;
        sp::reset_reorder();
        store(0, k.stored);
        EXPECT_EQ(depth(0), k.written) << k.stored;
        EXPECT_EQ(sp::sprite_slot(0).stored_depth, k.stored);
        EXPECT_EQ(sp::sprite_slot(0).remapped_depth, k.written);
    }
}

TEST_F(OtReorder, AShadowPassOrAnotherStoreWritesNothing) {
    // 9 would become 8 on a normal pass, so a 9 that survives shows that the hook wrote nothing.
    fake::shadow = true;
    store(0, 9);
    EXPECT_EQ(depth(0), 9);
    fake::shadow = false;
    // Not a multiple of 20, an object past the slots, another word.
    for (uint32_t v1 : {21u, 20u * 256}) {
        // Offset 21 falls between two objects, and 20 * 256 is one past the last of 256 slots.
        fake::write16(kTable, 9);
        cpu_state c = fake::context();
        c.r[3] = v1;
        c.r[1] = kTable + v1 + 0x6160u;
        vantorque_ot_reorder_hook(&c, kStore, kStoreWord, 1);
    }
    cpu_state c = fake::context();
    c.r[1] = kTable + 0x6160u;
    vantorque_ot_reorder_hook(&c, kStore, kStoreWord + 1, 1);
    vantorque_ot_reorder_hook(&c, kStore, kStoreWord, 0);
    vantorque_ot_reorder_hook(nullptr, kStore, kStoreWord, 1);
    EXPECT_EQ(depth(0), 9);
}

// Object 0 sets the floor of 60. Object 1 lies at 50 although its stored depth is larger, so it is
// raised to 61; with equal stored depths 60 is enough.
TEST_F(OtReorder, TheOrderFollowsTheStoredDepths) {
    struct Case {
        const char* name;
        int32_t stored[2], ordered[2], written1;
    } cases[] = {
        {"a larger stored depth goes past the floor", {100, 120}, {60, 50}, 61},
        {"equal stored depths reach the floor", {100, 100}, {60, 50}, 60},
        {"already in order", {100, 120}, {60, 70}, 7},
    };
    for (const Case& k : cases) {
        // The 7 is a marker: it survives when the order already holds and nothing is written.
        fake::write16(kTable + 20, 7);
        for (int i = 0; i < 2; ++i) {
            sp::sprite_slot(i).stored_depth = k.stored[i];
            sp::sprite_slot(i).ordered_depth = k.ordered[i];
        }
        cpu_state c = fake::context();
        sp::enforce_depth_order(&c, 1, kTable);
        EXPECT_EQ(depth(1), k.written1) << k.name;
        EXPECT_EQ(depth(0), 0) << k.name;  // the first is the floor, never moved
    }
}

TEST_F(OtReorder, OnlyTheFourthSitesCaptureFillsTheSlot) {
    for (uint32_t site : {0x8003B98Cu, 0x8003D078u}) {
        sp::reset_reorder();
        cpu_state c = fake::context();
        // The two sites keep depth and x in different registers, so the hook has to choose them by
        // pc; the instruction word, sw v0, 0x10(sp), is the same for both.
        const uint32_t depth_reg = site == 0x8003D078u ? 20 : 16, x_reg = site == 0x8003D078u ? 8 : 7;
        c.r[depth_reg] = 160;
        c.r[x_reg] = 100;
        c.r[2] = 260;  // v0: the widened x
        vantorque_ot_reorder_hook(&c, site, 0xAFA20010u, 1);
        uint32_t pc = 0;
        EXPECT_TRUE(sp::current_capture(&pc).position_valid) << std::hex << site;
        EXPECT_EQ(pc, site);
        store(3, 9);
        EXPECT_EQ(sp::sprite_slot(3).position_valid, site == 0x8003D078u) << std::hex << site;
        // The capture itself gets the depths whichever site made it; only the copy into the
        // object's slot depends on the site.
        EXPECT_EQ(sp::current_capture(nullptr).stored_depth, 9);
        EXPECT_EQ(sp::current_capture(nullptr).remapped_depth, 8);
    }
}

}  // namespace
