// R3000A instruction fields and the classification the translator needs.
#pragma once
#include <cstdint>

#include "core/cpu/insn_decode.h"

namespace recomp {

inline uint32_t op_of(uint32_t w) { return w >> 26; }
inline uint32_t rs_of(uint32_t w) { return (w >> 21) & 31; }
inline uint32_t rt_of(uint32_t w) { return (w >> 16) & 31; }
inline uint32_t rd_of(uint32_t w) { return (w >> 11) & 31; }
inline uint32_t sa_of(uint32_t w) { return (w >> 6) & 31; }
inline uint32_t fn_of(uint32_t w) { return w & 63; }
inline uint32_t simm(uint32_t w) { return uint32_t(int32_t(int16_t(w & 0xFFFF))); }
inline uint32_t zimm(uint32_t w) { return w & 0xFFFF; }

inline bool is_load(uint32_t w) { return op_of(w) >= 32 && op_of(w) <= 38; }
// SB, SH, SWL and SW.
inline bool is_store(uint32_t w) { return op_of(w) >= 40 && op_of(w) <= 43; }
inline bool is_merge_load(uint32_t w) { return op_of(w) == 34 || op_of(w) == 38; }
inline bool is_cond_branch(uint32_t w) {
    const uint32_t op = op_of(w);
    const uint32_t rt = rt_of(w);
    return (op >= 4 && op <= 7) || (op == 1 && (rt == 0 || rt == 1 || rt == 16 || rt == 17));
}
// A conditional branch whose outcome its own operands fix: 1 always taken (beq r, r;
// blez, bgez and bgezal of zero: `b` and `bal`), -1 never taken (bne r, r; bgtz, bltz and
// bltzal of zero), 0 decided at run time.
inline int fixed_outcome(uint32_t w) {
    const uint32_t op = op_of(w), rs = rs_of(w), rt = rt_of(w);
    if (op == 4 || op == 5) return rs == rt ? (op == 4 ? 1 : -1) : 0;
    if (rs != 0) return 0;
    if (op == 6) return 1;
    if (op == 7) return -1;
    return op == 1 ? ((rt & 1) ? 1 : -1) : 0;
}
inline bool is_jump(uint32_t w) { return op_of(w) == 2 || op_of(w) == 3; }
inline bool is_jump_reg(uint32_t w) { return op_of(w) == 0 && (fn_of(w) == 8 || fn_of(w) == 9); }
// Instructions with a delay slot.
inline bool is_control(uint32_t w) {
    const uint32_t op = op_of(w);
    return (op >= 1 && op <= 7) || is_jump_reg(w);
}
inline uint32_t branch_target(uint32_t pc, uint32_t w) { return pc + 4 + (simm(w) << 2); }
inline uint32_t jump_target(uint32_t pc, uint32_t w) { return ((pc + 4) & 0xF0000000u) | ((w & 0x3FFFFFF) << 2); }

// The words the translator turns into C (others leave for the interpreter at their pc).
bool insn_valid(uint32_t w);
// The registers the per-instruction timing step sees an instruction name.
inline uint32_t named_regs(uint32_t w) { return insn_named_regs(w); }
// Every register the instruction may read or write (conservative); all bits for the
// instructions that hand the registers to the runtime (system call, break).
uint32_t touched_regs(uint32_t w);

}  // namespace recomp
