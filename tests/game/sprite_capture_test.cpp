// The sprite capture at its four sites on guest RAM of the game's layout: the screen-x
// bound, the widened-x check, the mirrored kind-2 extent, the frame tables' inset choice
// and the distance register's correction.
#include <gtest/gtest.h>

#include "devices/gte/gte_project.h"
#include "devices/gte/gte_services.h"
#include "fake_guest.h"
#include "game/camera/vertical_camera.h"
#include "game/sprites/sprite_projection.h"
#include "gpu/wide/ws_model.h"

namespace {

namespace sp = vantorque::sprites;
// These are the MIPS register numbers used to index the context; the stack pointer is sp_reg
// because sp is already the namespace alias.
enum : uint32_t { a0 = 4, a1 = 5, a3 = 7, t0 = 8, v0 = 2, v1 = 3, s0 = 16, s2 = 18, s3 = 19, s4 = 20, s5 = 21,
                  s6 = 22, s7 = 23, sp_reg = 29, fp = 30 };
constexpr uint32_t kStack = 0x80180000u, kObject = 0x80100000u, kSize = 0x80100100u, kSprite = 0x80100200u;

// The frame tables are shared state that a test may edit through a reference, so they are reset on
// both sides of each test.
struct SpriteCapture : ::testing::Test {
    void SetUp() override {
        fake::reset();
        sp::reset_frame_tables();
    }
    void TearDown() override { sp::reset_frame_tables(); }
    // The first site (kind 0): depth s0, x a3, y a1, the object's size at s5 + 4 and + 8.
    static cpu_state first_site(int32_t x0, int32_t z = 160) {
        cpu_state c = fake::context();
        c.r[s0] = uint32_t(z);
        c.r[a3] = uint32_t(x0);
        c.r[a1] = 0;
        c.r[v1] = 0;
        // This is the screen x the game would have left in v0: x times 160 over the depth, plus
        // the centre 160. At depth 160 it is simply x0 + 160. The product is taken in 64 bits so
        // that it cannot overflow.
        c.r[v0] = uint32_t(int64_t(x0) * 160 / z + 160);
        c.r[s5] = kObject;
        fake::write32(kObject + 4, 16);
        fake::write32(kObject + 8, 32);
        return c;
    }
};

TEST_F(SpriteCapture, TheScreenXBoundAndTheWidenedXDecide) {
    const sp::SpriteCaptureSite& site = *sp::capture_site(0x8003B98Cu);
    struct Case {
        int32_t x0;
        int32_t v0_off;
        bool valid;
    } cases[] = {{3936, 0, true}, {3937, 0, false}, {-4256, 0, true}, {-4257, 0, false}, {100, 1, false}};
    // The limits on x0 are limits on the screen x: 3936 + 160 = 4096 and -4256 + 160 = -4096 still
    // pass, and one further on either side fails. The last case is well in range but has v0 one
    // off the value its x and depth give.
    for (const Case& k : cases) {
        cpu_state c = first_site(k.x0);
        c.r[v0] += uint32_t(k.v0_off);
        const sp::SpriteProjection p = sp::capture_sprite_projection(&c, site);
        EXPECT_EQ(p.position_valid, k.valid) << k.x0 << " " << k.v0_off;
        EXPECT_EQ(p.extent_valid, k.valid) << k.x0;
        if (k.valid) {
            // Places and sizes are 16.16 fixed point, 65536 to a pixel. At depth 160 the scale is
            // 1, so the object's 16 x 32 comes through unchanged.
            EXPECT_EQ(p.x, (k.x0 + 160) * 65536);
            EXPECT_EQ(p.width, 16 * 65536);
            EXPECT_EQ(p.height, 32 * 65536);
            EXPECT_EQ(p.z, 160);
        }
    }
    // The game drew something else: a0 is 1, or the depth is not positive.
    cpu_state c = first_site(100);
    c.r[a0] = 1;
    EXPECT_FALSE(sp::capture_sprite_projection(&c, site).position_valid);
    // The context is built again so that a0 = 1 from the check above cannot be what rejects the
    // zero depth.
    c = first_site(100);
    c.r[s0] = 0;
    EXPECT_FALSE(sp::capture_sprite_projection(&c, site).position_valid);
}

TEST_F(SpriteCapture, TheSubPixelPlaceKeepsTheRemainders) {
    cpu_state c = first_site(0, 300);
    // The helper set v0 and v1 for x 0 and y 0, so each has to be replaced along with its
    // coordinate, or the capture would refuse the mismatch in x.
    c.r[a3] = 301;  // 48160 / 300 = 160 rem 160
    c.r[v0] = 320;
    c.r[a1] = uint32_t(-3);  // -480 / 300 = -1 rem -180
    c.r[v1] = uint32_t(-1);
    const sp::SpriteProjection p = sp::capture_sprite_projection(&c, *sp::capture_site(0x8003B98Cu));
    ASSERT_TRUE(p.position_valid);
    EXPECT_EQ(p.x, 320 * 65536 + 160 * 65536 / 300);
    EXPECT_EQ(p.y_fraction, 180 * 65536 / 300);
    // Screen y runs opposite to the game's y: -480 / 300 = -1.6 becomes 1.6 pixels down, the whole
    // 1 as 65536 and the 0.6 as y_fraction. The camera's offset is asked for rather than written
    // as a number.
    EXPECT_EQ(p.y, vantorque::vertical_camera::screen_offset_y() + p.y_fraction + 65536);
}

TEST_F(SpriteCapture, AMirroredKindTwoSpriteGrowsAndCountsNegative) {
    const sp::SpriteCaptureSite& site = *sp::capture_site(0x8003C4B0u);
    // Both passes build the same sprite and differ only in fp, so any difference in the result
    // comes from mirroring.
    for (uint32_t mirrored : {0u, 0x101u}) {
        cpu_state c = fake::context();
        c.r[sp_reg] = kStack;
        c.r[s5] = 160;
        fake::write32(kStack + 0x18, 100);  // sx 100
        fake::write32(kStack + 0x20, 0);
        // 260 is the stored sx 100 plus the centre 160, as the depth in s5 is 160.
        c.r[v0] = 260;
        fake::write32(kStack + 0x28, kSprite);
        c.r[s3] = kObject;  // u = 0: the count at S + 20
        fake::write32(kSprite + 20, 16);
        fake::write8(kSprite + 48, 2);
        fake::write8(kSprite + 52, 2);
        c.r[s4] = kSize;
        fake::write8(kSize + 8, 16);
        fake::write8(kSize + 9, 32);
        c.r[fp] = mirrored;
        const sp::SpriteProjection p = sp::capture_sprite_projection(&c, site);
        ASSERT_TRUE(p.extent_valid && p.pixels_valid && p.position_valid);
        // Mirroring adds 0x20000, two pixels, to the width, which stays positive; the turned
        // direction shows only in the sign of first_pixels. The height does not change.
        EXPECT_EQ(p.width, 128 * 65536 + (mirrored ? 0x20000 : 0));
        EXPECT_EQ(p.first_pixels, mirrored ? -128 : 128);
        EXPECT_EQ(p.height, 256 * 65536);
        EXPECT_EQ(p.second_pixels, 256);
    }
}

TEST_F(SpriteCapture, TheFrameTablesChooseTheInsets) {
    // A reference, not a copy: the rows written here are the ones sprite_uv_inset searches.
    sp::FrameTables& t = sp::frame_tables();
    // The last row of group K never matches; one of its rows the test fills.
    t.groups[sp::kK][5] = {0x04000010u, 0x1234u, 32, 32, {8, -8, 4, -4}, {16, -16, 8, 8}};
    t.groups[sp::kB][0] = {0x02000010u, 0x55u, 16, 16, {2, 2, 2, 2}, {4, 4, 4, 4}};
    struct Case {
        const char* name;
        int code;
        uint32_t header;
        int w, h, anim;
        uint32_t data, counter;
        bool special_row;
        float inset[4];
    };
    // Scales for the second set of four numbers in a row: 0.0375 for group K, 0.125 for L and 0.05
    // for B.
    const float k_s = 0.375f * 0.25f * 0.4f, l_s = 0.5f * 0.25f, b_s = 0.5f * 0.25f * 0.4f;
    // For the blended rows an inset is the sum of both sets times 0.075, plus the second set times
    // the group's scale, over the frame's size. Group K's first is (8 + 16) * 0.075 + 16 * 0.0375
    // = 2.4, and 2.4 / 32 = 0.075. Insets 0 and 2 are divided by the width, 1 and 3 by the height.
    const Case cases[] = {
        {"group K blended", 45, 0x04000010u, 32, 32, 1, 0x1234u, 0, true,
         {(24 * 0.075f + 16 * k_s) / 32, (-24 * 0.075f - 16 * k_s) / 32, (12 * 0.075f + 8 * k_s) / 32,
          (4 * 0.075f + 8 * k_s) / 32}},
        {"animation above the count", 45, 0x04000010u, 32, 32, 5, 0x1234u, 0, false, {}},
        {"group L plain", 30, 0x06001640u, 112, 160, 0, 0x73737373u, 1, false,
         {4 * l_s / 112, -5 * l_s / 160, -8 * l_s / 112, -17 * l_s / 160}},
        {"group L with another data word", 30, 0x06001640u, 112, 160, 0, 0x73737374u, 1, false, {}},
        {"the all-zero last row of K", 79, 0x04000000u, 0, 0, 0, 0, 0, false, {}},
        {"group B blended over K", 60, 0x02000010u, 16, 16, 0, 0x55u, 0, true,
         {(6 * 0.075f + 4 * b_s) / 16, (6 * 0.075f + 4 * b_s) / 16, (6 * 0.075f + 4 * b_s) / 16,
          (6 * 0.075f + 4 * b_s) / 16}},
        {"no row", 10, 0x04000010u, 32, 32, 1, 0x1234u, 0, false, {}},
    };
    for (const Case& k : cases) {
        const sp::UvInset u = sp::sprite_uv_inset(k.code, k.header, k.w, k.h, k.anim, k.data, k.counter, false);
        // Group L's plain row gives insets with special_row false, so the flag does not simply
        // mean that a row was found.
        EXPECT_EQ(u.special_row, k.special_row) << k.name;
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(u.inset[i], k.inset[i], 1e-6) << k.name << " " << i;
    }
}

TEST_F(SpriteCapture, AFrameRecordsWordIsReadOnlyInsideRam) {
    constexpr uint32_t kRecord = 0x80110000u, kBlock = 0x80110100u;
    fake::write32(kBlock + 8, 0xCAFEu);  // (0x12 / 2) rounded down to 4
    struct Case {
        uint32_t block, header;
        bool valid;
    } cases[] = {{kBlock, 0x12u, true},        {kBlock, 0x7u, false},         {kBlock + 2, 0x12u, false},
                 {0x801FFFF8u, 0x10u, false},  {0x1F800000u, 0x12u, false}};
    // The offset comes from the header: 0x12 / 2 = 9, rounded down to 8, finds the word. Block + 2
    // is not word aligned, 0x801FFFF8 + 8 is exactly the end of RAM at 0x80200000, and 0x1F800000
    // is the scratchpad, not main RAM.
    for (const Case& k : cases) {
        fake::write32(kRecord, k.block);
        cpu_state c = fake::context();
        const sp::FrameWord w = sp::frame_record_word(&c, kRecord, k.header);
        EXPECT_EQ(w.valid, k.valid) << std::hex << k.block << " " << k.header;
        if (k.valid) {
            EXPECT_EQ(w.word, 0xCAFEu);
        }
    }
}

TEST_F(SpriteCapture, TheDistanceRegisterIsCorrectedOnlyWhenItHoldsTheGamesValue) {
    // A widescreen display in a 3D frame: the aspect applies.
    gte_set_frame_predicates([] { return 0; }, ws_gte_margin_active);
    gte_set_aspect(16, 9);
    int32_t p = 0, q = 0;
    gte_get_aspect(&p, &q);
    // With equal terms the widened value would match the game's own, and a corrected register
    // could not be told from an untouched one.
    ASSERT_NE(p, q);  // the widened case differs from the plain one
    // Without widening the first site holds 800 * 3 >> 3 = 300, plus 160, so 460; the second takes
    // 24 off and holds 436. These are the held values that get corrected.
    const int64_t widened = (800 * p / q) * 3 >> 3;
    struct Case {
        uint32_t pc, x_reg, depth_reg, distance_reg;
        uint32_t held, expected;
    } cases[] = {
        {0x8003B98Cu, a3, s0, s2, 460, uint32_t(widened + 160)},
        {0x8003B98Cu, a3, s0, s2, 461, 461},
        {0x8003D078u, t0, s4, s7, 436, uint32_t(widened + 160 - 24)},
        {0x8003D078u, t0, s4, s7, 460, 460},
    };
    // 460 is the game's value at the first site but not at the second, where it must be left as it
    // is. The x is -800 while the distance is worked out from 800, its size without the sign.
    for (const Case& k : cases) {
        cpu_state c = fake::context();
        c.r[k.x_reg] = uint32_t(-800);
        c.r[k.depth_reg] = 160;
        c.r[k.distance_reg] = k.held;
        sp::correct_distance_register(&c, *sp::capture_site(k.pc));
        EXPECT_EQ(c.r[k.distance_reg], k.expected) << std::hex << k.pc << std::dec << " " << k.held;
    }
    // The aspect and the predicates outlive this test, so both are put back for the tests that run
    // after it.
    gte_set_aspect(0, 0);  // back to no aspect
    gte_set_frame_predicates(ws_gte_frame_is_2d, ws_gte_margin_active);
}

}  // namespace
