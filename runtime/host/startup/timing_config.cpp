// The game description's guest timing handed to the core before the devices run: the
// guest clock divisor with its RAM gates, hold switch and batching, the exact-stepping
// switch and the thread scheduler's default.
#include <cstring>

#include "config/game/game_config.h"
#include "core/bus/mem.h"
#include "core/dispatch/run_loop.h"
#include "core/time/sched.h"
#include "host/frame/perf_report.h"
#include "host/startup/startup_state.h"

void configure_guest_timing(const game_config* game) {
    sched_read_step_mode();
    const runtime_defaults* rt = game ? &game->runtime : nullptr;
    cycle_gate_clear();
    cycle_gate_set_reader(guest_ram_peek);
    if (rt)
        for (const cycle_scale_gate& g : rt->guest_cycle_scale_gate) cycle_gate_add(g.addr, g.size, g.mask, g.value);
    sched_configure_timing(rt ? rt->guest_cycle_scale : 1, rt && rt->guest_cycle_scale_gated,
                           rt && rt->guest_cycle_scale_batch);
    if (rt) hle_scheduler_set_default(rt->hle_scheduler);
}
