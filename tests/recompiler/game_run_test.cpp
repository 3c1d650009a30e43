// Game code natively against the interpreter: the game cases EXE side-loaded on the boot
// ROM and run through the generated game tables, and interpreted with the same
// instruction hooks. Each pair must end with the same RAM, CPU record and cycle count.
// Code rewritten at run time goes back to the interpreter; accesses that are not aligned
// reach memory as computed (the interpreter would take an address error there); the mod
// entry hooks and the precise checks take a call over when they answer non-zero.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "../guest/bootrom/bootrom.h"
#include "../guest/game_cases/game_cases.h"
#include "core/bus/code_pages.h"
#include "core/bus/io.h"
#include "core/bus/mem.h"
#include "core/bus/mem_guards.h"
#include "core/bus/irq.h"
#include "core/dispatch/direct_call.h"
#include "core/dispatch/dispatch_hooks.h"
#include "core/dispatch/run_loop.h"
#include "core/dispatch/site_tables.h"
#include "core/interp/interp.h"
#include "core/time/load_timing.h"
#include "core/time/precise.h"
#include "core/time/slice.h"
#include "core/time/slice_quiet.h"
#include "machine.h"
#include "mods/hook_dispatch.h"
#include "mods/overrides.h"

using namespace recomp_test;

namespace {

using MorvelantV4::ModPlanPlugin;

uint32_t out(const GuestRun& r, uint32_t index) { return ram_word(r, GAME_OUT + 4 * index); }

GuestRun run_case(const game_tables& tables, const char* name) {
    const uint32_t entry = game_symbol(name);
    EXPECT_NE(entry, 0u) << name;
    return run_game(tables, entry);
}

// Results worked out on the host from the case sources.
uint32_t calls_result() {
    uint32_t x = 3;
    for (uint32_t i = 0; i < 12; ++i) {
        const uint32_t y = i + 1;
        x = i % 3 == 0 ? x + y : i % 3 == 1 ? x * y : x ^ (y << 7);
    }
    return x;
}

uint32_t loop_runs_result() {
    uint32_t words[256];
    for (uint32_t i = 0; i < 256; ++i) words[i] = i * 2654435761u;
    uint32_t s = 1;
    for (uint32_t round = 0; round < 30; ++round)
        for (uint32_t i = 0; i < 256; ++i) {
            const uint32_t w = words[i] ^ (words[(i + 3) & 255] >> 2);
            s += w + (s << 1);
            words[i] = w + round;
        }
    return s;
}

uint32_t loop_leave_result() {
    uint32_t words[256];
    for (uint32_t i = 0; i < 256; ++i) words[i] = i * 2654435761u;
    uint32_t s = 0;
    for (uint32_t i = 0; i < 6000; ++i) {
        s = (s << 1) + words[i & 255] + (s >> 7);
        words[(i + 5) & 255] = s;
    }
    return s;
}

uint32_t stall_result(uint32_t n, uint32_t s) {
    const uint32_t table[8] = {3, 0x10001, 77, 0x7FFFFFFF, 5, 0x800, 999999, 1};
    for (uint32_t i = 1; i <= n; ++i) {
        const uint32_t t = table[i & 7];
        s = s / (i | 1) + s * t + s % (i + 7) + uint32_t(int32_t(s) / int32_t(t | 1));
    }
    return s;
}

uint32_t switch_result() {
    uint32_t x = 9;
    for (uint32_t i = 0; i < 50; ++i) {
        const uint32_t k = i % 11;
        const uint32_t results[8] = {x * 5, x + 17, x >> 3, x ^ 0xA5A5, x - 1, x << 1, x | 0x100, x & 0xFFF};
        x = k < 8 ? results[k] : x + k;
    }
    return x;
}

// The path case's plain calls of its switch leaf.
uint32_t path_op_of(uint32_t k, uint32_t s) {
    const uint32_t cases[8] = {s ^ 0x55, s << 1, s >> 1, (s - 3) ^ 12, ~s, s | 0x100, s & 0xFFF0, s & 0xFFF0};
    return cases[k & 7];
}

uint32_t path_result() {
    uint32_t s = 1;
    for (uint32_t i = 0; i < 30000; ++i) s = path_op_of(i, s) + (s >> 7);
    return s;
}

uint32_t path_pad_result() {
    uint32_t s = 1;
    for (uint32_t t = 6000; t; --t) s = path_op_of(t, s) + t - 1;
    return s;
}

// leaf_rewriter's sum: the leaf adds 7 from the second call of the pass with 100 left.
uint32_t leaf_rewrite_result() {
    uint32_t sum = 0, calls = 0;
    const auto leaf = [&calls](uint32_t a0) { return ((a0 << 1) + (calls++ >= 2 * (3000 - 100) + 1 ? 7 : 0)) ^ 0x33; };
    for (uint32_t left = 3000; left; --left) {
        sum += leaf(left);
        sum += leaf(sum);
    }
    return sum;
}

uint32_t deep_result() {
    uint32_t s = 0;
    for (uint32_t i = 0; i < 40; ++i) {
        uint32_t v = 1;
        for (uint32_t n = 1; n <= 60 + 4 * i; ++n) v = v * 3 + n;
        s += v;
    }
    return s;
}

struct Case {
    const char* name;
    uint32_t out_index, expected;  // a result the case must produce (both runs could agree on a wrong one)
    bool interrupts;
};

class GameCases : public ::testing::TestWithParam<Case> {};

TEST_P(GameCases, EndsLikeTheInterpretedRun) {
    const Case& c = GetParam();
    const GuestRun interp = run_case(hooks_only(vt_gamecases_game_tables), c.name);
    const HookCalls interp_hooks = hook_calls();
    const GuestRun native = run_case(vt_gamecases_game_tables, c.name);
    const HookCalls native_hooks = hook_calls();
    ASSERT_EQ(interp.state, uint32_t(SCHED_COMPLETED));
    ASSERT_EQ(native.state, uint32_t(SCHED_COMPLETED));
    EXPECT_EQ(out(native, c.out_index), c.expected);
    EXPECT_EQ(difference(interp, native), "");
    // Natively, only rewritten code and the boot ROM's interrupt handler are interpreted.
    EXPECT_LT(native.interpreted * (c.interrupts ? 3 : 10), interp.interpreted) << "the case ran natively";
    EXPECT_EQ(interp_hooks.native, 0u);
    EXPECT_EQ(native_hooks.native + native_hooks.interpreted, interp_hooks.interpreted);
    if (c.interrupts) {
        EXPECT_GE(ram_word(native, BOOT_RESULTS + BOOT_TIMERS_OFF), 40u);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, GameCases,
                         ::testing::Values(Case{"case_mix", 20, uint32_t(77777 * -3), false},
                                           Case{"case_mix", 33, 500, false},  // the GTE's SZ3
                                           Case{"case_loops", 0, 46, false},
                                           Case{"case_loops", 1, 765, false},
                                           Case{"case_calls", 0, 9, false},
                                           Case{"case_calls", 1, calls_result(), false},
                                           Case{"case_calls", 2, 0x223, false},
                                           Case{"case_calls", 3, 91, false},
                                           Case{"case_calls", 5, 43, false},
                                           Case{"case_switch", 0, switch_result(), false},
                                           Case{"case_fall", 0, 16, false},
                                           Case{"case_fall", 1, 10, false},
                                           Case{"case_smc", 3, 32, false},
                                           Case{"case_smc_site", 1, 30, false},
                                           Case{"case_smc_site", 2, 31, false},
                                           Case{"case_smc_ret", 0, 2, false},
                                           Case{"case_smc_branch", 0, 2, false},
                                           Case{"case_irq", 1, 1, true},
                                           Case{"case_irq", 2, 20, true},
                                           Case{"case_timing", 3, 0x02020202, true},
                                           Case{"case_stalls", 1, stall_result(300, stall_result(3000, 12345)), true},
                                           Case{"case_gte_busy", 0, 3984429928u, true},
                                           Case{"case_edges", 2, uint32_t(300u * (0x04040407u + 2u * 0x05050508u)), true},
                                           Case{"case_deep", 0, deep_result(), true},
                                           Case{"case_leaf_path", 0, path_result(), true},
                                           Case{"case_leaf_path_pad", 0, path_pad_result(), true},
                                           Case{"case_leaf_rewrite", 0, leaf_rewrite_result(), false},
                                           Case{"case_poll", 1, 1, true},
                                           Case{"case_poll", 2, 400 * 5 + 399 * 400 / 2, true},
                                           Case{"case_poll_closed", 16, 0x400, true},
                                           Case{"case_loop_runs", 0, loop_runs_result(), true},
                                           Case{"case_loop_leave", 0, loop_leave_result(), true},
                                           Case{"case_loop_walk", 1, 81 * 3 + 11, true}),
                         [](const ::testing::TestParamInfo<Case>& i) {
                             return std::string(i.param.name) + "_" + std::to_string(i.param.out_index);
                         });

// A build without native game code interprets the game's text also where no store marked
// it and once its entry point is reached: the interrupt handler's returns into it are
// entries of the interpreter, and the case ends as with its pages marked.
// Without the I/O waits a poll's load costs other cycles than the timing its run worked
// out for the interrupt registers: the run must leave its fast form there.
TEST(GameCode, PollsWithoutTheIoWaitsEndLikeTheInterpretedRun) {
    load_timing_configure(1, 0, 0);
    const GuestRun interp = run_case(hooks_only(vt_gamecases_game_tables), "case_poll");
    const GuestRun native = run_case(vt_gamecases_game_tables, "case_poll");
    load_timing_configure(1, 1, 0);
    ASSERT_EQ(native.state, uint32_t(SCHED_COMPLETED));
    EXPECT_EQ(out(native, 1), 1u);
    EXPECT_EQ(difference(interp, native), "");
}

TEST(GameCode, WithoutNativeCodeABootedGameRunsInTheInterpreter) {
    const game_tables none = hooks_only(vt_gamecases_game_tables);
    const GuestRun marked = run_game(none, game_symbol("case_irq"));
    const GuestRun booted = run_game(none, game_symbol("case_irq"), true);
    ASSERT_EQ(booted.state, uint32_t(SCHED_COMPLETED));
    EXPECT_EQ(dispatch_game_entry_reached(), 1);
    EXPECT_EQ(out(booted, 2), 20u);
    EXPECT_GE(ram_word(booted, BOOT_RESULTS + BOOT_TIMERS_OFF), 40u);
    // The entry point clears the first 16 bytes of RAM; nothing else differs.
    EXPECT_EQ(out(booted, 1), out(marked, 1));
    EXPECT_EQ(booted.cycles, marked.cycles);
}

// A poll's read brings the serial port up to date while its update is armed, and the
// update may raise an interrupt: the checkpoint after such a run takes the whole quiet
// test, as the interpreter's does (its passes as its one-instruction step takes them),
// and the run ends alike.
TEST(GameCode, APollWhoseReadRaisesAnInterruptEndsLikeTheInterpretedRun) {
    const io_quiet_record io_before = io_quiet_state;
    for (const char* name : {"case_poll", "case_poll_closed"}) {
        uint64_t times[3];
        const auto run = [&](const game_tables& tables, int k) {
            machine_set_devices(attach_sio_raising_timer2);
            const GuestRun r = run_case(tables, name);
            times[k] = sio_update_times();
            machine_set_devices(nullptr);
            return r;
        };
        const GuestRun interp = run(hooks_only(vt_gamecases_game_tables), 0);
        const GuestRun native = run(vt_gamecases_game_tables, 1);
        // A tracking bit with nothing tracked: every instruction takes the extras' step.
        interp_extras_note(INTERP_EXTRA_TRACK, 1);
        const GuestRun stepped = run(hooks_only(vt_gamecases_game_tables), 2);
        interp_extras_note(INTERP_EXTRA_TRACK, 0);
        io_quiet_state = io_before;
        ASSERT_EQ(native.state, uint32_t(SCHED_COMPLETED)) << name;
        EXPECT_EQ(difference(interp, native), "") << name;
        EXPECT_EQ(difference(interp, stepped), "") << name;
        // each read brought the port up to the same time
        EXPECT_EQ(times[0], times[1]) << name;
        EXPECT_EQ(times[0], times[2]) << name;
    }
}

// A plain leaf's return that vouches for its whole run and a quiet checkpoint skips the
// tests its callee could not have moved; here its return's checkpoint often takes an
// interrupt whose handler rewrites the code the call returns to, and the caller goes on
// in that code as it stands.
TEST(GameCode, CodeRewrittenWhileALeafReturnsEndsLikeTheInterpretedRun) {
    const GuestRun interp = run_case(hooks_only(vt_gamecases_game_tables), "case_leaf_irq");
    const GuestRun native = run_case(vt_gamecases_game_tables, "case_leaf_irq");
    ASSERT_EQ(interp.state, uint32_t(SCHED_COMPLETED));
    ASSERT_EQ(native.state, uint32_t(SCHED_COMPLETED));
    EXPECT_GT(out(native, 1), 200u);  // interrupts taken
    EXPECT_EQ(difference(interp, native), "");
}

// Calls of compiled functions go straight into them, up to the host's depth bound; deeper
// ones take the dispatcher's road (the table above checks that both end alike). Each
// still leaves the dispatch ring the callee's entry, in time order.
TEST(GameCode, CompiledCallsRunStraightIntoTheirCalleesUpToTheDepthBound) {
    const game_direct_counts before = game_direct_stats();
    const GuestRun deep = run_case(vt_gamecases_game_tables, "case_deep");
    ASSERT_EQ(deep.state, uint32_t(SCHED_COMPLETED));
    const game_direct_counts after = game_direct_stats();
    EXPECT_GT(after.direct - before.direct, 40u * 60);
    EXPECT_GT(after.too_deep - before.too_deep, 40u);
    const uint64_t ring_after = dispatch_ring_total();
    EXPECT_GT(ring_after, after.direct - before.direct);  // the run started the ring
    for (uint64_t seq = ring_after - DISPATCH_RING_SIZE + 1; seq < ring_after; ++seq)
        EXPECT_LE(dispatch_ring_entry(seq - 1)->cycle, dispatch_ring_entry(seq)->cycle) << seq;
}

extern "C" game_call_site* reg_site_probe(uint32_t target);

// A call through a register takes the call site's answers of its own target: the site it
// gets is the one last filled for that target, or one to fill afresh (current in no
// era), however many targets come and go.
TEST(GameCode, ARegisterCallGetsOnlyItsOwnTargetsSite) {
    std::vector<const game_call_site*> last(13, nullptr);
    uint32_t seed = 5;
    for (int call = 0; call < 400; ++call) {
        seed = seed * 1103515245u + 12345u;
        const uint32_t k = (seed >> 16) % 13, target = 0x80010000u + 0x40u * k;
        game_call_site* site = reg_site_probe(target);
        if (site->forgets) {
            EXPECT_EQ(site->forgets, target) << call;  // filled for this target
            EXPECT_EQ(site, last[k]) << call;
        } else {
            EXPECT_EQ(site->epoch, 0u);
            EXPECT_EQ(site->go, nullptr);
            EXPECT_EQ(site->era, 0u);
        }
        site->forgets = target;  // as the call's road fills it
        last[k] = site;
    }
    // a target called again straight away finds its answers
    game_call_site* once = reg_site_probe(0x80020000u);
    once->forgets = 0x80020000u;
    EXPECT_EQ(reg_site_probe(0x80020000u), once);
}

// A direct call takes the dispatcher's steps on its way in and out, the slices its
// checkpoints count among them: with every call left to the dispatcher (a pc hook armed
// that takes none) the run counts the same slices, to the service period's counter.
TEST(GameCode, DirectCallsCountTheSlicesOfTheDispatchersRoad) {
    struct Counted {
        GuestRun run;
        uint64_t slices = 0, direct = 0;
        uint32_t slice_counter = 0;
    };
    const auto count = [](const char* name, bool direct) {
        if (!direct)
            machine_set_devices([] {
                dispatch_hooks h = *dispatch_get_hooks();
                h.mod_pc_hooks_armed = [] { return int32_t(1); };
                dispatch_set_hooks(&h);
            });
        Counted c;
        const uint64_t calls = game_direct_stats().direct;
        c.run = run_case(vt_gamecases_game_tables, name);
        c.direct = game_direct_stats().direct - calls;
        sched_slice_stats(&c.slices, nullptr, &c.slice_counter, nullptr, nullptr, nullptr);
        machine_set_devices(nullptr);
        return c;
    };
    for (const char* name : {"case_calls", "case_switch", "case_deep", "case_leaf_irq"}) {
        const Counted direct = count(name, true), loop = count(name, false);
        ASSERT_EQ(direct.run.state, uint32_t(SCHED_COMPLETED)) << name;
        ASSERT_EQ(loop.run.state, uint32_t(SCHED_COMPLETED)) << name;
        EXPECT_GT(direct.direct, 0u) << name;
        EXPECT_EQ(loop.direct, 0u) << name;
        EXPECT_EQ(direct.run.cycles, loop.run.cycles) << name;
        EXPECT_EQ(direct.run.ram, loop.run.ram) << name;
        EXPECT_EQ(direct.slices, loop.slices) << name;
        EXPECT_EQ(direct.slice_counter, loop.slice_counter) << name;
    }
}

// Loops of one run going on pass after pass in their fast form take their passes in
// batches, the save hook asked once for each; asking at every pass counts the same
// slices, across the service period and with interrupts cutting the passes short of
// their deadline, and ends the same. The poll loops' passes charge their register loads
// on the way.
TEST(GameCode, LoopingRunsCountTheirCheckpointsInBatchesAsOneByOne) {
    struct Counted {
        GuestRun run;
        uint64_t slices = 0;
        uint32_t slice_counter = 0;
        int32_t nesting = 0;
    };
    const auto count = [](const char* name, bool one_by_one) {
        static bool single;
        single = one_by_one;
        machine_set_devices([] {
            slice_quiet.save_pending = [] { return int32_t(0); };
            slice_quiet.passes_one_by_one = single;
        });
        Counted c;
        c.run = run_case(vt_gamecases_game_tables, name);
        sched_slice_stats(&c.slices, nullptr, &c.slice_counter, nullptr, nullptr, nullptr);
        c.nesting = sched_slice_nesting();
        machine_set_devices(nullptr);
        slice_quiet.save_pending = nullptr;
        slice_quiet.passes_one_by_one = 0;
        return c;
    };
    for (const char* name : {"case_loop_runs", "case_poll", "case_poll_closed", "case_loop_leave", "case_loop_walk"}) {
        const Counted batched = count(name, false), one_by_one = count(name, true);
        ASSERT_EQ(batched.run.state, uint32_t(SCHED_COMPLETED)) << name;
        EXPECT_EQ(difference(batched.run, one_by_one.run), "") << name;
        EXPECT_EQ(batched.slices, one_by_one.slices) << name;
        EXPECT_EQ(batched.slice_counter, one_by_one.slice_counter) << name;
        EXPECT_EQ(batched.nesting, one_by_one.nesting) << name;
    }
    EXPECT_GT(count("case_loop_runs", false).slices, uint64_t(SLICE_SERVICE_PERIOD));
}

// Loops whose batches walk into what the tests made once for the batch would not let
// through: past the top of RAM's fast range into its mirror, over the word the bus
// watches, down into the loaded image and into a page marked as holding native code. The
// batches stop there, and the loads and stores take what they take one by one: the
// mirror's words, the watched word's record, the notes of a store into code and the
// native page's count; the stores' count and last-store marks end as interpreted.
TEST(GameCode, LoopBatchesStopWhereTheirTestsWouldNotHold) {
    struct Seen {
        GuestRun run;
        uint64_t stores = 0, watched = 0, code_epoch = 0;
        mem_diag_entry last{};
        uint32_t native = 0, touched = 0, last_word = 0, last_word_at = 0, store_pc = 0;
    };
    static uint32_t page;
    static uint64_t stores_at_reset, epoch_at_reset;
    page = (game_symbol("walk_words") + 0xFFF) & 0x1FF000u;
    const auto seen = [](const game_tables& tables, bool one_by_one) {
        static bool single;
        single = one_by_one;
        machine_set_devices([] {
            mem_mark_native_pages(page, 0x1000);
            mem_diag_reset();
            stores_at_reset = mem_store_count();
            epoch_at_reset = mem_code_epoch();
            slice_quiet.passes_one_by_one = single;
        });
        Seen s;
        s.run = run_case(tables, "case_loop_walk");
        machine_set_devices(nullptr);
        slice_quiet.passes_one_by_one = 0;
        s.stores = mem_store_count() - stores_at_reset;
        s.code_epoch = mem_code_epoch() - epoch_at_reset;  // bumped by each word newly noted
        s.watched = mem_diag_count();
        mem_diag_entry_get(0, &s.last);
        s.native = mem_native_page_writes(page, 0x1000);
        s.touched = mem_touched_word(0);
        s.last_word = mem_last_word_store(&s.last_word_at);
        s.store_pc = last_store_pc;
        return s;
    };
    const Seen interp = seen(hooks_only(vt_gamecases_game_tables), false);
    const Seen native_runs[2] = {seen(vt_gamecases_game_tables, false), seen(vt_gamecases_game_tables, true)};
    // the interpreter dates the code checks otherwise; the notes themselves move the date alike
    EXPECT_EQ(native_runs[0].code_epoch, native_runs[1].code_epoch);
    for (const bool one_by_one : {false, true}) {
        const Seen& native = native_runs[one_by_one];
        ASSERT_EQ(native.run.state, uint32_t(SCHED_COMPLETED));
        EXPECT_EQ(difference(interp.run, native.run), "") << one_by_one;
        EXPECT_EQ(native.stores, interp.stores) << one_by_one;
        EXPECT_EQ(native.watched, interp.watched) << one_by_one;
        EXPECT_EQ(native.last.value, interp.last.value) << one_by_one;
        EXPECT_EQ(native.last.store_pc, interp.last.store_pc) << one_by_one;
        EXPECT_EQ(native.native, interp.native) << one_by_one;
        EXPECT_EQ(native.touched, interp.touched) << one_by_one;
        EXPECT_EQ(native.last_word, interp.last_word) << one_by_one;
        EXPECT_EQ(native.last_word_at, interp.last_word_at) << one_by_one;
        EXPECT_EQ(native.store_pc, interp.store_pc) << one_by_one;
    }
    EXPECT_EQ(interp.watched, 12u);
    EXPECT_EQ(interp.native, 14u * 1024);  // the start's clearing of the BSS and 13 walks
    // the read-only data's page right below the BSS
    const uint32_t below_bss = ((game_symbol("__bss_start") - 4) & 0x1FFFFFu) >> 12;
    ASSERT_LT(below_bss, 32u);
    EXPECT_NE(interp.touched & (1u << below_bss), 0u);
}

TEST(GameCode, TheInstructionHookRunsInTheNativeCodeOfItsSite) {
    run_case(vt_gamecases_game_tables, "case_calls");
    EXPECT_EQ(hook_calls().native, 1u);
    EXPECT_EQ(hook_calls().interpreted, 0u);
}

TEST(GameCode, RewrittenCodeRunsInTheInterpreterAndAChainIntoItIsNotTaken) {
    const GuestRun native = run_case(vt_gamecases_game_tables, "case_smc");
    ASSERT_EQ(native.state, uint32_t(SCHED_COMPLETED));
    EXPECT_EQ(out(native, 0), 11u);  // before the store, natively
    EXPECT_EQ(out(native, 1), 22u);  // the rewritten instruction
    EXPECT_EQ(out(native, 2), 16u);  // fall_first chains into fall_second
    EXPECT_EQ(out(native, 3), 32u);  // ... until fall_second is rewritten
    EXPECT_GT(native.interpreted, 0u);
    const mem_mismatch_record m = mem_last_mismatch();
    EXPECT_EQ(m.range_start, game_symbol("fall_second") & 0x1FFFFFFF);
    EXPECT_GE(m.count, 2u);
}

// The interpreter raises address errors for these accesses; game code reaches the bytes.
TEST(GameCode, AccessesThatAreNotAlignedReachTheBytesAtTheirAddresses) {
    std::vector<uint8_t> b(32);
    for (int i = 0; i < 32; ++i) b[i] = uint8_t(i * 37 + 0x81);
    auto word = [&](int at) { return uint32_t(b[at]) | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24; };
    auto put = [&](int at, uint32_t v, int width) {
        for (int i = 0; i < width; ++i) b[at + i] = uint8_t(v >> (8 * i));
    };
    const uint32_t lh = uint32_t(int32_t(int16_t(b[1] | b[2] << 8))), lhu = b[3] | b[4] << 8;
    const uint32_t lw5 = word(5), lw2 = word(2);
    put(9, 0x8899AABB, 2);
    put(13, 0x8899AABB, 4);
    put(26, word(17), 4);  // lwc2 and swc2 through VXY0

    const GuestRun native = run_case(vt_gamecases_game_tables, "case_misaligned");
    ASSERT_EQ(native.state, uint32_t(SCHED_COMPLETED));
    EXPECT_EQ(out(native, 0), lh);
    EXPECT_EQ(out(native, 1), lhu);
    EXPECT_EQ(out(native, 2), lw5);
    EXPECT_EQ(out(native, 3), lw2);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(out(native, 8 + i), word(4 * i)) << "buffer word " << i;
    EXPECT_EQ(native.interpreted, 0u);
}

// The mod runtime's entry hooks of a hookable function: which asked, and whose answer
// takes the call over.
struct ModHooks {
    std::vector<std::pair<char, uint32_t>> asked;  // 'o' override, 'p' native PC hook
    char taker = 0;
};
ModHooks mods;

int32_t answer(char who, cpu_state* cpu, uint32_t pc) {
    mods.asked.push_back({who, pc});
    if (who != mods.taker) return 0;
    cpu->r[2] = who == 'o' ? 0xABCD : 0x5678;
    return 1;
}

class HookableEntry : public ::testing::TestWithParam<char> {
protected:
    void TearDown() override {
        mod_pc_hooks_clear();
        mod_override_clear_plan();
    }
};

TEST_P(HookableEntry, AHookThatTakesTheCallOverEndsTheFunctionAtOnce) {
    const char taker = GetParam();
    mods = ModHooks{};
    mods.taker = taker;
    const uint32_t take = game_symbol("hooked");
    static const ModPlanPlugin owner{"test.hooks", "test", "hooks"};
    ASSERT_EQ(mod_override_register_plan(
                  "hooked", take, [](cpu_state* c) { return answer('o', c, c->pc); }, nullptr, 0, -1,
                  [](cpu_state* c, mod_override_handler h, const void*) { return h(c); }, &owner),
              0);
    mod_override_install();
    ASSERT_TRUE(mod_pc_hook_add(take, [](cpu_state* c, uint32_t pc) { return answer('p', c, pc); }));
    const GuestRun native = run_case(vt_gamecases_game_tables, "case_calls");
    ASSERT_EQ(native.state, uint32_t(SCHED_COMPLETED));
    EXPECT_EQ(out(native, 5), taker == 'o' ? 0xABCDu : 0x5678u);
    EXPECT_EQ(out(native, 0), 9u) << "the other functions run as before";
    // Only the hookable function asks, the override first; a taken call asks no further.
    std::vector<std::pair<char, uint32_t>> expected{{'o', 0u}};
    if (taker == 'p') expected.push_back({'p', take});
    ASSERT_EQ(mods.asked.size(), expected.size());
    EXPECT_EQ(mods.asked[0].first, 'o');
    if (taker == 'p') {
        EXPECT_EQ(mods.asked[1], expected[1]);
    }
}

INSTANTIATE_TEST_SUITE_P(Hooks, HookableEntry, ::testing::Values('o', 'p'),
                         [](const ::testing::TestParamInfo<char>& i) {
                             return std::string(i.param == 'o' ? "FunctionOverride" : "PcHook");
                         });

TEST(GameCode, WithoutModHooksAHookableFunctionRunsNatively) {
    const GuestRun native = run_case(vt_gamecases_game_tables, "case_calls");
    EXPECT_EQ(out(native, 5), 43u);
    EXPECT_EQ(native.interpreted, 0u);
}

// The precise checks: the blocks they are asked about, and one block taken over once.
struct PreciseProbe {
    std::vector<std::pair<uint32_t, uint32_t>> asked;  // pc, cycles
    uint32_t take = 0;
    bool taken = false;
};
PreciseProbe probe;

int32_t precise_probe(cpu_state* cpu, uint32_t pc, uint32_t cycles, uint32_t force) {
    probe.asked.push_back({pc, cycles});
    if (force || pc != probe.take || probe.taken) return 0;
    probe.taken = true;  // as a slice that stopped before the block: continue at it
    cpu->pc = pc;
    return 1;
}

class PreciseChecks : public ::testing::Test {
protected:
    void TearDown() override { precise_standin_force(0, nullptr); }
};

TEST_F(PreciseChecks, TheirModuleSetsTheMarkAndAsksBeforeEveryBlockOnlyInPreciseMode) {
    EXPECT_EQ(dispatch_cycle_precise, 1) << "the cycle-precise module's start-up sets the mark";
    probe = PreciseProbe{};
    precise_standin_force(0, precise_probe);
    const GuestRun off = run_case(vt_gamecases_cps_game_tables, "case_switch");
    EXPECT_TRUE(probe.asked.empty()) << "precise mode is off";
    EXPECT_FALSE(precise_mode_enabled());

    probe.take = game_symbol("step");
    precise_standin_force(1, precise_probe);
    const GuestRun on = run_case(vt_gamecases_cps_game_tables, "case_switch");
    ASSERT_EQ(on.state, uint32_t(SCHED_COMPLETED));
    EXPECT_TRUE(probe.taken);
    EXPECT_EQ(out(on, 0), switch_result());
    EXPECT_EQ(difference(off, on), "");
    ASSERT_FALSE(probe.asked.empty());
    game_dispatch_use(&vt_gamecases_cps_game_tables);
    for (const auto& [pc, cycles] : probe.asked) {
        EXPECT_TRUE(game_has_row(pc)) << std::hex << pc << ": every block starts at a row";
        EXPECT_GT(cycles, 0u);
    }
}

}  // namespace
