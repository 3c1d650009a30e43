// Decoded runs: a straight stretch of plain RAM code (ALU, shifts, LUI, aligned RAM
// loads and stores), decoded once and kept with its words, so a store into it or a new
// image drops it. Its timing is worked out once (interp_run_timing.h) and charged at its
// end under a guard: nothing pending, its cache lines loaded, no deadline within it. A
// load or store that does not reach plain RAM, or a store into the run itself, stops the
// fast form there: the steps before it are taken then, from the state the run found.
#include "core/interp/interp_runs.h"

#include <algorithm>
#include <cstring>

#include "core/bus/io_quiet.h"
#include "core/bus/mem_store_fast.h"
#include "core/cpu/guest_access.h"
#include "core/interp/callret_watch.h"
#include "core/interp/interp_plain.h"
#include "core/interp/interp_run_record.h"
#include "core/interp/interp_run_timing.h"
#include "core/time/sched.h"
#include "core/interp/interp_state.h"
#include "core/interp/interp_step.h"

using namespace interp_detail;

namespace {

Run runs[kRunSlots];

// The n words at a and b agree.
INTERP_HOT bool same_words(const uint32_t* a, const uint8_t* b, uint32_t n) {
    uint64_t diff = 0;
    uint32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        uint64_t x[2], y[2];
        std::memcpy(x, a + i, 16);
        std::memcpy(y, b + 4 * i, 16);
        diff |= (x[0] ^ y[0]) | (x[1] ^ y[1]);
    }
    if (i + 2 <= n) {
        uint64_t x, y;
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + 4 * i, 8);
        diff |= x ^ y;
        i += 2;
    }
    if (i < n) {
        uint32_t y;
        std::memcpy(&y, b + 4 * i, 4);
        diff |= a[i] ^ y;
    }
    return !diff;
}

// The end's fields and cycles, as the steps would have left them, with the HI/LO waits'
// stalls (`last_wait` the last instruction's, which runs down the counter it left); with
// Fields false the cycles alone (a pass after one of the same run, which left the fields
// as this one would).
template <bool Fields = true>
INTERP_HOT void apply_end(cpu_state* cpu, const Run& e, uint32_t charged, uint64_t stalled = 0,
                          uint64_t last_wait = 0) {
    sched_state_t& s = sched_state;
    s.counter += s.deferred + (e.cycles - charged) + stalled;
    s.deferred = 0;
    s.deferred_limit = 0;
    if constexpr (!Fields) return;
    const RunTimes& t = e.times();
    uint8_t* f = delay_fields(cpu);
    const uint8_t entry_last = uint8_t(cpu->last_access_cycles);
    // Sixteen bytes at a time, the last eight apart.
    using Bytes16 = uint64_t __attribute__((vector_size(16), may_alias));
    const auto put = [&](uint32_t i) {
        Bytes16 v;
        std::memcpy(&v, f + i, 16);
        v = (v & *reinterpret_cast<const Bytes16*>(t.keep + i)) | *reinterpret_cast<const Bytes16*>(t.value + i);
        std::memcpy(f + i, &v, 16);
    };
    put(0), put(16);
    const uint64_t v = (word_at(f + 32) & word_at(t.keep + 32)) | word_at(t.value + 32);
    std::memcpy(f + 32, &v, 8);
    if (t.lp32_entry_last) f[32] = entry_last;
    if (e.wait_last && last_wait) {  // mult_wait_stall's run-down
        uint8_t& c = f[f[kConsumeByte]];
        c = last_wait >= c ? 0 : uint8_t(c - last_wait);
    }
}

// The run's words are as decoded.
inline bool unchanged(const Run& e, uint32_t off) { return same_words(e.words, mem_fast_path.ram + off, e.checked); }

// Every word of the run holds its cache line's tag: as when last found so while the tags
// stood as they stand (every change of a tag moves the epoch).
inline bool lines_loaded(Run& e, uint32_t pc) {
    if (e.lines_seen == icache_epoch) return true;
    if (!same_words(e.tags, reinterpret_cast<const uint8_t*>(&icache_tags[(pc >> 2) & 1023u]), e.n)) return false;
    e.lines_seen = icache_epoch;
    return true;
}

// The most cycles the run may take: its HI/LO waits may stall for what its own issues
// add and what was outstanding at its entry.
inline uint64_t most_cycles(const cpu_state* cpu, const Run& e) {
    if (!e.waits) return e.cycles;
    const uint64_t now = sched_now_inline(), ready = cpu->mult_ready_cycle;
    return uint64_t(e.cycles) + e.stall_most + (ready > now ? ready - now : 0);
}

// The rest of the guard: its loads' timing plain and no deadline within it.
inline bool timing_holds(const cpu_state* cpu, const Run& e) {
    const sched_state_t& s = sched_state;
    return (!e.loads || load_timing_plain_ram) && s.counter + s.deferred + most_cycles(cpu, e) < s.deadline;
}

// Loads and stores may take plain RAM at all (what guest_fast_offset and the plain store
// look at beside the address, which nothing inside a run changes).
inline bool memory_plain(const cpu_state* cpu, const Run& e) {
    if (!(e.loads | e.stores)) return true;
    if (!guest_fast_now()) return false;
    return !e.stores || (cpu->write8 == mem_write8 && cpu->write16 == mem_write16 && cpu->write32 == mem_write32 &&
                         (!e.merges || cpu->read32 == mem_read32));
}

