/*
 * Classifies single instruction words by their fields: whether one counts as valid, and which
 * registers it may involve, as a bit mask.
 */
#include "mips.h"

namespace recomp {

bool insn_valid(uint32_t w) {
    if (!insn_word_valid(w)) return false;
    const uint32_t op = op_of(w), rs = rs_of(w);
    if (op == 16) return rs == 0 || rs == 2 || rs == 4 || rs == 6 || ((rs & 0x10) && fn_of(w) == 0x10);
    if (op == 18) return (rs & 0x10) || rs == 0 || rs == 2 || rs == 4 || rs == 6;
    return op != 48 && op != 56;  // coprocessor 0 transfers: the interpreter decides
}

uint32_t touched_regs(uint32_t w) {
    const uint32_t op = op_of(w);
    // syscall and break count as touching every register.
    if (op == 0 && (fn_of(w) == 12 || fn_of(w) == 13)) return 0xFFFFFFFFu;
    const uint32_t s = 1u << rs_of(w), t = 1u << rt_of(w), d = 1u << rd_of(w);
    // Bit 0 is cleared because register 0 is constant; opcodes 1 and 3 add the link register 31.
    return (named_regs(w) | s | t | (op == 0 ? d : 0) | (op == 3 || op == 1 ? 1u << 31 : 0) |
            (op == 16 || op == 18 ? t : 0)) & ~1u;
}

}  // namespace recomp
