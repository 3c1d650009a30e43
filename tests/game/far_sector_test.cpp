// Far rendering's sector sites on the sector scene: the list extended through the portal
// and put back, the depth cut, the widening, the sector mark and the restore rules.
#include <gtest/gtest.h>

#include <cstdlib>

#include "far_scene.h"

namespace {

using namespace far_scene;
// Drives the sector hook sites in the order a frame reaches them: begin, walk, phase1, phase2,
// phase3, finish, with built() covering the first four. The hooks speak to the tests through guest
// words and registers: the sector list and its end pointer, the sector marks, the object pointers,
// and s3 or v0 in the context a site returns. The tests play the game's part between the phases by
// writing those words, then check what phase3 and finish put back and what they leave.
struct FarSectors : FarScene {};

TEST_F(FarSectors, TheNeighbourInReachIsDrawnAndTheListPutBackAfter) {
    EXPECT_EQ(built(), kTwoEntries) << "the game draws the longer list";
    EXPECT_EQ(end(), kTwoEntries);
    EXPECT_EQ(fake::read32(kOneEntry), 320u);
    EXPECT_EQ(fake::read8(kOneEntry + 4), 11u);
    EXPECT_EQ(fake::read8(fr::kSectorMarks + 11), 1u);
    EXPECT_EQ(fake::read32(fr::kListStart), 320u) << "every entry full width";
    EXPECT_EQ(fake::read32(kObjects + 4 * 11), 0u) << "the walk did not reach 11: its objects hidden";
    EXPECT_TRUE(fr::save_must_wait());
    EXPECT_EQ(view_fake::arena_refreshes, 1);
    phase3();
    EXPECT_EQ(end(), kOneEntry);
    EXPECT_EQ(fake::read32(fr::kListStart), 200u);
    // SetUp filled the slot past the one-entry list with 0xAAAA and 0xBBBB, so this shows the old
    // contents coming back rather than the slot being zeroed.
    EXPECT_EQ(fake::read32(kOneEntry), 0xAAAAu);
    EXPECT_EQ(fake::read32(kOneEntry + 4), 0xBBBBu);
    EXPECT_EQ(fake::read8(fr::kSectorMarks + 11), 255u);
    EXPECT_EQ(fake::read32(kObjects + 4 * 11), 0x80040000u);
    finish();
    EXPECT_FALSE(fr::save_must_wait());
    EXPECT_EQ(view_fake::x_stretch, (std::vector<int>{1, 0})) << "on at depth 0, off at the first phase";
}

TEST_F(FarSectors, NothingActsWithoutTheFirstPhaseOrTheRenderArena) {
    begin();
    walk(0);
    EXPECT_EQ(phase2(), kOneEntry) << "the first phase not seen";
    finish();
    view_fake::arena = false;
    EXPECT_EQ(built(), kOneEntry) << "the render arena off";
    EXPECT_EQ(fake::read32(fr::kListStart), 200u);
}

TEST_F(FarSectors, WithoutPortalReachOnlyTheDepthCutAndTheStretchAct) {
    // The environment belongs to the whole process, so the variable is unset again at the end, and
    // forget_portal_reach follows both changes.
    setenv("PSX_VANTORQUE_PORTAL_REACH", "0", 1);
    fr::forget_portal_reach();
    EXPECT_EQ(built(), kOneEntry);
    EXPECT_EQ(fake::read32(fr::kListStart), 200u);
    EXPECT_EQ(fake::read32(kObjects + 4 * 11), 0x80040000u);
    edge(kWalkEdge, {3000, -50, 3000, 50}, 30);  // beyond the game's 2000, into an unloaded sector
    // Entry 100 of a halfword table gets 65536 / 100 = 655, the reciprocal for an edge whose |dx|
    // + |dz| is 0 + 100.
    fake::write16(0x80057E98u + 2 * 100, 655);
    EXPECT_EQ(walk(1, {3000, -50, 3000, 50}).r[19], 11u);
    EXPECT_EQ(view_fake::x_stretch, (std::vector<int>{1, 0}));
    phase3();
    finish();
    unsetenv("PSX_VANTORQUE_PORTAL_REACH");
    fr::forget_portal_reach();
}

// A cut shows as s3 coming back as 11 instead of the depth passed in. It takes three things at
// once: an edge past 2000, a neighbour without a sector record, and a call returning to kPhase1.
// Each row after the first breaks one of them.
TEST_F(FarSectors, TheDepthCutStopsOnlyPastTheGameReachIntoUnloadedSectors) {
    struct Case {
        const char* what;
        int32_t x;          // the edge at x from z -50 to 50
        uint32_t neighbour;  // 11 has a record, 30 none
        uint32_t ra, s3;
    };
    const Case cases[] = {
        {"beyond reach, unloaded", 3000, 30, kPhase1, 11},
        {"beyond reach, loaded", 3000, 11, kPhase1, 1},
        {"within reach, unloaded", 500, 30, kPhase1, 1},
        {"another caller", 3000, 30, 0x8003A000u, 1},
    };
    fake::write16(0x80057E98u + 2 * 100, 655);
    for (const Case& c : cases) {
        begin();
        walk(0);
        edge(kWalkEdge, {c.x, -50, c.x, 50}, c.neighbour);
        EXPECT_EQ(walk(1, {c.x, -50, c.x, 50}, c.ra).r[19], c.s3) << c.what;
        // The next round's walk(0) reads this edge again and has to enter the player's sector 10.
        edge(kWalkEdge, {-100, 200, 100, 200}, 10);
        finish();
    }
    // The verdict carries down the walk: the depth 1 portal at 3000 leads to loaded sector 11 and
    // is let through, but the depth 2 portal behind it is cut although 500 is within the reach.
    begin();
    walk(0);
    edge(kWalkEdge, {3000, -50, 3000, 50}, 11);
    walk(1, {3000, -50, 3000, 50});
    edge(kWalkEdge, {500, -50, 500, 50}, 30);
    EXPECT_EQ(walk(2, {500, -50, 500, 50}).r[19], 11u) << "behind a portal beyond reach";
}

TEST_F(FarSectors, ThePortalIsWidenedBeyondDepthZero) {
    begin();
    const cpu_state first = walk(0);
    // This portal spans columns 80 to 240 (160 - 160 * 100 / 200 and its mirror), so neither end
    // touches 0 or 320.
    EXPECT_EQ(int32_t(first.r[4]), -100) << "depth 0 keeps the end that does not reach the border";
    edge(kWalkEdge, {-100, 200, 100, 200}, 11);
    // The same edge one level deeper has its ends moved 20 apart on each side and 12 down in z:
    // -100 to -120, 100 to 120, 200 to 188.
    const cpu_state c = walk(1);
    EXPECT_EQ(int32_t(c.r[4]), -120);
    EXPECT_EQ(int32_t(c.r[5]), 188);
    EXPECT_EQ(int32_t(c.r[6]), 120);
    EXPECT_EQ(int32_t(c.r[7]), 188);
}

TEST_F(FarSectors, StandingOnAPortalLineFreesTheNeighbourMarkForTheFrame) {
    constexpr uint32_t kOnLine = 0x80023000u;
    fake::write32(fr::kPlayerX, 1000);
    fake::write32(fr::kPlayerZ, 1000);
    // 3 differs from the unlisted value 255, so both the change and its undoing can be seen.
    fake::write8(fr::kSectorMarks + 12, 3);
    built();
    cpu_state c = context();
    c.r[18] = kOnLine;
    edge(kOnLine, {1000, 500, 1000, 1500}, 12);
    site(c, kMark, 0x00005812u);
    EXPECT_EQ(fake::read8(fr::kSectorMarks + 12), 255u);
    phase3();
    finish();
    EXPECT_EQ(fake::read8(fr::kSectorMarks + 12), 3u) << "put back after the frame";
    built();
    // The line now slants: at the player's z of 1000 it passes x = 1000.5, and half a unit is
    // enough to leave the mark alone.
    edge(kOnLine, {1001, 500, 1000, 1500}, 12);
    site(c, kMark, 0x00005812u);
    EXPECT_EQ(fake::read8(fr::kSectorMarks + 12), 3u) << "off the line";
}

// A word goes back only while it still holds what the hook wrote. The first width was 320 and the
// object pointer 0, and the game's 99 and 5 replace them before phase3.
TEST_F(FarSectors, ARestoreLeavesWordsTheGameChanged) {
    built();
    fake::write32(fr::kListStart, 99);
    fake::write32(kObjects + 4 * 11, 5);
    phase3();
    EXPECT_EQ(fake::read32(fr::kListStart), 99u);
    EXPECT_EQ(fake::read32(kObjects + 4 * 11), 5u);
    EXPECT_EQ(end(), kOneEntry) << "the swap itself still goes back";
}

TEST_F(FarSectors, AChangedAppendedEntryCancelsTheSwapRestore) {
    built();
    fake::write32(kOneEntry, 111);
    phase3();
    EXPECT_EQ(fake::read32(kOneEntry), 111u) << "the entry as the game left it";
    EXPECT_EQ(fake::read8(fr::kSectorMarks + 11), 1u) << "its mark not put back";
    EXPECT_EQ(end(), kOneEntry) << "the reorder drops 11, outside the walk";
}

TEST_F(FarSectors, AShadowPassEndsTheFrameWithEveryWordBack) {
    built();
    fake::shadow = true;
    // No finish() follows, so phase3 under the shadow pass has to close the frame by itself.
    phase3();
    EXPECT_EQ(end(), kOneEntry);
    EXPECT_EQ(fake::read32(fr::kListStart), 200u);
    EXPECT_EQ(fake::read32(kObjects + 4 * 11), 0x80040000u);
    EXPECT_FALSE(fr::save_must_wait());
}

}  // namespace
