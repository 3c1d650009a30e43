// The recompiler's timed runs against the runtime's own per-instruction steps: from entry
// states the run's guard accepts, the run's worked-out cycles and load-delay fields must
// be what instr_step and the load-delay step leave, at every point of the run.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "core/cpu/cpu_timing.h"
#include "core/cpu/timed_run.h"
#include "core/time/load_timing.h"
#include "core/time/sched.h"
#include "emit_timing.h"
#include "guest_clock.h"
#include "mips.h"

namespace {

using recomp::RunPoint;
using recomp::RunTiming;

// Assembled words: I-type and R-type.
constexpr uint32_t i_type(uint32_t op, uint32_t rs, uint32_t rt, uint32_t imm) {
    return op << 26 | rs << 21 | rt << 16 | (imm & 0xFFFF);
}
constexpr uint32_t r_type(uint32_t fn, uint32_t rs, uint32_t rt, uint32_t rd) { return rs << 21 | rt << 16 | rd << 11 | fn; }
constexpr uint32_t lw(uint32_t rt, uint32_t rs) { return i_type(35, rs, rt, 0); }
constexpr uint32_t lbu(uint32_t rt, uint32_t rs) { return i_type(36, rs, rt, 0); }
constexpr uint32_t sw(uint32_t rt, uint32_t rs) { return i_type(43, rs, rt, 0); }
constexpr uint32_t addiu(uint32_t rt, uint32_t rs) { return i_type(9, rs, rt, 1); }
constexpr uint32_t addu(uint32_t rd, uint32_t rs, uint32_t rt) { return r_type(33, rs, rt, rd); }
constexpr uint32_t bne(uint32_t rs, uint32_t rt) { return i_type(5, rs, rt, 4); }
constexpr uint32_t jr(uint32_t rs) { return r_type(8, rs, 0, 0); }
constexpr uint32_t mult(uint32_t rs, uint32_t rt) { return r_type(24, rs, rt, 0); }
constexpr uint32_t divu(uint32_t rs, uint32_t rt) { return r_type(27, rs, rt, 0); }
constexpr uint32_t mflo(uint32_t rd) { return r_type(18, 0, 0, rd); }
constexpr uint32_t lwl(uint32_t rt, uint32_t rs) { return i_type(34, rs, rt, 3); }
constexpr uint32_t lwr(uint32_t rt, uint32_t rs) { return i_type(38, rs, rt, 0); }
constexpr uint32_t swl(uint32_t rt, uint32_t rs) { return i_type(42, rs, rt, 3); }
constexpr uint32_t mfc2(uint32_t rt, uint32_t rd) { return 18u << 26 | rt << 16 | rd << 11; }
constexpr uint32_t cfc2(uint32_t rt, uint32_t rd) { return 18u << 26 | 2u << 21 | rt << 16 | rd << 11; }
constexpr uint32_t mtc2(uint32_t rt, uint32_t rd) { return 18u << 26 | 4u << 21 | rt << 16 | rd << 11; }
constexpr uint32_t rtps = 0x4A180001u;
constexpr uint32_t nclip = 0x4B400006u;

// The per-instruction steps as generated code takes them off a run's fast form (a RAM
// load: the load-delay step and the RAM access charge).
void step_by_step(cpu_state& cpu, uint32_t w) {
    if (recomp::is_load(w)) mem_load_delay(&cpu, 0x80001000u, 4, recomp::rt_of(w), 1u << recomp::rs_of(w));
    else instr_step(&cpu, recomp::named_regs(w));
    // a command's busy time (the entries start with the GTE idle), and a read's wait for it
    if (recomp::gte_op(w) && (recomp::rs_of(w) & 0x10)) gte_set_busy(&cpu, gte_command_latency(w));
    if (recomp::gte_read(w)) gte_wait_interlock(&cpu, recomp::rt_of(w));
}

// The cycles the step of w charges from c, the clock put back after it.
uint32_t step_charge(cpu_state& c, uint32_t w) {
    const sched_state_t clock = sched_state;
    const uint64_t at = sched_now();
    step_by_step(c, w);
    const uint32_t n = uint32_t(sched_now() - at);
    sched_state = clock;
    return n;
}

// What the run's fast form leaves at `p`, from `entry`, and the cycles it charges there.
cpu_state apply(const cpu_state& entry, const RunPoint& p, uint32_t* charged) {
    timed_run_point r{};
    r.cycles = p.cycles;
    r.consume = int8_t(p.consume);
    r.prev = int8_t(p.prev);
    r.last = int8_t(p.last);
    r.pending = int8_t(p.pending);
    r.lp32_entry_last = p.lp32_entry_last;
    r.count = uint8_t(p.counters.size());
    for (size_t i = 0; i < p.counters.size(); ++i) {
        r.regs[i] = p.counters[i].first;
        r.values[i] = p.counters[i].second;
    }
    uint8_t bails = 0;
    r.bails = &bails;
    cpu_state c = entry;
    const sched_state_t clock = sched_state;  // the steps' clock runs on
    timed_run_leave(&c, &r);
    *charged = uint32_t(sched_state.counter - clock.counter - clock.deferred);
    sched_state = clock;
    return c;
}

// The run's timing where it takes every word.
bool timed_whole(const std::vector<uint32_t>& words, RunTiming* t) {
    size_t stop = 0;
    return recomp::time_run(words, t, &stop);
}

std::string fields_differ(const cpu_state& a, const cpu_state& b) {
    if (std::memcmp(a.load_pending, b.load_pending, sizeof a.load_pending)) return "load_pending";
    if (a.load_consume_reg != b.load_consume_reg) return "load_consume_reg";
    if (a.prev_load_reg != b.prev_load_reg) return "prev_load_reg";
    if (a.pending_reg != b.pending_reg) return "pending_reg";
    if (a.last_access_cycles != b.last_access_cycles) return "last_access_cycles";
    return "";
}

// An entry the guard accepts: nothing pending, the consumed counter at 0 (and counter 0
// too where the run reads it); anything else at random.
cpu_state accepted_entry(std::mt19937& rng, const RunTiming& t) {
    cpu_state entry{};
    for (uint8_t& p : entry.load_pending) p = uint8_t(rng() % 8);
    entry.load_consume_reg = uint8_t(rng() % 32);
    entry.load_pending[entry.load_consume_reg] = 0;
    if (t.reads_counter0) entry.load_pending[0] = 0;
    entry.prev_load_reg = uint8_t(rng() % 33);
    entry.last_access_cycles = rng() % 8;
    entry.pending_reg = CPU_NO_REG;
    return entry;
}

TEST(TimedRun, WorkedOutTimingIsWhatTheStepsLeave) {
    load_timing_configure(1, 1, 0);
    struct Case {
        const char* name;
        std::vector<uint32_t> words;
    } const cases[] = {
        {"ALU only", {addiu(8, 8), addu(9, 8, 10), addiu(11, 0)}},
        {"a load then its use", {lw(8, 4), addu(9, 8, 8), addiu(10, 9), addiu(11, 11)}},
        {"a load then others", {lw(8, 4), addiu(10, 10), addiu(11, 11), addiu(12, 12), addu(2, 8, 9)}},
        {"back-to-back loads", {lw(8, 4), lw(9, 5), lw(10, 6), addu(2, 8, 9)}},
        {"the pending register again", {lw(8, 4), lw(8, 5), addu(2, 8, 8)}},
        {"a load into r0", {lw(0, 4), addiu(8, 8), lw(9, 0), addiu(10, 9)}},
        {"a store between loads", {lw(8, 4), sw(8, 5), lbu(9, 5), sw(9, 6), addiu(3, 3)}},
        {"a branch with a load in its slot", {addiu(8, 8), bne(8, 9), lw(10, 4)}},
        {"a register jump", {lw(31, 29), addiu(29, 29), jr(31), addiu(2, 2)}},
        {"a multiply and its result", {mult(8, 9), addiu(10, 10), mflo(2), divu(2, 9), mflo(3)}},
        {"a read of lo after a load, no multiply in the run, ends it", {lw(8, 4), addiu(9, 9), mflo(2)}},
        {"GTE moves and a command, a read last", {lw(8, 4), mtc2(8, 0), rtps, addiu(9, 9), mfc2(8, 14)}},
        {"GTE reads after a load", {lw(2, 4), addiu(9, 9), mfc2(2, 9), addu(3, 2, 9), cfc2(2, 31), addu(4, 2, 2)}},
        {"a GTE read right after a load", {lw(8, 4), mfc2(8, 9), addiu(10, 10), addu(2, 8, 8)}},
        {"a GTE read right after its command", {mtc2(8, 0), rtps, mfc2(8, 25)}},
        {"a GTE read after a load after its command", {rtps, lw(10, 4), addiu(9, 9), cfc2(8, 31)}},
        {"GTE reads on past the one that waits",
         {lw(8, 4), mtc2(8, 0), rtps, mfc2(8, 25), addiu(9, 9), mfc2(10, 26), addu(2, 8, 10), mfc2(3, 27), addiu(4, 4)}},
        {"a GTE read past its command's busy time",
         {nclip, addiu(9, 9), addiu(9, 9), addiu(9, 9), addiu(9, 9), addiu(9, 9), addiu(9, 9), mfc2(8, 24)}},
        {"merging loads and a merging store", {lwr(8, 4), lwl(8, 4), addu(2, 8, 8), swl(2, 5), lwr(9, 5)}},
    };
    std::mt19937 rng(7);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunTiming t;
        size_t stop = 0;
        ASSERT_TRUE(recomp::time_run(c.words, &t, &stop));
        // a read of hi or lo waits in the fast form only where no load delay counts
        for (size_t i = 0; i < c.words.size(); ++i) {
            if (recomp::reads_clock(c.words[i]) && (c.words[i] & 63) == 18) {
                EXPECT_EQ(t.counting[i], i + 1 == c.words.size() && t.waits_last) << i;
            }
        }
        for (int trial = 0; trial < 64; ++trial) {
            cpu_state entry = accepted_entry(rng, t);
            vt_test::reset_guest_clock();
            sched_set_next_deadline();
            cpu_state steps = entry;
            const uint64_t start = sched_now();
            for (size_t i = 0; i <= c.words.size(); ++i) {
                const RunPoint& p = i < c.words.size() ? t.before[i] : t.end;
                SCOPED_TRACE("point " + std::to_string(i));
                uint32_t charged = 0;
                const cpu_state fast = apply(entry, p, &charged);
                EXPECT_EQ(fields_differ(fast, steps), "");
                EXPECT_EQ(charged, sched_now() - start);
                if (i < c.words.size()) step_by_step(steps, c.words[i]);
            }
        }
    }
}

