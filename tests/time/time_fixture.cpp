/*
 * Connects scripted devices to the scheduler through one pair of template functions per slot,
 * since its ops tables take plain function pointers with no object argument. Those functions find
 * the device in a shared slot array and log its tag on each advance. The reset empties the slots
 * and puts the shared guest state back, before and after each test.
 */
#include "time_fixture.h"

#include <cstring>

#include "core/bus/mem.h"
#include "guest_clock.h"

namespace time_test {

std::string call_order;

namespace {

ScriptedDevice* slots[SCHED_DEV_COUNT];

template <int Slot>
uint32_t next_event(uint32_t mask) {
    return slots[Slot]->next_event(mask);
}

template <int Slot>
void advance(uint32_t n) {
    call_order += slots[Slot]->tag;
    slots[Slot]->advance(n);
}

template <int Slot>
constexpr sched_device_ops ops_for() {
    sched_device_ops ops{};
    ops.next_event = next_event<Slot>;
    ops.advance = advance<Slot>;
    return ops;
}

const sched_device_ops kOps[SCHED_DEV_COUNT] = {ops_for<0>(), ops_for<1>(), ops_for<2>()};

}  // namespace

void install(sched_device slot, ScriptedDevice* dev) {
    slots[slot] = dev;
    sched_register_device(slot, dev ? &kOps[slot] : nullptr);
}

void reset_guest_time() {
    // Scripted devices are usually locals of a test, so no slot may keep a pointer to one after
    // the test ends.
    for (int d = 0; d < SCHED_DEV_COUNT; ++d) install(sched_device(d), nullptr);
    call_order.clear();
    vt_test::reset_guest_clock();
    sched_state.catch_ups = 0;
    sched_set_catch_up_counting(1);
    vblank_set_hook(nullptr);
    irq_set_audio_pump(nullptr);
    spu_sample_set_control_reader(nullptr);
    slice_set_hooks(nullptr);
    slice_set_context(nullptr);
    sched_set_idle_skip(0);
    sched_set_idle_skip_armed(0);
    sched_set_audited_site_mask(0);
    irq_init_delivery_state();
    timers_reset();
    icache_reset();
    load_timing_configure(1, 1, 0);
    dispatch_depth = 0;
    std::memset(mem_ram(), 0, 0x200000);
}

}  // namespace time_test
