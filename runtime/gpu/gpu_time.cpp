// The default time services: the guest-time core's video timing, divisor and event
// horizons. A test or a host may stand in for any of them.
#include "gpu/gpu_time.h"

#include "core/bus/mem_hooks.h"
#include "core/time/sched.h"
#include "core/time/timers.h"
#include "core/time/vblank.h"
#include "devices/dma/dma.h"

namespace {

// Holds one table of time callbacks, current, which starts as a copy of kDefaults and is handed
// out by gpu_time. The default entries forward to the scheduler, timers, vblank counter and
// devices. gpu_set_time_services fills every entry through take, so no entry of the table is ever
// null.
void core_set_video_standard(int pal) { (void)timers_set_video_standard(pal ? 1 : 0); }

uint32_t core_cycle_divisor() { return sched_effective_cycle_divisor(); }

uint32_t min2(uint32_t a, uint32_t b) { return a < b ? a : b; }

// A device with no table or no next_event entry answers SCHED_NO_EVENT instead of being called
// through a null pointer.
uint32_t device_next(sched_device dev) {
    const sched_device_ops* ops = sched_device_table(dev);
    return ops && ops->next_event ? ops->next_event(0xFFFFFFFFu) : SCHED_NO_EVENT;
}

// Every device event but the GPU list's own steps.
uint32_t core_cycles_to_next_event() {
    uint32_t m = timers_cycles_to_vblank();
    m = min2(m, timers_next_event(0xFFFFFFFFu));
    m = min2(m, device_next(SCHED_DEV_SIO));
    m = min2(m, device_next(SCHED_DEV_CDROM));
    m = min2(m, dma_list_burst_horizon());
    return min2(m, spu_sample_next_event());
}

int core_in_catch_up() { return sched_state.catch_up != 0; }

// A missing own_view_active hook counts as not active.
int core_batching_held() {
    return sched_state.stepped || (mem_hook_table.own_view_active && mem_hook_table.own_view_active());
}

uint64_t core_now() { return sched_now(); }
uint32_t core_frame_number() { return (uint32_t)vblank_count(); }

// Entries are matched by position, so their order must follow GpuTimeServices. Several share one
// signature, and swapping those would still compile.
constexpr GpuTimeServices kDefaults = {
    core_set_video_standard, core_cycle_divisor, timers_cycles_to_vblank,
    core_cycles_to_next_event, core_in_catch_up, core_batching_held, core_now,
    core_frame_number,
};

GpuTimeServices current = kDefaults;

template <typename Fn>
void take(Fn& slot, Fn given, Fn fallback) {
    slot = given ? given : fallback;
}

}  // namespace

extern "C" {

void gpu_set_time_services(const GpuTimeServices* s) {
    if (!s) {
        current = kDefaults;
        return;
    }
    // A null entry takes the default, not the entry installed before it: a second table without
    // now drops the first table's now.
    take(current.set_video_standard, s->set_video_standard, kDefaults.set_video_standard);
    take(current.cycle_divisor, s->cycle_divisor, kDefaults.cycle_divisor);
    take(current.cycles_to_vblank, s->cycles_to_vblank, kDefaults.cycles_to_vblank);
    take(current.cycles_to_next_event, s->cycles_to_next_event, kDefaults.cycles_to_next_event);
    take(current.in_catch_up, s->in_catch_up, kDefaults.in_catch_up);
    take(current.batching_held, s->batching_held, kDefaults.batching_held);
    take(current.now, s->now, kDefaults.now);
    take(current.frame_number, s->frame_number, kDefaults.frame_number);
}

// The address stays the same, so a pointer kept by a caller sees later replacements too.
const GpuTimeServices* gpu_time(void) { return &current; }

}  // extern "C"
