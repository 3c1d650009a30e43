// Runs of plain code: RAM code above the kernel, taken a stretch at a time while its
// instructions are the kinds that go straight on (ALU, shifts, LUI, aligned RAM loads and
// stores). Each takes the steps the block loop's common step gives it (coverage bit,
// cache line, timing, the instruction), without what cannot apply there: no late load
// lands in such code, no extras run, the modes were looked at once.
#include "core/interp/interp_plain.h"

#include <cstring>

#include "core/cpu/guest_access.h"
#include "core/interp/interp_state.h"
#include "core/interp/interp_step.h"

using namespace interp_detail;

namespace {

// The modes under which such an instruction takes no step but its own: no extras, no
// late load pending, no abort, the charge unscaled and neither stepped, replayed nor
// inside a catch-up.
inline bool plain_modes() {
    const sched_state_t& s = sched_state;
    return !(interp_extras | uint32_t(I.load.pending) | uint32_t(I.abort_flag) | uint32_t(s.replay_pass) |
             uint32_t(s.stepped) | uint32_t(s.catch_up)) &&
           s.scale == SCHED_SCALE_ONE;
}

// A load plain_access allowed: the RAM path of exec_load with its timing inline.
inline void plain_load(cpu_state* cpu, uint32_t pc, uint32_t w, uint32_t op) {
    const uint32_t a = cpu->r[(w >> 21) & 31] + uint32_t(int32_t(int16_t(w & 0xFFFF)));
    const uint32_t rt = (w >> 16) & 31, mask = 1u << ((w >> 21) & 31);
    const uint32_t off = (a & 0x1FFFFFFFu) & mem_fast_path.ram_mask;
    uint32_t v;
    switch (op) {
    case 32: case 36:
        ram_load_delay_inline(cpu, a, 1, rt, mask);
        v = guest_fast_load(off, 1);
        v = op == 32 ? uint32_t(int32_t(int8_t(v))) : v;
        break;
    case 33: case 37:
        ram_load_delay_inline(cpu, a, 2, rt, mask);
        v = guest_fast_load(off, 2);
        v = op == 33 ? uint32_t(int32_t(int16_t(v))) : v;
        break;
    case 35:
        ram_load_delay_inline(cpu, a, 4, rt, mask);
        v = guest_fast_load(off, 4);
        break;
    default: exec_load(cpu, pc, w, op); return;  // the merges
    }
    if (rt) cpu->r[rt] = v;
}

}  // namespace

namespace interp_detail {

__attribute__((flatten)) uint32_t run_plain(cpu_state* cpu, uint32_t* pc, uint32_t ret, uint32_t budget) {
    uint32_t cur = *pc;
    const uint32_t p = phys(cur);
    if (p < kKernelEnd || p >= 0x800000 || (cur & 3) || !plain_modes()) return 0;
    const uint8_t* ram = mem_fast_path.ram;
    const uint32_t mask = mem_fast_path.ram_mask;
    uint32_t* r = cpu->r;
    uint32_t count = 0;
    uint64_t deadline = sched_state.deadline;
    // The page's last word and the one before `ret` run in the block loop (its page and
    // return tests).
    for (; count < budget && (cur & 0xFFC) != 0xFFC && cur + 4 != ret; cur += 4, ++count) {
        const uint32_t off = phys(cur) & mask;
        uint32_t w;
        std::memcpy(&w, ram + off, 4);
        const uint32_t op = w >> 26;
        if (!plain_kind(cpu, w)) break;
        const bool memory = op >= 32;
        note_executed(off);
        icache_fetch_inline(cpu, cur);
        if (memory) {
            if (op <= 38) {
                plain_load(cpu, cur, w, op);
            } else {
                instr_step_inline(cpu, named_regs_of(w));
                exec_store(cpu, cur, w, op);
            }
            r[0] = 0;
        } else {
            instr_step_inline(cpu, named_regs_of(w));
            const uint32_t rt = (w >> 16) & 31, s = r[(w >> 21) & 31];
            uint32_t v = 0;
            if (op == 0) {
                insn_special_value(w, s, r[rt], &v);
                const uint32_t rd = (w >> 11) & 31;
                if (rd) r[rd] = v;
            } else {
                if (op == 15) v = (w & 0xFFFF) << 16;
                else insn_immediate_value(w, s, &v);
                if (rt) r[rt] = v;
            }
        }
        ++I.c.insns_run;
        // The bus or a catch-up ran (it moves the deadline): what they set is looked at again.
        if ((memory || sched_state.deadline != deadline) && !plain_modes()) {
            cur += 4;
            ++count;
            break;
        }
        deadline = sched_state.deadline;
    }
    *pc = cur;
    return count;
}

}  // namespace interp_detail
