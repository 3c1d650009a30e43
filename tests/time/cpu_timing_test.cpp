// Instruction cache, MULT/DIV latency, GTE busy time, the per-instruction step and
// load timing.
#include <cstdio>
#include <functional>

#include "core/bus/mem.h"
#include "core/cpu/timing_inline.h"
#include "time_fixture.h"

namespace time_test {
namespace {

// Measures what the CPU-side timing functions charge by reading the scheduler clock before and
// after each call, then compares the cycles with fixed numbers. Latency and region tables are
// checked as plain function results; the other tests put the guest's timing fields (ready and busy
// cycles, pending load counts, last destination) into a known state first. Steps inside one test
// share one guest, one clock and one instruction cache, so each expected cost depends on the steps
// before it and reordering them changes the results.
class CpuTimingTest : public TimeTest {
protected:
    Guest g;
    void SetUp() override {
        TimeTest::SetUp();
        sched_add_cycles(1);
    }
    // Cycles charged by f, deferred ones included.
    template <typename F>
    uint64_t cost(F&& f) {
        const uint64_t before = sched_now();
        // f runs exactly once, so its side effects stay: two cost() calls in a row with the same
        // lambda measure a first and a second run, and a lambda may also capture the value it
        // reads.
        f();
        return sched_now() - before;
    }
};

struct LatencyCase {
    bool is_signed;
    uint32_t operand;
    uint32_t latency;
};

class MultLatencyTest : public ::testing::TestWithParam<LatencyCase> {};

TEST_P(MultLatencyTest, ByOperandMagnitude) {
    const LatencyCase& c = GetParam();
    // The signed flag picks the function under test, so one operand can appear twice with
    // different results: 0xFFFFFFFF costs 7 signed and 14 unsigned.
    EXPECT_EQ(c.is_signed ? mult_latency_signed(c.operand) : mult_latency_unsigned(c.operand), c.latency);
}

// The operands sit on both sides of two limits: below 0x800 costs 7, below 0x100000 costs 10, and
// from there on 14. A negative signed operand is measured by its complement: 0xFFF00000 becomes
// 0xFFFFF and costs 10, while 0xFFEFFFFF becomes 0x100000 and costs 14.
INSTANTIATE_TEST_SUITE_P(
    Table, MultLatencyTest,
    ::testing::Values(LatencyCase{true, 0, 7}, LatencyCase{true, 0x7FF, 7}, LatencyCase{true, 0x800, 10},
                      LatencyCase{true, 0xFFFFF, 10}, LatencyCase{true, 0x100000, 14},
                      LatencyCase{true, 0x7FFFFFFF, 14}, LatencyCase{true, 0xFFFFFFFF, 7},  // -1: complement 0
                      LatencyCase{true, 0xFFFFF800, 7},   // -0x800: complement 0x7FF
                      LatencyCase{true, 0xFFFFF7FF, 10},  // -0x801
                      LatencyCase{true, 0xFFF00000, 10}, LatencyCase{true, 0xFFEFFFFF, 14},
                      LatencyCase{true, 0x80000000, 14}, LatencyCase{false, 0x7FF, 7},
                      LatencyCase{false, 0x800, 10}, LatencyCase{false, 0x100000, 14},
                      LatencyCase{false, 0xFFFFFFFF, 14}),
    [](const auto& info) {
        char name[32];
        // Test name suffixes must be unique and made of letters, digits and underscores. The
        // mult/multu prefix keeps apart operands listed for both, such as 0x7FF.
        std::snprintf(name, sizeof name, "%s_%08X", info.param.is_signed ? "mult" : "multu", info.param.operand);
        return std::string(name);
    });

TEST(GteLatency, EveryCommandIndex) {
    const std::map<uint32_t, uint32_t> listed = {
        {0x00, 14}, {0x01, 14}, {0x06, 7},  {0x0C, 5},  {0x10, 7},  {0x11, 7},  {0x12, 7},
        {0x13, 18}, {0x14, 12}, {0x16, 43}, {0x1A, 7},  {0x1B, 16}, {0x1C, 10}, {0x1E, 13},
        {0x20, 29}, {0x28, 4},  {0x29, 7},  {0x2A, 16}, {0x2D, 4},  {0x2E, 4},  {0x30, 22},
        {0x3D, 4},  {0x3E, 4},  {0x3F, 38}};
    for (uint32_t cmd = 0; cmd < 64; ++cmd) {
        const auto it = listed.find(cmd);
        // An index missing from the map must give 0, so the loop also catches a latency given to a
        // command that should have none.
        const uint32_t expected = it == listed.end() ? 0 : it->second;
        EXPECT_EQ(gte_command_latency(cmd), expected) << "command " << cmd;
        // 0x4A0000 has its low 6 bits clear, so OR-ing it in leaves the index as it was and
        // changes higher bits alone.
        EXPECT_EQ(gte_command_latency(0x4A0000 | cmd), expected) << "only the low 6 bits count";
    }
}

struct FetchCase {
    const char* name;
    std::vector<uint32_t> pcs;
    // Runs parallel to pcs: costs[i] belongs to pcs[i] and is read without a bounds check, so a
    // new case needs at least as many costs as addresses.
    std::vector<uint32_t> costs;
};

class IcacheTest : public CpuTimingTest, public ::testing::WithParamInterface<FetchCase> {};

TEST_P(IcacheTest, FetchCosts) {
    const FetchCase& c = GetParam();
    // All fetches of a case go through the same cache without a reset between them, so a later
    // cost shows what the earlier fetches filled or evicted.
    for (size_t i = 0; i < c.pcs.size(); ++i)
        EXPECT_EQ(cost([&] { icache_fetch(&g.cpu, c.pcs[i]); }), c.costs[i]) << "fetch " << i;
}

// A miss costs 7 less the word's index in its 16-byte line: 0x80010018 is word 2 and costs 5. The
// fill does not reach back, so after a miss on word 2 a fetch of word 0 misses again and costs the
// full 7. Addresses 0x1000 apart share an index and evict each other, and so do the KUSEG and
// KSEG0 names of one address, because the tag keeps the segment bits.
INSTANTIATE_TEST_SUITE_P(
    Fetches, IcacheTest,
    ::testing::Values(
        FetchCase{"word0_fills_whole_line", {0x80010000, 0x80010000, 0x80010004, 0x8001000C}, {7, 0, 0, 0}},
        FetchCase{"word_index_sets_cost", {0x80010004, 0x80010018, 0x8001002C}, {6, 5, 4}},
        FetchCase{"words_before_the_fetched_one_miss", {0x80010008, 0x80010000, 0x8001000C}, {5, 7, 0}},
        FetchCase{"kuseg_alias_is_another_line", {0x80010000, 0x00010000, 0x80010000}, {7, 7, 7}},
        FetchCase{"same_index_other_line_evicts", {0x80010000, 0x80011000, 0x80010000}, {7, 7, 7}},
        FetchCase{"uncached_costs_4_every_time", {0xBFC00000, 0xBFC00000, 0xA0010000}, {4, 4, 4}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CpuTimingTest, UncachedFetchNeverFillsTheTable) {
    icache_fetch(&g.cpu, 0xA0010000);
    // 0xA0010000 and 0x80010000 name the same physical word. The cached address must still read as
    // empty, which is the entry value 1, and its first fetch must pay a full miss.
    EXPECT_EQ(icache_entry(0x80010000), 1u);
    EXPECT_EQ(cost([&] { icache_fetch(&g.cpu, 0x80010000); }), 7u);
}

TEST_F(CpuTimingTest, TagTestStoreSetsValidBitsAndOtherIsolatedStoresInvalidate) {
    // Bit 11 is set in both control values that touch the cache below; bit 2 is what turns the
    // store into a tag test, where the stored value gives the valid bits.
    const uint32_t isolated_tag_test = (1u << 11) | 4;
    // 0x5 has bits 0 and 2 set, so words 0 and 2 become valid while words 1 and 3 stay invalid.
    icache_isolated_store(isolated_tag_test, 0x80010000, 0x5);
    EXPECT_EQ(cost([&] { icache_fetch(&g.cpu, 0x80010000); }), 0u) << "word 0 valid";
    EXPECT_EQ(cost([&] { icache_fetch(&g.cpu, 0x80010008); }), 0u) << "word 2 valid";
    // The store is repeated before each expected miss, because a miss refills part of the line and
    // would spoil the 0x5 pattern for the next check.
    icache_isolated_store(isolated_tag_test, 0x80010000, 0x5);
    EXPECT_EQ(cost([&] { icache_fetch(&g.cpu, 0x80010004); }), 6u) << "word 1 invalid";
    icache_isolated_store(isolated_tag_test, 0x80010000, 0x5);
    EXPECT_EQ(cost([&] { icache_fetch(&g.cpu, 0x8001000C); }), 4u) << "word 3 invalid";

    icache_fetch(&g.cpu, 0x80020000);
    // In a tag test the value 0xF would mark all four words valid. The full miss of 7 that follows
    // shows that a plain isolated store ignores the value.
    icache_isolated_store((1u << 11) | 1, 0x80020000, 0xF);  // plain isolated store: invalidates
    EXPECT_EQ(cost([&] { icache_fetch(&g.cpu, 0x80020000); }), 7u);
    icache_isolated_store(1, 0x80020000, 0);  // not isolated: no effect
    EXPECT_EQ(cost([&] { icache_fetch(&g.cpu, 0x80020000); }), 0u);
}

TEST_F(CpuTimingTest, SwitchOffMakesFetchesFree) {
    setenv("PSX_ICACHE", "0", 1);
    // The environment is changed first and the cache reset second, in both directions, so that
    // each measurement runs under the new setting. Unsetting the variable matters beyond this
    // test, since the environment belongs to the whole process.
    icache_reset();
    EXPECT_EQ(cost([&] { icache_fetch(&g.cpu, 0x80010000); }), 0u);
    unsetenv("PSX_ICACHE");
    icache_reset();
    EXPECT_EQ(cost([&] { icache_fetch(&g.cpu, 0x80010000); }), 7u);
}

TEST_F(CpuTimingTest, ReplaySeesTheCacheAsItWasWhenRecordingBegan) {
    EXPECT_EQ(icache_begin_replay(), 0) << "nothing recorded";
    ASSERT_EQ(icache_begin_record(), 1);
    icache_fetch(&g.cpu, 0x80010000);  // the recording warms the line
    // Swaps in the table as it stood at icache_begin_record(), which is why the line warmed in
    // between reads as empty again below.
    ASSERT_EQ(icache_begin_replay(), 1);
    sched_set_replay_pass(1);
    EXPECT_EQ(icache_entry(0x80010000), 1u) << "cold again for the replay";
    icache_fetch(&g.cpu, 0x80010000);  // fetches run in state 2 (the counter does not move)
    // A valid word's entry holds the word's own address. The empty value 1 cannot equal a
    // word-aligned pc, so it never looks like a hit.
    EXPECT_EQ(icache_entry(0x80010000), 0x80010000u);
    sched_set_replay_pass(0);
    EXPECT_EQ(icache_end_replay(), 1);
    EXPECT_EQ(icache_entry(0x80010004), 0x80010004u) << "live table back";
    // The replay has already ended, so there is nothing left to abort and the call reports 0.
    EXPECT_EQ(icache_abort_replay(), 0);
}

// Generated code reuses a cache-line test while the tags' epoch stands: every road that
// changes a tag must move it, and a hit must not.
TEST_F(CpuTimingTest, EveryChangeOfTheTagsMovesTheirEpoch) {
    const uint32_t isolated_tag_test = (1u << 11) | 4;
    // One tag for each cached word: 1024 words are the 0x1000 bytes after which addresses share an
    // index again.
    uint32_t tags[1024];
    // The steps run in this order on one cache and lean on each other: the hit needs the miss
    // before it, and each end or abort needs a replay in progress. "tags written" puts back
    // exactly what "tags read" fetched and must still move the epoch.
    const struct {
        const char* name;
        bool changes;
        std::function<void()> step;
    } steps[] = {
        {"miss", true, [&] { icache_fetch(&g.cpu, 0x80010000); }},
        {"hit", false, [&] { icache_fetch(&g.cpu, 0x80010000); }},
        {"uncached fetch", false, [&] { icache_fetch(&g.cpu, 0xA0010000); }},
        {"tag-test store", true, [&] { icache_isolated_store(isolated_tag_test, 0x80010000, 0x5); }},
        {"invalidating store", true, [&] { icache_isolated_store((1u << 11) | 1, 0x80010000, 0); }},
        {"store not isolated", false, [&] { icache_isolated_store(1, 0x80010000, 0); }},
        {"record", false, [&] { icache_begin_record(); }},
        {"replay", true, [&] { icache_begin_replay(); }},
        {"end of replay", true, [&] { icache_end_replay(); }},
        {"record again", false, [&] { icache_begin_record(); }},
        {"replay again", true, [&] { icache_begin_replay(); }},
        {"aborted replay", true, [&] { icache_abort_replay(); }},
        {"tags read", false, [&] { icache_tags_read(tags); }},
        {"tags written", true, [&] { icache_tags_write(tags); }},
        {"reset", true, [&] { icache_reset(); }},
    };
    for (const auto& s : steps) {
        const uint64_t before = icache_epoch;
        s.step();
        // Compares in both directions, so an epoch that moves without need fails as well as one
        // that stands still after a change.
        EXPECT_EQ(icache_epoch != before, s.changes) << s.name;
    }
}

TEST_F(CpuTimingTest, MultWaitChargesWhatIsLeftExceptTheLastCycle) {
    mult_set_ready(&g.cpu, 10);
    EXPECT_EQ(g.cpu.mult_ready_cycle, sched_state.counter + 10);
    sched_add_cycles(9);
    EXPECT_EQ(cost([&] { mult_wait_ready(&g.cpu); }), 0u) << "one cycle away: covered by the issue";
    // The ready cycle was one ahead of the counter and is pulled back to it, so the free last
    // cycle cannot be waited for again later.
    EXPECT_EQ(g.cpu.mult_ready_cycle, sched_state.counter);

    mult_set_ready(&g.cpu, 10);
    sched_add_cycles(8);
    // With 8 of 10 cycles gone the remaining 2 are charged in full; the free last cycle applies
    // when exactly one is left.
    EXPECT_EQ(cost([&] { mult_wait_ready(&g.cpu); }), 2u);
    EXPECT_EQ(cost([&] { mult_wait_ready(&g.cpu); }), 0u) << "ready now";
}

TEST_F(CpuTimingTest, MultWaitFoldsDeferredCyclesAndRunsDownAPendingLoad) {
    mult_set_ready(&g.cpu, DIV_LATENCY);
    // Deferred cycles count as time already passed, so the wait is 7 shorter. cost() includes them
    // in both clock readings, so folding them into the counter does not show up as a charge.
    sched_add_deferred(7);
    g.cpu.load_consume_reg = 4;
    g.cpu.load_pending[4] = 40;
    EXPECT_EQ(cost([&] { mult_wait_ready(&g.cpu); }), DIV_LATENCY - 7u);
    // The pending load on r4 runs on during the wait: its count of 40 loses 30 and 10 remain.
    EXPECT_EQ(g.cpu.load_pending[4], 40 - 30);
}

TEST_F(CpuTimingTest, MultLatencyIsScaled) {
    sched_set_cycle_divisor(2);
    mult_set_ready(&g.cpu, 14);
    // With a cycle divisor of 2, a latency of 14 ends 7 counter cycles ahead.
    EXPECT_EQ(g.cpu.mult_ready_cycle, sched_state.counter + 7);
}

TEST_F(CpuTimingTest, GteBusyTimeIsWaitedForByTransfers) {
    gte_set_busy(&g.cpu, gte_command_latency(0x16));
    EXPECT_EQ(g.cpu.gte_busy_cycle, sched_state.counter + 43);
    sched_add_cycles(40);
    // Command 0x16 takes 43 cycles, so 3 are left after 40. The wait uses them up and a second one
    // is free.
    EXPECT_EQ(cost([&] { gte_wait_idle(&g.cpu); }), 3u);
    EXPECT_EQ(cost([&] { gte_wait_idle(&g.cpu); }), 0u);

    gte_set_busy(&g.cpu, 14);
    EXPECT_EQ(cost([&] { gte_set_busy(&g.cpu, 5); }), 14u) << "a new command waits for the old one";
    // The new busy time starts after the wait for the old command: 14 cycles are charged first,
    // then 5 more are booked from the moved counter.
    EXPECT_EQ(g.cpu.gte_busy_cycle, sched_state.counter + 5);
    sched_add_cycles(2);
    // Of the 5 busy cycles 2 have passed, so 3 are charged. The wait and its register are also
    // left in last_access_cycles and pending_reg, where the next instr_step() picks them up.
    EXPECT_EQ(cost([&] { gte_wait_interlock(&g.cpu, 9); }), 3u);
    EXPECT_EQ(g.cpu.last_access_cycles, 3u);
    EXPECT_EQ(g.cpu.pending_reg, 9);
    EXPECT_EQ(cost([&] { gte_wait_interlock(&g.cpu, 10); }), 0u);
    // A wait of zero still overwrites the field; a stale 3 here would be booked as a delay for
    // register 10.
    EXPECT_EQ(g.cpu.last_access_cycles, 0u);
}

TEST_F(CpuTimingTest, InstructionStepOverlapsAPendingLoadAndCommitsTheNext) {
    g.cpu.load_consume_reg = 3;
    // Each step normally costs one cycle, but a pending count pays for it: 2 covers two steps and
    // the third is charged.
    g.cpu.load_pending[3] = 2;
    EXPECT_EQ(cost([&] { instr_step(&g.cpu, 0); }), 0u);
    EXPECT_EQ(cost([&] { instr_step(&g.cpu, 0); }), 0u);
    EXPECT_EQ(cost([&] { instr_step(&g.cpu, 0); }), 1u) << "load finished: the instruction pays";
    g.cpu.load_pending[3] = 5;
    // The mask has one bit for each register the instruction reads. Reading r3 drops the remaining
    // count to 0 at once instead of letting it cover later steps.
    EXPECT_EQ(cost([&] { instr_step(&g.cpu, 1u << 3); }), 0u);
    EXPECT_EQ(g.cpu.load_pending[3], 0) << "reading the register ends the overlap";
    // A GTE interlock turns into a pending count for its register.
    g.cpu.load_consume_reg = 0;
    g.cpu.pending_reg = 8;
    g.cpu.last_access_cycles = 4;
    // Moves the pair pending_reg and last_access_cycles into load_pending[8], makes r8 the
    // register to overlap with, and empties pending_reg so the same delay is not booked twice.
    instr_step(&g.cpu, 0);
    EXPECT_EQ(g.cpu.load_pending[8], 4);
    EXPECT_EQ(g.cpu.prev_load_reg, 8);
    EXPECT_EQ(g.cpu.load_consume_reg, 8);
    EXPECT_EQ(g.cpu.pending_reg, CPU_NO_REG);
}

struct RegionCase {
    const char* name;
    // A physical address without segment bits, and the access width in bytes.
    uint32_t phys, width;
    uint32_t wait_on, wait_off;
};

class RegionWaitTest : public TimeTest, public ::testing::WithParamInterface<RegionCase> {};

TEST_P(RegionWaitTest, WaitByRegionAndSwitch) {
    const RegionCase& c = GetParam();
    load_timing_configure(1, 1, 0);
    EXPECT_EQ(mem_region_wait(c.phys, c.width), c.wait_on);
    // The second argument switches the device waits. RAM keeps its 3 cycles either way, so the two
    // expected values are equal for RAM and differ for devices that have a wait.
    load_timing_configure(1, 0, 0);
    EXPECT_EQ(mem_region_wait(c.phys, c.width), c.wait_off);
}

// Width counts differently by device: the CD-ROM takes 6 for a byte and 24 for a word, while the
// SPU takes 16 for a byte or halfword and 36 for a word. RAM's wait still holds at 0x7FFFFF, the
// top of its 8 MiB window.
INSTANTIATE_TEST_SUITE_P(
    Regions, RegionWaitTest,
    ::testing::Values(RegionCase{"ram", 0x1000, 4, 3, 3}, RegionCase{"ram_top", 0x7FFFFF, 1, 3, 3},
                      RegionCase{"bios", 0x1FC00000, 4, 0, 0}, RegionCase{"expansion", 0x1F000000, 4, 0, 0},
                      RegionCase{"spu_word", 0x1F801C00, 4, 36, 0}, RegionCase{"spu_half", 0x1F801DAA, 2, 16, 0},
                      RegionCase{"cdrom_byte", 0x1F801800, 1, 6, 0}, RegionCase{"cdrom_word", 0x1F801800, 4, 24, 0},
                      RegionCase{"gpu", 0x1F801814, 4, 1, 0}, RegionCase{"mdec", 0x1F801824, 4, 1, 0},
                      RegionCase{"memctrl", 0x1F801020, 4, 1, 0}, RegionCase{"sio", 0x1F801044, 2, 1, 0},
                      RegionCase{"irq", 0x1F801070, 4, 1, 0}, RegionCase{"dma", 0x1F8010F0, 4, 1, 0},
                      RegionCase{"timers", 0x1F801120, 4, 1, 0}, RegionCase{"other_io", 0x1F802041, 1, 0, 0},
                      RegionCase{"unmapped", 0x1F900000, 4, 0, 0},
                      // Each range's last byte and the first past it.
                      RegionCase{"memctrl_last", 0x1F801023, 1, 1, 0}, RegionCase{"memctrl_past", 0x1F801024, 4, 0, 0},
                      RegionCase{"sio_past", 0x1F801060, 4, 0, 0}, RegionCase{"irq_past", 0x1F801078, 4, 0, 0},
                      RegionCase{"timers_past", 0x1F801140, 4, 0, 0}, RegionCase{"cdrom_last", 0x1F80180F, 1, 6, 0},
                      RegionCase{"gpu_past", 0x1F801818, 4, 0, 0}, RegionCase{"mdec_past", 0x1F801828, 4, 0, 0},
                      RegionCase{"spu_before", 0x1F801BFE, 2, 0, 0}, RegionCase{"spu_last", 0x1F801FFF, 1, 16, 0},
                      RegionCase{"io_last", 0x1F802FFF, 1, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CpuTimingTest, LoadChargesRegionWaitPlusBase) {
    g.cpu.prev_load_reg = 5;  // a load before: no extra 2
    // The charge is region wait plus the base passed in, here 36 + 2 = 38.
    EXPECT_EQ(cost([&] { mem_access_timing(&g.cpu, 0x1F801C00, 4, 2, 7); }), 38u);
    EXPECT_EQ(g.cpu.last_access_cycles, 38u);
    EXPECT_EQ(g.cpu.pending_reg, 7);
    load_timing_configure(1, 0, 0);
    EXPECT_EQ(cost([&] { mem_access_timing(&g.cpu, 0x1F801C00, 4, 2, 7); }), 2u);
    g.cpu.prev_load_reg = CPU_NO_REG;
    EXPECT_EQ(cost([&] { mem_access_timing(&g.cpu, 0x1000, 4, 2, 7); }), 3u + 2 + 2);
    // The third argument is added to the load as extra cycles: 3 + 2 + 5 = 10.
    load_timing_configure(1, 1, 5);
    g.cpu.prev_load_reg = 1;
    EXPECT_EQ(cost([&] { mem_access_timing(&g.cpu, 0x1000, 4, 2, 7); }), 3u + 2 + 5) << "poll-proof cycles";
}

TEST_F(CpuTimingTest, ScratchpadLoadIsFreeAndRecordsTheDestination) {
    // Neither the base of 2 nor any wait is charged, yet the destination is recorded with zero
    // cycles, so the next step books no delay for r12.
    EXPECT_EQ(cost([&] { mem_access_timing(&g.cpu, 0x1F800010, 4, 2, 12); }), 0u);
    EXPECT_EQ(g.cpu.pending_reg, 12);
    EXPECT_EQ(g.cpu.last_access_cycles, 0u);
}

TEST_F(CpuTimingTest, LoadDelaySwitchOffOnlyReads) {
    load_timing_configure(0, 1, 0);
    mem_write32(0x80001000, 0xCAFEF00D);
    uint32_t v = 0;
    EXPECT_EQ(cost([&] { v = mem_read8_delayed(&g.cpu, 0x80001001, 4, 0); }), 0u);
    // Memory is little-endian: 0xCAFEF00D is stored as 0D F0 FE CA, so the byte at offset 1 is
    // 0xF0.
    EXPECT_EQ(v, 0xF0u);
    EXPECT_EQ(g.cpu.pending_reg, CPU_NO_REG);
}

TEST_F(CpuTimingTest, LoadAfterLoadOverlapsTheFirstLatency) {
    mem_write32(0x80001000, 0x11223344);
    // First load into r4 after a non-load: one cycle for the instruction, RAM wait + base,
    // and 2 more since no load came before.
    EXPECT_EQ(cost([&] { mem_read32_delayed(&g.cpu, 0x80001000, 4, 0); }), 1u + 3 + 2 + 2);
    EXPECT_EQ(g.cpu.pending_reg, 4);
    // Second load into r5 right after: no extra 2.
    const uint64_t c2 = cost([&] { mem_read32_delayed(&g.cpu, 0x80001004, 5, 0); });
    // The second load's own instruction step turned pending_reg 4 into prev_load_reg before the
    // access was charged; that is how the access knows a load came before and drops the extra 2.
    EXPECT_EQ(g.cpu.prev_load_reg, 4);
    EXPECT_EQ(c2, 1u + 3 + 2);
    EXPECT_EQ(g.cpu.load_pending[4], 0) << "cleared by the access charge of the second load";
    // Without a read of r4 the next instruction overlaps r5's load.
    g.cpu.load_consume_reg = 5;
    g.cpu.load_pending[5] = 2;
    EXPECT_EQ(cost([&] { instr_step(&g.cpu, 0); }), 0u);
    // The step that reads r5 is itself free but ends the overlap, so the one after it pays.
    EXPECT_EQ(cost([&] { instr_step(&g.cpu, 1u << 5); }), 0u);
    EXPECT_EQ(cost([&] { instr_step(&g.cpu, 0); }), 1u);
}

TEST_F(CpuTimingTest, TimedReadChargesBaseOneWithoutDestination) {
    mem_write32(0x80002000, 77);
    g.cpu.prev_load_reg = 3;
    uint32_t v = 0;
    // RAM wait 3 plus base 1. No instruction cycle is charged, and prev_load_reg set to 3 avoids
    // the extra 2.
    EXPECT_EQ(cost([&] { v = mem_read32_timed(&g.cpu, 0x80002000); }), 3u + 1);
    EXPECT_EQ(v, 77u);
    EXPECT_EQ(g.cpu.pending_reg, CPU_NO_REG);
}

}  // namespace
}  // namespace time_test