extern "C" int run_go_over_probe(cpu_state* cpu, uint32_t cycles, int counter0, int loads, const uint32_t* ends,
                                  uint32_t n);

// A run whose first steps overlap a load delay found counting takes its fast form with the
// counter cleared and the overlapped steps' cycles off the clock (vt_run_go_over, its
// window from overlap_window): from the step that ends the delay on, or where it ran
// down, the run leaves what the steps leave, and a leave at that last overlapped step
// (a load, a store) finds the clock as the steps have it. A guard that declines changes
// nothing.
TEST(TimedRun, ARunsFirstStepsOverlapADelayFoundCounting) {
    load_timing_configure(1, 1, 0);
    const std::vector<std::vector<uint32_t>> cases = {
        {lw(8, 30), lw(9, 30), addu(2, 8, 9), addiu(3, 3)},        // the first step a load
        {addu(9, 8, 10), addiu(11, 0), lw(12, 9)},                  // it reads the register
        {sw(8, 29), addiu(29, 29), jr(31), addiu(2, 2)},            // a store first
        {bne(8, 9), lw(10, 4)},                                     // a branch, a load in its slot
        {addiu(10, 10), addiu(11, 11), lw(8, 4), addu(2, 8, 8)},  // ends at a later load
        {addu(9, 8, 10), sw(9, 29), addiu(2, 2)},                  // at a store, or by a read
        {addiu(3, 3), bne(3, 4), addiu(5, 5)},                      // runs down, or stays too long
    };
    std::mt19937 rng(17);
    for (size_t n = 0; n < cases.size(); ++n) {
        const std::vector<uint32_t>& words = cases[n];
        SCOPED_TRACE("case " + std::to_string(n));
        RunTiming t;
        ASSERT_TRUE(timed_whole(words, &t));
        const std::vector<uint32_t> window = recomp::overlap_window(words);
        int taken = 0;
        for (int trial = 0; trial < 256; ++trial) {
            cpu_state entry{};
            for (uint8_t& p : entry.load_pending) p = uint8_t(rng() % 8);
            entry.load_consume_reg = uint8_t(1 + rng() % 15);
            entry.load_pending[entry.load_consume_reg] = uint8_t(1 + rng() % 5);
            if (t.reads_counter0) entry.load_pending[0] = 0;
            entry.prev_load_reg = uint8_t(rng() % 33);
            entry.last_access_cycles = rng() % 8;
            entry.pending_reg = CPU_NO_REG;
            vt_test::reset_guest_clock();
            sched_state.counter = sched_state.last_catch_up = 100;  // room for the cycles the guard takes off
            sched_set_next_deadline();
            const uint64_t start = sched_now();
            const sched_state_t clock = sched_state;  // the steps' clock runs on from here
            cpu_state guarded = entry;
            const int sf = run_go_over_probe(&guarded, t.end.cycles, t.reads_counter0, t.has_loads, window.data(),
                                             uint32_t(window.size()));
            const uint64_t off = start - sched_now();  // the overlapped steps' cycles
            sched_state = clock;
            if (!sf) {
                EXPECT_EQ(fields_differ(guarded, entry), "");
                EXPECT_EQ(off, 0u);
                continue;
            }
            ++taken;
            ASSERT_GE(off, 1u);
            ASSERT_LE(off, window.size());
            cpu_state steps = entry;
            for (size_t i = 0; i <= words.size(); ++i) {
                const RunPoint& p = i < words.size() ? t.before[i] : t.end;
                SCOPED_TRACE("point " + std::to_string(i));
                uint32_t charged = 0;
                const cpu_state fast = apply(guarded, p, &charged);
                const uint64_t fast_at = start - off + charged, steps_at = sched_now();
                if (i + 1 == off) {  // a leave at the delay's last step takes that step
                    cpu_state left = fast, stepped = steps;
                    EXPECT_EQ(fast_at + step_charge(left, words[i]), steps_at + step_charge(stepped, words[i]));
                    EXPECT_EQ(fields_differ(left, stepped), "");
                } else if (i >= off) {
                    EXPECT_EQ(fields_differ(fast, steps), "");
                    EXPECT_EQ(fast_at, steps_at);
                }
                if (i < words.size()) step_by_step(steps, words[i]);
            }
        }
        EXPECT_GT(taken, 0);
    }
}

