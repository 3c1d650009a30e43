/* What generated game code calls beyond recomp_rt.h: the game checkpoint, the guard of
 * direct calls into the next function, direct calls of known functions, the precise block check, the mod entry hooks and
 * the widescreen site hooks. */
#ifndef VT_RECOMP_GAME_RT_H
#define VT_RECOMP_GAME_RT_H
#include "recomp_rt.h"

#include "core/dispatch/direct_call.h"
#include "core/dispatch/game_dispatch.h"
#include "core/dispatch/wide_site_hooks.h"
#include "core/time/precise.h"
#include "core/time/slice_quiet.h"
#include "mods/mod_entry.h"

/* Branch, call and jump checkpoint of game code: the deferred cycles flushed, then the
 * slice unless the inline test finds it quiet. */
VT_RUN_INLINE void vt_cpg(cpu_state* cpu, uint32_t target) {
    if (sched_state.deferred) sched_flush_deferred();
    if (!sched_quiet_checkpoint(cpu)) sched_checkpoint_game(cpu, target);
}

/* A run that loops on itself, at its branch back with its fast form whole (`sf`): the
 * branch's checkpoint and the run's guard again, taking as found what the run's guard,
 * this checkpoint's last pass and the run's memory test saw, since the fast form and a
 * quiet checkpoint change none of it. 1 when the checkpoint was quiet (counted) and the
 * run may go on in its fast form; 0 with nothing done. */
VT_RUN_INLINE int vt_loop_again(cpu_state* cpu, int* sf, uint32_t cycles, int counter0) {
    if (!(*sf & VT_RUN_HELD)) {
        if (!sched_quiet_held(cpu)) return 0;
        *sf |= VT_RUN_HELD;
    }
    if (!sched_quiet_next(1) || !vt_run_room(cpu, cycles, counter0)) return 0;
    sched_quiet_count();
    return 1;
}

/* A `jal`'s checkpoint and the direct call of its target: where that checkpoint and the
 * callee entry's would both be quiet, the call takes them in one test. */
VT_RUN_INLINE int32_t vt_call(cpu_state* cpu, uint32_t target, uint32_t ret, guest_native_fn self,
                              game_call_site* site) {
    if (sched_state.deferred) sched_flush_deferred();
    if (sched_quiet_ahead(cpu, 2)) return game_call_quiet(cpu, target, ret, self, site);
    if (!sched_quiet_checkpoint(cpu)) sched_checkpoint_game(cpu, target);
    return game_call_direct(cpu, target, ret, self);
}

#endif
