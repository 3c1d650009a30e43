// One guest instruction inline, where the block loop and the delay slots run it: the
// load-delay wrapper, the timing prologue and the one-line instructions. What moves
// execution or takes more (SPECIAL, REGIMM, branches and jumps, COP0, loads, stores,
// COP2) and the step with per-instruction extras (site tables, widescreen sites,
// tracking, instruction hooks) stay out of line in interp_exec.cpp and interp_mem.cpp.
#ifndef MORVELANT_INTERP_STEP_H
#define MORVELANT_INTERP_STEP_H
#include <cstdint>

#include "core/bus/mem_hooks.h"
#include "core/cpu/cpu_timing.h"
#include "core/cpu/insn_decode.h"
#include "core/cpu/timing_inline.h"
#include "core/dispatch/site_tables.h"
#include "core/interp/interp_state.h"
#include "core/time/sched.h"

#if defined(__GNUC__)
#define INTERP_HOT inline __attribute__((always_inline))
#else
#define INTERP_HOT inline
#endif

namespace interp_detail {

// The kinds a run of plain code may take (interp_plain): SPECIAL shifts, ALU functions
// and the HI/LO ones, the immediate ALU instructions and LUI, loads and stores.
INTERP_HOT bool plain_op(uint32_t w) {
    const uint32_t op = w >> 26;
    if (op == 0) {
        const uint32_t f = w & 63;
        return !(f == 1 || f == 5 || (f >= 8 && f < 16) || (f >= 20 && f < 24) || (f >= 28 && f < 32) ||
                 (f > 39 && f != 42 && f != 43));
    }
    if (op >= 32) return op != 39 && op != 44 && op != 45 && op <= 46;
    return op >= 8 && op <= 15;
}

// The named registers of recent words, by a hash of the word (a word decodes alike
// wherever it is). Bit 0, register 0's, which the timing step never looks at, says
// whether the word is of a plain kind.
struct DecodedWord {
    uint32_t word, regs;
};
INTERP_HOT DecodedWord decode_word(uint32_t w) { return DecodedWord{w, (insn_named_regs(w) & ~1u) | plain_op(w)}; }
extern DecodedWord decoded_words[1024];
INTERP_HOT uint32_t named_regs_of(uint32_t w) {
    DecodedWord& d = decoded_words[(w ^ (w >> 10) ^ (w >> 20)) & 1023];
    if (d.word != w) d = decode_word(w);
    return d.regs;
}

// MULT, MULTU, DIV, DIVU, MFHI, MFLO, MTHI and MTLO (SPECIAL functions 16-19, 24-27)
// after their timing step; s and t the values of rs and rt.
// The products and quotients into HI and LO; the latency until they are ready.
INTERP_HOT uint32_t multiply(cpu_state* cpu, uint32_t s, uint32_t t, bool is_signed) {
    const uint64_t p = is_signed ? uint64_t(int64_t(int32_t(s)) * int64_t(int32_t(t))) : uint64_t(s) * t;
    cpu->lo = uint32_t(p);
    cpu->hi = uint32_t(p >> 32);
    return is_signed ? mult_latency_signed_inline(s) : mult_latency_of(s);
}
INTERP_HOT uint32_t divide(cpu_state* cpu, uint32_t a, uint32_t b, bool is_signed) {
    if (b == 0) {
        cpu->lo = (is_signed && int32_t(a) < 0) ? 1 : 0xFFFFFFFFu;
        cpu->hi = a;
    } else if (is_signed && a == 0x80000000u && b == 0xFFFFFFFFu) {
        cpu->lo = 0x80000000u;
        cpu->hi = 0;
    } else if (is_signed) {
        cpu->lo = uint32_t(int32_t(a) / int32_t(b));
        cpu->hi = uint32_t(int32_t(a) % int32_t(b));
    } else {
        cpu->lo = a / b;
        cpu->hi = a % b;
    }
    return DIV_LATENCY;
}
// MULT, MULTU, DIV, DIVU, MFHI, MFLO, MTHI and MTLO (SPECIAL functions 16-19, 24-27)
// after their timing step; s and t the values of rs and rt.
INTERP_HOT void exec_hilo(cpu_state* cpu, uint32_t w, uint32_t s, uint32_t t) {
    const uint32_t rd = (w >> 11) & 31;
    switch (w & 63) {
    case 16: mult_wait_ready_inline(cpu); if (rd) cpu->r[rd] = cpu->hi; break;
    case 17: cpu->hi = s; break;
    case 18: mult_wait_ready_inline(cpu); if (rd) cpu->r[rd] = cpu->lo; break;
    case 19: cpu->lo = s; break;
    case 24: case 25: mult_set_ready_inline(cpu, multiply(cpu, s, t, (w & 1) == 0)); break;
    default: mult_set_ready_inline(cpu, divide(cpu, s, t, (w & 1) == 0)); break;
    }
}

int32_t exec_special(cpu_state* cpu, uint32_t pc, uint32_t w, uint32_t* next);
int32_t exec_regimm(cpu_state* cpu, uint32_t pc, uint32_t w);
int32_t exec_jump(cpu_state* cpu, uint32_t pc, uint32_t w, uint32_t* next);  // J, JAL, BEQ .. BGTZ
int32_t exec_cop0(cpu_state* cpu, uint32_t pc, uint32_t w);
int32_t step_with_extras(cpu_state* cpu, uint32_t pc, uint32_t word, uint32_t* next);

// A load of ROM or kernel code lands one instruction late: the one pending settles as
// the next instruction `word` runs.
INTERP_HOT void settle_pending_load(cpu_state* cpu, uint32_t word) {
    if (!I.load.pending) return;
    const uint32_t op = word >> 26, rt = (word >> 16) & 31;
    if (I.load.passed || ((op == 34 || op == 38) && rt == I.load.reg)) commit_load(cpu);
    else if (insn_written_reg(word) == I.load.reg) I.load.pending = false;  // the slot's write stands
    else I.load.passed = true;  // this instruction still sees the old value
}

// Whether the load `word` at physical p lands late.
INTERP_HOT bool lands_late(uint32_t p, uint32_t word) {
    const uint32_t op = word >> 26;
    return (in_rom(p) || p < kKernelEnd) && op >= 32 && op <= 38 && ((word >> 16) & 31) != 0;
}

// The late load's value is held back and `old` stays in its register meanwhile.
INTERP_HOT void hold_late_load(cpu_state* cpu, uint32_t reg, uint32_t old) {
    if (cpu->r[reg] == old) return;
    if (I.load.pending && I.load.reg != reg) commit_load(cpu);
    I.load = PendingLoad{true, false, uint8_t(reg), cpu->r[reg]};
    cpu->r[reg] = old;
}

// The instruction with its timing; non-zero when it moved execution (cpu->pc set).
INTERP_HOT int32_t execute_inline(cpu_state* cpu, uint32_t pc, uint32_t w, uint32_t* next) {
    const uint32_t p = phys(pc);
    if (p < 0x800000 && !(pc & 3)) note_executed(p & mem_fast_path.ram_mask);
    *next = pc + 4;
    const uint32_t op = w >> 26;
    if (!sched_state.replay_pass) icache_fetch_inline(cpu, pc);
    if (op < 32 || op > 38) instr_step_inline(cpu, named_regs_of(w));
    uint32_t* r = cpu->r;
    const uint32_t rt = (w >> 16) & 31, s = r[(w >> 21) & 31];
    uint32_t v;
    switch (op) {
    case 0: {
        if (!insn_special_value(w, s, r[rt], &v)) return exec_special(cpu, pc, w, next);
        const uint32_t rd = (w >> 11) & 31;
        if (rd) r[rd] = v;
        return 0;
    }
    case 1: return exec_regimm(cpu, pc, w);
    case 2: case 3: case 4: case 5: case 6: case 7: return exec_jump(cpu, pc, w, next);
    case 8: case 9: case 10: case 11: case 12: case 13: case 14: insn_immediate_value(w, s, &v); break;
    case 15: v = (w & 0xFFFF) << 16; break;
    case 16: return exec_cop0(cpu, pc, w);
    case 18: case 50: case 58: return exec_cop2(cpu, pc, w, op);
    case 32: case 33: case 34: case 35: case 36: case 37: case 38: return exec_load(cpu, pc, w, op);
    case 40: case 41: case 42: case 43: case 46: return exec_store(cpu, pc, w, op);
    default:
        set_abort(pc, w, "primary opcode");
        return 0;
    }
    if (rt) r[rt] = v;
    return 0;
}

// interp_step: the step with extras while any is on, else the plain one.
INTERP_HOT int32_t step_inline(cpu_state* cpu, uint32_t pc, uint32_t word, uint32_t* next) {
    if (interp_extras) return step_with_extras(cpu, pc, word, next);
    settle_pending_load(cpu, word);
    const bool late = lands_late(phys(pc), word);
    const uint32_t reg = (word >> 16) & 31, old = cpu->r[reg];
    const int32_t result = execute_inline(cpu, pc, word, next);
    if (late) hold_late_load(cpu, reg, old);
    cpu->r[0] = 0;
    return result;
}

}  // namespace interp_detail
#endif