extern "C" int run_go_moved_probe(cpu_state* cpu, uint32_t cycles, int counter0, int loads, const uint32_t* ends,
                                   uint32_t n);

// A run after a move from a coprocessor finds the move's register pending (MFC2 leaves
// last_access_cycles at 0, a wait for the GTE more): its guard takes the first step's
// commit of it (vt_run_go_moved), always where no delay counts, never where the steps'
// counters would not allow the run's count. From there the run leaves what the steps
// leave, but before its second step, where what differs (prev_load_reg, load_pending[32])
// a leave's own steps then write alike. A guard that declines changes nothing.
TEST(TimedRun, ARunAfterACoprocessorMoveTakesItsPendingRegister) {
    load_timing_configure(1, 1, 0);
    const std::vector<std::vector<uint32_t>> cases = {
        {addu(9, 8, 10), addiu(11, 0), lw(12, 9)},
        {addiu(8, 8), sw(8, 5), lw(9, 4), addu(2, 9, 9)},
        {bne(8, 9), lw(10, 4)},
        {addu(2, 3, 2), mult(2, 3), addiu(3, 3), mflo(4), lw(5, 4), addu(6, 5, 5)},
    };
    std::mt19937 rng(13);
    for (size_t n = 0; n < cases.size(); ++n) {
        const std::vector<uint32_t>& words = cases[n];
        SCOPED_TRACE("case " + std::to_string(n));
        RunTiming t;
        ASSERT_TRUE(timed_whole(words, &t));
        int taken = 0;
        for (int trial = 0; trial < 256; ++trial) {
            const bool quiet = trial % 4 == 0;  // the GTE read no delay counting
            cpu_state entry{};
            for (uint8_t& p : entry.load_pending) p = quiet || rng() % 3 ? 0 : uint8_t(1 + rng() % 7);
            entry.load_consume_reg = uint8_t(rng() % 32);
            entry.prev_load_reg = uint8_t(rng() % 33);
            entry.last_access_cycles = quiet || rng() % 4 ? 0 : rng() % 8;
            entry.pending_reg = uint8_t(rng() % 32);
            vt_test::reset_guest_clock();
            sched_set_next_deadline();
            const uint64_t start = sched_now();
            cpu_state guarded = entry, first = entry;
            const int sf = run_go_moved_probe(&guarded, t.end.cycles, t.reads_counter0, t.has_loads, nullptr, 0);
            // what the run's count needs of the steps: no delay counting at the counters
            // the first step and the second consume (nor at counter 0 where it is read)
            step_charge(first, words[0]);
            const bool free = !entry.load_pending[entry.load_consume_reg] && !first.load_pending[first.load_consume_reg] &&
                              (!t.reads_counter0 || !first.load_pending[0]);
            EXPECT_TRUE(free || !sf);
            if (quiet) {
                EXPECT_NE(sf, 0);
            }
            if (!sf) {
                EXPECT_EQ(fields_differ(guarded, entry), "");
                EXPECT_EQ(sched_now(), start);
                continue;
            }
            ++taken;
            cpu_state steps = entry;
            for (size_t i = 0; i <= words.size(); ++i) {
                const RunPoint& p = i < words.size() ? t.before[i] : t.end;
                SCOPED_TRACE("point " + std::to_string(i));
                uint32_t charged = 0;
                const cpu_state fast = apply(guarded, p, &charged);
                EXPECT_EQ(charged, sched_now() - start);
                if (i < 2) {
                    cpu_state left = fast, stepped = steps;
                    for (size_t k = i; k < 2; ++k)
                        EXPECT_EQ(step_charge(left, words[k]), step_charge(stepped, words[k])) << k;
                    EXPECT_EQ(fields_differ(left, stepped), "");
                } else {
                    EXPECT_EQ(fields_differ(fast, steps), "");
                }
                if (i < words.size()) step_by_step(steps, words[i]);
            }
        }
        EXPECT_GT(taken, 0);
    }
}

