// Mover motion on a synthetic layout: objects of both kinds drawn halfway back to where the
// tick found them, the platform lift with its rider, the attachments' shift on odd frames,
// and every patched word put back unless the game wrote it since.
#include <gtest/gtest.h>

#include "game/timing/frame_rate.h"
#include "game/timing/movers.h"
#include "timing_fake.h"

namespace {

namespace mv = vantorque::movers;
// Guest addresses. The records the tests build stand 0x10000 apart, so writes at offsets into one
// never reach the next.
constexpr uint32_t kObject = 0x80100000u, kPlatforms = 0x80110000u, kPlayer = 0x80120000u, kModel = 0x80130000u,
                   kList = 0x80140000u, kEntry = 0x80150000u, kParent = 0x80160000u, kTable = 0x800776E4u,
                   kPlayerHeight = 0x800775D0u, kMainWait = 0x80043E84u;

struct Movers : ::testing::Test {
    // Some tests call this again by hand before each case, so that nothing held or patched for one
    // case reaches the next.
    void SetUp() override {
        timing_fake::reset();
        vantorque::frame_rate::reset();
        vantorque::frame_rate::set_frame_unlock(true);
        mover_reset();
        // The switch outlives a test. Reading it as unset undoes the "0" that one test gives it,
        // and motion is on again.
        mv::read_switch(nullptr);
    }
    // Calls a hook directly, as the guest would reach it: ra is where the call came from, which
    // some hooks check, and a0 goes into r4, the MIPS register of the first argument.
    static void hook(void (*fn)(cpu_state*, uint32_t), uint32_t ra = 0, uint32_t a0 = 0) {
        cpu_state c = fake::context(ra);
        c.r[4] = a0;
        fn(&c, 0);
    }
    // A kind 0 object at x with its velocity in whole units a tick, its countdown at 5.
    static void kind0(int32_t x, int32_t vx) {
        // Entry 7 of a table of 4-byte object pointers.
        fake::write32(0x80077BF4u + 4 * 7, kObject);
        fake::write32(kObject + 4, uint32_t(x));
        fake::write32(kObject + 8, 300);
        // The velocity is stored in 1/32 units as a halfword: 10 becomes 320, and -10 becomes
        // -320, kept as 0xFEC0 with the upper half of the word zero.
        fake::write32(kObject + 16, uint32_t(uint16_t(vx * 32)));
        fake::write16(kObject + 32, 5);
    }
    // The tick, then the game moves x, then the world draw; x as drawn.
    static int32_t drawn_x(int32_t to) {
        // The tick hook has to run before x changes, since it notes the place the draw goes
        // halfway back to. The patch is still in memory on return, so callers can go on to test
        // how it is put back.
        hook(mv::tick_hook);
        fake::write32(kObject + 4, uint32_t(to));
        fake::write16(kObject + 32, 4);
        hook(mv::world_hook);
        return int32_t(fake::read32(kObject + 4));
    }
    static void platform(uint32_t height) {
        fake::write32(0x8007173Cu, kPlatforms);
        fake::write32(0x80071408u, 1);
        fake::write32(kPlatforms + 20, height);
        fake::write32(kPlatforms + 8, 50);
        // This byte marks the platform as ridden. With it at 0 the player's height is left alone.
        fake::write8(kPlatforms + 27, 1);
        fake::write32(0x800775C4u, 70);
        fake::write32(0x80077608u, 20);
        // The player is found through the table: index 3 here, and the pointer at kTable + 12,
        // which is entry 3 of 4 bytes each.
        fake::write8(0x80077630u, 3);
        fake::write32(kTable + 12, kPlayer);
        fake::write8(kPlayer + 0x2E, 0);
        fake::write32(kPlayerHeight, 500);
    }
    // A model of one block of two vertex words, attached to parent object 5.
    static void attachment() {
        // Offsets are kept from bit 8 up: the block is at kModel + 0x10, and its own first word
        // holds 0x20. All-ones words stand at both kModel + 0x20 and kModel + 0x30.
        fake::write32(kModel, 0x10u << 8);
        fake::write32(kModel + 0x10, 0x20u << 8);
        fake::write32(kModel + 0x14, 0);
        fake::write32(kModel + 0x18, 0x01000000u);
        fake::write32(kModel + 0x1C, 0x02000000u);
        fake::write32(kModel + 0x20, 0xFFFFFFFFu);
        fake::write32(kModel + 0x30, 0xFFFFFFFFu);
        fake::write32(0x80071424u, kList);
        fake::write32(0x80071498u, 1);
        fake::write32(kList, kEntry);
        fake::write8(kEntry, 1);
        fake::write8(kEntry + 4, 1);
        fake::write8(kEntry + 1, 1);
        // Parent 5 is the pointer at kTable + 20, whose object names the model at its offset 16.
        fake::write8(kEntry + 14, 5);
        fake::write32(kEntry + 20, 0x20000);
        fake::write32(kEntry + 24, 4u << 17);
        fake::write32(kEntry + 28, 3u << 17);
        fake::write32(kTable + 20, kParent);
        fake::write32(kParent + 16, kModel);
        fake::write8(0x80077630u, 3);
    }
};

// Half the move is taken off in whole units: 1010 goes back 5 to 1005, but a move of 1 has a half
// of 0 and stays at 1001. A jump of 500 at velocity 10, or a move in the other direction, is drawn
// where the game put it.
TEST_F(Movers, AnObjectIsDrawnHalfwayBackWhenItMovedAsItsVelocitySays) {
    struct Case {
        const char* what;
        int32_t vx, to, drawn;
        bool unlock;
    };
    const Case cases[] = {
        {"moved 10", 10, 1010, 1005, true},   {"moved -10", -10, 990, 995, true},
        {"moved 1", 1, 1001, 1001, true},     {"a teleport", 10, 1500, 1500, true},
        {"against its velocity", -10, 1010, 1010, true},
        {"the unlock off", 10, 1010, 1010, false},
    };
    for (const Case& c : cases) {
        SetUp();
        // Must follow SetUp, which turns the unlock on.
        vantorque::frame_rate::set_frame_unlock(c.unlock);
        kind0(1000, c.vx);
        EXPECT_EQ(drawn_x(c.to), c.drawn) << c.what;
        hook(mv::vsync_hook, kMainWait);
        EXPECT_EQ(int32_t(fake::read32(kObject + 4)), c.to) << c.what << ": put back";
    }
    SetUp();
    mv::read_switch("0");
    kind0(1000, 10);
    EXPECT_EQ(drawn_x(1010), 1010) << "switched off";
}

TEST_F(Movers, AKindOneObjectMovesByItsHalfwords) {
    fake::write32(0x80078004u, kObject);
    fake::write16(kObject + 22, 200);
    fake::write16(kObject + 26, 50);
    // Any value will do here, as long as it is the same at the tick and at the draw.
    fake::write32(kObject + 4, 0xABCDu);
    hook(mv::tick_hook);
    fake::write16(kObject + 22, 210);
    fake::write16(kObject + 26, 40);
    hook(mv::world_hook);
    EXPECT_EQ(fake::read16(kObject + 22), 205u);
    EXPECT_EQ(fake::read16(kObject + 26), 45u);
    hook(mv::vsync_hook, kMainWait);
    EXPECT_EQ(fake::read16(kObject + 22), 210u);

    // A fresh tick takes 210 as the new start. Halfway to 220 would be 215, but the changed word
    // at offset 4 makes the draw leave 220 alone.
    hook(mv::tick_hook);
    fake::write16(kObject + 22, 220);
    fake::write32(kObject + 4, 1);  // a word that must stay did not
    hook(mv::world_hook);
    EXPECT_EQ(fake::read16(kObject + 22), 220u);
}

TEST_F(Movers, AWordTheGameRewroteKeepsItsValue) {
    kind0(1000, 10);
    EXPECT_EQ(drawn_x(1010), 1005);
    // The word no longer holds the 1005 the draw wrote, so putting back 1010 would destroy the
    // game's newer value.
    fake::write32(kObject + 4, 2000);
    hook(mv::vsync_hook, 0x80050000u);
    EXPECT_EQ(fake::read32(kObject + 4), 2000u) << "another caller's wait keeps the patch";
    hook(mv::vsync_hook, kMainWait);
    EXPECT_EQ(fake::read32(kObject + 4), 2000u);
}

TEST_F(Movers, APlatformRisenALittleIsDrawnLowerWithItsRider) {
    struct Case {
        uint32_t risen_to, drawn, player;
    };
    // From 100, a rise to 140 is drawn at 120, and the rider goes down by the same 20, from 500 to
    // 480. A rise of 300 is too far to be smoothed, and a rise of 1 halves to 0.
    for (const Case& c : {Case{140, 120, 480}, Case{400, 400, 500}, Case{101, 101, 500}}) {
        SetUp();
        platform(100);
        hook(mv::tick_hook);
        fake::write32(kPlatforms + 20, c.risen_to);
        hook(mv::world_hook);
        EXPECT_EQ(fake::read32(kPlatforms + 20), c.drawn) << c.risen_to;
        EXPECT_EQ(fake::read32(kPlayerHeight), c.player) << c.risen_to;
        // No wait comes between here, so the tick itself must put the heights back before the game
        // works on them.
        hook(mv::tick_hook);
        EXPECT_EQ(fake::read32(kPlatforms + 20), c.risen_to);
        EXPECT_EQ(fake::read32(kPlayerHeight), 500u);
    }
    SetUp();
    platform(100);
    fake::write8(kPlatforms + 27, 0);
    hook(mv::tick_hook);
    fake::write32(kPlatforms + 20, 140);
    hook(mv::world_hook);
    EXPECT_EQ(fake::read32(kPlayerHeight), 500u) << "not riding";
}

TEST_F(Movers, AttachmentsShiftOnOddFramesOnly) {
    // The entry's 4 at bit 20 and its 3 at bit 0, both negative. It is added to each vertex word
    // as one 32-bit number, so 0x01000000 becomes 0x00BFFFFD.
    const int32_t g = -4 * 1024 * 1024 - 3;
    for (uint32_t frame : {1u, 2u}) {
        SetUp();
        attachment();
        fake::write32(0x800716F8u, frame);
        hook(mv::draw_hook, 0x800411A4u, kModel);
        const uint32_t shift = frame & 1 ? uint32_t(g) : 0;
        EXPECT_EQ(fake::read32(kModel + 0x18), 0x01000000u + shift) << frame;
        EXPECT_EQ(fake::read32(kModel + 0x1C), 0x02000000u + shift) << frame;
        // The words go back as soon as the model is drawn, without waiting for a tick or vsync.
        hook(mv::drawn_hook);
        EXPECT_EQ(fake::read32(kModel + 0x18), 0x01000000u) << frame;
    }
    SetUp();
    attachment();
    fake::write32(0x800716F8u, 1);
    hook(mv::draw_hook, 0x80041000u, kModel);
    EXPECT_EQ(fake::read32(kModel + 0x18), 0x01000000u) << "another caller";
}

TEST_F(Movers, ASavePutsEverythingBackAndALoadForgets) {
    kind0(1000, 10);
    platform(100);
    attachment();
    fake::write32(0x800716F8u, 1);
    EXPECT_EQ(drawn_x(1010), 1005);
    fake::write32(kPlatforms + 20, 140);
    // A second draw on the same tick: the platform now goes back towards 100, while the object's
    // word already holds its patch. The restore below must still give 1010, not 1005.
    hook(mv::world_hook);
    hook(mv::draw_hook, 0x800411A4u, kModel);
    // Two words each: the platform's height with its rider's, and the model's two vertex words.
    EXPECT_EQ(mv::held().platforms, 2u);
    EXPECT_EQ(mv::held().linked, 2u);
    mover_restore_words();
    EXPECT_EQ(fake::read32(kObject + 4), 1010u);
    EXPECT_EQ(fake::read32(kPlatforms + 20), 140u);
    EXPECT_EQ(fake::read32(kPlayerHeight), 500u);
    EXPECT_EQ(fake::read32(kModel + 0x18), 0x01000000u);
    EXPECT_EQ(mv::held().movers + mv::held().platforms + mv::held().linked, 0u);

    // Restoring drops the patches but not the tick's start of 1000, so the next draw patches x to
    // 1005 again.
    hook(mv::world_hook);
    EXPECT_EQ(fake::read32(kObject + 4), 1005u);
    // Unlike the restore, this forgets the held words without writing them, so the wait below has
    // nothing to put back.
    mover_reset();
    EXPECT_EQ(mv::held().movers, 0u);
    hook(mv::vsync_hook, kMainWait);
    EXPECT_EQ(fake::read32(kObject + 4), 1005u) << "a load's memory is left as loaded";
}

TEST_F(Movers, TheHooksRegisterInOrderAndARefusalTurnsTheFeatureOff) {
    EXPECT_TRUE(mv::install_hooks(fake::Refusing::registry(-1)));
    EXPECT_EQ(fake::Refusing::pcs,
              (std::vector<uint32_t>{0x8003B78Cu, 0x80039450u, 0x8004B3D4u, 0x80046134u, 0x80040E68u}));
    testing::internal::CaptureStderr();
    // Refusals count from 0, so the fourth hook is the one refused, after three were accepted.
    EXPECT_FALSE(mv::install_hooks(fake::Refusing::registry(3)));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "vantorque: failed to register the mover hooks\n");
    EXPECT_TRUE(mv::off());
}

}  // namespace
