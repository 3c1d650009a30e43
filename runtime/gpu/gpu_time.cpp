// The default time services. The guest-time core's video timing, divisor and
// horizons are asked through here so that a test or a host can stand in for them.
#include "gpu/gpu_time.h"

#include "core/sched.h"

namespace {

void default_set_video_standard(int) {}
uint32_t default_cycle_divisor() { return 1; }
uint32_t default_no_event() { return 0xFFFFFFFFu; }
int default_no() { return 0; }
uint64_t default_now() { return sched_now(); }
uint32_t default_frame_number() { return 0; }

constexpr GpuTimeServices kDefaults = {
    default_set_video_standard, default_cycle_divisor, default_no_event, default_no_event,
    default_no, default_no, default_now, default_frame_number,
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
    take(current.set_video_standard, s->set_video_standard, kDefaults.set_video_standard);
    take(current.cycle_divisor, s->cycle_divisor, kDefaults.cycle_divisor);
    take(current.cycles_to_vblank, s->cycles_to_vblank, kDefaults.cycles_to_vblank);
    take(current.cycles_to_next_event, s->cycles_to_next_event, kDefaults.cycles_to_next_event);
    take(current.in_catch_up, s->in_catch_up, kDefaults.in_catch_up);
    take(current.batching_held, s->batching_held, kDefaults.batching_held);
    take(current.now, s->now, kDefaults.now);
    take(current.frame_number, s->frame_number, kDefaults.frame_number);
}

const GpuTimeServices* gpu_time(void) { return &current; }

}  // extern "C"