// A run after a move finds a load delay counting (vt_run_go_moved with the run's overlap
// window): a MFC2 that waited for the GTE leaves the wait in last_access_cycles, which the
// first step puts in the register's counter for the steps after it ("wait"; where they
// consume another counter, it stays in the register's, "kept"), or the consumed counter
// still counts, the register within it ("counting"). The steps overlap
// the delay up to the one that ends it (the k-th) or where it runs down (a delay of k - 1)
// and the guard takes them off the clock; from there the run leaves what the steps leave,
// and a leave at that last overlapped step finds the clock as the steps have it. A delay
// that outlasts the window declines and changes nothing; a wait of 256 leaves the counter
// at 0, none.
TEST(TimedRun, ARunAfterAMoveOverlapsADelayCounting) {
    load_timing_configure(1, 1, 0);
    constexpr uint32_t kReg = 8, kCounting = 9;  // the move's register, a consumed counter holding it
    struct Case {
        const char* name;
        std::vector<uint32_t> words;
        uint32_t k_wait, k_counting;  // the overlapped steps up to the one that ends the delay; 0: none does
        bool first_reads = false;     // the first step reads the register: a kept wait declines
    } const cases[] = {
        {"a read second", {addiu(10, 10), addu(2, 8, 2), addiu(9, 9)}, 1, 3},
        {"a read third, a load after", {addiu(10, 10), addiu(11, 11), addu(2, 8, 9), lw(4, 29), addu(5, 4, 4)}, 2, 3},
        {"a store reads it", {addiu(10, 10), addiu(11, 11), addiu(12, 12), sw(8, 29), addiu(2, 2)}, 3, 0},
        {"a load ends the delay", {addiu(10, 10), addiu(11, 11), lw(4, 29), addu(2, 8, 4)}, 2, 3},
        {"a branch reads it, its slot", {addiu(10, 10), bne(8, 9), addiu(2, 2)}, 1, 2},
        {"a GTE move (its step names none)", {addiu(10, 10), addiu(11, 11), mtc2(8, 0), addiu(2, 2)}, 0, 0},
        {"a GTE read ends the window", {addiu(10, 10), mfc2(10, 9)}, 0, 0},
        {"a store first", {sw(9, 29), addu(2, 8, 2)}, 0, 1},
        {"the first reads it", {addu(2, 8, 2), addiu(10, 10), addu(3, 8, 3)}, 2, 0, true},
    };
    std::mt19937 rng(29);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunTiming t;
        ASSERT_TRUE(timed_whole(c.words, &t));
        const std::vector<uint32_t> window = recomp::overlap_window(c.words);
        for (const char* mode : {"wait", "counting", "kept"}) {
            SCOPED_TRACE(mode);
            const bool waited = mode[0] != 'c', kept = mode[0] == 'k';
            // the delay's steps start at the second step after a wait, at the first else
            const uint32_t k = waited ? c.k_wait : c.k_counting, first = waited ? 1 : 0;
            const uint32_t span = uint32_t(window.size()) - first, edge = k ? k : span + 1;
            for (const uint32_t delay : {edge - 1, edge, edge + 1, edge + 5, 256u}) {
                if (!delay || (!waited && delay > 255)) continue;
                SCOPED_TRACE("delay " + std::to_string(delay));
                const bool none = delay > 255;  // the counter holds none of it
                const bool takes = none || (kept ? !c.first_reads : k || delay <= span);
                const uint32_t off = kept || none ? 0 : k ? std::min(delay, k) : delay;
                for (int trial = 0; trial < 32; ++trial) {
                    cpu_state entry{};
                    for (uint8_t& p : entry.load_pending) p = uint8_t(rng() % 8);
                    entry.load_consume_reg = waited && !kept ? (trial % 2 ? 0 : kReg) : kCounting;
                    entry.load_pending[entry.load_consume_reg] = waited ? 0 : uint8_t(delay);
                    if (t.reads_counter0) entry.load_pending[0] = 0;
                    entry.prev_load_reg = uint8_t(rng() % 33);
                    entry.last_access_cycles = waited ? delay : 0;  // as gte_wait_interlock leaves it
                    entry.pending_reg = kReg;
                    vt_test::reset_guest_clock();
                    sched_state.counter = sched_state.last_catch_up = 100;  // room for the cycles the guard takes off
                    sched_set_next_deadline();
                    const uint64_t start = sched_now();
                    const sched_state_t clock = sched_state;
                    cpu_state guarded = entry;
                    const int sf = run_go_moved_probe(&guarded, t.end.cycles, t.reads_counter0, t.has_loads,
                                                      window.data(), uint32_t(window.size()));
                    const uint64_t taken_off = start - sched_now();
                    sched_state = clock;
                    ASSERT_EQ(sf != 0, takes);
                    if (!sf) {
                        EXPECT_EQ(fields_differ(guarded, entry), "");
                        EXPECT_EQ(taken_off, 0u);
                        continue;
                    }
                    ASSERT_EQ(taken_off, off);
                    const long last = kept || none ? -1 : long(first + off) - 1;  // the word of the delay's last step
                    cpu_state steps = entry;
                    for (size_t i = 0; i <= c.words.size(); ++i) {
                        const RunPoint& p = i < c.words.size() ? t.before[i] : t.end;
                        SCOPED_TRACE("point " + std::to_string(i));
                        uint32_t charged = 0;
                        const cpu_state fast = apply(guarded, p, &charged);
                        const uint64_t fast_at = start - off + charged, steps_at = sched_now();
                        if (long(i) == last || (last < 0 && i < 2)) {  // a leave there takes that step (and the second)
                            cpu_state left = fast, stepped = steps;
                            uint64_t left_at = fast_at, stepped_at = steps_at;
                            for (size_t j = i; j < std::max<size_t>(i + 1, 2); ++j) {
                                left_at += step_charge(left, c.words[j]);
                                stepped_at += step_charge(stepped, c.words[j]);
                            }
                            EXPECT_EQ(left_at, stepped_at);
                            EXPECT_EQ(fields_differ(left, stepped), "");
                        } else if (long(i) > last && i >= 2) {  // before the second, the first's commit differs
                            EXPECT_EQ(fields_differ(fast, steps), "");
                            EXPECT_EQ(fast_at, steps_at);
                        }
                        if (i < c.words.size()) step_by_step(steps, c.words[i]);
                    }
                }
            }
        }
    }
}

