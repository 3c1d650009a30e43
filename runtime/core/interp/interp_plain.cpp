// Runs of plain code: RAM code above the kernel, taken a stretch at a time while its
// instructions are the kinds that go straight on (ALU, shifts, LUI, aligned RAM loads and
// stores). Each takes the steps the block loop's common step gives it (coverage bit,
// cache line, timing, the instruction), without what cannot apply there: no late load
// lands in such code, no extras run, the modes were looked at once.
#include "core/interp/interp_plain.h"

#include <cstring>

#include "core/cpu/guest_access.h"
#include "core/interp/interp_state.h"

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

// instr_step_inline under plain modes: the one-cycle charge without its mode tests, and
// the pending-load tail left out where it would write back what is there.
inline void plain_step(cpu_state* cpu, uint32_t named) {
    uint8_t* overlap = &cpu->load_pending[cpu->load_consume_reg];
    if (*overlap) {
        --*overlap;
    } else {
        sched_state_t* s = &sched_state;
        if (!s->deferred) {
            const uint64_t ahead = s->deadline > s->counter ? s->deadline - s->counter : 1;
            s->deferred_limit = ahead < SCHED_DEFERRED_MAX ? uint32_t(ahead) : SCHED_DEFERRED_MAX;
        }
        if (s->deferred + 1 < s->deferred_limit) ++s->deferred;
        else sched_add_cycles_slow(1);
    }
    for (uint32_t m = named & ~1u; m; m &= m - 1) cpu->load_pending[__builtin_ctz(m)] = 0;
    const uint8_t last = uint8_t(cpu->last_access_cycles);
    if (cpu->pending_reg == CPU_NO_REG && cpu->prev_load_reg == CPU_NO_REG && cpu->load_pending[CPU_NO_REG] == last)
        return;
    const uint8_t next = cpu->pending_reg;
    cpu->load_pending[next] = last;
    cpu->prev_load_reg = next;
    cpu->load_consume_reg |= next & 31;
    cpu->pending_reg = CPU_NO_REG;
}

}  // namespace

namespace interp_detail {

__attribute__((flatten)) uint32_t run_plain(cpu_state* cpu, uint32_t* pc, uint32_t ret, uint32_t budget) {
    const uint32_t first = *pc, p = phys(first);
    if (p < kKernelEnd || p >= 0x800000 || (first & 3) || !plain_modes()) return 0;
    // The page's last word and the one before `ret` run in the block loop (its page and
    // return tests); at most `budget` before either.
    uint32_t stop = first | 0xFFC;
    if (ret - 4 - first < stop - first) stop = ret - 4;
    if (budget < (stop - first) >> 2) stop = first + (budget << 2);
    const uint8_t* ram = mem_fast_path.ram;
    const uint32_t mask = mem_fast_path.ram_mask;
    uint32_t* r = cpu->r;
    uint64_t deadline = sched_state.deadline;
    uint32_t cur = first;
    for (; cur != stop; cur += 4) {
        const uint32_t off = phys(cur) & mask;
        uint32_t w;
        std::memcpy(&w, ram + off, 4);
        const uint32_t op = w >> 26;
        const uint32_t regs = named_regs_of(w);
        if (!plain_kind(cpu, w, regs & 1)) break;
        const bool memory = op >= 32;
        note_executed(off);
        // A miss charges its cycles (a catch-up may run): the step then looks at the modes.
        bool plain = true;
        if (icache_tags[(cur >> 2) & 1023u] != cur) {
            icache_fetch(cpu, cur);
            plain = plain_modes();
        }
        if (op > 38) {
            plain ? plain_step(cpu, regs) : instr_step_inline(cpu, regs);
            exec_store(cpu, cur, w, op);
        } else if (memory) {
            plain_load(cpu, cur, w, op);
        } else {
            plain ? plain_step(cpu, regs) : instr_step_inline(cpu, regs);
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
        r[0] = 0;
        ++I.c.insns_run;
        // The bus or a catch-up ran (it moves the deadline): what they set is looked at again.
        if ((memory || !plain || sched_state.deadline != deadline) && !plain_modes()) {
            cur += 4;
            break;
        }
        deadline = sched_state.deadline;
    }
    *pc = cur;
    return (cur - first) >> 2;
}

}  // namespace interp_detail
