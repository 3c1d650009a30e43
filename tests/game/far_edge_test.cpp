// Far rendering's edge pass on the sector scene: the packet bands of the polygons a sector
// draws through its portal, the clip window for precise geometry, the outcodes past the far
// plane, the facing flags and the span records.
#include <gtest/gtest.h>

#include "far_scene.h"
#include "game/far/edge_pass.h"

namespace {

using namespace far_scene;
// Runs the far-rendering edge hooks on a walked scene in the fake guest's RAM and reads the
// results from registers, memory and view_fake::ranges. SetUp carries the walk as far as the
// sector list; enter() then opens a list entry, which fixes the band for the polygon() calls that
// follow. A polygon closes the packet range of the one before it at its own start address, and
// phase3 closes the last, so these calls only make sense in that order. The addresses are scratch
// areas that the tests fill themselves.
constexpr uint32_t kBlock = 0x80040000u, kClip = 0x80041000u, kVertices = 0x80042000u, kPackets = 0x80050000u;
constexpr uint32_t kOutcode = 0x80046C18u, kOutcodeWord = 0x3021003Fu;

struct FarEdges : FarScene {
    // A frame whose walk reached sector 12 at depth 1 through a portal seen at columns
    // 102..220, with the list {10, 12} (11 appended).
    void SetUp() override {
        // The base scene has to be set up first, since the sector and walk calls below work on it.
        FarScene::SetUp();
        sector(12);
        begin();
        walk(0);
        edge(kWalkEdge, {-50, 200, 50, 200}, 12);
        walk(1, {-50, 200, 50, 200});
        phase1();
        // A list entry here is 8 bytes with the sector number at +4. It is written and the list's
        // end moved past it after phase1, so that phase2 finds sector 12 already listed.
        fake::write32(kOneEntry, 200);
        fake::write32(kOneEntry + 4, 12);
        fake::write32(fr::kListEnd, kTwoEntries);
        phase2();
    }
    // The edge routine entered for the list entry at s1.
    static void enter(uint32_t s1) {
        // Hands over the arguments in the registers the hook reads: s1 is the list entry, a0 the
        // block and a1 the clip window, which the hook may rewrite in place.
        cpu_state c = context();
        c.r[17] = s1;
        c.r[4] = kBlock;
        c.r[5] = kClip;
        fr::sector_edges_hook(&c, 0x80046134u);
    }
    // A drawn polygon (at 0) with screen x of its four vertices, its packets from t9.
    static cpu_state polygon(std::array<int16_t, 4> x, uint32_t t9, uint32_t at = 0,
                             std::array<uint32_t, 4> clip = {0, 0, 0, 0}) {
        cpu_state c = context();
        for (uint32_t i = 0; i < 4; ++i) {
            c.r[8 + i] = kVertices + 16 * i;
            // x goes in the low half and y in the high half. The cast through uint16_t keeps a
            // negative x from spilling into y: -100 becomes 0xFF9C. The y values are 100, 110, 120
            // and 130.
            fake::write32(kVertices + 16 * i + 4, uint32_t(uint16_t(x[i])) | uint32_t(100 + 10 * i) << 16);
            c.r[12 + i] = clip[i];
        }
        c.r[1] = at;
        c.r[25] = t9;
        site(c, kOutcode, kOutcodeWord);
        return c;
    }
};

TEST_F(FarEdges, APolygonInsideThePortalIsBandedAndOneBesideItIsNot) {
    enter(kOneEntry);
    polygon({110, 150, 200, 130}, kPackets);
    polygon({10, 50, 90, 30}, kPackets + 0x40);  // wholly left of column 102
    // This polygon closes the second range but its own stays open, so only two ranges exist until
    // phase3 reads the packet pointer at 0x800714DC.
    polygon({110, 150, 200, 130}, kPackets + 0x80);
    const std::vector<view_fake::Range> want = {{kPackets, kPackets + 0x40, 102, 220, true},
                                                {kPackets + 0x40, kPackets + 0x80, 0, 0, false}};
    EXPECT_EQ(view_fake::ranges, want);
    fake::write32(0x800714DCu, kPackets + 0xC0);
    phase3();
    ASSERT_EQ(view_fake::ranges.size(), 3u) << "the third sector phase closes the band";
    EXPECT_EQ(view_fake::ranges[2], (view_fake::Range{kPackets + 0x80, kPackets + 0xC0, 102, 220, true}));
}

TEST_F(FarEdges, ASectorSeenOverTheWholeScreenIsNotMarked) {
    enter(fr::kListStart);  // sector 10, recorded at depth 0 over 0..320
    polygon({110, 150, 200, 130}, kPackets);
    // Even a polygon that reaches from -100 to 500 gives no range, because the sector's own span
    // covers the whole screen.
    polygon({-100, 150, 500, 130}, kPackets + 0x40);
    fake::write32(0x800714DCu, kPackets + 0x80);
    phase3();
    EXPECT_TRUE(view_fake::ranges.empty());
}

TEST_F(FarEdges, ASectorTheWalkDidNotReachIsMarkedWithoutBand) {
    // Changed after the phases have run, so the list names sector 13 while the walk has no record
    // of it.
    fake::write8(kOneEntry + 4, 13);  // a sector outside the walk
    enter(kOneEntry);
    polygon({110, 150, 200, 130}, kPackets);
    polygon({110, 150, 200, 130}, kPackets + 0x40, 0x10);  // not drawn: closes the first only
    EXPECT_EQ(view_fake::ranges, (std::vector<view_fake::Range>{{kPackets, kPackets + 0x40, 0, 0, false}}));
}

TEST_F(FarEdges, PreciseGeometryWidensTheClipWindowByEightColumns) {
    struct Case {
        int geometry;
        uint32_t left, right, want_left, want_right;
    };
    // Only the full window 0..320 is widened, to -8..328. A narrower one such as 4..316 stays, as
    // does the full one without precise geometry.
    const Case cases[] = {{1, 0, 320, uint32_t(-8), 328}, {1, 4, 316, 4, 316}, {0, 0, 320, 0, 320}};
    for (const Case& c : cases) {
        view_fake::geometry = c.geometry;
        // The hook changes the window in place, so both sides are written again for each case.
        fake::write32(kClip + 12, c.left);
        fake::write32(kClip + 16, c.right);
        enter(fr::kListStart);
        EXPECT_EQ(fake::read32(kClip + 12), c.want_left) << c.geometry << " " << c.left;
        EXPECT_EQ(fake::read32(kClip + 16), c.want_right) << c.geometry << " " << c.right;
    }
}

TEST_F(FarEdges, OutcodesPastTheFarPlaneComeFromTheScreenPositions) {
    struct Case {
        const char* what;
        std::array<int16_t, 4> x;
        std::array<uint32_t, 4> clip;
        uint32_t at, want;
    };
    // The fake RAM keeps the low 21 address bits, so this address lands at offset 0x4C of the same
    // 2 MiB.
    fake::write32(0x1F80004Cu, 0);    // the clip limits
    fake::write32(0x1F800050u, 320);
    const uint32_t far = 0x80200000u;  // negative, beyond the 0x100000 depth
    // The corner codes are combined with AND. In the mixed row the far corners at x 600 give 8,
    // being right of 320, and 8 & 0xC & 0x48 & 8 = 8. With 0x80010000 the depth part is 0x10000,
    // under the limit of 0x100000, and the result is 1. A polygon the game drew, with 0 in r1,
    // keeps its 0.
    const Case cases[] = {
        {"no negative clip word: the game's", {600, 600, 600, 600}, {4, 4, 4, 4}, 4, 4},
        {"on the screen's wide row", {10, 20, 30, 40}, {far, far, far, far}, 4, 0x3F},
        {"right of the screen", {600, 600, 600, 600}, {far, far, far, far}, 4, 8},
        {"near the eye", {600, 600, 600, 600}, {0x80010000u, 0x80010000u, 0x80010000u, 0x80010000u}, 4, 1},
        {"mixed", {600, 600, 600, 600}, {far, 8 | 4, 0x48, far}, 4, 8},
        {"the game drew it", {600, 600, 600, 600}, {far, far, far, far}, 0, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(polygon(c.x, kPackets, c.at, c.clip).r[1], c.want) << c.what;
}

TEST_F(FarEdges, TheFacingFlagIsMendedForKnownBlocksAndBackFacingQuads) {
    constexpr uint32_t kKnown = 0x80060000u;
    const auto run = [&](uint32_t a2, uint32_t a3, std::array<int16_t, 4> x, uint32_t clip) {
        cpu_state c = context();
        for (uint32_t i = 0; i < 4; ++i) {
            c.r[8 + i] = kVertices + 16 * i;
            const int16_t y = i < 2 ? 0 : 100;  // e f on top, g h below
            fake::write32(kVertices + 16 * i + 4, uint32_t(uint16_t(x[i])) | uint32_t(uint16_t(y)) << 16);
            c.r[12 + i] = clip;
        }
        c.r[6] = a2;
        c.r[7] = a3;
        site(c, kOutcode, kOutcodeWord);
        return c.r[7];
    };
    fake::write32(0x1F800054u, kKnown);
    fake::write32(kKnown, 0xF68u << 8 | 0xFF);
    fake::write32(kKnown + 4, 0x1E4);
    // Pairs of offset and expected word within the known block. One differing word is enough for
    // the block not to be recognised, as the run with 0x6FC cleared shows.
    const uint32_t checks[][2] = {{0x63C, 0x0AE26047u}, {0x640, 0x0B425C47u}, {0x644, 0x4A920438u},
                                  {0x64C, 0x4B029433u}, {0x650, 0x0B629033u}, {0x654, 0x0B92C420u},
                                  {0x658, 0x4B22C820u}, {0x6F8, 0x4AB23824u}, {0x6FC, 0x0AD26C10u}};
    for (const auto& w : checks) fake::write32(kKnown + w[0], w[1]);
    // The clip words' bit 0 keeps the second test out: only the known block's flip.
    EXPECT_EQ(run(0x5695C318u, 0x66960200u, {0, 100, 100, 0}, 1), 0x66960000u);
    fake::write32(kKnown + 0x6FC, 0);
    EXPECT_EQ(run(0x5695C318u, 0x66960200u, {0, 100, 100, 0}, 1), 0x66960200u) << "a check word differs";
    // e(0,0) f(100,0) g(100,100) faces away; h(0,100) agrees, h(200,100) does not: flipped.
    EXPECT_EQ(run(1, 0, {0, 100, 100, 0}, 0), 0u) << "a quad that faces away throughout";
    // The flip is bit 0x200 of a3. It needs the two halves of the quad to disagree: moving h from
    // x 0 to 200 turns the second triangle round.
    EXPECT_EQ(run(1, 0, {0, 100, 100, 200}, 0), 0x200u);
    EXPECT_EQ(run(1, 0x200, {0, 100, 100, 200}, 0), 0x200u) << "already flipped, it faces the other way";
    EXPECT_EQ(run(1, 0x800, {0, 100, 100, 200}, 0), 0x800u) << "bit 0x800 leaves it";
    view_fake::geometry = 0;
    EXPECT_EQ(run(1, 0, {0, 100, 100, 200}, 0), 0u) << "without precise geometry";
}

TEST_F(FarEdges, SpanDepthsTakeTheTextureRowOfTheirKind) {
    struct Case {
        int kind;
        uint32_t c, d;
        std::array<uint32_t, 4> low;  // at t9 + 12, 24, 36, 48
    };
    constexpr uint32_t kRows = 0x80070000u, kSpan = 0x80071000u;
    // The first three rows qualify because 0x102F - 0x1010 = 31. For kind 0 the words then become
    // c + 0x10, c + 0x1000 and c + 0x1010. The last three rows each break one condition and must
    // leave all words as they were: 0xF0 is 240, over 224, and 0xE100 is 57600, over 57599.
    const Case cases[] = {
        {0, 0x1010, 0x102F, {0x1111, 0x1020, 0x2010, 0x2020}},
        {1, 0x1010, 0x102F, {0x1111, 0x2222, 0x2020, 0x202F}},
        {2, 0x1010, 0x102F, {0x1111, 0x2020, 0x3333, 0x2F20}},
        {0, 0x1010, 0x1030, {0x1111, 0x2222, 0x3333, 0x4444}},  // d is not c + 31
        {0, 0x10F0, 0x110F, {0x1111, 0x2222, 0x3333, 0x4444}},  // u past 224
        {0, 0xE100, 0xE11F, {0x1111, 0x2222, 0x3333, 0x4444}},  // past 57599
    };
    const uint32_t sites[] = {0x80047AD0u, 0x80047B90u, 0x80047D18u};
    for (const Case& c : cases) {
        // The upper halves differ from one another so that a write of the full word, or to the
        // wrong row, shows up in the second check.
        const uint32_t old[4] = {0xAAAA1111u, 0xBBBB2222u, 0xCCCC3333u, 0xDDDD4444u};
        for (uint32_t i = 0; i < 4; ++i) fake::write32(kSpan + 12 * (i + 1), old[i]);
        fake::write16(kRows + 0x24 * 2, c.c);
        fake::write16(kRows + 0x24 * 2 + 4, c.d);
        cpu_state ctx = context();
        ctx.r[6] = 0x24;
        ctx.r[24] = kRows;
        ctx.r[25] = kSpan;
        site(ctx, sites[c.kind], 0xAF290030u);
        for (uint32_t i = 0; i < 4; ++i) {
            EXPECT_EQ(fake::read32(kSpan + 12 * (i + 1)) & 0xFFFF, c.low[i]) << c.kind << " " << c.c << " row " << i;
            EXPECT_EQ(fake::read32(kSpan + 12 * (i + 1)) >> 16, old[i] >> 16);
        }
    }
}

TEST_F(FarEdges, TheSpanStartTakesTheTwoVerticesSums) {
    constexpr uint32_t kSpan = 0x80071000u;
    cpu_state c = context();
    const auto pack = [](uint32_t x, uint32_t y, uint32_t z) { return x | y << 10 | z << 20; };
    c.r[9] = pack(3, 5, 7);
    c.r[11] = pack(1, 2, 4);
    c.r[1] = 10;
    c.r[2] = 100;
    c.r[3] = 20;
    c.r[5] = kSpan;
    site(c, 0x8004791Cu, 0xACAD0004u);
    // The packed fields add up to x 4, y 7 and z 11, so the first word is 8 x 11 - 10 = 78. In the
    // second the high half is 20 - 32 = -12, or 0xFFF4, and the low half is 100 - 56 = 44.
    EXPECT_EQ(fake::read32(kSpan), 8u * 11 - 10);
    EXPECT_EQ(fake::read32(kSpan + 4), uint32_t(uint16_t(20 - 8 * 4)) << 16 | (100 - 8 * 7));
}

}  // namespace
