// Site tables and the function-entry hooks: caps, drops, lookups, the clamp applied by
// the interpreter, the game entry and the function-entry trace.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/bus/mem.h"
#include "core/dispatch/entry_plain.h"
#include "core/dispatch/game_dispatch.h"
#include "core/dispatch/parity_trace.h"
#include "core/dispatch/site_tables.h"
#include "core/dispatch/wide_site_hooks.h"
#include "machine.h"

using namespace interp_test;

namespace {

class SiteTablesTest : public InterpTest {
protected:
    void TearDown() override {
        site_tables_reset();
        game_dispatch_use(nullptr);
    }
};

TEST_F(SiteTablesTest, ClampTableKeepsTheFirst256SitesSortedByAddress) {
    std::vector<clamp_site> sites(300);
    for (uint32_t i = 0; i < 300; ++i) sites[i] = {0xA0100000u + 4 * (299 - i), i, 8, 5};
    testing::internal::CaptureStderr();
    EXPECT_EQ(clamp_table_set(sites.data(), 300), 256);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "morvelant: [[draw_distance.clamp]] lists 300 sites; keeping the first 256\n");
    EXPECT_EQ(clamp_table_active(), 0) << "not enabled yet";
    EXPECT_EQ(clamp_table_enable(1), 1);
    const clamp_site* hit = clamp_table_find(0x80100000u + 4 * 299, 0);
    ASSERT_NE(hit, nullptr) << "found by physical address";
    EXPECT_EQ(hit->address, 0x00100000u + 4 * 299);
    EXPECT_EQ(clamp_table_find(0x80100000u + 4 * 299, 1), nullptr) << "the word must match";
    EXPECT_EQ(clamp_table_find(0x80100000u, 299), nullptr) << "site 299 was cut";
    EXPECT_EQ(clamp_table_set(nullptr, 3), 0);
}

TEST_F(SiteTablesTest, ImmediateSitesAreValidatedAndChosenByTheirGroup) {
    immediate_site sites[5] = {};
    sites[0] = {0x80100010, 0x24080001, 2, 2, {0x0011, 0x0022}};
    sites[1] = {0x80100010, 0x24090001, 2, 1, {0x0033}};
    sites[2] = {0x80100020, 0x24080001, 64, 1, {1}};   // group out of range
    sites[3] = {0x80100030, 0x24080001, 1, 0, {1}};    // no values
    sites[4] = {0x80100040, 0x24080001, 1, 16, {1}};   // too many values
    EXPECT_EQ(immediate_table_set(sites, 5), 2);
    EXPECT_EQ(immediate_table_active(), 0) << "no selection yet";
    EXPECT_EQ(immediate_select(0x80100010, 0x24080001), 0x24080001u);

    immediate_selector_set(2, 2);
    EXPECT_EQ(immediate_table_active(), 1);
    EXPECT_EQ(immediate_select(0x00100010, 0x24080001), 0x24080022u);
    EXPECT_EQ(immediate_select(0x00100010, 0x24090001), 0x24090001u) << "selection beyond its values";
    immediate_selector_set(2, 1);
    EXPECT_EQ(immediate_select(0x00100010, 0x24090001), 0x24090033u) << "each word matches its own site";
    EXPECT_EQ(immediate_selector_value(2), 1u);
    EXPECT_EQ(immediate_selector_value(64), 0u);
    immediate_selector_clear();
    EXPECT_EQ(immediate_table_active(), 0);
}

// The interpreter's plain step runs while the extras word is 0: every kind's setters
// keep its bit, on and off.
TEST_F(SiteTablesTest, EveryKindOfPerInstructionWorkKeepsItsBit) {
    game_dispatch_use(nullptr);  // the compiled-in tables of this build have no hooks
    EXPECT_EQ(interp_extras, 0u);
    const clamp_site clamp = {0x80100000, 0, 8, 5};
    clamp_table_set(&clamp, 1);
    EXPECT_EQ(interp_extras, 0u) << "not enabled";
    clamp_table_enable(1);
    EXPECT_EQ(interp_extras, uint32_t(INTERP_EXTRA_CLAMP));
    const immediate_site imm = {0x80100010, 0x24080001, 2, 1, {0x0011}};
    immediate_table_set(&imm, 1);
    immediate_selector_set(2, 1);
    EXPECT_EQ(interp_extras, uint32_t(INTERP_EXTRA_CLAMP | INTERP_EXTRA_IMMEDIATE));
    clamp_table_enable(0);
    immediate_selector_reset(0);
    EXPECT_EQ(interp_extras, 0u);
    immediate_selector_set(2, 1);
    site_tables_reset();
    EXPECT_EQ(interp_extras, 0u) << "the reset drops the tables";
    static const game_instruction_hook_row hook = {0x80100000, 0, nullptr};
    game_tables t{};
    t.hooks = &hook;
    t.hook_count = 1;
    game_dispatch_use(&t);
    EXPECT_EQ(interp_extras, uint32_t(INTERP_EXTRA_HOOKS));
    game_dispatch_use(nullptr);
    EXPECT_EQ(interp_extras, 0u);
    static const wide_site_hooks wide{};
    wide_site_hooks_install(&wide);
    EXPECT_EQ(interp_extras, uint32_t(INTERP_EXTRA_WIDE));
    wide_site_hooks_arm(0);
    EXPECT_EQ(interp_extras, 0u);
    wide_site_hooks_arm(1);
    wide_site_hooks_install(nullptr);
    EXPECT_EQ(interp_extras, 0u);
}

