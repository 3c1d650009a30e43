// Calls of plain leaves laid out at their call sites against the calls themselves: with
// the laid-out road on and off (game_direct.leaf_depth), every case ends alike in the
// guest state, the slices and their service slices, the dispatch and stack rings, the
// direct calls' counts and what the hooks on the road saw; and the interpreted run alike.
// Each condition is one the laid-out road must leave to the call: interrupts due inside
// the leaf, the service period crossing among the road's checkpoints, the leaf's code
// rewritten, the depth bound, the stack in another page, a line raised while the caller's
// checkpoints could not vouch for the quiet test, compiled code entered from the
// interpreter, a debug poll, a hook that could take the entry's pc, a wait skip (which
// the laid-out road asks where the road does), one that sets a store watch where it
// declines, and the plain wait skip, across whose declines the calls vouch; a precise
// store hook, which leaves the RAM paths' test to each store. Loops of such calls take
// their laid passes, among them one whose store unmasks a line mid-pass, unless the plain
// wait skip may act at one of their calls or a slice nesting is left to lower.
#include <gtest/gtest.h>

#include <array>
#include <utility>
#include <vector>

#include "../guest/game_cases/game_cases.h"
#include "core/accel/wait_skip.h"
#include "core/bus/mem.h"
#include "core/bus/mem_hooks.h"
#include "core/dispatch/direct_call.h"
#include "core/dispatch/dispatch_hooks.h"
#include "core/dispatch/run_loop.h"
#include "core/dispatch/site_tables.h"
#include "core/time/debug_poll.h"
#include "core/time/load_timing.h"
#include "core/time/sched.h"
#include "core/time/slice.h"
#include "core/time/slice_quiet.h"
#include "machine.h"

using namespace recomp_test;

extern "C" {
typedef struct leaf_guard_seen {
    int32_t road, road_word, path, path_word, fold;
    uint64_t road_at, path_at;
} leaf_guard_seen;
leaf_guard_seen leaf_guard_probe(cpu_state* cpu, uint32_t cycles, int32_t counter0, int32_t loads, int32_t qt);
int32_t leaf_load_probe(int32_t open, uint32_t addr, uint32_t width, int32_t* road);
}