extern "C" void run_mult_probe(cpu_state* cpu, uint32_t fn, uint32_t at, uint32_t a, uint32_t b);
extern "C" int run_wait_probe(cpu_state* cpu, uint32_t at, uint32_t cycles, uint32_t run_down);

// A read of hi or lo while a load delay counts at the consumed counter goes on in its run
// where the wait for a MULT or DIV of the run lasts at least as long as the counter: its
// stall runs the delay down wholly. Against the steps with the multiplier's own timing
// (mult_set_ready, mult_wait_ready), from operands of each MULT latency: at every point
// the run leaves what the steps leave, its charge with the fast form's stalls so far.
TEST(TimedRun, AStallThatRunsADelayDownGoesOnInTheRun) {
    load_timing_configure(1, 1, 0);
    const std::vector<std::vector<uint32_t>> cases = {
        {lw(8, 4), mult(8, 9), mflo(2), addiu(3, 3)},
        {lw(8, 4), lw(9, 5), mult(8, 9), mflo(2), addu(3, 9, 9), addiu(4, 4)},
        {lw(8, 4), lw(9, 5), lw(10, 6), mult(16, 8), mflo(11), addiu(4, 4), addiu(6, 6), mult(17, 9), mflo(12),
         addu(11, 11, 12), mult(18, 10), mflo(13), sw(11, 5)},
        {lw(8, 4), divu(8, 9), addiu(3, 3), lw(10, 4), mflo(2), addu(4, 10, 10)},
    };
    std::mt19937 rng(23);
    for (size_t n = 0; n < cases.size(); ++n) {
        const std::vector<uint32_t>& words = cases[n];
        SCOPED_TRACE("case " + std::to_string(n));
        RunTiming t;
        ASSERT_TRUE(timed_whole(words, &t));
        EXPECT_FALSE(t.stall_from.empty());
        for (int trial = 0; trial < 64; ++trial) {
            cpu_state entry = accepted_entry(rng, t);
            static const uint32_t magnitudes[] = {0x7FFu, 0xFFFFFu, 0x7FFFFFFFu};
            for (uint32_t& r : entry.r) r = uint32_t(rng() % magnitudes[rng() % 3]) + 1;
            vt_test::reset_guest_clock();
            sched_set_next_deadline();
            const sched_state_t clock = sched_state;
            const uint64_t start = sched_now();
            // the fast form's stalls up to each point
            std::vector<uint64_t> stalled(words.size() + 1, 0);
            cpu_state fast = entry;
            for (size_t i = 0; i < words.size(); ++i) {
                const uint32_t w = words[i], fn = w & 63;
                if (recomp::reads_clock(w) && fn >= 24) {
                    run_mult_probe(&fast, fn, t.after(i).cycles, fast.r[recomp::rs_of(w)], fast.r[recomp::rt_of(w)]);
                }
                if (recomp::reads_clock(w) && fn < 24) {
                    ASSERT_TRUE(run_wait_probe(&fast, t.after(i).cycles, t.end.cycles, t.run_down[i])) << i;
                }
                stalled[i + 1] = sched_now() - start;
            }
            sched_state = clock;
            cpu_state steps = entry;
            for (size_t i = 0; i <= words.size(); ++i) {
                const RunPoint& p = i < words.size() ? t.before[i] : t.end;
                SCOPED_TRACE("point " + std::to_string(i));
                uint32_t charged = 0;
                const cpu_state at = apply(entry, p, &charged);
                EXPECT_EQ(fields_differ(at, steps), "");
                EXPECT_EQ(charged + stalled[i], sched_now() - start);
                if (i == words.size()) break;
                const uint32_t w = words[i], fn = w & 63;
                step_by_step(steps, w);
                if (recomp::reads_clock(w) && fn == 24) mult_set_ready(&steps, mult_latency_signed(steps.r[recomp::rs_of(w)]));
                if (recomp::reads_clock(w) && fn == 27) mult_set_ready(&steps, DIV_LATENCY);
                if (recomp::reads_clock(w) && fn < 24) mult_wait_ready(&steps);
            }
        }
    }
}

