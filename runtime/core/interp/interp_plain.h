// Runs of plain code inside the block loop (interp_plain.cpp).
#ifndef MORVELANT_INTERP_PLAIN_H
#define MORVELANT_INTERP_PLAIN_H
#include <cstdint>

#include "core/bus/code_pages.h"
#include "core/bus/memlog.h"
#include "core/cpu/cpu_state.h"
#include "core/cpu/guest_access.h"
#include "core/dispatch/bios_dispatch.h"
#include "core/dispatch/game_dispatch.h"
#include "core/dispatch/mod_sites.h"
#include "core/dispatch/site_tables.h"
#include "core/interp/interp_state.h"
#include "core/interp/interp_runs.h"
#include "core/interp/interp_step.h"
#include "core/time/slice_quiet.h"

namespace interp_detail {

// Whether run_plain runs `w`, a plain kind when `plain` (plain_op): for loads and stores
// when the access reaches plain RAM aligned (so it neither faults nor reaches a device).
inline bool plain_kind(const cpu_state* cpu, uint32_t w, bool plain) {
    const uint32_t op = w >> 26;
    if (!plain) return false;
    if (op < 32) return true;
    const uint32_t a = cpu->r[(w >> 21) & 31] + uint32_t(int32_t(int16_t(w & 0xFFFF)));
    uint32_t width, off;
    switch (op) {
    case 32: case 36: case 40: width = 1; break;
    case 33: case 37: case 41: width = 2; break;
    case 35: case 43: width = 4; break;
    default: return guest_fast_offset(a & ~3u, 4, &off);  // the merges
    }
    return !(a & (width - 1)) && guest_fast_offset(a, width, &off);
}

// The modes under which such an instruction takes no step but its own: no extras, no
// late load pending, no abort, the charge unscaled and neither stepped, replayed nor
// inside a catch-up.
INTERP_HOT bool plain_modes() {
    const sched_state_t& s = sched_state;
    return !(interp_extras | uint32_t(I.load.pending) | uint32_t(I.abort_flag) | uint32_t(s.replay_pass) |
             uint32_t(s.stepped) | uint32_t(s.catch_up)) &&
           s.scale == SCHED_SCALE_ONE;
}

// A load plain_access allowed: the RAM path of exec_load with its timing inline.
INTERP_HOT void plain_load(cpu_state* cpu, uint32_t pc, uint32_t w, uint32_t op) {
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
INTERP_HOT void plain_step(cpu_state* cpu, uint32_t named) {
    uint8_t* overlap = &cpu->load_pending[cpu->load_consume_reg];
    if (*overlap) --*overlap;
    else charge_one_plain_inline();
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

// One instruction plain_kind allowed, at pc (RAM offset `off`, decoded registers `regs`)
// under plain modes: its coverage bit, cache line, timing and the instruction. True when
// it went out of line in a way that may have changed the modes (the bus, a cache miss).
INTERP_HOT bool plain_one(cpu_state* cpu, uint32_t pc, uint32_t w, uint32_t regs, uint32_t off) {
    const uint32_t op = w >> 26;
    const bool memory = op >= 32;
    uint32_t* r = cpu->r;
    note_executed(off);
    // A miss charges its cycles (a catch-up may run): the step then looks at the modes.
    bool plain = true;
    if (icache_tags[(pc >> 2) & 1023u] != pc) {
        icache_fetch(cpu, pc);
        plain = plain_modes();
    }
    if (op > 38) {
        plain ? plain_step(cpu, regs) : instr_step_inline(cpu, regs);
        exec_store(cpu, pc, w, op);
    } else if (memory) {
        plain_load(cpu, pc, w, op);
    } else {
        plain ? plain_step(cpu, regs) : instr_step_inline(cpu, regs);
        const uint32_t rt = (w >> 16) & 31, s = r[(w >> 21) & 31];
        uint32_t v = 0;
        if (op == 0) {
            if (!insn_special_value(w, s, r[rt], &v)) {
                // A HI/LO wait may stall up to a deadline.
                exec_hilo(cpu, w, s, r[rt]);
                return true;
            }
            const uint32_t rd = (w >> 11) & 31;
            if (rd) r[rd] = v;
        } else {
            if (op == 15) v = (w & 0xFFFF) << 16;
            else insn_immediate_value(w, s, &v);
            if (rt) r[rt] = v;
        }
    }
    r[0] = 0;
    return memory || !plain;
}

// What a verdict about code kept by the interpreter reads stands while this does: the
// code pages' epoch (it moves with the dirty pages, the image window and the ranges'
// checks), the game tables' generation and the RAM size's mask.
struct CodeDate {
    uint64_t epoch = 0;
    uint32_t tables = 0, mask = 0;
    bool operator==(const CodeDate&) const = default;
};
inline CodeDate code_date() { return {mem_code_epoch(), game_tables_generation, mem_fast_path.ram_mask}; }

// The verdict of the block loop's page test (interp_block.cpp) for the RAM page its
// branches last went to, as dated (the switches are read once).
struct PageVerdict {
    uint32_t page = ~0u;
    CodeDate date;
    bool interpretable = false;
    bool of(uint32_t pc) {
        if (phys(pc) < 0x800000 && (pc >> 12) == page && date == code_date()) return interpretable;
        return anew(pc);
    }
    bool anew(uint32_t pc);
};

// What the block loop's road after a taken branch reads of its block, and the count it
// has run so far.
struct BlockRoad {
    uint32_t ret;
    bool kernel_entry, game;
    uint64_t n;
    PageVerdict page;
};

// The target tests of follow, which read nothing the checkpoint before them may change
// but the page's verdict (looked at again there).
inline bool target_kept(uint32_t target, BlockRoad& road) {
    const uint32_t tp = phys(target);
    return !road.kernel_entry && target != 0 && target != road.ret &&
           !(tp < 0x800000 && (tp & mem_fast_path.ram_mask) < kKernelEnd) && road.page.of(target);
}

// Whether that road would go on to target as far as can be told before its checkpoint
// (nothing pending to return, no handler exit marked, no mod hook that may take the
// target, a target the block keeps).
inline bool may_follow(uint32_t target, BlockRoad& road) {
    return !road.game && !bios_direct.return_pending && !slice_quiet.exit_mark && !mod_entry_asks &&
           target_kept(target, road);
}
// follow's road where its checkpoint is told quiet ahead: exit_check's road through
// sched_slice_if_quiet with its calls left out (nothing deferred to flush, no slice asked
// for that would mark one). 0: not so, nothing done; 1: taken; 2: taken, the game's entry
// reached there, whose hooks may change anything.
inline bool checkpoint_quiet_ahead(const cpu_state* cpu, uint32_t target) {
    return !(sched_state.deferred || sched_state.catch_up || sched_last_yield_inline(target)) &&
           sched_quiet_ahead(cpu, 1);
}
inline void quiet_checkpoint_count() {
    I.last_slice_mark = I.c.insns_run;
    memlog_slice_tick();
    sched_quiet_count();
}
inline int follow_quiet(cpu_state* cpu, uint32_t target) {
    if (!checkpoint_quiet_ahead(cpu, target)) return 0;
    quiet_checkpoint_count();
    if (game_entry_settled) return 1;
    const int32_t reached = dispatch_game_entry_reached();
    game_entry_check(cpu, target);
    return dispatch_game_entry_reached() == reached ? 1 : 2;
}

// The verdict of jal_goes_inline past its switches and the callee's word, for a callee,
// as dated, with the word it last found there (an inline callee is in RAM) and whether
// that one is valid.
struct CallVerdict {
    uint32_t target = 0;
    CodeDate date;
    bool inline_ok = false, word_ok = false;
    uint32_t word = 0;
    bool current(uint32_t at) const { return target == at && date == code_date(); }
};
extern CallVerdict call_verdicts[64];
// Out of line: the verdict worked out again, or the word w found at a current one's callee
// asked about (the counted callee never goes inline).
bool jal_verdict_anew(uint32_t target, uint32_t w);

// Whether call_from_interp makes a JAL to target a jump into it, with nothing else done.
inline bool jal_goes_inline(uint32_t target) {
    if (I.follow_calls || mem_fast_path.replay_active) return true;
    // Shard code may take it (a loader that marks no entries may take any).
    if (overlay_entry && (!overlay_marked || overlay_marked(target))) return false;
    const CallVerdict& v = call_verdicts[(target >> 2) & 63];
    if (!v.current(target)) return jal_verdict_anew(target, 0);
    if (!v.inline_ok) return false;
    const uint32_t w = fetch_word(phys(target));
    return w == v.word ? v.word_ok : jal_verdict_anew(target, w);
}

// A stretch may start at first: plain RAM code above the kernel, under plain modes.
inline bool stretch_opens(uint32_t first) {
    const uint32_t p = phys(first);
    return p >= kKernelEnd && p < 0x800000 && !(first & 3) && plain_modes();
}

// Where a stretch from first stops: the page's last word and the one before `ret` run in
// the block loop (its page and return tests); at most `budget` before either.
inline uint32_t stretch_stop(uint32_t first, uint32_t ret, uint32_t budget) {
    uint32_t stop = first | 0xFFC;
    if (ret - 4 - first < stop - first) stop = ret - 4;
    if (budget < (stop - first) >> 2) stop = first + (budget << 2);
    return stop;
}

// The block loop's count left before its guard, as run_plain's stretches are given it.
inline uint32_t road_budget(const BlockRoad& road, uint32_t count) {
    return uint32_t(INTERP_GUARD_LIMIT - 1 - (road.n + count));
}
// Where a stretch from first stops, with the block's count so far at `count`.
inline uint32_t road_stop(const BlockRoad& road, uint32_t first, uint32_t count) {
    return stretch_stop(first, road.ret, road_budget(road, count));
}

// The road itself from the checkpoint on: false when the block ends there. `kept`: the
// target's tests passed just before (may_follow), which a quiet checkpoint leaves as they were.
// *still (where asked): the checkpoint was told quiet ahead and nothing else ran, so the
// words and cache lines the last run found stand.
// Past its quiet road, out of line: the checkpoint's slice and the tests after it.
bool follow_slice(cpu_state* cpu, uint32_t target, BlockRoad& road, bool kept);
inline bool follow(cpu_state* cpu, uint32_t target, BlockRoad& road, bool kept, bool* still) {
    if (still) *still = false;
    // Where shard code may begin, the slice's road asks the overlay loader.
    if (kept && !(overlay_marked && !road.game && overlay_marked(target))) {
        if (const int q = follow_quiet(cpu, target)) {
            if (still) *still = q == 1;
            return true;
        }
    }
    return follow_slice(cpu, target, road, kept);
}

// A word of no plain kind where a decoded run may start all the same: a branch or jump
// (with its slot), or a load (of the interrupt registers) where none was found wanting.
inline bool run_may_start(uint32_t w, uint32_t pc) {
    const uint32_t op = w >> 26;
    return (op - 1 < 7 || (w & 0xFC1FFFFF) == 8 || (op >= 32 && op <= 37 && op != 34)) && !run_none(pc);
}

// From *pc on, the instructions of plain RAM code above the kernel that go straight on,
// while the modes allow it: never the page's last word nor the one whose next is
// road.ret, and never past the block's guard. Stops before the first other one, with *pc
// at it; returns the count run for the block (each counted in the run counters).
// *closing kRunBranched when a decoded run took its closing branch and slot too (cpu->pc
// is where it went; the count has the branch), kRunCall when it took a JAL's link and
// slot (cpu->pc the callee; the count and the counters lack the JAL, which the call is
// still to follow); *pc is then at either. A taken branch, or a call the block loop
// makes a jump, that the block loop would follow on, it follows itself (its checkpoint
// included) and goes on at the target: kRunFollowed when it stops right there, kRunExit
// when the road ended the block.
uint32_t run_plain(cpu_state* cpu, uint32_t* pc, BlockRoad& road, RunEnd* closing);

// After a pass of the run at pc that branched back to pc (its count `counted` in the
// block's), its passes again as run_plain's road would take them, each after its
// checkpoint told quiet ahead, while what one pass can change lets the next go the same
// way: the count of the passes taken, closing as the last left it. *followed 1 when
// it stopped after a checkpoint (the stretch at pc next, what the last run found standing),
// 2 the same with the game's entry reached there; 3 when the pass after that checkpoint
// stopped where its fast form could not go on and was cut there as run_decoded cuts it
// (*how and *got its end, for the stretch at pc to go on from, as after run_links); else
// 0, at the last pass's branch.
uint32_t run_loop(cpu_state* cpu, uint32_t pc, BlockRoad& road, uint32_t counted, int* followed, RunEnd* how,
                  uint32_t* got);

}  // namespace interp_detail
#endif