// The RAM offset of an aligned access of `width` at a that guest_fast_offset allows.
INTERP_HOT bool ram_offset(uint32_t a, uint32_t width, uint32_t* off) {
    const uint32_t p = a & 0x1FFFFFFFu, mask = mem_fast_path.ram_mask;
    *off = p & mask;
    return !((a & (width - 1)) || a >= 0xC0000000u || p >= MEM_RAM_BUFFER_SIZE || *off > mask - (width - 1));
}

// An aligned load of `width` at a that guest_fast_offset allows, into r[d] (register 0
// stays 0: only loads may name it here, other kinds writing it are decoded as none).
INTERP_HOT bool load(uint32_t a, uint32_t width, bool sign, uint32_t* r, uint32_t d) {
    uint32_t off;
    if (!ram_offset(a, width, &off)) return false;
    const uint32_t w = guest_fast_load(off, width);
    r[d] = !sign ? w : width == 1 ? uint32_t(int32_t(int8_t(w))) : uint32_t(int32_t(int16_t(w)));
    r[0] = 0;
    return true;
}

// A store into the reference image, whose only hook that acts is the code note
// (mem_store_note_only). Out of line: the runs' hot loop stays as it was.
__attribute__((noinline, cold)) bool store_noted(uint32_t a, uint32_t off, uint32_t v, uint32_t width) {
    if (!mem_store_note_only(off)) return false;
    mem_store_hooked(a, off, v, width);
    return true;
}

// The tests of linked that read only what nothing in one run_links call moves but a
// store into the words they compared (the run's words, the game tables and RAM size its
// link is dated by, the pcs known to start none, the memory's plainness and the loads'
// timing): a run passing them is kept as passing for the round, which a store into the
// RAM the kept runs' words span ends (a decode there ends the call too). Each call is a
// round of its own: what runs between calls (the exact steps, a DMA, a state load) may
// change any.
struct Kept {
    uint64_t round = 0;
    uint32_t lo = ~0u, hi = 0;  // the RAM offsets the round's runs span
};
Kept kept;
inline void new_round() { ++kept.round, kept.lo = ~0u, kept.hi = 0; }

// The store the bus would make by its plain path, outside the run: with no hook acting,
// or with the code note alone (store_noted). Linked: run_links' pass, inside a round.
template <bool Linked>
INTERP_HOT bool store(const Run& e, uint32_t a, uint32_t v, uint32_t width) {
    uint32_t off;
    if ((a & (width - 1)) || !mem_store_plain_ok(a, v, width, &off) || (off < e.off + 4 * e.n && off + width > e.off))
        return false;
    if (Linked && off < kept.hi && off + width > kept.lo) new_round();
    if (!mem_store_hooks_quiet(off, width)) return store_noted(a, off, v, width);
    mem_store_commit(a, off, v, width);
    return true;
}

// The cycles a pass of the fast form charged ahead of its end, and the counter before
// (one pass at a time: kept aside from the pass's registers).
struct Charge {
    cpu_state* cpu;
    uint32_t charged;
    uint64_t counter;
    uint32_t deferred, limit;
};
Charge pass;

// The run run_decoded's last call took whole, if it did.
const Run* whole = nullptr;

// The stall of each HI/LO wait of the last pass (one at a time), for the steps taken
// again where it was cut short.
uint64_t pass_waits[kMaxRun];

INTERP_HOT bool irq_value(const Insn x, uint32_t* r, uint32_t v) {
    r[x.d] = x.t == kLb ? uint32_t(int32_t(int8_t(v))) : x.t == kLh ? uint32_t(int32_t(int16_t(v))) : v;
    r[0] = 0;
    return true;
}

// A load of I_STAT or I_MASK as the step makes it while nothing is due: its read finds
// the counter charged up to the load's end. Held: a pass run_loop's test let go after a
// pass that read there, with the serial port's update not armed: the read reads no time,
// so nothing is charged on the way, and what the bus's test found but the address stands.
template <bool Held>
INTERP_HOT bool irq_load(const Run& e, const Insn x, uint32_t* r, uint32_t a, uint32_t k) {
    Charge& c = pass;
    const uint32_t width = load_width(x.t);
    if constexpr (Held) {
        // io_irq_load's address test (written out there, where generated polls inline it)
        if (a >= 0xC0000000u || (a & (0x1FFFFFF8u | (width - 1))) != 0x1F801070u) return false;
        return irq_value(x, r, io_irq_load_value(a, width));
    }
    if (!io_irq_load(c.cpu, a, width)) return false;
    sched_state_t& s = sched_state;
    if (!c.charged) c.counter = s.counter, c.deferred = s.deferred, c.limit = s.deferred_limit;
    s.counter += s.deferred + (e.upto[k] - c.charged);
    s.deferred = 0;
    s.deferred_limit = 0;
    c.charged = e.upto[k];
    return irq_value(x, r, io_irq_load_value(a, width));
}