// A read of hi or lo while a load delay counts at the consumed counter, where the wait
// may fall short of the counter (no MULT or DIV of the run, or one too long before),
// ends its run: the fast form does not work out a stall that leaves part of the delay;
// in a delay slot the run ends before the branch.
TEST(TimedRun, AReadOfLoWithALoadDelayCountingEndsTheRun) {
    RunTiming t;
    size_t stop = 0;
    EXPECT_FALSE(recomp::time_run({lw(8, 4), mflo(2), addiu(3, 3)}, &t, &stop));
    EXPECT_EQ(stop, 2u);
    EXPECT_FALSE(recomp::time_run({mult(8, 9), addiu(3, 3), addiu(3, 3), lw(8, 4), mflo(2), addiu(3, 3)}, &t, &stop));
    EXPECT_EQ(stop, 5u);
    EXPECT_FALSE(recomp::time_run({lw(8, 4), mult(9, 10), bne(9, 10), mflo(2)}, &t, &stop));
    EXPECT_EQ(stop, 3u);
    // the load's delay run out (its counter counts from the second step after it)
    std::vector<uint32_t> out = {lw(8, 4)};
    out.insert(out.end(), 6, addiu(3, 3));
    out.insert(out.end(), {mflo(2), addiu(3, 3)});
    EXPECT_TRUE(recomp::time_run(out, &t, &stop));
    EXPECT_TRUE(t.stalls);
    EXPECT_FALSE(t.waits_last);
}

// A run's guard takes a lines word that still dates the tags as saying the run is warm
// (it asks the leave count only otherwise): the leave that makes the run cold must clear
// that word, and the leaves before it, or after it while cold, leave it.
TEST(TimedRun, TheLeaveThatMakesARunColdClearsItsLinesWord) {
    load_timing_configure(1, 1, 0);
    vt_test::reset_guest_clock();
    sched_set_next_deadline();
    for (int before = 0; before <= TIMED_RUN_COLD; ++before) {
        SCOPED_TRACE("leaves before: " + std::to_string(before));
        cpu_state cpu{};
        cpu.pending_reg = CPU_NO_REG;
        uint8_t bails = uint8_t(before);
        uint64_t seen = 7;
        timed_run_point p{};
        p.consume = p.prev = p.last = -1;
        p.pending = CPU_NO_REG;
        p.bails = &bails;
        p.seen = &seen;
        timed_run_leave(&cpu, &p);
        EXPECT_EQ(bails, before < TIMED_RUN_COLD ? before + 1 : before);
        EXPECT_EQ(seen, before + 1 == TIMED_RUN_COLD ? 0u : 7u);
    }
}

}  // namespace
