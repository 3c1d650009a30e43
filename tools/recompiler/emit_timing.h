// Timed runs: straight-line stretches of game code whose cycles and load-delay fields
// are worked out here, at translation time, from the state the run's guard accepts at
// run time (no load pending, the counter it consumes at 0, the cache lines loaded, no
// deadline inside the run). The generated code then charges the run's cycles once, at
// its end, and writes the fields as constants; a load or store that does not reach
// plain RAM leaves the fast form at that instruction with what the steps before it
// would have left.
#pragma once
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "mips.h"

namespace recomp {

// The load-delay fields at one point of a run, as the per-instruction steps leave them.
struct RunPoint {
    uint32_t cycles = 0;  // charged by the run's steps before this point
    int consume = -1;     // load_consume_reg; -1 as the run found it
    int prev = -1;        // prev_load_reg; -1 as the run found it
    int last = -1;        // last_access_cycles; -1 as the run found it
    int pending = 32;     // pending_reg
    bool lp32_entry_last = false;  // load_pending[32] holds the run's entry last_access_cycles
    std::vector<std::pair<uint8_t, uint8_t>> counters;  // load_pending entries written
};

struct RunTiming {
    std::vector<RunPoint> before;  // before each instruction
    RunPoint end;                  // after the last
    std::vector<bool> counting;    // after each instruction's step, a load delay may count at the consumed counter
    // Per instruction: a GTE read's wait for a command earlier in the run, worked out here
    // and charged in the run's cycles (its fast form tests nothing); -1 for every other.
    std::vector<int> gte_wait;
    // Per instruction: the delay counter a read of hi or lo's stall runs down wholly (its
    // MULT or DIV in the run, the wait at least that long), where the run goes on past it;
    // its fast form leaves where the wait falls short. 0 for every other.
    std::vector<uint8_t> run_down;
    std::map<size_t, RunPoint> stall_from;  // those reads' points after their step, before the stall
    bool reads_counter0 = false;   // the guard must see load_pending[0] at 0
    bool has_loads = false;
    bool stalls = false;           // a read of hi or lo may stall: the run's cycles are its least
    // The last word reads hi or lo with a load delay counting (its stall would run the
    // delay down): it waits after the run's end, where the fields are the steps' own.
    bool waits_last = false;
    // Then how many steps after it the delay may still count (the stall may leave some of
    // it): no run starts before they have run.
    size_t counting_after = 0;
    // The point after the step of the instruction at index i.
    const RunPoint& after(size_t i) const { return i + 1 < before.size() ? before[i + 1] : end; }
};

// Whether the word can sit in a timed run (its timing is the plain per-instruction step,
// or a plain RAM load or store); control transfers count with their delay slot apart.
bool run_capable(uint32_t w);
// Of those, the words whose fast form reads the clock (MULT and DIV set the result's ready
// cycle, MFHI and MFLO wait for it) and the unaligned merges: the runs' own code takes
// them, the loops' quick forms, the laid-out leaves and the poll loops' timing do not.
bool reads_clock(uint32_t w);
bool run_extra(uint32_t w);
// GTE moves and commands (a run's fast form tests the GTE's busy time at their point and
// leaves where it would wait); of those, MFC2 and CFC2, which leave their register
// pending: the run goes on past one only where it knows the counter the next step
// consumes, else the run after it takes the register in its guard (vt_run_go_moved).
bool gte_op(uint32_t w);
bool gte_read(uint32_t w);

// The timing of the words `words` (in order, a control transfer followed by its slot)
// from an accepted entry state; false when some step needs a field the guard cannot
// vouch for (the run must end before the word at index *stop then). The load at index
// `irq_load` reaches an I/O register of one wait cycle (I_STAT, I_MASK, a root counter),
// every other one main RAM.
bool time_run(const std::vector<uint32_t>& words, RunTiming* out, size_t* stop, size_t irq_load = SIZE_MAX);

// The timed runs of a function: `insns` its instruction addresses in order, `word` and
// `capable` (the word may sit in a run there: no hook, no site, timing of its own) per
// address, `starts` the addresses a run must begin at (labels). A control transfer and
// its delay slot (at a + 4) stay in one run.
struct Run {
    std::vector<uint32_t> pcs;  // in order; a control transfer's slot follows it
    RunTiming timing;
};
struct RunPlan {
    std::vector<Run> runs;
    // pc -> (run, index in its pcs) of the instructions emitted on their own (a slot is
    // found through its branch).
    std::map<uint32_t, std::pair<size_t, size_t>> at;
};
template <typename Word, typename Capable, typename Starts>
RunPlan plan_runs(const std::set<uint32_t>& insns, Word word, Capable capable, Starts starts);

// The C statements that write `p`'s fields and charge its cycles (the run's end), and
// the initialiser of its timed_run_point record (a bail point).
// `bails`: the name of the run's leave count; `store_pending`: pending_reg written even
// where it stands as the guard found it.
// `known`: what a laid pass's head found and all its ends keep, whose stores go: the
// load_pending entries of the registers of `clear` at 0, prev_load_reg at 32 (`prev`),
// load_pending[32] holding last_access_cycles (`lp32`).
struct EndKnown {
    uint32_t clear = 0;
    bool prev = false, lp32 = false;
};
std::string run_point_statements(const RunPoint& p, const std::string& bails, bool store_pending = false,
                                 const EndKnown& known = {});
// The registers (bits, 0 to 31) whose load_pending entries p writes 0 (`zero`), or another
// value; whether it leaves prev_load_reg at 32 where it was, and load_pending[32] holding
// last_access_cycles where it did.
uint32_t run_point_writes(const RunPoint& p, bool zero);
bool run_point_keeps_prev(const RunPoint& p);
bool run_point_keeps_lp32(const RunPoint& p);
// The ends of runs taken one after another with nothing between them as one point: the
// same effects, their cycles charged at once and each field written once.
RunPoint run_points_merged(const std::vector<RunPoint>& ends);
std::string run_point_record(const RunPoint& p, const std::string& bails);

// The guard of a run at `pcs` (its instruction addresses, in order) charging `cycles`, as
// an expression of the run's sf; it dates its cache-line test in the record named as
// `bails` with E for C (seen_name). With `memory` (a run whose loads and stores pay for
// it) the fast form also takes the memory test once; `word` is the expression of the
// checkpoint word it reads (vt_run_go); `overlap` and `moved` as for run_go.
std::string run_guard(const std::vector<uint32_t>& pcs, const RunTiming& t, const std::string& bails,
                      bool memory = false, const std::string& word = "0", const std::string& overlap = "",
                      bool moved = false);
std::string seen_name(const std::string& bails);
// Its parts: the cache-line test (`warm`: with the cold run's retry count; else a cold
// run fails it), and the rest of it, which may fold the deferred word into the counter
// and so comes last.
std::string run_lines(const std::vector<uint32_t>& pcs, const std::string& bails, bool warm);
// `overlap`: the C arguments naming the run's overlap window (overlap_window: its table
// and length), whose steps the guard lets overlap a load delay it finds counting
// (vt_run_go_over); "": none. `moved`: the guard may find a coprocessor move's register
// pending (vt_run_go_moved; a run of two steps or more whose first is no load), and
// `overlap` then names its overlap window all the same (a delay counting there).
std::string run_go(const RunTiming& t, const std::string& word, const std::string& overlap = "", bool moved = false);
// The registers whose counting delay the step of w ends: those it reads, or any for a load
// (not a merge).
uint32_t first_step_ends(uint32_t w);
// A run's overlap window, from its words: first_step_ends of each word up to and with its
// first that is no plain step (a load, a store, a register jump, one that reads the
// clock or the GTE), at most kOverlapWindow. Only the window's last step may leave the
// fast form or read the clock while the delay counts, where the clock stands as the
// steps have it.
constexpr size_t kOverlapWindow = 8;
std::vector<uint32_t> overlap_window(const std::vector<uint32_t>& words);
// The same inside a laid pass, whose head tested the deadline's room (vt_run_pass).
std::string run_pass(const RunTiming& t);
// The line tests alone, each followed by " && ".
std::string line_tests(const std::vector<uint32_t>& pcs);

// A fast end at `p` leaves no load pending and no load delay counting at the counter the
// next step consumes (what the checkpoint word's FAST bit vouches for).
bool end_without_delay(const RunPoint& p);

// Shorter runs cost more in their guard than their steps would.
constexpr size_t kMinRun = 1;

// Adds the run of `pcs` (words `words`, `slot` marking delay slots) to the plan, cut
// where the timing needs a field no guard vouches for (never between a branch and its
// slot).
void add_runs(RunPlan& plan, std::vector<uint32_t> pcs, std::vector<uint32_t> words, std::vector<bool> slot);

template <typename Word, typename Capable, typename Starts>
RunPlan plan_runs(const std::set<uint32_t>& insns, Word word, Capable capable, Starts starts) {
    RunPlan plan;
    std::vector<uint32_t> pcs, words;
    std::vector<bool> slot;
    const auto close = [&] {
        add_runs(plan, pcs, words, slot);
        pcs.clear();
        words.clear();
        slot.clear();
    };
    for (uint32_t a : insns) {
        if (starts(a) || (!pcs.empty() && pcs.back() + 4 != a)) close();
        const uint32_t w = word(a);
        const bool control = is_control(w);
        if (!capable(a) || (control && !capable(a + 4))) {
            close();
            continue;
        }
        pcs.push_back(a);
        words.push_back(w);
        slot.push_back(false);
        if (control) {
            pcs.push_back(a + 4);
            words.push_back(word(a + 4));
            slot.push_back(true);
            close();
        }
    }
    close();
    return plan;
}

}  // namespace recomp
