// Decoding a run: its words' kinds, its timing from the entry state, its end and what
// run_loop may do with it.
#include "core/interp/interp_run_record.h"

#include <algorithm>
#include <cstring>

namespace interp_detail {
namespace {

uint32_t decodes;  // a decode's serial

bool decode_insn(uint32_t w, Insn* x) {
    const uint32_t op = w >> 26, rs = (w >> 21) & 31, rt = (w >> 16) & 31, rd = (w >> 11) & 31;
    const uint32_t simm = uint32_t(int32_t(int16_t(w & 0xFFFF))), zimm = w & 0xFFFF;
    *x = Insn{kNop, uint8_t(rd), uint8_t(rs), uint8_t(rt), (w >> 6) & 31};
    if (op == 0) {
        static const uint8_t kSpecial[64] = {
            kSll, 0, kSrl, kSra, kSllv, 0, kSrlv, kSrav, 0, 0, 0, 0, 0, 0, 0, 0,
            kMfhi, kMthi, kMflo, kMtlo, 0, 0, 0, 0, kMult, kMultu, kDiv, kDivu, 0, 0, 0, 0,
            kAdd, kAdd, kSub, kSub, kAnd, kOr, kXor, kNor, 0, 0, kSlt, kSltu, 0, 0, 0, 0,
        };
        const uint32_t f = w & 63;
        if (!plain_op(w) || (!kSpecial[f] && f != 0)) return false;
        // The HI/LO kinds act beside their register (a wait with rd 0 still waits).
        x->kind = rd || is_hilo(kSpecial[f]) ? kSpecial[f] : uint8_t(kNop);
        return true;
    }
    x->d = uint8_t(rt);
    switch (op) {
    case 8: case 9: x->kind = kAddi, x->imm = simm; break;
    case 10: x->kind = kSlti, x->imm = simm; break;
    case 11: x->kind = kSltiu, x->imm = simm; break;
    case 12: x->kind = kAndi, x->imm = zimm; break;
    case 13: x->kind = kOri, x->imm = zimm; break;
    case 14: x->kind = kXori, x->imm = zimm; break;
    case 15: x->kind = kLui, x->imm = zimm << 16; break;
    case 32: x->kind = kLb, x->imm = simm; return true;
    case 33: x->kind = kLh, x->imm = simm; return true;
    case 34: x->kind = kLwl, x->imm = simm; return true;
    case 35: x->kind = kLw, x->imm = simm; return true;
    case 38: x->kind = kLwr, x->imm = simm; return true;
    case 36: x->kind = kLbu, x->imm = simm; return true;
    case 37: x->kind = kLhu, x->imm = simm; return true;
    case 40: x->kind = kSb, x->imm = simm; return true;
    case 41: x->kind = kSh, x->imm = simm; return true;
    case 42: x->kind = kSwl, x->imm = simm; return true;
    case 43: x->kind = kSw, x->imm = simm; return true;
    case 46: x->kind = kSwr, x->imm = simm; return true;
    default: return false;  // the merging loads and stores, and what is not plain
    }
    if (!rt) x->kind = kNop;
    return true;
}

// A branch or jump that ends a run with its slot: the conditional branches, J, JR, JAL
// and JALR linking ra (whose calls the block loop makes).
// imm: the target, or none for JR and JALR.
bool decode_branch(uint32_t w, uint32_t pc, Insn* x) {
    const uint32_t op = w >> 26, rs = (w >> 21) & 31, rt = (w >> 16) & 31;
    *x = Insn{kNop, 0, uint8_t(rs), uint8_t(rt), pc + 4 + (uint32_t(int32_t(int16_t(w & 0xFFFF))) << 2)};
    switch (op) {
    case 0:  // without other fields
        if ((w & 0x1FFFFF) == 8) x->kind = kJr;
        else if ((w & 0x1FFFFF) == ((31u << 11) | 9)) x->kind = kJalr;
        else return false;
        return true;
    case 1:
        if (rt > 1) return false;
        x->kind = rt ? kBgez : kBltz;
        return true;
    case 2: case 3:
        x->kind = op == 2 ? kJ : kJal;
        x->imm = ((pc + 4) & 0xF0000000u) | ((w & 0x3FFFFFF) << 2);
        return true;
    case 4: x->kind = kBeq; return true;
    case 5: x->kind = kBne; return true;
    case 6: x->kind = kBlez; return rt == 0;
    case 7: x->kind = kBgtz; return rt == 0;
    default: return false;
    }
}

// The timing step of x, the run's k-th instruction (word w): loads the run found reading
// the interrupt registers take their kind and the I/O access's 3 cycles. A run reading
// those takes no HI/LO kind (its charge is made on the way). A HI/LO wait's stall runs
// down the counter its step left: one with a counter left pending ends the run (*last),
// which its fast form then runs down at its end.
bool sim_insn(RunTimingSim& sim, const Run& e, Insn& x, uint32_t w, uint32_t k, bool* last) {
    if (is_hilo(x.kind)) {
        if (e.irq || !sim.step(insn_named_regs(w))) return false;
        int v = 0;
        if (is_wait(x.kind) && !sim.counter(sim.consume, &v)) return false;
        *last = v != 0;
        return true;
    }
    if (!is_load(x.kind)) return sim.step(insn_named_regs(w));
    if (e.irq >> k & 1) x.t = x.kind, x.kind = kIrq;
    return sim.load(x.d, 1u << x.s, x.kind == kIrq ? 3u : RunTimingSim::kRamAccess);
}

}  // namespace

// Out of line: run_decoded's hot road stays small.
__attribute__((noinline)) void decode(Run& e, const cpu_state* cpu, uint32_t pc, uint32_t off, uint32_t most) {
    e.pc = pc;
    e.off = off;
    e.n = 0;
    e.noted = 0;
    e.lines_seen = 0;
    e.via = 0;
    RunTimes& times = e.times();
    times.from = times.to = nullptr;
    times.serial = ++decodes;
    e.same = uint8_t(1u << e.cur);
    e.loads = e.stores = false;
    const uint32_t limit = std::min(most, ((pc | 0xFFC) - pc) >> 2);  // never the page's last word
    const uint8_t* ram = mem_fast_path.ram + off;
    RunTimingSim sim(cpu);
    uint32_t i = 0;
    bool branch = false, ended_by_wait = false;
    for (; i < limit && !branch; ++i) {
        uint32_t w;
        std::memcpy(&w, ram + 4 * i, 4);
        e.words[i] = w;
        Insn x;
        if (!decode_insn(w, &x)) {
            // A branch with a plain slot before the page's last word ends the run.
            if (i + 1 >= limit || !decode_branch(w, pc + 4 * i, &x)) break;
            uint32_t slot;
            std::memcpy(&slot, ram + 4 * (i + 1), 4);
            Insn y;
            const RunTimingSim before = sim;
            if (!decode_insn(slot, &y) || !sim.step(insn_named_regs(w))) {
                sim = before;
                break;
            }
            times.upto[i] = sim.cycles;
            bool last = false;
            if (!sim_insn(sim, e, y, slot, i + 1, &last)) {
                sim = before;
                break;
            }
            times.upto[i + 1] = sim.cycles;
            e.words[i + 1] = slot;
            e.ins[i] = x;
            e.ins[i + 1] = y;
            e.loads |= is_load(y.kind);
            e.stores |= is_store(y.kind);
            branch = true;
            ++i;
            continue;
        }
        const RunTimingSim before = sim;
        bool last = false;
        if (!sim_insn(sim, e, x, w, i, &last)) {
            sim = before;
            break;
        }
        times.upto[i] = sim.cycles;
        e.ins[i] = x;
        e.loads |= is_load(x.kind);
        e.stores |= is_store(x.kind);
        if (last) {  // the word after it is not read
            ended_by_wait = true;
            ++i;
            break;
        }
    }
    e.branch = branch;
    e.checked = i < limit && !branch && !ended_by_wait ? i + 1 : i;
    e.merges = false;
    e.waits = 0;
    e.stall_most = 0;
    for (uint32_t k = 0; k < i; ++k) {
        const uint8_t kind = e.ins[k].kind;
        e.merges |= kind == kSwl || kind == kSwr;
        e.waits += is_wait(kind);
        if (is_hilo(kind) && !is_wait(kind) && kind != kMthi && kind != kMtlo) e.stall_most += DIV_LATENCY;
    }
    e.wait_last = i && is_wait(e.ins[i - 1].kind);
    if (!e.waits) e.stall_most = 0;
    e.other_next = i < limit && !branch && !ended_by_wait && !plain_op(e.words[i]);
    // No run here: its pc is noted for run_plain, which takes exact steps there unasked
    // (a stale note costs only the fast form).
    // A branch with its slot alone is one too: its step is the costly kind.
    const bool none = i < kMinRun && !(branch && i == 2);
    run_none_at[run_slot(pc)] = none ? pc : 0;
    if (none) return;
    e.n = i;
    e.ins[i] = Insn{!branch ? kEnd : is_call(e.ins[i - 2].kind) ? kEndCall : kEndBranched, 0, 0, 0, 0};
    times.entry = sim.entry;
    times.cycles = e.cycles = sim.cycles;
    std::memcpy(e.upto, times.upto, sizeof e.upto);
    times.lp32_entry_last = sim.lp[32] == RunTimingSim::kEntryLast;
    for (uint32_t k = 0; k < 33; ++k) {
        times.keep[k] = sim.lp[k] < 0 ? 0xFF : 0;
        times.value[k] = sim.lp[k] < 0 ? 0 : uint8_t(sim.lp[k]);
    }
    const uint8_t fields[3] = {uint8_t(sim.consume), uint8_t(sim.prev), uint8_t(sim.pending)};
    for (uint32_t k = 0; k < 3; ++k) times.keep[kConsumeByte + k] = 0, times.value[kConsumeByte + k] = fields[k];
    for (uint32_t b = 0; b < 4; ++b) {
        times.keep[kLastByte + b] = sim.last_known ? 0 : 0xFF;
        times.value[kLastByte + b] = sim.last_known ? uint8_t(sim.last >> 8 * b) : 0;
    }
    for (uint32_t k = 0; k < i; ++k) e.tags[k] = pc + 4 * k;
    // A pass run_loop takes that stops is cut there as run_decoded cuts it, but one of a
    // run reading the interrupt registers, which is taken back for the stretch to take
    // again (a held read is not the road's): that one has written only registers until
    // such a read (which counts and brings the serial port up to date): no store, and
    // nothing that may stop after the read.
    e.loopable = branch && !is_call(e.ins[i - 2].kind) && !(e.irq && e.stores) && !e.wait_last;
    bool read = false, wrote = false;
    e.undo = false;
    for (uint32_t k = 0; k < i && e.irq; ++k) {
        const uint8_t kind = e.ins[k].kind;
        const bool may_stop = is_load(kind) || kind == kJr || kind == kJalr;
        if (read && may_stop) e.loopable = false;
        e.undo |= wrote && may_stop;
        read |= kind == kIrq;
        wrote |= kind != kNop && !is_branch(kind);
    }
}

bool retime(Run& e, const cpu_state* cpu, uint32_t pc, uint32_t off) {
    if (const int k = e.holding(cpu); k >= 0) {
        e.select(uint32_t(k));
        return false;
    }
    const uint32_t n = e.n, checked = e.checked, same = e.same;
    const bool other_next = e.other_next;
    uint32_t k = e.cur == 0;
    for (uint32_t i = 0; i < kTimings; ++i)
        if (i != e.cur && (!(same >> i & 1) || (same >> k & 1 && e.picked[i] < e.picked[k]))) k = i;
    e.select(k);
    decode(e, cpu, pc, off, kMaxRun);
    // The same words, kinds and end: the same run but for its timing.
    if (e.n && e.n == n && e.checked == checked && e.other_next == other_next) e.same |= same;
    return true;
}

}  // namespace interp_detail
