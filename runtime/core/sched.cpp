// Placeholder guest clock: counts cycles and steps nothing. The real catch-up replaces it.
#include "core/sched.h"

namespace {

struct SchedState {
    uint64_t counter;
    sched_device_ops devices[SCHED_DEV_COUNT];
};
SchedState sched;

}  // namespace

extern "C" {

void sched_register_device(sched_device dev, const sched_device_ops* ops) {
    sched.devices[dev] = ops ? *ops : sched_device_ops{};
}

uint64_t sched_now(void) { return sched.counter; }
void sched_flush_before_io(void) {}
void sched_add_cycles(uint32_t cycles) { sched.counter += cycles; }

}  // extern "C"
