/* Facts about R3000A instruction words that the interpreter and our recompiler must
 * agree on: which words the interpreter accepts, which registers an instruction names
 * for the load-overlap step of the timing model, which register it writes, and the
 * exception vector form whose handler address the interrupt delivery reads off. */
#ifndef MORVELANT_INSN_DECODE_H
#define MORVELANT_INSN_DECODE_H
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The words the interpreter accepts at the start of a block. */
static inline int32_t insn_word_valid(uint32_t w) {
    const uint32_t op = w >> 26;
    if (op == 0) {
        const uint32_t f = w & 63;
        return f == 0 || (f >= 2 && f <= 4) || (f >= 6 && f <= 9) || f == 12 || f == 13 || (f >= 16 && f <= 19) ||
               (f >= 24 && f <= 27) || (f >= 32 && f <= 39) || f == 42 || f == 43;
    }
    if (op == 1) {
        const uint32_t rt = (w >> 16) & 31;
        return rt == 0 || rt == 1 || rt == 16 || rt == 17;
    }
    return (op >= 2 && op <= 16) || op == 18 || (op >= 32 && op <= 38) || (op >= 40 && op <= 43) || op == 46 ||
           op == 48 || op == 50 || op == 56 || op == 58;
}

/* The registers an instruction names, for the load-overlap step (bit 31 for the link). */
static inline uint32_t insn_named_regs(uint32_t w) {
    const uint32_t s = 1u << ((w >> 21) & 31), t = 1u << ((w >> 16) & 31), d = 1u << ((w >> 11) & 31);
    switch (w >> 26) {
    case 0:
        switch (w & 63) {
        case 0: case 2: case 3: return t | d;
        case 4: case 6: case 7: return s | t | d;
        case 8: case 9: return s | d;
        case 16: case 18: return d;
        case 17: case 19: return s;
        case 24: case 25: case 26: case 27: return s | t;
        case 32: case 33: case 34: case 35: case 36: case 37: case 38: case 39: case 42: case 43:
            return s | t | d;
        default: return 0;
        }
    case 1: return s | ((((w >> 16) & 31) & 0x1E) == 0x10 ? 1u << 31 : 0);
    case 3: return 1u << 31;
    case 4: case 5: return s | t;
    case 6: case 7: return s;
    case 8: case 9: case 10: case 11: case 12: case 13: case 14: return s | t;
    case 15: return t;
    case 40: case 41: case 42: case 43: case 46: return s | t;
    default: return 0;
    }
}

/* The value of a SPECIAL shift or register ALU function from its operands s (rs) and
 * t (rt): non-zero with it in *v, 0 for the other functions. ADD and SUB as ADDU and
 * SUBU (the overflow is the caller's). */
static inline int32_t insn_special_value(uint32_t w, uint32_t s, uint32_t t, uint32_t* v) {
    const uint32_t sa = (w >> 6) & 31;
    switch (w & 63) {
    case 0: *v = t << sa; return 1;
    case 2: *v = t >> sa; return 1;
    case 3: *v = (uint32_t)((int32_t)t >> sa); return 1;
    case 4: *v = t << (s & 31); return 1;
    case 6: *v = t >> (s & 31); return 1;
    case 7: *v = (uint32_t)((int32_t)t >> (s & 31)); return 1;
    case 32: case 33: *v = s + t; return 1;
    case 34: case 35: *v = s - t; return 1;
    case 36: *v = s & t; return 1;
    case 37: *v = s | t; return 1;
    case 38: *v = s ^ t; return 1;
    case 39: *v = ~(s | t); return 1;
    case 42: *v = (int32_t)s < (int32_t)t; return 1;
    case 43: *v = s < t; return 1;
    default: return 0;
    }
}

/* The value of an immediate ALU instruction (ADDI .. XORI) from its operand s (rs):
 * non-zero with it in *v, 0 for other opcodes. ADDI as ADDIU. */
static inline int32_t insn_immediate_value(uint32_t w, uint32_t s, uint32_t* v) {
    const uint32_t simm = (uint32_t)(int32_t)(int16_t)(w & 0xFFFF), zimm = w & 0xFFFF;
    switch (w >> 26) {
    case 8: case 9: *v = s + simm; return 1;
    case 10: *v = (int32_t)s < (int32_t)simm; return 1;
    case 11: *v = s < simm; return 1;
    case 12: *v = s & zimm; return 1;
    case 13: *v = s | zimm; return 1;
    case 14: *v = s ^ zimm; return 1;
    default: return 0;
    }
}

/* The general register an instruction writes (its link included), 0 when none: a load
 * whose delay slot writes the load's register loses its value to that write. */
static inline uint32_t insn_written_reg(uint32_t w) {
    const uint32_t rt = (w >> 16) & 31, rd = (w >> 11) & 31;
    switch (w >> 26) {
    case 0:
        switch (w & 63) {
        case 0: case 2: case 3: case 4: case 6: case 7: case 9: case 16: case 18:
        case 32: case 33: case 34: case 35: case 36: case 37: case 38: case 39: case 42: case 43:
            return rd;
        default: return 0;
        }
    case 1: return (rt & 0x1E) == 0x10 ? 31 : 0;
    case 3: return 31;
    case 8: case 9: case 10: case 11: case 12: case 13: case 14: case 15: return rt;
    case 16: case 18: return (((w >> 21) & 31) == 0 || ((w >> 21) & 31) == 2) ? rt : 0;  /* MFC, CFC */
    case 32: case 33: case 34: case 35: case 36: case 37: case 38: return rt;
    default: return 0;
    }
}

/* The first two words of the RAM exception vector, when they are LUI r followed by ADDIU
 * (sign-extended) or ORI (zero-extended) of r into r: r (non-zero), with the address
 * they load in *handler. Any other pair gives 0: such a stub has to run as code. */
static inline uint32_t insn_vector_pair(uint32_t w0, uint32_t w1, uint32_t* handler) {
    const uint32_t r = (w0 >> 16) & 31, op1 = w1 >> 26;
    if ((w0 >> 21) != (15u << 5) || r == 0) return 0; /* LUI r (rs field 0) */
    if ((op1 != 9 && op1 != 13) || ((w1 >> 21) & 31) != r || ((w1 >> 16) & 31) != r) return 0;
    const uint32_t low = op1 == 9 ? (uint32_t)(int32_t)(int16_t)(w1 & 0xFFFF) : (w1 & 0xFFFF);
    *handler = (w0 << 16) + low;
    return r;
}

#ifdef __cplusplus
}
#endif
#endif