TEST_F(SiteTablesTest, InterpreterAppliesSitesInTheCompiledText) {
    // "addi t1, t0, 1" of arith_add_wraps: t0 clamped to 5 before it runs, inside the text.
    const uint32_t at = sym("arith_add_wraps") + 8;
    static const game_code_range text[] = {{0x80100000, 0x1000}, {0, 0}};
    game_tables tables = game_tables_compiled_in();
    tables.ranges = text;
    tables.range_count = 1;
    const clamp_site site = {at, ram_word(at), 8, 5};
    clamp_table_set(&site, 1);
    clamp_table_enable(1);
    for (bool in_text : {false, true}) {
        reset_machine();
        clamp_table_set(&site, 1);
        clamp_table_enable(1);
        game_dispatch_use(in_text ? &tables : nullptr);
        ASSERT_EQ(run(sym("arith_add_wraps")), 1);
        EXPECT_EQ(cpu.r[9], in_text ? 6u : 0x80000000u) << (in_text ? "in the text" : "outside it");
    }
    // An immediate site rewrites the same instruction: addi t1, t0, 0x10.
    reset_machine();
    const immediate_site imm = {at, ram_word(at), 0, 1, {0x10}};
    immediate_table_set(&imm, 1);
    immediate_selector_set(0, 1);
    ASSERT_EQ(run(sym("arith_add_wraps")), 1);
    EXPECT_EQ(cpu.r[9], 0x8000000Fu);
}

int latches = 0;

// A call made inside one interpreted run reaches the game's entry without going back
// through the dispatcher; the CD-ROM's slot hears of it once.
TEST_F(SiteTablesTest, GameEntryReachedByACallInsideARun) {
    site_entry_hooks hooks{};
    hooks.cdrom_latch_divisor = [] { ++latches; };
    site_tables_set_entry_hooks(&hooks);
    latches = 0;
    game_entry_set_target(sym("leaf_fn"));
    ASSERT_EQ(run(sym("call_native")), 1);
    EXPECT_EQ(cpu.r[10], 5u) << "leaf_fn ran";
    EXPECT_EQ(dispatch_game_entry_reached(), 1);
    ASSERT_EQ(run(sym("call_native")), 1);
    EXPECT_EQ(latches, 1);
    EXPECT_EQ(site_tables_entry_hooks()->cdrom_latch_divisor, hooks.cdrom_latch_divisor);
    site_tables_set_entry_hooks(nullptr);
}

TEST_F(SiteTablesTest, GameEntryIsReachedOnceAndTheTraceFreezesAfterALowPc) {
    std::memset(mem_ram(), 0xAB, 16);
    game_entry_set_target(0x80010000);
    function_entry_hook(&cpu, 0x80020000);
    EXPECT_EQ(dispatch_game_entry_reached(), 0);
    function_entry_hook(&cpu, 0x00010000);  // compared by physical address
    EXPECT_EQ(dispatch_game_entry_reached(), 1);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(mem_ram()[i], 0) << "the first 16 bytes of RAM are zeroed";

    fntrace_set_targets(nullptr, 0, 1);
    cpu.r[29] = 0x801FFF00;
    function_entry_hook(&cpu, 0x80030000);
    function_entry_hook(&cpu, 0x00000020);  // below 64: traced, then frozen
    function_entry_hook(&cpu, 0x80030004);
    EXPECT_EQ(fntrace_total(), 2u);
    EXPECT_EQ(fntrace_frozen(), 1);
    ASSERT_NE(fntrace_entry(1), nullptr);
    EXPECT_EQ(fntrace_entry(1)->pc, 0x20u);
    EXPECT_EQ(fntrace_entry(1)->sp, 0x801FFF00u);
    EXPECT_EQ(fntrace_entry(2), nullptr);
    EXPECT_EQ(dispatch_ring_total(), 5u);

    // A stack pointer moving to another 64 KiB page is recorded.
    cpu.r[29] = 0x1F8003F0;
    function_entry_hook(&cpu, 0x80030008);
    ASSERT_EQ(stack_ring_total(), 1u) << "the first sp seen is no change";
    EXPECT_EQ(stack_ring_entry(0)->prev_sp, 0x801FFF00u);
    EXPECT_EQ(stack_ring_entry(0)->new_sp, 0x1F8003F0u);
}