namespace {

struct Seen {
    GuestRun run;
    uint64_t slices = 0;
    uint32_t slice_counter = 0;
    int32_t nesting = 0;
    std::vector<std::pair<uint64_t, uint32_t>> services;  // cycle and pc of each service slice
    std::vector<std::array<uint32_t, 4>> ring;            // the dispatch ring's records, cycle low half
    uint64_t ring_total = 0, stack_total = 0, direct = 0, too_deep = 0, laid = 0, passes = 0, polls = 0, skips = 0;
    uint64_t watched = 0;  // the stores a watch saw, hashed
};

enum class Extra { none, debug_poll, wait_skip, takers, yield_at, poll_proof, poll_late, watch, plain_skip, precise, skip_at, nested };

Seen* seen;
Extra extra;

void count_poll() { ++seen->polls; }
// Declines, but counts where it was asked, with the time and the call's counts then.
int32_t count_skip(cpu_state* cpu, uint32_t pc) {
    seen->skips = seen->skips * 31 + pc + cpu->pc + sched_now() + (game_direct_stats().direct - seen->direct) + slice_quiet.slices;
    return 0;
}
// With Extra::skip_at, the plain skip, told it acts at skip_pc alone, counts there.
uint32_t skip_pc;
int32_t one_pc_skip(cpu_state* cpu, uint32_t pc) { return pc == skip_pc ? count_skip(cpu, pc) : 0; }

// With Extra::watch, the 1000th wait skip asked sets a store watch and every one declines.
void watch_store(uint32_t addr, uint32_t value) { seen->watched = seen->watched * 31 + addr + value; }
void watch_precise(uint32_t region, uint32_t offset, uint32_t width, int) {
    seen->watched = seen->watched * 31 + region + offset + width;
}
int32_t watch_skip(cpu_state* cpu, uint32_t pc) {
    if (++seen->skips == 1000) mem_set_store_observer(watch_store);
    return 0;
}

// With Extra::yield_at, every wait skip asked (pc, time, a0), and once `at` of them were
// asked (never where `at` is SIZE_MAX) a last yield set at pc and cycle, or (`dma`) a
// DMA transfer running until two more were asked.
struct Poke {
    size_t at = SIZE_MAX;
    uint32_t pc = 0;
    uint64_t cycle = 0;
    bool dma = false;
};
std::vector<std::array<uint64_t, 3>> skip_log;
Poke poke;
int32_t log_skip(cpu_state* cpu, uint32_t pc) {
    if (skip_log.size() == poke.at && poke.dma) {
        dma_nesting = 1;
    } else if (skip_log.size() == poke.at) {
        slice_quiet.last_pc = poke.pc;
        slice_quiet.last_yield_cycle = poke.cycle;
    }
    if (poke.dma && skip_log.size() == poke.at + 2) dma_nesting = 0;
    skip_log.push_back({pc, sched_now(), cpu->r[4]});
    return 0;
}

Seen run_leaf_case(const char* name, Extra with, bool laid_out) {
    Seen s;
    seen = &s;
    extra = with;
    machine_set_devices([] {
        slice_hooks hooks{};
        // with Extra::poll_late, the debug poll comes at the second service slice: what the
        // laid-out calls before it vouched for stands no longer
        hooks.debug_service = [](cpu_state*, uint32_t pc) {
            seen->services.emplace_back(sched_now(), pc);
            if (extra == Extra::poll_late && seen->services.size() == 2) debug_poll_install(count_poll);
            // with Extra::nested, a slice nesting from the first on that the checkpoints lower
            if (extra == Extra::nested && seen->services.size() == 1) sched_slice_nesting_adjust(1 << 20);
        };
        run_loop_install_slice_hooks(&hooks);
        if (extra == Extra::debug_poll) debug_poll_install(count_poll);
        dispatch_hooks h = *dispatch_get_hooks();
        if (extra == Extra::wait_skip) h.horizon_wait_skip = count_skip;
        if (extra == Extra::yield_at) h.horizon_wait_skip = log_skip;
        if (extra == Extra::watch) h.horizon_wait_skip = watch_skip;
        if (extra == Extra::plain_skip) h.horizon_wait_skip = count_skip;
        if (extra == Extra::skip_at) h.horizon_wait_skip = one_pc_skip;
        // pc hooks armed that take no pc: the loop is not open for direct calls
        if (extra == Extra::takers) h.mod_pc_hooks_armed = [] { return int32_t(1); };
        dispatch_set_hooks(&h);
        if (extra == Extra::plain_skip) game_direct_plain_skip(count_skip);
        if (extra == Extra::skip_at) {
            game_direct_plain_skip(one_pc_skip);
            game_direct_plain_skip_at(one_pc_skip, skip_pc);
        }
        if (extra == Extra::precise) mem_hook_table.precise_store = watch_precise;
    });
    game_direct.leaf_depth = laid_out ? GAME_DIRECT_DEPTH : 0;
    const game_direct_counts before = game_direct_stats();
    s.direct = before.direct;  // the skip counts from it
    skip_log.clear();
    s.run = run_game(vt_gamecases_game_tables, game_symbol(name));
    const game_direct_counts after = game_direct_stats();
    game_direct.leaf_depth = GAME_DIRECT_DEPTH;
    debug_poll_install(nullptr);
    mem_set_store_observer(nullptr);
    mem_hook_table.precise_store = nullptr;
    game_direct_plain_skip(horizon_wait_skip);
    machine_set_devices(nullptr);
    sched_slice_stats(&s.slices, nullptr, &s.slice_counter, nullptr, nullptr, nullptr);
    s.nesting = sched_slice_nesting();
    s.ring_total = dispatch_ring_total();
    for (uint64_t seq = s.ring_total > DISPATCH_RING_SIZE ? s.ring_total - DISPATCH_RING_SIZE : 0; seq < s.ring_total; ++seq) {
        const dispatch_ring_record* r = dispatch_ring_entry(seq);
        s.ring.push_back({uint32_t(r->cycle), r->pc, r->ra, r->sp});
    }
    s.stack_total = stack_ring_total();
    s.direct = after.direct - before.direct;
    s.too_deep = after.too_deep - before.too_deep;
    s.laid = after.laid - before.laid;
    s.passes = after.passes - before.passes;
    seen = nullptr;
    return s;
}

uint32_t leaf_nest_result() {
    const auto mix = [](uint32_t a, uint32_t v) {
        v = (v ^ (a << 3)) + 7;
        return v + (v >> 5);
    };
    uint32_t s = 0;
    for (uint32_t i = 0; i < 200; ++i) {
        uint32_t v = 0;
        const uint32_t depth = 30 + i % 9;
        for (uint32_t d = depth + 1; d-- > 0;) v = mix(d, v);
        for (uint32_t d = 1; d <= depth; ++d) v = mix(d, v);
        s += v;
    }
    return s;
}

struct LeafCase {
    const char* name;
    Extra extra;
    bool laid;  // the laid-out road is taken at all
};

class LeafRoads : public ::testing::TestWithParam<LeafCase> {};

void expect_alike(const Seen& on, const Seen& off) {
    ASSERT_EQ(on.run.state, uint32_t(SCHED_COMPLETED));
    ASSERT_EQ(off.run.state, uint32_t(SCHED_COMPLETED));
    EXPECT_EQ(difference(on.run, off.run), "");
    EXPECT_EQ(on.slices, off.slices);
    EXPECT_EQ(on.slice_counter, off.slice_counter);
    EXPECT_EQ(on.nesting, off.nesting);
    EXPECT_EQ(on.services, off.services);
    EXPECT_EQ(on.ring_total, off.ring_total);
    EXPECT_EQ(on.ring, off.ring);
    EXPECT_EQ(on.stack_total, off.stack_total);
    EXPECT_EQ(on.direct, off.direct);
    EXPECT_EQ(on.too_deep, off.too_deep);
    EXPECT_EQ(on.polls, off.polls);
    EXPECT_EQ(on.skips, off.skips);
    EXPECT_EQ(on.watched, off.watched);
    EXPECT_EQ(off.laid, 0u);
    EXPECT_EQ(off.passes, 0u);
}

// The load timing the case runs with: with the poll proof on, no load of a run is plain.
struct LoadTiming {
    explicit LoadTiming(Extra extra) : proof(extra == Extra::poll_proof) {
        if (proof) load_timing_configure(1, 1, 1);
    }
    ~LoadTiming() {
        if (proof) load_timing_configure(1, 1, 0);
    }
    bool proof;
};

TEST_P(LeafRoads, EndAsTheCallsThemselves) {
    const LeafCase& c = GetParam();
    const LoadTiming timing(c.extra);
    const Seen on = run_leaf_case(c.name, c.extra, true), off = run_leaf_case(c.name, c.extra, false);
    expect_alike(on, off);
    if (c.laid) {
        EXPECT_GT(on.laid, 0u);
    } else {
        EXPECT_EQ(on.laid, 0u);
    }
    // and as interpreted
    const GuestRun interp = run_game(hooks_only(vt_gamecases_game_tables), game_symbol(c.name));
    EXPECT_EQ(difference(interp, on.run), "");
}

INSTANTIATE_TEST_SUITE_P(Table, LeafRoads,
                         ::testing::Values(LeafCase{"case_leaf_runs", Extra::none, true},
                                           LeafCase{"case_leaf_nest", Extra::none, true},
                                           LeafCase{"case_smc_site", Extra::none, false},
                                           LeafCase{"case_leaf_runs", Extra::debug_poll, false},
                                           LeafCase{"case_leaf_runs", Extra::wait_skip, true},
                                           LeafCase{"case_leaf_nest", Extra::wait_skip, true},
                                           LeafCase{"case_leaf_runs", Extra::takers, false},
                                           LeafCase{"case_leaf_path", Extra::none, true},
                                           LeafCase{"case_leaf_path", Extra::wait_skip, true},
                                           LeafCase{"case_leaf_path", Extra::debug_poll, false},
                                           LeafCase{"case_leaf_path", Extra::poll_proof, true},
                                           LeafCase{"case_leaf_path_pad", Extra::none, true},
                                           LeafCase{"case_leaf_path_pad", Extra::wait_skip, true},
                                           LeafCase{"case_leaf_rewrite", Extra::none, true},
                                           LeafCase{"case_leaf_far_stack", Extra::none, true},
                                           LeafCase{"case_leaf_runs", Extra::poll_late, true},
                                           LeafCase{"case_leaf_path", Extra::poll_late, true},
                                           LeafCase{"case_leaf_mem", Extra::none, true},
                                           LeafCase{"case_leaf_mem", Extra::watch, true},
                                           LeafCase{"case_leaf_mem", Extra::plain_skip, true},
                                           LeafCase{"case_leaf_runs", Extra::plain_skip, true},
                                           LeafCase{"case_leaf_path", Extra::plain_skip, true},
                                           LeafCase{"case_leaf_rewrite", Extra::precise, true},
                                           LeafCase{"case_leaf_mem", Extra::precise, true},
                                           LeafCase{"case_leaf_pass_mask", Extra::none, true},
                                           LeafCase{"case_leaf_pass_caller", Extra::none, true},
                                           LeafCase{"case_leaf_pass_rewrite", Extra::none, true},
                                           LeafCase{"case_leaf_pass_rewrite_loop", Extra::none, true},
                                           LeafCase{"case_leaf_pass_caller", Extra::nested, true},
                                           LeafCase{"case_leaf_mem", Extra::nested, true}),
                         [](const ::testing::TestParamInfo<LeafCase>& i) {
                             return std::string(i.param.name) + "_" + std::to_string(int(i.param.extra));
                         });

// The nest's calls go past the depth bound and into another stack page, both of which
// leave the leaf to the call; the rest take the laid-out road.
TEST(LeafRoads, TheNestReachesTheBoundAndAnotherPage) {
    const Seen on = run_leaf_case("case_leaf_nest", Extra::none, true);
    EXPECT_EQ(ram_word(on.run, GAME_OUT), leaf_nest_result());
    EXPECT_GT(on.too_deep, 100u);
    EXPECT_GT(on.stack_total, 200u);
    EXPECT_GT(on.services.size(), 1u);
}

// The path case's conditions come about: service slices at checkpoints inside the
// switch leaf (on its path, between its entry and the next function), and calls left to
// the road beside those laid out.
TEST(LeafRoads, ThePathCaseMeetsItsConditions) {
    const Seen on = run_leaf_case("case_leaf_path", Extra::none, true);
    const uint32_t lo = game_symbol("path_op"), hi = game_symbol("path_peek");
    size_t inside = 0;
    for (const auto& [cycle, pc] : on.services) inside += pc > lo && pc < hi;
    EXPECT_GT(inside, 0u);
    EXPECT_GT(on.laid, 30000u);
    EXPECT_GT(on.direct - on.laid, 1000u);
}

// The loops calling the switch leaf, the byte stores' leaf, the one whose store unmasks a
// line, the one whose store rewrites its leaf mid-loop and the one of two calls whose store
// rewrites its own code take their laid passes, the switch's with root counter 2
// interrupting inside them (the table above has them end alike, and where each interrupt
// was taken).
TEST(LeafRoads, TheLoopsTakeTheirLaidPasses) {
    skip_pc = game_symbol("case_smc_site");  // a plain skip acting where none of them calls
    for (const char* name :
         {"case_leaf_path", "case_leaf_mem", "case_leaf_pass_mask", "case_leaf_pass_caller", "case_leaf_pass_rewrite",
          "case_leaf_pass_rewrite_loop"})
        for (const Extra with : {Extra::none, Extra::skip_at}) {
            const Seen on = run_leaf_case(name, with, true);
            EXPECT_GT(on.passes, 0u) << name << " " << int(with);
        }
    // the line unmasked at its pass is taken
    EXPECT_GT(ram_word(run_leaf_case("case_leaf_pass_mask", Extra::none, true).run, GAME_OUT + 4), 1u);
}

// A plain wait skip acting at the leaf's entry, or where its call in the loop returns,
// leaves the pass to the loop's own code, whose calls ask it; as does one not told where
// it acts. Acting elsewhere, it leaves the passes as they are. Each ends alike.
TEST(LeafRoads, APlainSkipActingAtAPassCallLeavesThePassOut) {
    const uint32_t loop = game_symbol("leaf_pass_caller");
    ASSERT_EQ(ram_word(run_leaf_case("case_leaf_pass_caller", Extra::none, true).run, loop + 16) >> 26, 3u);  // jal
    const struct {
        Extra with;
        uint32_t at;
        bool passes;
    } rows[] = {{Extra::skip_at, game_symbol("case_smc_site"), true},
                {Extra::skip_at, game_symbol("path_op"), false},
                {Extra::skip_at, loop + 24, false},
                {Extra::plain_skip, 0, false}};
    for (const auto& r : rows) {
        skip_pc = r.at;
        const Seen on = run_leaf_case("case_leaf_pass_caller", r.with, true);
        const Seen off = run_leaf_case("case_leaf_pass_caller", r.with, false);
        expect_alike(on, off);
        EXPECT_EQ(on.passes > 0, r.passes) << std::hex << r.at;
        EXPECT_GT(on.laid, 0u);
        if (r.with == Extra::skip_at) {
            EXPECT_EQ(on.skips != 0, !r.passes) << std::hex << r.at;
        }
    }
}

// The last yield at a checkpoint of one call of the switch leaf (its 500th or the next
// through the table), at the time the call reaches it, set at the wait skip before the
// call: at the entry and at the return the road skips that checkpoint's count, so the
// laid-out road leaves the call to it; at the branch's checkpoint inside the leaf the
// road counts it all the same.
// The wait skip asked at the entry of the switch leaf's 500th call or the next one
// through the table, as the log of the run has it.
size_t table_call(const std::vector<std::array<uint64_t, 3>>& log) {
    const uint32_t op = game_symbol("path_op");
    size_t i = 0;
    for (size_t n = 0; i < log.size(); ++i)
        if (log[i][0] == op && ++n >= 500 && (log[i][2] & 7) < 6) break;
    return i;
}

TEST(LeafRoads, TheLastYieldAtTheRoadsCheckpoints) {
    poke = Poke{};
    const Seen base = run_leaf_case("case_leaf_path", Extra::yield_at, true);
    const std::vector<std::array<uint64_t, 3>> log = skip_log;
    const uint32_t op = game_symbol("path_op");
    const size_t i = table_call(log);
    ASSERT_LT(i + 1, log.size());
    ASSERT_GT(i, 0u);
    struct At {
        uint32_t pc;
        uint64_t cycle;
        uint64_t refused;
    };
    // the entry; the fall-through of the bound's branch after the first run's 4 cycles; ret
    const At ats[] = {{op, log[i][1], 1}, {op + 16, log[i][1] + 4, 0}, {uint32_t(log[i + 1][0]), log[i + 1][1], 1}};
    for (const At& at : ats) {
        poke = Poke{i - 1, at.pc, at.cycle};  // set at the wait skip before the call
        const Seen on = run_leaf_case("case_leaf_path", Extra::yield_at, true);
        const Seen off = run_leaf_case("case_leaf_path", Extra::yield_at, false);
        expect_alike(on, off);
        // (the call after a refused one may find its word no longer vouched for)
        EXPECT_EQ(on.laid < base.laid, at.refused != 0) << std::hex << at.pc;
        EXPECT_EQ(on.slices + at.refused, base.slices) << std::hex << at.pc;
    }
    poke = Poke{};
}

// A DMA transfer running across that call: its load through the table does not take the
// fast form, so the laid-out road leaves the call to the road, which takes it slowly.
TEST(LeafRoads, TheTableLoadWhileADmaRuns) {
    poke = Poke{};
    const Seen base = run_leaf_case("case_leaf_path", Extra::yield_at, true);
    const size_t i = table_call(skip_log);
    ASSERT_GT(i, 0u);
    poke = Poke{i - 1, 0, 0, true};
    const Seen on = run_leaf_case("case_leaf_path", Extra::yield_at, true);
    const Seen off = run_leaf_case("case_leaf_path", Extra::yield_at, false);
    poke = Poke{};
    expect_alike(on, off);
    EXPECT_LT(on.laid, base.laid);
    EXPECT_EQ(dma_nesting, 0);
}

// A path's load against the road's run's, with the call's word saying MEM and not: MEM
// comes only where the RAM paths' test holds, so not while a DMA transfer runs.
TEST(LeafRoads, APathsLoadAnswersAsTheRoads) {
    ASSERT_EQ(run_leaf_case("case_leaf_mem", Extra::none, true).run.state, uint32_t(SCHED_COMPLETED));
    struct Case {
        int32_t dma, open;
        uint32_t addr, width;
    };
    const Case cases[] = {{0, 1, 0x80001000u, 4}, {0, 1 | int32_t(SCHED_QUIET_MEM), 0x80001000u, 4},
                          {1, 1, 0x80001000u, 4}, {0, 1 | int32_t(SCHED_QUIET_MEM), 0x1F801070u, 4},
                          {1, 1, 0xA0001002u, 2}, {0, 1 | int32_t(SCHED_QUIET_MEM), 0x801FFFFFu, 1}};
    for (const Case& c : cases) {
        dma_nesting = c.dma;
        int32_t road = -1;
        const int32_t path = leaf_load_probe(c.open, c.addr, c.width, &road);
        dma_nesting = 0;
        EXPECT_EQ(path, road) << std::hex << c.addr << " dma " << c.dma << " open " << c.open;
    }
}

// A run's guard ahead on a path against the road's own, over the states it reads: the
// checkpoint word (FAST or not), the room before the deadline with and without a deferred
// word, a load pending, a delay counting at the consumed counter and at register 0's,
// the modes (a scale, exact stepping, the plain RAM timing) and the run's loads and
// register 0 reads.
TEST(LeafRoads, APathRunsGuardAnswersAsTheRoads) {
    static cpu_state cpu;
    const sched_state_t saved = sched_state;
    const uint32_t cycles = 13;
    uint32_t taken = 0;
    for (uint32_t k = 0; k < 4 * 1024; ++k) {
        const uint32_t b = k >> 2;
        const int qt = b & 1 ? 3 : 1, counter0 = b >> 5 & 1, loads = b >> 6 & 1;
        load_timing_configure(1, 1, b >> 7 & 1);
        sched_state.scale = b >> 8 & 1 ? SCHED_SCALE_ONE / 2 : SCHED_SCALE_ONE;
        sched_state.stepped = b >> 9 & 1;
        sched_state.counter = 5000;
        sched_state.deferred = b >> 1 & 1;
        sched_state.deadline = 5000 + cycles + (k & 3) - 1;
        cpu.pending_reg = b >> 2 & 1 ? 5 : CPU_NO_REG;
        cpu.load_consume_reg = 3;
        cpu.load_pending[3] = uint8_t(b >> 3 & 1);
        cpu.load_pending[0] = uint8_t(b >> 4 & 1);
        const leaf_guard_seen s = leaf_guard_probe(&cpu, cycles, counter0, loads, qt);
        EXPECT_EQ(s.path, s.road) << k;
        if (s.road && s.path) {
            EXPECT_EQ(s.path_at, s.road_at) << k;
            EXPECT_EQ(s.path_word, s.road_word) << k;
            EXPECT_EQ(s.fold, !(qt & 2)) << k;
        }
        taken += s.road;
    }
    load_timing_configure(1, 1, 0);
    sched_state = saved;
    EXPECT_GT(taken, 50u);
}

}  // namespace
