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

// A stretch closed by a run's branch (or call, `how`) after `got` from *pc: *pc at the
// branch (a call's count ends before its JAL), the count from there.
INTERP_HOT uint32_t closed(uint32_t* pc, RunEnd* closing, RunEnd how, uint32_t got) {
    *closing = how;
    const uint32_t counted = how == kRunBranched ? got - 1 : got;
    *pc += 4 * counted;
    return counted;
}

// One stretch from *pc to `stop` (stretch_stop's, for run_plain's budget and `ret`:
// run_plain's road less its following of branches). `again`: the run at *pc may be the
// one that just ran whole, with nothing between but a quiet checkpoint (so only till a
// step is taken). *start: where the run that closed it started. `via`: how the road came
// to *pc (RunVia); kViaLink: run_links took the run there, ending `how` after `got`.
// *held: the run that closed it was its first, entered right after a checkpoint told
// quiet ahead.
INTERP_HOT uint32_t stretch(cpu_state* cpu, uint32_t* pc, uint32_t stop, RunEnd* closing, bool again,
                            uint32_t* start, uint32_t via, bool* held, RunEnd how = kRunNone, uint32_t got = 0) {
    const uint32_t first = *pc;
    *held = false;
    if (via != kViaLink && !stretch_opens(first)) return 0;
    uint64_t deadline = sched_state.deadline;
    uint32_t cur = first, tries = 2;
    while (cur != stop) {
        // Decoded runs where they start; a refusal is tried again a step on (a load just
        // before leaves its counter pending for a step or more), twice.
        const bool taken = via == kViaLink && cur == first;
        if (taken || (tries && !run_none(cur))) {
            *start = cur;
            const bool at_first = cur == first;
            const uint32_t ran =
                taken ? got : run_decoded(cpu, cur, stop, &how, again && at_first, at_first ? via : kViaNone);
            if (how == kRunBranched || how == kRunCall) {
                *held = again && at_first;
                *pc = cur;
                return ((cur - first) >> 2) + closed(pc, closing, how, ran);
            }
            cur += 4 * ran;
            if (how == kRunOther) break;  // the block loop's word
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
    bool held = false;
    uint32_t count = stretch(cpu, pc, road_stop(road, *pc, 0), closing, false, &start,
                             kViaNone, &held);
    // The stretch from a run at `at` already taken, ending `how` after `got`.
    const auto taken_on = [&](uint32_t at, RunEnd how, uint32_t got) {
        *pc = at;
        *closing = kRunNone;
        count += stretch(cpu, pc, road_stop(road, at, count), closing, true, &start, kViaLink, &held, how, got);
    };
    while (*closing == kRunBranched || *closing == kRunCall) {
        const uint32_t target = cpu->pc;
        const bool call = *closing == kRunCall;
        // Straight into the runs linked on from here: the road below would find what it
        // found when each link was made, but what run_links asks. Where the run before left
        // them as it found them, the checkpoint's first part and the modes stand as the last
        // checkpoint found them (held), and so do the return and exit marks.
        if (held && target != start) {
            RunEnd how;
            uint32_t got, at;
            count += run_links(cpu, road, count, *closing, start, &how, &got, &at);
            if (how == kRunBranched || how == kRunCall) {
                // Closed by that run: the stretch's end without its loop.
                *pc = at;
                *closing = kRunNone;
                count += closed(pc, closing, how, got);
                start = at;
                held = true;
                continue;
            }
            if (how != kRunUnlinked) {
                taken_on(at, how, got);
                continue;
            }
        }
        // A run that loops on itself goes on there, its road between passes taken inline
        // (run_loop takes none where the branch went elsewhere).
        int followed = 0;
        RunEnd how = kRunNone;
        uint32_t got = 0;
        if (*closing == kRunBranched && target == start)
            count += run_loop(cpu, target, road, count, &followed, &how, &got);
        if (followed == 3) {
            // Its last pass cut short where the road's stretch would have cut it, the
            // tests before that stretch passed: the stretch from there on.
            taken_on(target, how, got);
            continue;
        }
        const uint32_t next = cpu->pc;
        bool still = followed == 1;
        if (!followed) {
            if (!may_follow(next, road)) break;
            if (*closing == kRunCall) {
                // A call the block loop would make a jump: the JAL counted as it counts it.
                if (!jal_goes_inline(next)) break;
                note_call_entered(next);
                ++I.c.insns_run;
                ++count;
            }
            if (!follow(cpu, next, road, true, &still)) {
                *closing = kRunExit;
                break;
            }
        }
        // On as the block loop's next round: its guard, then a stretch where the word at
        // the target may start one, else the block loop's step there.
        *pc = next;
        *closing = kRunFollowed;
        if (road.n + count >= INTERP_GUARD_LIMIT) break;
        *closing = kRunNone;
        const uint32_t w = fetch_word(phys(next));
        if (!plain_kind(cpu, w, plain_op(w)) && !run_may_start(w, next)) break;
        // What this road found is the link of the run there, once its checkpoint was quiet
        // (a call's verdict asked, not passed over for a precise slice or a replay); a run
        // on itself is never gone on to by its link.
        uint32_t via = kViaNone;
        if (still && !followed && next != start)
            via = !call ? kViaBranch : I.follow_calls || mem_fast_path.replay_active ? kViaNone : kViaCall;
        count += stretch(cpu, pc, road_stop(road, next, count), closing, still, &start, via,
                         &held);
    }
    return count;
}

}  // namespace interp_detail
