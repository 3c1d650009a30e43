// Runs of plain code: RAM code above the kernel, taken a stretch at a time while its
// instructions are the kinds that go straight on (ALU, shifts, LUI, aligned RAM loads and
// stores). Each takes the steps the block loop's common step gives it (coverage bit,
// cache line, timing, the instruction), without what cannot apply there: no late load
// lands in such code, no extras run, the modes were looked at once.
#include "core/interp/interp_plain.h"

#include <cstring>

#include "core/cpu/guest_access.h"
#include "core/interp/interp_runs.h"
#include "core/interp/interp_state.h"

using namespace interp_detail;

namespace interp_detail {

namespace {

// The instruction at *cur by the one-instruction road: false when the stretch stops
// before it (not of a plain kind) or after it (the modes changed); *cur past what ran.
INTERP_HOT bool plain_exact(cpu_state* cpu, uint32_t* cur, uint64_t* deadline) {
    const uint32_t off = phys(*cur) & mem_fast_path.ram_mask;
    uint32_t w;
    std::memcpy(&w, mem_fast_path.ram + off, 4);
    const uint32_t regs = named_regs_of(w);
    if (!plain_kind(cpu, w, regs & 1)) return false;
    const bool called_out = plain_one(cpu, *cur, w, regs, off);
    ++I.c.insns_run;
    *cur += 4;
    // The bus or a catch-up ran (it moves the deadline): what they set is looked at again.
    if ((called_out || sched_state.deadline != *deadline) && !plain_modes()) return false;
    *deadline = sched_state.deadline;
    return true;
}

// One stretch from *pc, as far as `budget` and `ret` allow (run_plain's, less its
// following of branches). `again`: the run at *pc may be the one that just ran whole,
// with nothing between but a quiet checkpoint (so only till a step is taken). *start: where
// the run that closed it started.
INTERP_HOT uint32_t stretch(cpu_state* cpu, uint32_t* pc, uint32_t ret, uint32_t budget, RunEnd* closing,
                            bool again, uint32_t* start) {
    const uint32_t first = *pc;
    if (!stretch_opens(first)) return 0;
    const uint32_t stop = stretch_stop(first, ret, budget);
    uint64_t deadline = sched_state.deadline;
    uint32_t cur = first, tries = 2;
    while (cur != stop) {
        // Decoded runs where they start; a refusal is tried again a step on (a load just
        // before leaves its counter pending for a step or more), twice.
        if (tries && !run_none(cur)) {
            RunEnd how;
            *start = cur;
            cur += 4 * run_decoded(cpu, cur, stop, &how, again && cur == first);
            if (how == kRunOther) break;  // the block loop's word
            if (how == kRunBranched || how == kRunCall) {
                *closing = how;
                if (how == kRunBranched) cur -= 4;  // at the branch (a call's count ends before its JAL)
                break;
            }
            if (how == kRunMore) continue;
            if (how != kRunNone) --tries;
            if (cur == stop) break;
        }
        if (!plain_exact(cpu, &cur, &deadline)) break;
    }
    *pc = cur;
    return (cur - first) >> 2;
}

}  // namespace

__attribute__((flatten)) uint32_t run_plain(cpu_state* cpu, uint32_t* pc, BlockRoad& road, RunEnd* closing) {
    uint32_t start = 0;
    uint32_t count = stretch(cpu, pc, road.ret, road_budget(road, 0), closing, false, &start);
    while (*closing == kRunBranched || *closing == kRunCall) {
        // A run that loops on itself goes on there, its road between passes taken inline
        // (run_loop takes none where the branch went elsewhere).
        int followed = 0;
        if (*closing == kRunBranched && cpu->pc == start) count += run_loop(cpu, cpu->pc, road, count, &followed);
        const uint32_t target = cpu->pc;
        bool still = followed == 1;
        if (!followed) {
            if (!may_follow(target, road)) break;
            if (*closing == kRunCall) {
                // A call the block loop would make a jump: the JAL counted as it counts it.
                if (!jal_goes_inline(target)) break;
                ++I.c.insns_run;
                ++count;
            }
            if (!follow(cpu, target, road, true, &still)) {
                *closing = kRunExit;
                break;
            }
        }
        // On as the block loop's next round: its guard, then a stretch where the word at
        // the target may start one, else the block loop's step there.
        *pc = target;
        *closing = kRunFollowed;
        if (road.n + count >= INTERP_GUARD_LIMIT) break;
        *closing = kRunNone;
        const uint32_t w = fetch_word(phys(target));
        if (!plain_kind(cpu, w, plain_op(w)) && !run_may_start(w, target)) break;
        count += stretch(cpu, pc, road.ret, road_budget(road, count), closing, still, &start);
    }
    return count;
}

}  // namespace interp_detail