// Arming the parity trace takes every entry off the plain road (one ring record) to the
// full steps, which record it; disarming brings the plain road back.
TEST_F(SiteTablesTest, TheParityTraceSeesEachEntryWhileArmed) {
    game_entry_restore(1);
    function_entry_hook(&cpu, 0x80020000);  // reads the trace's settings once
    parity_trace_configure(0, 0, 136, 0, nullptr, 0);
    parity_trace_reset();
    parity_trace_arm(1);
    function_entry_hook(&cpu, 0x80020000);
    function_entry_hook(&cpu, 0x80020010);
    EXPECT_EQ(parity_trace_total(), 2u);
    parity_trace_arm(0);
    function_entry_hook(&cpu, 0x80020020);
    EXPECT_EQ(parity_trace_total(), 2u);
    EXPECT_EQ(dispatch_ring_total(), 4u);
    parity_trace_reset();
}

// A laid pass records its calls' cycles alone: the ring reads whole records whenever it is
// read, and whatever records next ends the pass's run where it stands.
TEST_F(SiteTablesTest, ALaidPassesRecordsReadWholeAndEndWithTheNextRecord) {
    const uint32_t pcs[4] = {0x80010100u, 0x80010200u, 0x80010300u, 0x80010204u};
    const uint32_t sp = 0x801FFE00u;
    enum End { kPlainEntry, kFullEntry, kAnotherPass };
    for (const End end : {kPlainEntry, kFullEntry, kAnotherPass}) {
        SCOPED_TRACE(int(end));
        site_tables_reset();
        game_entry_restore(1);
        cpu.r[29] = 0x801FFF00u;
        cpu.r[31] = 0x80010500u;
        function_entry_hook(&cpu, 0x80020000u);
        const uint64_t from = dispatch_ring_total();
        function_entry_pass_open(pcs, 4, sp);
        const auto check = [&](uint64_t upto) {
            for (uint64_t seq = dispatch_ring_total() - DISPATCH_RING_SIZE; seq < upto; ++seq) {
                const dispatch_ring_record* r = dispatch_ring_entry(seq);
                ASSERT_NE(r, nullptr) << seq;
                const uint32_t i = uint32_t((seq - from) % 4);
                EXPECT_EQ(r->cycle, 1000 + seq - from) << seq;
                EXPECT_EQ(r->pc, pcs[i]) << seq;
                EXPECT_EQ(r->ra, pcs[i | 1]) << seq;
                EXPECT_EQ(r->sp, sp) << seq;
            }
        };
        // longer than the ring, read in the middle of a pass and on after it
        for (uint32_t k = 0; k < 301; ++k) function_entry_record_pass(1000 + k);
        check(dispatch_ring_total());
        for (uint32_t k = 301; k < 303; ++k) function_entry_record_pass(1000 + k);
        const uint64_t run_end = dispatch_ring_total();
        if (end == kPlainEntry) {
            function_entry_hook(&cpu, 0x80020010u);
        } else if (end == kFullEntry) {
            parity_trace_configure(0, 0, 136, 0, nullptr, 0);
            parity_trace_reset();
            parity_trace_arm(1);
            function_entry_hook(&cpu, 0x80020010u);
            parity_trace_arm(0);
            parity_trace_reset();
        } else {
            const uint32_t other[2] = {0x80030000u, 0x80030008u};
            function_entry_pass_open(other, 2, sp);
            function_entry_record_pass(5000);
        }
        ASSERT_EQ(dispatch_ring_total(), run_end + 1);
        const dispatch_ring_record* last = dispatch_ring_entry(run_end);
        EXPECT_EQ(last->pc, end == kAnotherPass ? 0x80030000u : 0x80020010u);
        EXPECT_EQ(last->ra, end == kAnotherPass ? 0x80030008u : 0x80010500u);
        check(run_end);
    }
}

}  // namespace
