// Device terms of the catch-up: who is asked how far its next event is, and the
// fixed order in which devices are advanced.
#include "core/time/events.h"

#include <initializer_list>

#include "core/bus/irq.h"
#include "core/time/sched.h"
#include "core/time/timers.h"
#include "core/time/vblank.h"

namespace {

sched_device_ops devices[SCHED_DEV_COUNT];

uint32_t device_next(sched_device dev, uint32_t mask) {
    return devices[dev].next_event ? devices[dev].next_event(mask) : SCHED_NO_EVENT;
}

uint32_t at_least_one(uint32_t v) { return v ? v : 1; }

uint32_t min2(uint32_t a, uint32_t b) { return a < b ? a : b; }

// The three outside devices, each asked with `mask`.
uint32_t outside_devices(uint32_t mask) {
    uint32_t m = device_next(SCHED_DEV_SIO, mask);
    m = min2(m, device_next(SCHED_DEV_CDROM, mask));
    return min2(m, device_next(SCHED_DEV_DMA, mask));
}

// How far time may be stepped before the device needs a step: its step bound where it
// offers one, else its next event of any kind. A device that answers 0 while it waits
// for the guest would otherwise make every catch-up step one cycle at a time.
uint32_t device_step(sched_device dev) {
    return devices[dev].step_event ? devices[dev].step_event() : device_next(dev, 0xFFFFFFFFu);
}

}  // namespace

extern "C" {

void sched_register_device(sched_device dev, const sched_device_ops* ops) {
    if (unsigned(dev) >= SCHED_DEV_COUNT) return;
    devices[dev] = ops ? *ops : sched_device_ops{};
}

const sched_device_ops* sched_device_table(sched_device dev) {
    return unsigned(dev) < SCHED_DEV_COUNT ? &devices[dev] : nullptr;
}

void events_step(uint32_t n, bool trailing_check) {
    sched_state.counter += n;
    for (const sched_device dev : {SCHED_DEV_SIO, SCHED_DEV_CDROM, SCHED_DEV_DMA})
        if (devices[dev].advance) devices[dev].advance(n);
    timers_advance(n);
    vblank_advance(n);
    spu_sample_tick();
    if (trailing_check) vblank_check();
}

uint32_t next_event_bound(void) {
    uint32_t m = timers_cycles_to_vblank();
    m = min2(m, timers_next_event(0xFFFFFFFFu));
    for (const sched_device dev : {SCHED_DEV_SIO, SCHED_DEV_CDROM, SCHED_DEV_DMA}) m = min2(m, device_step(dev));
    m = min2(m, spu_sample_next_event());
    return at_least_one(m);
}

int32_t events_none_within(uint32_t cycles) {
    // No transfer: a DMA channel is the one device that takes what the GPU does.
    return device_step(SCHED_DEV_DMA) == SCHED_NO_EVENT && next_event_bound() > cycles;
}

uint32_t next_irq_horizon(void) {
    const uint32_t mask = irq_mask();
    uint32_t m = timers_cycles_to_vblank();
    m = min2(m, timers_next_event(mask));
    m = min2(m, outside_devices(mask));
    if (mask & (1u << IRQ_SPU)) m = min2(m, spu_sample_next_event());
    return at_least_one(m);
}

uint32_t sched_idle_next_event(void) {
    if (sched_state.catch_up || sched_state.last_catch_up != sched_state.counter) return 0;
    uint32_t m = timers_cycles_to_vblank();
    m = min2(m, timers_next_event(0xFFFFFFFFu));
    m = min2(m, device_step(SCHED_DEV_SIO));
    m = min2(m, device_step(SCHED_DEV_CDROM));
    const sched_device_ops& dma = devices[SCHED_DEV_DMA];
    m = min2(m, dma.idle_next_event ? dma.idle_next_event() : device_step(SCHED_DEV_DMA));
    m = min2(m, spu_sample_next_event());
    return at_least_one(m);
}

uint32_t sched_next_irq_event(void) {
    const uint32_t mask = irq_mask();
    uint32_t m = (mask & (1u << IRQ_VBLANK)) ? timers_cycles_to_vblank() : SCHED_NO_EVENT;
    m = min2(m, timers_next_event(mask));
    return min2(m, outside_devices(mask));
}

}  // extern "C"
