// The intro skip and the instant streamed reads on a synthetic layout: the present query
// from the game's entry to its first render, the three sites of the intro's loops with and
// without Escape, and the reads served (or left to the game's routine) with their
// bookkeeping.
#include <gtest/gtest.h>

#include "game/timing/guest_block.h"
#include "game/timing/intro.h"
#include "mods/hook_dispatch.h"
#include "mods/mod_runtime.h"
#include "timing_fake.h"

namespace {

namespace is = vantorque::intro_skip;
namespace sr = vantorque::streamed_reads;
constexpr uint32_t kSiteA = 0x80020A80u, kWordA = 0x2A02005Eu, kSiteB = 0x800147B0u, kWordB = 0x2A820003u,
                   kSiteC = 0x80048678u, kWordC = 0x30420940u, kPosition = 0x800715FCu;
constexpr uint64_t kMs = 1000000;

struct Intro : ::testing::Test {
    void SetUp() override {
        timing_fake::reset();
        is::reset();
        fake::ns = 1000 * kMs;
    }
    static cpu_state site(uint32_t pc, uint32_t word, uint32_t reg, uint32_t value, uint32_t r2 = 1) {
        cpu_state c = fake::context();
        c.r[2] = r2;
        c.r[reg] = value;
        vantorque_intro_skip_hook(&c, pc, word, 1);
        return c;
    }
    static uint32_t loop(int32_t s0) { return site(kSiteA, kWordA, 16, uint32_t(s0)).r[16]; }
    static int frames_skipped() {
        int n = 0;
        while (is::present_skip_query() && n < 5000) ++n;
        return n;
    }
};

TEST_F(Intro, TheQueryHoldsFromTheEntryUntilTheGameRenders) {
    struct Case {
        const char* what;
        bool skip;
        int entry;  // -1: the game entered on another disc
        void (*ends)();  // what happens after the first 10 frames, or null
        int skipped;
    };
    const Case cases[] = {
        {"the render routine runs", true, 1, [] { is::renderer_hook(nullptr, 0x80040E68u); }, 10},
        {"the position byte reads 0x18", true, 1, [] { fake::write8(kPosition, 0x18); }, 10},
        {"a shadow pass", true, 1, [] { fake::shadow = true; }, 10},
        {"1500 frames at most", true, 1, nullptr, 1500},
        {"skip off", false, 1, nullptr, 0},
        {"before the game's entry", true, 0, nullptr, 0},
        {"another disc", true, -1, nullptr, 0},
    };
    for (const Case& c : cases) {
        SetUp();
        is::set_skip_intro(c.skip);
        timing_fake::entry_reached = c.entry != 0;
        timing_fake::awake = c.entry >= 0;
        int n = 0;
        for (; n < 10 && is::present_skip_query(); ++n) {
        }
        if (c.ends) c.ends();
        if (n == 10) n += frames_skipped();
        EXPECT_EQ(n, c.skipped) << c.what;
        fake::shadow = false;
        EXPECT_FALSE(is::present_skip_query()) << c.what << ": over for the run";
    }
}

TEST_F(Intro, SiteAEndsTheLoopOnlyInsideItsRange) {
    is::set_skip_intro(true);
    EXPECT_EQ(loop(24), 24u);
    EXPECT_EQ(loop(25), 94u);
    EXPECT_EQ(site(kSiteA, kWordA, 16, 93).r[2], 0u);
    EXPECT_EQ(loop(94), 94u);
    is::set_skip_intro(false);
    EXPECT_EQ(loop(30), 30u);
}

TEST_F(Intro, EscapeEndsTheLoopsWithTheSkipOff) {
    is::request_skip();
    fake::ns += 100 * kMs;
    EXPECT_EQ(loop(24), 24u) << "below the range: the skip stays pending";
    fake::ns += 1000 * kMs;
    EXPECT_EQ(loop(94), 94u);
    EXPECT_EQ(loop(95), 95u);
    EXPECT_EQ(loop(96), 96u);
    EXPECT_EQ(loop(40), 40u) << "the loop started again: the old request is dropped";

    is::request_skip();
    fake::ns += 10 * kMs;
    EXPECT_EQ(loop(50), 94u) << "a fresh request ends it";
    EXPECT_EQ(loop(51), 51u) << "and is used up";

    is::request_skip();
    fake::ns += 501 * kMs;
    EXPECT_EQ(loop(60), 60u) << "501 ms is not recent";

    is::request_skip();
    fake::write32(0x800713C8u, 7);
    cpu_state c = site(kSiteC, kWordC, 2, 0x40);
    EXPECT_EQ(c.r[2], 0x840u) << "site C reads the skip as the pad's 0x800";
    EXPECT_EQ(fake::read32(0x800713C8u), 0u);
    EXPECT_EQ(site(kSiteC, kWordC, 2, 0).r[2], 0x800u) << "and keeps it";
    site(kSiteB, kWordB, 20, 0);
    EXPECT_EQ(site(kSiteC, kWordC, 2, 0).r[2], 0u) << "site B ends the key skip";
}

TEST_F(Intro, SiteBSkipsTheWholeIntroWithTheSettingAtItsStart) {
    struct Case {
        bool skip;
        uint32_t s4, r2, pad;
    };
    for (const Case& c : {Case{true, 0, 0, 0x800}, Case{true, 1, 1, 0}, Case{false, 0, 1, 0}}) {
        SetUp();
        is::set_skip_intro(c.skip);
        EXPECT_EQ(site(kSiteB, kWordB, 20, c.s4).r[2], c.r2) << c.skip << " s4 " << c.s4;
        EXPECT_EQ(site(kSiteC, kWordC, 2, 0).r[2], c.pad) << c.skip << " s4 " << c.s4;
    }
    is::set_skip_intro(true);
    cpu_state c = fake::context();
    c.r[16] = 30;
    vantorque_intro_skip_hook(&c, kSiteA, kWordA, 0);
    vantorque_intro_skip_hook(&c, kSiteA, 0, 1);
    fake::shadow = true;
    vantorque_intro_skip_hook(&c, kSiteA, kWordA, 1);
    EXPECT_EQ(c.r[16], 30u) << "another phase, another word, a shadow pass";
}

struct Reads : ::testing::Test {
    static constexpr uint32_t kDest = 0x80100000u, kDone = 0x80090000u, kSp = 0x801FFF00u;
    void SetUp() override {
        timing_fake::reset();
        sr::read_switch(nullptr);
        fake::write32(0x800713A8u, 0x80200000u);
    }
    static cpu_state read(uint32_t a0, uint32_t a1, uint32_t a2, uint32_t a3, uint32_t done) {
        cpu_state c = fake::context(0x80012345u);
        c.r[4] = a0, c.r[5] = a1, c.r[6] = a2, c.r[7] = a3, c.r[29] = kSp;
        c.r[25] = 7;
        fake::write32(kSp + 16, done);
        sr::read_hook(&c, 0x80011944u);
        return c;
    }
};

TEST_F(Reads, AServedReadWritesWholeSectorsAndTheBookkeeping) {
    fake::write8(kDone, 9);
    const cpu_state c = read(100, kDest, 3000, 4096, kDone);
    EXPECT_EQ(c.r[25], 1u);
    ASSERT_EQ(timing_fake::reads, (std::vector<std::pair<uint32_t, uint32_t>>{{102, 2}}));
    EXPECT_EQ(timing_fake::writes, (std::vector<std::pair<uint32_t, uint32_t>>{{kDest, 4096}}));
    EXPECT_EQ(fake::read8(kDest), 0x80u | 102);
    EXPECT_EQ(fake::read8(kDest + 2048), 0x80u | 103);
    EXPECT_EQ(fake::read8(kDone), 1u);
    EXPECT_EQ(fake::read32(0x80071710u), 2u);
    EXPECT_EQ(fake::read32(0x800713ECu), kDest);
    EXPECT_EQ(fake::read32(0x800716CCu), kDone);
    // 102 + 150 = 252: 0 minutes, 3 seconds, 27 frames.
    EXPECT_EQ(fake::read8(kPosition), 0x00u);
    EXPECT_EQ(fake::read8(kPosition + 1), 0x03u);
    EXPECT_EQ(fake::read8(kPosition + 2), 0x27u);

    read(0, kDest, 2048, 0, kDone);
    EXPECT_EQ(fake::read8(kPosition), 0x00u);
    EXPECT_EQ(fake::read8(kPosition + 1), 0x02u);
    EXPECT_EQ(fake::read8(kPosition + 2), 0x00u);
}

TEST_F(Reads, AReadNotServedIsLeftToTheGame) {
    struct Case {
        const char* what;
        uint32_t dest, bytes, done;
        void (*set)();
        size_t disc_reads;
    };
    const Case cases[] = {
        {"instant streaming off", kDest, 2048, kDone, [] { sr::read_switch("0"); }, 0},
        {"voice 21 playing early", kDest, 2048, kDone, [] { timing_fake::voice21 = 1; }, 0},
        {"0 bytes", kDest, 0, kDone, nullptr, 0},
        {"the bound reached", 0x801FF800u, 2048, kDone, nullptr, 0},
        {"whole sectors past the bound", 0x801FF000u, 2049, kDone, nullptr, 0},
        {"a destination that wraps", 0xFFFFF800u, 4096, kDone, nullptr, 0},
        {"a byte count that wraps", kDest, 0xFFFFFFFFu, kDone, nullptr, 0},
        {"a read under way", kDest, 2048, kDone, [] { fake::write8(0x8007116Cu, 1); }, 0},
        {"the disc fails", kDest, 2048, kDone, [] { timing_fake::disc_ok = 0; }, 1},
        {"the block write fails", kDest, 2048, kDone, [] { timing_fake::writes_ok = 0; }, 1},
    };
    for (const Case& c : cases) {
        SetUp();
        if (c.set) c.set();
        fake::write8(kDone, 9);
        EXPECT_EQ(read(16, c.dest, c.bytes, 0, kDone).r[25], 0u) << c.what;
        EXPECT_EQ(timing_fake::reads.size(), c.disc_reads) << c.what;
        EXPECT_EQ(fake::read8(kDone), 0u) << c.what;
        EXPECT_EQ(fake::read8(kDest), 0u) << c.what;
    }
    SetUp();
    timing_fake::voice21 = 1;
    fake::write32(0x80071700u, 540);
    EXPECT_EQ(read(16, kDest, 2048, 0, kDone).r[25], 1u) << "voice 21 playing late in its stream";

    SetUp();
    const std::vector<uint8_t> before = fake::ram();
    const cpu_state c = read(16, kDest, 2048, 0, 0);
    EXPECT_EQ(c.r[25], 0u) << "completion address 0";
    EXPECT_TRUE(fake::ram() == before) << "nothing written";
}

TEST_F(Reads, ARefusedHookEndsTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(sr::install(fake::Refusing::registry(0)),
                 "vantorque: failed to register the streamed reads hook, the patched read at 80011944 needs it");
}

// What the block write refuses before any word moves; the DMA's own rule would fold an
// address outside RAM back into it.
TEST(GuestBlock, ABadRangeOrAnOwnViewRunWritesNothing) {
    const uint32_t words[4] = {1, 2, 3, 4};
    struct Case {
        const char* what;
        uint32_t address;
        const void* buffer;
        uint32_t length;
        int ok;
    };
    const Case cases[] = {
        {"length 0", 0x80100000u, nullptr, 0, 1},
        {"a misaligned address", 0x80100002u, words, 16, 0},
        {"a misaligned length", 0x80100000u, words, 14, 0},
        {"no buffer", 0x80100000u, nullptr, 16, 0},
        {"the scratchpad", 0x1F800000u, words, 16, 0},
        {"past 8 MiB", 0x80800000u, words, 16, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(debug_write_guest_block(c.address, c.buffer, c.length, 0), c.ok) << c.what;
    ++MorvelantV4::mod_own_view_depth;
    MorvelantV4::mod_runtime_state().own_view_active = true;
    EXPECT_EQ(debug_write_guest_block(0x80100000u, nullptr, 0, 0), 0) << "an own-view run";
    MorvelantV4::mod_runtime_state().own_view_active = false;
    --MorvelantV4::mod_own_view_depth;
}

}  // namespace