// The steps the exact road takes for the run's first k instructions, from the state the
// run found (its cache lines loaded, nothing due within it).
void steps_before(cpu_state* cpu, const Run& e, uint32_t k) {
    for (uint32_t i = 0; i < k; ++i) {
        const Insn& x = e.ins[i];
        note_executed(e.off + 4 * i);
        if (x.kind == kIrq) {
            plain_load_delay_inline(cpu, x.d, 1u << x.s, 3u);
        } else if (is_load(x.kind)) {
            ram_load_delay_inline(cpu, 0, load_width(x.kind), x.d, 1u << x.s);
        } else {
            plain_step(cpu, named_regs_of(e.words[i]));
            // HI and LO are as the pass left them; its stalls are the time it took.
            if (is_wait(x.kind) && pass_waits[i]) mult_wait_stall(cpu, pass_waits[i]);
        }
    }
}

inline void note_run(Run& e) {
    if (e.noted == executed_clears + 1) return;
    e.noted = executed_clears + 1;
    const uint32_t bit = e.off >> 2, k = bit >> 5, sh = bit & 31;
    const uint64_t want = ((uint64_t(1) << e.n) - 1) << sh;
    uint64_t have = executed_words[k];
    if (sh + e.n > 32) have |= uint64_t(executed_words[k + 1]) << 32;
    if ((have & want) == want) return;
    for (uint32_t i = 0; i < e.n; ++i) note_executed(e.off + 4 * i);
}

// The end of a leaves the bytes entry reads as it wants them, for any state a's own entry
// test lets in: those a writes are its end's values, those it keeps are what that test
// compares where it does (and counter 32, where taken from the entry's last cycles, so too).
bool end_fixes(const Run& a, const RunEntry& entry) {
    if (a.wait_last) return false;  // its end's counter turns with its stall
    const RunTimes& t = a.times();
    uint64_t off = 0;
    for (uint32_t i = 0; i < kDelayBytes; i += 8) {
        uint64_t m = word_at(entry.mask + i);
        if (i == 32 && t.lp32_entry_last) m &= ~uint64_t(0xFF);  // counter 32, below
        const uint64_t kept = word_at(t.keep + i), tested = word_at(t.entry.mask + i);
        const uint64_t known = ~kept | tested, v = word_at(t.value + i) | (kept & word_at(t.entry.want + i));
        off |= (m & ~known) | ((v & m) ^ word_at(entry.want + i));
    }
    if (t.lp32_entry_last && entry.mask[32])
        off |= uint64_t(!t.entry.mask[kLastByte]) | uint64_t(t.entry.want[kLastByte] ^ entry.want[32]);
    static_assert(kDelayBytes == 40, "counter 32 is the low byte of the last word");
    return !off;
}

// The run leaves the quiet test's first part and the modes as it found them.
inline bool quiet_run(const Run& e) { return !e.irq && e.cycles; }

// The tests Kept keeps for e at target (its page's date but the epoch asked before).
__attribute__((noinline)) bool keep_round(Run& e, const cpu_state* cpu, uint32_t target, uint32_t tables, uint32_t mask) {
    if (e.road.tables != tables || e.road.mask != mask || run_none(target) || !unchanged(e, e.off) ||
        (e.loads && !load_timing_plain_ram) || !memory_plain(cpu, e))
        return false;
    e.round = kept.round;
    kept.lo = std::min(kept.lo, e.off);
    kept.hi = std::max(kept.hi, e.off + 4 * e.checked);
    return true;
}

// The run at target is linked for the stretch from there, entered from a (the run whole
// took), by a call or not, at the block's count `upto`: its road's dates stand, its words,
// its guard and its entry test hold (the last asked only where a leaves it open). One
// reading the interrupt registers is never linked (run_decoded; its decode drops the
// link): its pass may move the deadline, which the stretch going on after it reads from
// before it.
INTERP_HOT bool linked(Run& e, Run& a, const cpu_state* cpu, uint32_t target, bool call, uint64_t upto, uint32_t ret,
                       uint32_t tables, uint32_t mask) {
    // The stretch's stop (road_stop) past e's end: the block's guard and the word before
    // the return, but never its page's last word (its decode stopped before it).
    if (e.pc != target || !(e.via & (call ? kViaCall : kViaBranch)) || e.road.epoch != mem_code_epoch() ||
        upto + e.n >= INTERP_GUARD_LIMIT || ret - 4 - target < 4 * e.n)
        return false;
    if (e.round != kept.round && !keep_round(e, cpu, target, tables, mask)) return false;
    const sched_state_t& s = sched_state;
    if (s.counter + s.deferred + most_cycles(cpu, e) >= s.deadline || !lines_loaded(e, target)) return false;
    // Whether a's end fixes e's entry test, kept on both sides (a run returned to from
    // several, a jump table's run going to several).
    RunTimes &et = e.times(), &at = a.times();
    bool fixed;
    if (et.from == &a && et.from_serial == at.serial) {
        fixed = et.fixed;
    } else if (at.to == &e && at.to_serial == et.serial) {
        fixed = at.to_fixed;
    } else {
        fixed = end_fixes(a, et.entry);
        et.from = &a, et.from_serial = at.serial, et.fixed = fixed;
        at.to = &e, at.to_serial = et.serial, at.to_fixed = fixed;
    }
    if (fixed || run_entry_holds(cpu, et.entry)) return true;
    // Entered in a state another of its timings holds for: that one, its deadline asked again.
    const int k = e.holding(cpu);
    if (k < 0) return false;
    e.select(uint32_t(k));
    return s.counter + s.deferred + most_cycles(cpu, e) < s.deadline;
}

