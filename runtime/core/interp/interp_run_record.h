// A decoded run's record, its instruction kinds and its decode (interp_decode.cpp),
// shared by the runs' fast form (interp_runs.cpp).
#ifndef MORVELANT_INTERP_RUN_RECORD_H
#define MORVELANT_INTERP_RUN_RECORD_H
#include <cstdint>
#include <cstring>

#include "core/cpu/cpu_state.h"
#include "core/interp/interp_plain.h"
#include "core/interp/interp_run_timing.h"

namespace interp_detail {

constexpr uint32_t kMaxRun = 32, kMinRun = 3, kColdRefusals = 4, kRedecodes = 16, kIrqTurns = 8, kTimings = 4;
// The cycles within which kRedecodes of a run say its entry states take turns.
constexpr uint64_t kRedecodeSpan = 1u << 16;

enum Kind : uint8_t {
    kNop, kSll, kSrl, kSra, kSllv, kSrlv, kSrav, kAdd, kSub, kAnd, kOr, kXor, kNor, kSlt, kSltu,
    kAddi, kSlti, kSltiu, kAndi, kOri, kXori, kLui,
    kMult, kMultu, kDiv, kDivu, kMthi, kMtlo,  // HI/LO: the issues first
    kMfhi, kMflo,                              // the waits
    kLb, kLbu, kLh, kLhu, kLw,  // loads from here
    kLwl, kLwr,                 // the merging ones (never kIrq)
    kIrq,                       // a load of I_STAT or I_MASK (t: its kind as a RAM load)
    kSb, kSh, kSw, kSwl, kSwr,  // stores from here
    kBeq, kBne, kBlez, kBgtz, kBltz, kBgez, kJ, kJr, kJal, kJalr,  // a run's last but one, its slot last
    kEnd, kEndBranched, kEndCall,  // after its last instruction: none, a branch's slot, a JAL's
};
constexpr bool is_load(uint8_t k) { return k >= kLb && k < kSb; }
constexpr bool is_store(uint8_t k) { return k >= kSb && k < kBeq; }
constexpr bool is_branch(uint8_t k) { return k >= kBeq; }
constexpr bool is_call(uint8_t k) { return k == kJal || k == kJalr; }
constexpr bool is_hilo(uint8_t k) { return k >= kMult && k < kLb; }
constexpr bool is_wait(uint8_t k) { return k == kMfhi || k == kMflo; }
constexpr uint32_t load_width(uint8_t k) { return k >= kLw ? 4 : k >= kLh ? 2 : 1; }

struct Insn {
    uint8_t kind, d, s, t;  // d: the register written (rd, or rt of immediates and loads)
    uint32_t imm;           // shift amount, extended immediate or LUI's value
};

struct Run;

// A run's timing as worked out from one entry state: the state it holds for, the end's
// cycles and load-delay fields (kept where keep is 0xFF; counter 32 may take the entry's
// last cycles instead), and the cycles up to each instruction's end. And the last run
// its run was entered from through a link and went on to, as their timings were worked
// out (serial: a decode's, counted), with whether the one's end leaves the other's entry
// test's bytes as the test wants them.
struct RunTimes {
    RunEntry entry{};
    uint32_t cycles = 0;
    bool lp32_entry_last = false;
    alignas(16) uint8_t keep[kDelayBytes];
    alignas(16) uint8_t value[kDelayBytes];
    uint32_t upto[kMaxRun];
    bool fixed = false, to_fixed = false;
    uint32_t serial = 0, from_serial = 0, to_serial = 0;
    const Run* from = nullptr;
    const Run* to = nullptr;
};

struct Run {
    uint32_t pc = 0, off = 0;
    uint32_t n = 0;        // instructions in the run; 0: none starts here
    uint32_t checked = 0;  // words the verdict read, compared at each lookup
    bool loads = false, stores = false;
    bool other_next = false;  // the word after it is of no plain kind
    bool branch = false;      // it ends with a branch and its slot
    bool loopable = false;    // run_loop may take its passes
    bool undo = false;        // its registers kept for a pass that stops, to be taken back
    uint8_t refusals = 0;     // by its guard in a row
    uint8_t redecodes = 0;    // for another entry state, since redecoded_from
    bool merges = false;      // SWL or SWR: its stores read RAM first
    // HI/LO waits: how many, the most their stalls may add (beside a wait already
    // outstanding at its entry), and whether its last instruction is one that may run
    // down a load's counter at its end.
    uint8_t waits = 0;
    bool wait_last = false;
    uint32_t stall_most = 0;
    uint32_t irq = 0;         // the loads found reading I_STAT or I_MASK (a bit each)
    uint8_t irq_turns = 0;    // changes of those bits, since its words were read
    uint32_t noted = 0;       // executed_clears + 1 when its words' coverage bits were all set
    uint64_t lines_seen = 0;  // icache_epoch when its lines were last found loaded (0: not yet)
    uint32_t words[kMaxRun], tags[kMaxRun];  // tags: what each word's cache entry holds loaded
    Insn ins[kMaxRun + 1];  // and its end
    // Its link: run_plain's road went to its pc from a run's end told quiet ahead, by the
    // ways in `via` (RunVia), finding its target tests and a call's verdict true, which
    // stand while their date does.
    CodeDate road;
    uint8_t via = 0;
    uint64_t round = 0;  // the last round of run_links' kept tests it passed (Kept)
    uint64_t redecoded_from = 0;  // the time (sched_now) of the span's first redecode
    // Its timings: for the entry state it was last taken in (cur), and for those it was
    // decoded in before where the run came out the same from each (same: a bit each; a
    // loop entered from outside and from its own branch back, a jump table's junction).
    uint8_t cur = 0, same = 0;
    uint32_t cycles = 0;     // the current timing's, at hand
    uint32_t upto[kMaxRun];  // and so
    uint32_t picks = 0;      // selections counted, for the stamps
    RunTimes t[kTimings];
    uint32_t picked[kTimings] = {};  // when each was last selected
    void select(uint32_t k) {
        cur = uint8_t(k), cycles = t[k].cycles, picked[k] = ++picks;
        std::memcpy(upto, t[k].upto, sizeof upto);
    }
    RunTimes& times() { return t[cur]; }
    const RunTimes& times() const { return t[cur]; }
    // Another of its timings that holds for the entry state in cpu, or -1.
    int holding(const cpu_state* cpu) const {
        for (uint32_t m = same & ~(1u << cur); m; m &= m - 1)
            if (run_entry_holds(cpu, t[__builtin_ctz(m)].entry)) return __builtin_ctz(m);
        return -1;
    }
};

// The run from pc (RAM offset off), as far as the kinds, the timing and the page allow,
// and at most `most` instructions, its timing from the entry state in cpu.
void decode(Run& e, const cpu_state* cpu, uint32_t pc, uint32_t off, uint32_t most);
// The run, its words as decoded, made to hold for the entry state in cpu: another timing
// of its own taken where that holds for it (false), else decoded again (true) in place of
// the one selected longest ago, those it has kept where the run comes out the same.
bool retime(Run& e, const cpu_state* cpu, uint32_t pc, uint32_t off);

}  // namespace interp_detail
#endif
