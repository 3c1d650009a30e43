// Far rendering's level data fixes on synthetic render blocks and sector records: the
// guarded groups and their write rules, the extra edge block drawn through a guest call,
// and the level-13 vista's reach.
#include <gtest/gtest.h>

#include <cstring>

#include "far_scene.h"
#include "game/far/edge_pass.h"
#include "game/far/level_fixes.h"
#include "game/far/vista.h"

namespace {

using namespace far_scene;
constexpr uint32_t kBlock = 0x80100000u, kBlockRecord = 0x80030000u;

// A global, so that the lambdas in counting() can reach it without a capture. Each test sets it to
// 0 just before the call it measures.
int writes = 0;
vantorque::screens::Memory counting() {
    return {fake::read8, fake::read32, [](uint32_t a, uint32_t v) { ++writes, fake::write8(a, v); },
            [](uint32_t a, uint32_t v) { ++writes, fake::write32(a, v); }};
}

// One word of the block: its offset from the block's start, its value before the fix and its value
// after it.
struct Row {
    uint32_t offset, old_value, new_value;
};
const Row kA1[] = {{3148, 0x2448E700u, 0x2448EF00u}};
const Row kA2[] = {{2256, 0x18D208ABu, 0x18E208AAu},
                   {2268, 0x009080A8u, 0x008080A7u},
                   {2312, 0x194194A7u, 0x195194A5u},
                   {2348, 0x19B11CA4u, 0x19C11CA3u}};
const Row kB1[] = {{184, 0x005350A8u, 0x004350A7u},  {264, 0x1973ECA4u, 0x1983ECA3u},
                   {4944, 0x149148B8u, 0x149144B7u}, {4956, 0x127134BCu, 0x127130BBu},
                   {4992, 0x0BF104C6u, 0x0BF100C5u}, {5000, 0x0E2114C3u, 0x0E2110C2u},
                   {5016, 0x005350A8u, 0x004350A7u}, {5020, 0x0082E4ABu, 0x0072E4AAu},
                   {5052, 0x00B27CAFu, 0x00A27CAEu}, {5224, 0x104124BFu, 0x104120BEu}};

template <size_t N>
void put(const Row (&rows)[N], bool patched) {
    for (const Row& r : rows) fake::write32(kBlock + r.offset, patched ? r.new_value : r.old_value);
}
template <size_t N>
bool all(const Row (&rows)[N], bool patched) {
    for (const Row& r : rows)
        if (fake::read32(kBlock + r.offset) != (patched ? r.new_value : r.old_value)) return false;
    return true;
}

struct FarLevel : FarScene {
    // The sector record at word `cell` names the block with signature a, b, c.
    static void named_by(uint32_t cell, uint32_t a, uint32_t b, uint32_t c) {
        // The links run from cell to record to block: the cell holds the record's address, and the
        // record holds the block's address at +16 and the three signature numbers at +24, +28 and
        // +32.
        fake::write32(cell, kBlockRecord);
        fake::write32(kBlockRecord + 16, kBlock);
        fake::write32(kBlockRecord + 24, a);
        fake::write32(kBlockRecord + 28, b);
        fake::write32(kBlockRecord + 32, c);
    }
    // Level 13's block of kind 46080 (groups A) or 142349 (groups B), named by its record.
    static void level13_block(uint32_t kind) {
        fake::write8(0x80071354u, 13);
        fake::write32(kBlock, kind);
        const bool a = kind == 46080;
        // The kind decides which cell names the block, which signature its record carries and
        // where the two guard words lie: at 732 and 736 for groups A, at 4556 and 4560 for groups
        // B.
        named_by(a ? 0x80077718u : 0x8007771Cu, a ? 2930 : 2938, a ? 9736 : 9376, 1098);
        fake::write32(kBlock + (a ? 732 : 4556), a ? 1009919 : 427263);
        fake::write32(kBlock + (a ? 736 : 4560), a ? 500 : 168);
        // This is written for both kinds; no row of B1 lies at 3144, so it does not disturb that
        // group.
        fake::write32(kBlock + 3144, 0x24895344u);  // A1's condition
    }
};

// A1 and A2 are judged apart: a row at neither value keeps its own group from being written and
// leaves the other group alone.
TEST_F(FarLevel, AGroupWithARowAtNeitherValueIsSkippedWhole) {
    struct Case {
        const char* what;
        int spoil;  // -1 none, else the A2 row set to neither value
        bool a1_old, a2_written;
    };
    const Case cases[] = {{"all old", -1, true, true}, {"one A2 row at neither", 2, true, false},
                          {"A1 at neither", -1, false, true}};
    for (const Case& c : cases) {
        SetUp();
        level13_block(46080);
        put(kA1, false);
        put(kA2, false);
        if (c.spoil >= 0) fake::write32(kBlock + kA2[c.spoil].offset, 0x12345678u);
        if (!c.a1_old) fake::write32(kBlock + 3148, 0x11111111u);
        fr::fix_level_edges(counting(), kBlock);
        EXPECT_EQ(all(kA1, true), c.a1_old) << c.what;
        EXPECT_EQ(all(kA2, true), c.a2_written) << c.what;
        // all() would be false after a partial write too, so the first row, two before the spoiled
        // one, is checked for its old value.
        if (!c.a2_written) {
            EXPECT_EQ(fake::read32(kBlock + kA2[0].offset), kA2[0].old_value) << c.what;
        }
        if (!c.a1_old) {
            EXPECT_EQ(fake::read32(kBlock + 3148), 0x11111111u) << c.what;
        }
    }
}

TEST_F(FarLevel, RowsAlreadyNewAreLeftAndAPatchedBlockIsNotWritten) {
    level13_block(142349);
    put(kB1, false);
    fake::write32(kBlock + kB1[3].offset, kB1[3].new_value);  // a row the game already has new
    fr::fix_level_edges(counting(), kBlock);
    EXPECT_TRUE(all(kB1, true));
    // With every row new, a second run must not write at all, not even the same values again.
    writes = 0;
    fr::fix_level_edges(counting(), kBlock);
    EXPECT_EQ(writes, 0);
    put(kB1, false);
    // Row 7 is spoiled, and rows 0 and 9 on either side of it must both stay old. So the whole
    // group has to be tested before its first write, or row 0 would already have changed.
    fake::write32(kBlock + kB1[7].offset, 0x0082E4ACu);  // one row at neither value
    fr::fix_level_edges(counting(), kBlock);
    EXPECT_EQ(fake::read32(kBlock + kB1[0].offset), kB1[0].old_value) << "B1 skipped whole";
    EXPECT_EQ(fake::read32(kBlock + kB1[9].offset), kB1[9].old_value);
    // The record now says 9375 where the signature needs 9376. That one number is enough to leave
    // the block alone, although every row is back at its old value.
    fake::write32(kBlockRecord + 28, 9375);  // another signature
    put(kB1, false);
    fr::fix_level_edges(counting(), kBlock);
    EXPECT_TRUE(all(kB1, false)) << "the record names another block";
    level13_block(46080);
    put(kA2, true);
    put(kA1, true);
    writes = 0;
    fr::fix_level_edges(counting(), kBlock);
    EXPECT_EQ(writes, 0) << "an already patched block";
}

TEST_F(FarLevel, TheSignatureBlockAndLevel1sRowsAreMendedUnderTheirGuards) {
    const uint32_t signature[][2] = {{0, 0x0001CC0Au},     {0x4A8, 0x000EB8FFu}, {0x4AC, 0x160},
                                     {0xC9C, 0x0A43016Cu}, {0xCA0, 0x12827000u}, {0xCA4, 0x09C2A330u},
                                     {0xCA8, 0x1244A200u}};
    for (const auto& w : signature) fake::write32(kBlock + w[0], w[1]);
    // From an address 4 too high each guard word is looked for in the wrong place, so nothing is
    // written. From the block's own start they match, and the words at 0xC9C and 0xCA0 change.
    fr::fix_signature_block(guest_memory(), kBlock + 4);
    EXPECT_EQ(fake::read32(kBlock + 0xC9C), 0x0A43016Cu) << "not this block";
    fr::fix_signature_block(guest_memory(), kBlock);
    EXPECT_EQ(fake::read32(kBlock + 0xC9C), 0x0A427334u);
    EXPECT_EQ(fake::read32(kBlock + 0xCA0), 0x12830300u);
    // Level 1's block of kind 0x23400 (group C): both level bytes 1, its record and words.
    struct Case {
        const char* what;
        uint32_t loaded_level, row_4680;
        bool written;
    };
    // A row already at its new value does not hold the group back, so the word at 4520 is still
    // written. 0x4791C202 is neither the old 0x4791C201 nor the new 0x4791CA01, and then 4520
    // keeps its old value as well.
    const Case cases[] = {{"old rows", 1, 0x4791C201u, true},
                          {"one row already new", 1, 0x4791CA01u, true},
                          {"one row at neither", 1, 0x4791C202u, false},
                          {"another level loaded", 2, 0x4791C201u, false}};
    for (const Case& c : cases) {
        SetUp();
        fake::write8(0x80071354u, 1);
        fake::write8(0x80071518u, c.loaded_level);
        named_by(0x800776ECu, 832, 4288, 640);
        const uint32_t words[][2] = {{0, 0x23400},         {4, 116},     {564, 1066239},     {568, 576},
                                     {4516, 0x338D0054u}, {4520, 0x3C61E101u}, {4676, 0x4DE31044u}, {4680, c.row_4680}};
        for (const auto& w : words) fake::write32(kBlock + w[0], w[1]);
        fr::fix_level_edges(guest_memory(), kBlock);
        EXPECT_EQ(fake::read32(kBlock + 4520), c.written ? 0x3C61E901u : 0x3C61E101u) << c.what;
        EXPECT_EQ(fake::read32(kBlock + 4680), c.written ? 0x4791CA01u : c.row_4680) << c.what;
    }
}

TEST_F(FarLevel, TheFogBandsOfAMatchingRecordAreWidened) {
    // One record of 1024 bytes, d 0: the five band words at +756, the four pairs further on.
    const auto record = [](uint32_t at, uint32_t size, bool with_pairs) {
        // The header holds the size above a low byte of 0xFF. The size is also the way to the next
        // record, so 1024 here has to agree with the second record's place at kBlock + 1024.
        fake::write32(at, size << 8 | 0xFF);
        fake::write32(at + 4, 0);
        for (uint32_t i = 0; i < 5; ++i) fake::write32(at + 756 + 4 * i, 0x0803D040u - 0x02000000u * i);
        const uint32_t pairs[4][2] = {{0x3A5400D0u, 0x504EB200u}, {0x3AD410D0u, 0x508EF200u},
                                      {0x3BD420D0u, 0x50CF3200u}, {0x3CD430D0u, 0x510F7200u}};
        for (uint32_t p = 0; p < (with_pairs ? 4u : 3u); ++p) {
            fake::write32(at + 16 + 8 * p, pairs[p][0]);
            fake::write32(at + 20 + 8 * p, pairs[p][1]);
        }
    };
    record(kBlock, 1024, true);
    record(kBlock + 1024, 1024, false);  // one pair missing: left as it is
    fake::write32(kBlock + 2048, 0);     // the chain's end
    fr::widen_fog_bands(guest_memory(), kBlock);
    // The band words checked here drop by 0x4000: the first from 0x0803D040 to 0x08039040, the
    // fifth from 0x0003D040 to 0x00039040. The last check on this record is the second word of
    // pair 3, at 20 + 8 * 3 = 44.
    EXPECT_EQ(fake::read32(kBlock + 756), 0x08039040u);
    EXPECT_EQ(fake::read32(kBlock + 756 + 16), 0x00039040u);
    EXPECT_EQ(fake::read32(kBlock + 16), 0x3ED400D0u);
    EXPECT_EQ(fake::read32(kBlock + 44), 0x510FF200u);
    // Three pairs of four are not enough, and then the band words stay too: a record is changed as
    // a whole or not at all.
    EXPECT_EQ(fake::read32(kBlock + 1024 + 756), 0x0803D040u);
    EXPECT_EQ(fake::read32(kBlock + 1024 + 16), 0x3A5400D0u);
}

TEST_F(FarLevel, TheExtraEdgeBlockIsDrawnOncePerEntryAndEverythingComesBack) {
    // The gap block's guard words, the routine entered from the game's sector drawing.
    fake::write32(kBlock, 40973);
    fake::write32(kBlock + 1232, 775423);
    fake::write32(kBlock + 3008, 0x110433CCu);
    fake::write32(kBlock + 3012, 0x0F445240u);
    // Each stack word gets a pattern made from its own address, so a word left changed or put back
    // in the wrong place shows up.
    for (uint32_t a = kSp - 64; a < kSp; a += 4) fake::write32(a, a ^ 0x5A5A5A5Au);
    cpu_state c = context(0x800411A4u);
    c.r[4] = kBlock;
    for (int i = 0; i < 32; ++i) c.gte_data[i] = 0x100u + uint32_t(i), c.gte_ctrl[i] = 0x200u + uint32_t(i);
    c.hi = 7, c.lo = 9, c.r[16] = 0x1616u;
    const cpu_state before = c;
    // These are static so that the lambda can use them without a capture. A static outlives the
    // test body, so calls is set to 0 again in case the test is repeated in one process.
    static int calls = 0;
    static uint32_t target = 0, ra = 0, first_word = 0, second_word = 0;
    calls = 0;
    // The block's words are read during the call, because it lies on the stack and the hook puts
    // the old stack contents back afterwards.
    view_fake::call_guest = [](cpu_state* g, uint32_t t, uint32_t r) {
        ++calls;
        target = t, ra = r;
        first_word = g->read32(g->r[4]);
        second_word = g->read32(g->r[4] + 4);
        EXPECT_EQ(g->r[29], g->r[4]) << "sp at the block";
        // The called address is the hooked entry itself, so the hook's own call arrives at the
        // hook again. It has to recognise that and do nothing, or it would go on calling itself;
        // calls staying at 1 shows that it does.
        fr::sector_edges_hook(g, 0x80046134u);  // the routine's own entry: the hook stands aside
        // The routine spoils all registers, the GTE, hi, lo and a stack word, so the comparisons
        // after the call can only hold if the hook restores them.
        for (int i = 0; i < 32; ++i) g->r[i] = 0xDEAD0000u + uint32_t(i), g->gte_data[i] = g->gte_ctrl[i] = 0;
        g->hi = g->lo = 0;
        g->write32(kSp - 48, 0xBAD);
    };
    fr::sector_edges_hook(&c, 0x80046134u);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(target, 0x80046134u);
    EXPECT_EQ(ra, 0x800411A4u);
    EXPECT_EQ(first_word, 0x00002CFFu);
    EXPECT_EQ(second_word, 4u);
    EXPECT_EQ(std::memcmp(c.r, before.r, sizeof c.r), 0);
    EXPECT_EQ(std::memcmp(c.gte_data, before.gte_data, sizeof c.gte_data), 0);
    EXPECT_EQ(std::memcmp(c.gte_ctrl, before.gte_ctrl, sizeof c.gte_ctrl), 0);
    EXPECT_EQ(c.hi, 7u);
    EXPECT_EQ(c.lo, 9u);
    for (uint32_t a = kSp - 48; a < kSp; a += 4) EXPECT_EQ(fake::read32(a), a ^ 0x5A5A5A5Au) << std::hex << a;
    c.r[31] = 0x80041000u;
    fr::sector_edges_hook(&c, 0x80046134u);
    EXPECT_EQ(calls, 1) << "not from the game's sector drawing";
}

TEST_F(FarLevel, TheLevel5GeometryIsFixedWholeAtTheFrameStart) {
    struct Case {
        const char* what;
        uint32_t level, row_0x2d0;
        bool fixed;
    };
    // With the word at 0x2D0 changed by 1, neither 0x2C4 nor 0x348 may be written, although both
    // still hold their old values.
    const Case cases[] = {{"every row old", 5, 0x0A008080u, true},
                          {"one row changed", 5, 0x0A008081u, false},
                          {"another level", 4, 0x0A008080u, false}};
    for (const Case& c : cases) {
        SetUp();
        fake::write8(0x80071354u, c.level);
        named_by(0x8007783Cu, 12224, 11616, 1408);
        fake::write32(kBlock, 693503);
        const uint32_t rows[][2] = {{0x2C4, 0x0C008080u}, {0x2D0, c.row_0x2d0},  {0x2FC, 0x10010080u},
                                    {0x300, 0x4E010080u}, {0x344, 0x08000080u}, {0x348, 0x06000080u},
                                    {0x34C, 0x04000080u}, {0x350, 0x02000080u}, {0x354, 0x00000080u},
                                    {0x4CC, 0x0E008080u}, {0x4D4, 0x0A000080u}};
        for (const auto& r : rows) fake::write32(kBlock + r[0], r[1]);
        begin();
        EXPECT_EQ(fake::read32(kBlock + 0x2C4), c.fixed ? 0x0C00F080u : 0x0C008080u) << c.what;
        EXPECT_EQ(fake::read32(kBlock + 0x348), c.fixed ? 0x07004080u : 0x06000080u) << c.what;
        finish();
        // Unlike the distances, the geometry is not put back at the frame's return.
        EXPECT_EQ(fake::read32(kBlock + 0x2C4), c.fixed ? 0x0C00F080u : 0x0C008080u) << "the fix stays";
    }
}

TEST_F(FarLevel, TheVistaChainsEdgesReachFurther) {
    // Sector 0x13's edge 0 leads to 0x0F along the chain; its edge 1 is no part of it.
    fake::write32(0x800779CCu, kBlockRecord);
    fake::write8(0x80071354u, 13);
    fake::write32(fr::kPlayerX, 3328);
    fake::write32(fr::kPlayerZ, 8592);
    sector(0x13, kEdges);
    sector(0x0F);
    edge(kEdges, {0, 0, 10, 0}, 0x0F, false);
    edge(kEdges + 16, {0, 0, 10, 0}, 0x0F);
    fr::set_draw_distance(1);
    begin();  // e 2000: t 2500; 2000 before the landmark it reaches to 2768
    std::lock_guard<std::mutex> hold(fr::lock());
    EXPECT_EQ(fr::state().frame.vista_reach, 268);
    // The edge records are 16 bytes apart. Both lead to sector 0x0F, but only the first gets the
    // reach, 2500 + 268 = 2768; what counts is the edge and not just its target.
    EXPECT_EQ(fr::vista_far_distance(guest_memory(), kEdges), 2500 + 268);
    EXPECT_EQ(fr::vista_far_distance(guest_memory(), kEdges + 16), 2500);
}

TEST_F(FarLevel, TheLandmarksSectorIsDrawnWithTheFarDistanceRaised) {
    constexpr uint32_t kLandmark = 0x80045000u;
    fake::write32(0x800779CCu, kBlockRecord);
    fake::write8(0x80071354u, 13);
    fake::write32(fr::kPlayerX, 3328);
    fake::write32(fr::kPlayerZ, 8592);
    fake::write32(sector(0x0F) + 16, kLandmark);
    fake::write8(fr::kListStart + 4, 0x0F);
    fake::write32(0x800714DCu, kArea + 0x100);  // the packet cursor
    fr::set_draw_distance(1);
    begin();
    ASSERT_EQ(fake::read32(0x800715ECu), 2500u);
    cpu_state c = context(0x800411A4u);
    // Register 17 points at a list entry whose byte at +4 is the sector number 0x0F, and register
    // 4 holds the block that this sector's record names at +16.
    c.r[17] = fr::kListStart;
    c.r[4] = kLandmark;
    // The far word goes through three levels: the game's 2000, the frame's 2500 and 2768 for this
    // one sector. The last raise has to be undone before finish(), which only puts back a word
    // that still holds what begin() wrote.
    fr::sector_edges_hook(&c, 0x80046134u);
    EXPECT_EQ(fake::read32(0x800715ECu), 2500u + 268) << "raised by the vista's reach";
    fr::room_objects_hook(&c, 0x8003B78Cu);
    EXPECT_EQ(fake::read32(0x800715ECu), 2500u) << "back when the room's objects come";
    finish();
    EXPECT_EQ(fake::read32(0x800715ECu), 2000u);
}

TEST_F(FarLevel, Level3ExtraEdgesWaitForTheirBlocksWords) {
    // The answer is a null pointer for each number from 1 to 6, so a caller has to test it before
    // reading a block through it.
    for (int n = 1; n <= 6; ++n) EXPECT_EQ(fr::level3_block(n), nullptr) << "P" << n;
}

TEST_F(FarLevel, TheVistaReachesTowardsItsLandmark) {
    struct Case {
        const char* what;
        int step, level;
        int32_t px, pz, ya;
        int t, reach;
    };
    // The landmark lies at z 10592, and the view may reach 768 beyond it. From z 9072 that makes
    // 1520 + 768 = 2288, so a far distance of 2000 leaves a reach of 288 and one of 2288 leaves 0.
    // The value 64 for ya halves the 288 to 144, and z 10600 is already past the landmark.
    const Case cases[] = {
        {"facing the landmark", 1, 13, 3328, 9072, 256, 2000, 288},
        {"half facing it", 1, 13, 3328, 9072, 64, 2000, 144},
        {"facing away", 1, 13, 3328, 9072, -256, 2000, 0},
        {"far off to the side", 1, 13, 3028, 9072, 256, 2000, 0},
        {"beyond its reach", 1, 13, 3328, 9072, 256, 2288, 0},
        {"past the landmark", 1, 13, 3328, 10600, 256, 2000, 0},
        {"too far before it", 1, 13, 3328, 6000, 256, 2000, 0},
        {"no fade at distance 0", 1, 13, 3328, 9072, 256, 0, 0},
        {"draw distance step 0", 0, 13, 3328, 9072, 256, 2000, 0},
        {"another level", 1, 12, 3328, 9072, 256, 2000, 0},
    };
    fake::write32(0x800779CCu, kBlockRecord);
    for (const Case& c : cases) {
        fr::set_draw_distance(c.step);
        fake::write8(0x80071354u, uint32_t(c.level));
        fake::write32(fr::kPlayerX, uint32_t(c.px));
        fake::write32(fr::kPlayerZ, uint32_t(c.pz));
        // The value is stored as a signed halfword. The step through uint16_t turns -256 into
        // 0xFF00 and keeps the sign bits out of the upper half of the argument.
        fake::write16(0x80057798u, uint32_t(uint16_t(int16_t(c.ya))));
        double factor = -1;
        EXPECT_EQ(fr::vista_fade(guest_memory(), c.t, &factor), c.reach) << c.what;
    }
}

}  // namespace