// The run in pc's slot, its address held as found: else the compiler works it out again
// from the slot at each use, and the walk's registers are too few for that.
inline Run& run_at(uint32_t pc) {
    Run* e = &runs[run_slot(pc)];
    asm("" : "+r"(e));  // how it was found, out of the compiler's sight
    return *e;
}

// run_links' walk from run to run: the block's count before the last run taken, where
// that one started, and what the walk reads once.
struct Walk {
    const BlockRoad& road;
    uint64_t used;
    uint32_t start;
    const uint32_t tables, mask;
    Run* at = nullptr;  // the run taken last
    bool ticked = false;
};

// The run linked on from a, taken whole and closed by its branch or call (`closing`,
// cpu->pc where it went, `last` its count as the stretch counts it), the road's own steps
// to it taken (the call's count, the checkpoint's): null, nothing done, where none is.
INTERP_HOT Run* link_on(cpu_state* cpu, Walk& w, Run& a, RunEnd closing, uint32_t last) {
    const uint32_t target = cpu->pc, ret = w.road.ret;
    const bool call = closing == kRunCall;
    const uint64_t upto = w.used + last + call;
    // run_plain's own part of the road's tests (a run on itself is run_loop's).
    Run& e = run_at(target);
    // Where shard code may begin, the block loop asks the overlay loader first (as follow does).
    if (target == w.start || target == ret || !sched_quiet_period_clear(1) || !game_entry_settled ||
        (overlay_marked && !w.road.game && overlay_marked(target)) ||
        !linked(e, a, cpu, target, call, upto, ret, w.tables, w.mask))
        return nullptr;
    // The memory log's tick sets what it sets once: nothing on the walk moves what it reads.
    w.used = upto;
    I.c.insns_run += call;
    I.last_slice_mark = I.c.insns_run;
    if (!w.ticked) memlog_slice_tick(), w.ticked = true;
    sched_quiet_count();
    w.start = target;
    w.at = &e;
    e.refusals = 0;
    return &e;
}

