#include "mips.h"

namespace recomp {

bool insn_valid(uint32_t w) {
    const uint32_t op = op_of(w);
    if (op == 0) {
        const uint32_t f = fn_of(w);
        return f == 0 || (f >= 2 && f <= 4) || (f >= 6 && f <= 9) || f == 12 || f == 13 ||
               (f >= 16 && f <= 19) || (f >= 24 && f <= 27) || (f >= 32 && f <= 39) || f == 42 || f == 43;
    }
    if (op == 1) {
        const uint32_t rt = rt_of(w);
        return rt == 0 || rt == 1 || rt == 16 || rt == 17;
    }
    if (op == 16) {  // MFC0, CFC0, MTC0, CTC0, RFE
        const uint32_t rs = rs_of(w);
        return rs == 0 || rs == 2 || rs == 4 || rs == 6 || ((rs & 0x10) && fn_of(w) == 0x10);
    }
    if (op == 18) {
        const uint32_t rs = rs_of(w);
        return (rs & 0x10) || rs == 0 || rs == 2 || rs == 4 || rs == 6;
    }
    return (op >= 2 && op <= 15) || (op >= 32 && op <= 38) || (op >= 40 && op <= 43) || op == 46 || op == 50 ||
           op == 58;
}

uint32_t named_regs(uint32_t w) {
    const uint32_t s = 1u << rs_of(w), t = 1u << rt_of(w), d = 1u << rd_of(w);
    switch (op_of(w)) {
    case 0:
        switch (fn_of(w)) {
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
    case 1: return s | ((rt_of(w) & 0x1E) == 0x10 ? 1u << 31 : 0);
    case 3: return 1u << 31;
    case 4: case 5: return s | t;
    case 6: case 7: return s;
    case 8: case 9: case 10: case 11: case 12: case 13: case 14: return s | t;
    case 15: return t;
    case 40: case 41: case 42: case 43: case 46: return s | t;
    default: return 0;
    }
}

uint32_t touched_regs(uint32_t w) {
    const uint32_t op = op_of(w);
    if (op == 0 && (fn_of(w) == 12 || fn_of(w) == 13)) return 0xFFFFFFFFu;
    const uint32_t s = 1u << rs_of(w), t = 1u << rt_of(w), d = 1u << rd_of(w);
    return (named_regs(w) | s | t | (op == 0 ? d : 0) | (op == 3 || op == 1 ? 1u << 31 : 0) |
            (op == 16 || op == 18 ? t : 0)) & ~1u;
}

}  // namespace recomp