// One pass of the fast form over the run: true with *got the count run_decoded returns,
// else false where it must leave (at the *got-th instruction, nothing done there).
// Irq: the run has loads of the interrupt registers (else its kinds lack them); Held: as
// for irq_load (its whole charge at its end). Linked: run_links' walk, going on from the
// run's end to the run linked on from there, pass after pass (its stores inside a round,
// as for store; w->at the last run taken). Each instruction goes straight on to the next
// one's kind; out of line, for its own registers.
template <bool Irq, bool Fields = true, bool Held = false, bool Linked = false>
__attribute__((noinline)) bool pass_over(cpu_state* cpu, Run& first, uint32_t /*pc: first.pc*/, RunEnd* how,
                                         uint32_t* got, Walk* w = nullptr) {
    static const void* const go[] = {
        &&nop, &&sll, &&srl, &&sra, &&sllv, &&srlv, &&srav, &&add, &&sub, &&and_, &&or_, &&xor_, &&nor, &&slt,
        &&sltu, &&addi, &&slti, &&sltiu, &&andi, &&ori, &&xori, &&lui, &&mult, &&multu, &&div, &&divu, &&mthi,
        &&mtlo, &&mfhi, &&mflo, &&lb, &&lbu, &&lh, &&lhu, &&lw, &&lwl, &&lwr, &&irq, &&sb, &&sh, &&sw, &&swl, &&swr,
        &&beq, &&bne, &&blez, &&bgtz, &&bltz, &&bgez, &&j, &&jr, &&jal, &&jalr, &&end, &&end_branched,
        &&end_call,
    };
    static_assert(sizeof go / sizeof *go == kEndCall + 1, "a label for each kind");
    if constexpr (Irq) pass.cpu = cpu, pass.charged = 0;
    uint32_t* __restrict r = cpu->r;
    Run* e = &first;
    const Insn* x = e->ins;
    // The branch reads its registers before its slot runs; a slot the fast form cannot
    // take leaves both to the exact steps. A JAL's link is written before its slot, which
    // may read it.
    bool taken = true;
    uint32_t target = 0, ra = 0;
    // The HI/LO waits' stalls so far, and the last one's; the time at the k-th
    // instruction's end (the charge is made at the run's end, unscaled).
    uint64_t stalled = 0, last_wait = 0;
    const auto at = [&](const Insn* i) { return sched_now_inline() + e->upto[i - e->ins] + stalled; };
    goto *go[x->kind];
nop: goto *go[(++x)->kind];
sll: r[x->d] = r[x->t] << x->imm; goto *go[(++x)->kind];
srl: r[x->d] = r[x->t] >> x->imm; goto *go[(++x)->kind];
sra: r[x->d] = uint32_t(int32_t(r[x->t]) >> x->imm); goto *go[(++x)->kind];
sllv: r[x->d] = r[x->t] << (r[x->s] & 31); goto *go[(++x)->kind];
srlv: r[x->d] = r[x->t] >> (r[x->s] & 31); goto *go[(++x)->kind];
srav: r[x->d] = uint32_t(int32_t(r[x->t]) >> (r[x->s] & 31)); goto *go[(++x)->kind];
add: r[x->d] = r[x->s] + r[x->t]; goto *go[(++x)->kind];  // ADD as ADDU, as the one-instruction step
sub: r[x->d] = r[x->s] - r[x->t]; goto *go[(++x)->kind];
and_: r[x->d] = r[x->s] & r[x->t]; goto *go[(++x)->kind];
or_: r[x->d] = r[x->s] | r[x->t]; goto *go[(++x)->kind];
xor_: r[x->d] = r[x->s] ^ r[x->t]; goto *go[(++x)->kind];
nor: r[x->d] = ~(r[x->s] | r[x->t]); goto *go[(++x)->kind];
slt: r[x->d] = int32_t(r[x->s]) < int32_t(r[x->t]); goto *go[(++x)->kind];
sltu: r[x->d] = r[x->s] < r[x->t]; goto *go[(++x)->kind];
addi: r[x->d] = r[x->s] + x->imm; goto *go[(++x)->kind];
slti: r[x->d] = int32_t(r[x->s]) < int32_t(x->imm); goto *go[(++x)->kind];
sltiu: r[x->d] = r[x->s] < x->imm; goto *go[(++x)->kind];
andi: r[x->d] = r[x->s] & x->imm; goto *go[(++x)->kind];
ori: r[x->d] = r[x->s] | x->imm; goto *go[(++x)->kind];
xori: r[x->d] = r[x->s] ^ x->imm; goto *go[(++x)->kind];
lui: r[x->d] = x->imm; goto *go[(++x)->kind];
lb: if (!load(r[x->s] + x->imm, 1, true, r, x->d)) goto left; goto *go[(++x)->kind];
lbu: if (!load(r[x->s] + x->imm, 1, false, r, x->d)) goto left; goto *go[(++x)->kind];
lh: if (!load(r[x->s] + x->imm, 2, true, r, x->d)) goto left; goto *go[(++x)->kind];
lhu: if (!load(r[x->s] + x->imm, 2, false, r, x->d)) goto left; goto *go[(++x)->kind];
lw: if (!load(r[x->s] + x->imm, 4, false, r, x->d)) goto left; goto *go[(++x)->kind];
mult: cpu->mult_ready_cycle = at(x) + multiply(cpu, r[x->s], r[x->t], true); goto *go[(++x)->kind];
multu: cpu->mult_ready_cycle = at(x) + multiply(cpu, r[x->s], r[x->t], false); goto *go[(++x)->kind];
div: cpu->mult_ready_cycle = at(x) + divide(cpu, r[x->s], r[x->t], true); goto *go[(++x)->kind];
divu: cpu->mult_ready_cycle = at(x) + divide(cpu, r[x->s], r[x->t], false); goto *go[(++x)->kind];
mthi: cpu->hi = r[x->s]; goto *go[(++x)->kind];
mtlo: cpu->lo = r[x->s]; goto *go[(++x)->kind];
mfhi: mflo: {
    // mult_wait_ready's road: the issuing instruction's own cycle covers one.
    const uint64_t now = at(x), ready = cpu->mult_ready_cycle;
    last_wait = 0;
    if (ready == now + 1) cpu->mult_ready_cycle = now;
    else if (ready > now) last_wait = ready - now;
    stalled += last_wait;
    pass_waits[x - e->ins] = last_wait;
    r[x->d] = x->kind == kMfhi ? cpu->hi : cpu->lo;
    r[0] = 0;
    goto *go[(++x)->kind];
}
lwl: lwr: {
    const uint32_t a = r[x->s] + x->imm;
    uint32_t off;
    if (!ram_offset(a & ~3u, 4, &off)) goto left;
    const uint32_t m = guest_fast_load(off, 4);
    r[x->d] = x->kind == kLwl ? guest_merge_lwl(r[x->d], m, a) : guest_merge_lwr(r[x->d], m, a);
    r[0] = 0;
    goto *go[(++x)->kind];
}
irq:
    if constexpr (Irq) {
        if (irq_load<Held>(*e, *x, r, r[x->s] + x->imm, uint32_t(x - e->ins))) goto *go[(++x)->kind];
    }
    goto left;
sb: if (!store<Linked>(*e, r[x->s] + x->imm, r[x->t] & 0xFF, 1)) goto left; goto stored;
sh: if (!store<Linked>(*e, r[x->s] + x->imm, r[x->t] & 0xFFFF, 2)) goto left; goto stored;
sw: if (!store<Linked>(*e, r[x->s] + x->imm, r[x->t], 4)) goto left; goto stored;
swl: swr: {
    const uint32_t a = r[x->s] + x->imm;
    uint32_t off;
    if (!ram_offset(a & ~3u, 4, &off)) goto left;
    const uint32_t m = guest_fast_load(off, 4);
    const uint32_t v = x->kind == kSwl ? guest_merge_swl(m, r[x->t], a) : guest_merge_swr(m, r[x->t], a);
    if (!store<Linked>(*e, a & ~3u, v, 4)) goto left;
    goto stored;
}
stored: last_store_pc = e->pc + 4 * uint32_t(x - e->ins); goto *go[(++x)->kind];
beq: taken = r[x->s] == r[x->t], target = x->imm; goto *go[(++x)->kind];
bne: taken = r[x->s] != r[x->t], target = x->imm; goto *go[(++x)->kind];
blez: taken = int32_t(r[x->s]) <= 0, target = x->imm; goto *go[(++x)->kind];
bgtz: taken = int32_t(r[x->s]) > 0, target = x->imm; goto *go[(++x)->kind];
bltz: taken = int32_t(r[x->s]) < 0, target = x->imm; goto *go[(++x)->kind];
bgez: taken = int32_t(r[x->s]) >= 0, target = x->imm; goto *go[(++x)->kind];
j: target = x->imm; goto *go[(++x)->kind];
jal: ra = r[31], r[31] = e->pc + 4 * uint32_t(x - e->ins) + 8, target = x->imm; goto *go[(++x)->kind];
jr:
    target = r[x->s];
    if (target & 3) goto left;  // the address error is the exact step's
    goto *go[(++x)->kind];
jalr: {
    // The target read before the link; a call the register-call watch records is the
    // exact step's.
    const uint32_t at_pc = e->pc + 4 * uint32_t(x - e->ins);
    target = r[x->s];
    if ((target & 3) || callret_watched(at_pc)) goto left;
    ra = r[31], r[31] = at_pc + 8;
    goto *go[(++x)->kind];
}
end: {
    const uint32_t n = uint32_t(x - e->ins);
    apply_end<Fields>(cpu, *e, Irq ? pass.charged : 0, stalled, last_wait);
    note_run(*e);
    I.c.insns_run += n;
    *how = e->other_next ? kRunOther : kRunMore;
    return *got = n, true;
}
end_branched: {
    const uint32_t n = uint32_t(x - e->ins);
    cpu->pc = taken ? target : e->pc + 4 * n;
    apply_end<Fields>(cpu, *e, Irq ? pass.charged : 0, stalled, last_wait);
    note_run(*e);
    I.c.insns_run += n;
    if constexpr (Linked) {
        Run* next;
        if (e->cycles && (next = link_on(cpu, *w, *e, kRunBranched, n - 2))) {
            e = next, x = e->ins, taken = true, stalled = last_wait = 0;
            goto *go[x->kind];
        }
    }
    *how = kRunBranched;
    return *got = n - 1, true;  // the slot is its branch's
}
end_call: {
    const uint32_t n = uint32_t(x - e->ins);
    cpu->pc = target;
    apply_end<Fields>(cpu, *e, Irq ? pass.charged : 0, stalled, last_wait);
    note_run(*e);
    // The call is the block loop's, and so is the JAL's count after it.
    I.c.insns_run += n - 1;
    if constexpr (Linked) {
        Run* next;
        if (e->cycles && (next = link_on(cpu, *w, *e, kRunCall, n - 2))) {
            e = next, x = e->ins, taken = true, stalled = last_wait = 0;
            goto *go[x->kind];
        }
    }
    *how = kRunCall;
    return *got = n - 2, true;
}
left: {
    // At the i-th, nothing done there (a slot with its branch).
    uint32_t i = uint32_t(x - e->ins);
    if (e->branch && i == e->n - 1) {
        --i;
        if (is_call(e->ins[i].kind)) r[31] = ra;
    }
    return *got = i, false;
}
}

// The run at pc cut short at its i-th instruction, where the fast form left (cold).
__attribute__((noinline, cold)) uint32_t cut_short(cpu_state* cpu, Run& e, uint32_t pc, uint32_t off, uint32_t i,
                                                   RunEnd* how) {
    uint32_t* const r = cpu->r;
    // A run that meets a device or its own code there is cut short at that point: the
    // exact step takes the instruction, and the next run starts after it. A load found
    // reading the interrupt registers, or no longer, turns its kind for the next passes
    // (a bounded number of times), the run going on past it while it reads them.
    // The cut is worked out from the entry state, which the fast form has not touched
    // but for the cycles it charged, taken back.
    if (e.irq && pass.charged) {
        sched_state.counter = pass.counter;
        sched_state.deferred = pass.deferred;
        sched_state.deferred_limit = pass.limit;
    }
    uint32_t most = i;
    if (const Insn x = e.ins[i]; is_load(x.kind) && x.kind != kLwl && x.kind != kLwr) {
        const uint8_t kind = x.kind == kIrq ? x.t : x.kind;
        const bool irq = io_irq_load(cpu, r[x.s] + x.imm, load_width(kind));
        if (irq != bool(e.irq >> i & 1) && e.irq_turns < kIrqTurns) {
            e.irq ^= 1u << i;
            ++e.irq_turns;
        }
        if (irq && (e.irq >> i & 1)) most = kMaxRun;
    }
    // The steps of the run as the fast form took it: its decode for the new verdict may
    // end sooner (a run reading I_STAT takes no HI/LO kind).
    const Run taken = e;
    decode(e, cpu, pc, off, most);
    steps_before(cpu, taken, i);
    I.c.insns_run += i;
    *how = i ? kRunLeft : kRunRefused;
    return i;
}

// The run e at pc past its guard, in its fast form, cut short where that cannot go on.
INTERP_HOT uint32_t take(cpu_state* cpu, Run& e, uint32_t pc, uint32_t off, RunEnd* how) {
    e.refusals = 0;
    uint32_t got;
    if (e.irq ? pass_over<true>(cpu, e, pc, how, &got) : pass_over<false>(cpu, e, pc, how, &got)) {
        whole = &e;
        return got;
    }
    return cut_short(cpu, e, pc, off, got, how);
}

// The road's tests found true on the way to e, by `via`, as dated now.
void note_road(Run& e, uint32_t via) {
    const CodeDate now = code_date();
    if (e.road != now) e.road = now, e.via = 0;
    e.via |= via;
}

}  // namespace

namespace interp_detail {

uint32_t run_none_at[kRunSlots];

void runs_reset() {
    for (Run& e : runs) e = Run{};
    std::memset(run_none_at, 0, sizeof run_none_at);
    whole = nullptr;
    new_round();
}

__attribute__((flatten)) uint32_t run_decoded(cpu_state* cpu, uint32_t pc, uint32_t stop, RunEnd* how, bool again,
                                              uint32_t via) {
    const uint32_t off = phys(pc) & mem_fast_path.ram_mask;
    Run& e = run_at(pc);
    // The run the last call took whole, again with nothing between that could write its
    // words or load a cache line: what it compared stands (a loop's pass after pass).
    bool stands = again && whole == &e && e.pc == pc && e.off == off;
    whole = nullptr;
    if (!stands && (e.pc != pc || e.off != off || !unchanged(e, off))) {
        e.refusals = e.redecodes = e.irq_turns = 0;
        e.irq = 0;
        decode(e, cpu, pc, off, kMaxRun);
    } else if (e.n && !run_entry_holds(cpu, e.times().entry)) {
        // Entered from another state: a timing it keeps for that one, else worked out
        // again for it, up to a bound within a span (a run entered from more states than
        // it keeps timings for, by turns, is left to the exact steps; one now and then
        // over a long run is not).
        stands = false;
        if (retime(e, cpu, pc, off)) {
            const uint64_t now = sched_now();
            if (now - e.redecoded_from > kRedecodeSpan) {
                e.redecoded_from = now;
                e.redecodes = 0;
            }
            if (++e.redecodes >= kRedecodes) run_none_at[run_slot(pc)] = pc;
        }
    }
    const uint32_t n = e.n;
    *how = kRunNone;
    if (!n || stop - pc < 4 * n) return 0;
    // Only a first word the road's test passes for any registers is linked to, and no run
    // reading the interrupt registers (its bits turn only with a decode, which drops this).
    const uint32_t op = e.words[0] >> 26;
    if (via && !e.irq && (op < 32 || (op <= 37 && op != 34))) note_road(e, via);
    *how = kRunRefused;
    if (!timing_holds(cpu, e) || !(stands || lines_loaded(e, pc)) || !memory_plain(cpu, e)) {
        // One its guard keeps refusing (a load always pending as it starts) is noted as
        // none, so the exact steps take it unasked until it is decoded again.
        if (++e.refusals >= kColdRefusals) run_none_at[run_slot(pc)] = pc;
        return 0;
    }
    return take(cpu, e, pc, off, how);
}

__attribute__((flatten)) uint32_t run_links(cpu_state* cpu, const BlockRoad& road, uint32_t count, RunEnd closing,
                                            uint32_t start, RunEnd* how, uint32_t* got, uint32_t* at) {
    *how = kRunUnlinked;
    if (!whole || !quiet_run(*whole) || road.kernel_entry) return 0;
    // Nothing a pass or a quiet checkpoint does moves the game tables or the RAM size.
    new_round();
    Walk w{road, road.n + count, start, game_tables_generation, mem_fast_path.ram_mask};
    Run* const e = link_on(cpu, w, *const_cast<Run*>(whole), closing, 0);
    if (!e) return 0;
    whole = nullptr;
    uint32_t taken;
    if (pass_over<false, true, false, true>(cpu, *e, e->pc, how, &taken, &w)) whole = w.at;
    else taken = cut_short(cpu, *w.at, w.at->pc, w.at->off, taken, how);
    *got = taken;
    *at = w.at->pc;
    return uint32_t(w.used - road.n - count);
}

// Room for a pass of the run e at pc: within the block's count, the stretch's stop and
// the deadline.
inline bool pass_fits(const cpu_state* cpu, const Run& e, const BlockRoad& road, uint32_t pc, uint32_t count) {
    return road.n + count < INTERP_GUARD_LIMIT && road_stop(road, pc, count) - pc >= 4 * e.n &&
           timing_holds(cpu, e);
}

// run_plain's test of the word its road goes on at, where the run e at pc starts; it
// reads the registers only where that word is a store's (its address).
inline bool word_opens(const cpu_state* cpu, const Run& e, uint32_t pc) {
    const uint32_t w = e.words[0];
    return run_may_start(w, pc) || plain_kind(cpu, w, plain_op(w));
}
inline bool store_first(const Run& e) { return is_store(e.ins[0].kind); }

// After a pass of the loopable run e at pc (taken whole, cpu->pc back at pc): whether
// run_loop's tests before the next pass would all pass as they did before this one,
// where they read only what such a pass leaves as it found it (registers and RAM aside,
// it writes time alone): the road's and the modes' tests, the game entry's check, the
// quiet test's first part, the memory log's slice mark (set the first time). Its stores
// never reach its own words, and a store whose hooks would do more than the code note
// stops it; that note moves the code date, but the page's verdict reads none of what it
// changes (the dirty pages stand). What it moves is tested again: the service slice and
// the room (more than the pass took: the checkpoint is not the last yield's). A save is
// asked for only from a slice or a debug poll, which the passes run neither of. An
// I_STAT read brings the serial port up to date while its update is armed, which may
// raise an interrupt: not then. A run starting with a store has the road's word test
// asked again.
INTERP_HOT bool pass_again(const cpu_state* cpu, const Run& e, const BlockRoad& road, uint32_t pc, uint32_t count) {
    return sched_quiet_period_clear(1) && !(e.irq && *io_quiet_state.sio_armed) && e.cycles &&
           pass_fits(cpu, e, road, pc, count) && (!store_first(e) || word_opens(cpu, e, pc));
}

// The passes from here on, this one first, that pass_again would let go one after
// another, where it has just let this one go (each pass adding `step` to the block's
// count): fewer than that is exact too, the test being asked again after them. What the
// test reads and a pass moves moves by a pass's worth each time: the service slice by
// one, the counter by the run's cycles (nothing deferred after a pass), the block's count
// by step; the rest stands, but a first store's registers.
uint32_t passes_in_a_row(const Run& e, const BlockRoad& road, uint32_t count, uint32_t step) {
    if (slice_quiet.passes_one_by_one || sched_state.deferred || store_first(e) || e.waits) return 1;
    // at least this one: the test let it go
    uint64_t k = sched_quiet_passes(sched_state.counter + e.cycles, e.cycles);
    if (step) {
        // A whole pass left in the stretch's budget at each keeps both the guard's and
        // the stop's tests as they went (the page's and the return's stops stand).
        const uint64_t used = road.n + count + e.n + 1;
        if (used > INTERP_GUARD_LIMIT) return 1;
        k = std::min<uint64_t>(k, (INTERP_GUARD_LIMIT - used) / step + 1);
    }
    return uint32_t(std::min<uint64_t>(k, UINT32_MAX));
}

uint32_t run_loop(cpu_state* cpu, uint32_t pc, BlockRoad& road, uint32_t counted, int* followed, RunEnd* how,
                  uint32_t* got) {
    *followed = 0;
    Run& e = runs[run_slot(pc)];
    if (whole != &e || e.pc != pc || e.off != (phys(pc) & mem_fast_path.ram_mask) || !e.loopable || cpu->pc != pc)
        return 0;
    // A pass leaves the load-delay fields as the one before it did (its end's fields
    // over the same entry), so the entry test's answer stands from the first pass on and
    // the passes write only their cycles; once the game's entry is reached, its check
    // does nothing.
    if (!run_entry_holds(cpu, e.times().entry)) return 0;
    const bool reached = dispatch_game_entry_reached();
    uint32_t added = 0, step = 0, known = 0;  // known: passes pass_again is known to let go
    bool held;
    for (bool after_pass = false;; after_pass = true) {
        const uint32_t count = counted + added;
        held = after_pass && (known || pass_again(cpu, e, road, pc, count));
        if (held) {
            if (!known) known = passes_in_a_row(e, road, count, step);
            --known;
            // The tests below as they would go, from what they found the pass before.
            sched_quiet_count();
            I.last_slice_mark = I.c.insns_run;
        } else {
            // follow's road, its checkpoint told quiet ahead.
            if (!may_follow(pc, road) || !checkpoint_quiet_ahead(cpu, pc)) return added;
            quiet_checkpoint_count();
            if (!reached) {
                game_entry_check(cpu, pc);
                if (dispatch_game_entry_reached()) return *followed = 2, added;
            }
            // run_plain's next stretch at pc, going straight into this run's fast form with
            // its words and lines as the last pass found them (run_decoded's `again`).
            if (!word_opens(cpu, e, pc) || !stretch_opens(pc) || run_none(pc) || !pass_fits(cpu, e, road, pc, count) ||
                !memory_plain(cpu, e))
                return *followed = 1, added;
        }
        // A pass that stops is the one that stretch's run_decoded would take, from the
        // same state, and is cut as take cuts it, for the stretch to go on after it; one
        // reading the interrupt registers is taken back instead (it wrote registers
        // alone), for the stretch to take again and cut where it does.
        uint32_t r[32];
        if (e.undo) std::memcpy(r, cpu->r, sizeof r);
        RunEnd end;
        uint32_t ran;
        const bool passed = !e.irq ? pass_over<false, false>(cpu, e, pc, &end, &ran)
                            : held ? pass_over<true, false, true>(cpu, e, pc, &end, &ran)
                                   : pass_over<true, false>(cpu, e, pc, &end, &ran);
        if (!passed) {
            if (e.undo) std::memcpy(cpu->r, r, sizeof r);
            if (e.irq) return *followed = 1, added;
            whole = nullptr;
            *got = cut_short(cpu, e, pc, e.off, ran, how);
            return *followed = 3, added;
        }
        step = ran - 1;  // as the stretch counts it: up to its branch
        added += step;
        if (cpu->pc != pc) return added;
    }
}

}  // namespace interp_detail
