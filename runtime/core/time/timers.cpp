// The root counters: ticking by clock source, target and overflow events, the
// interrupt in pulse or toggle form, and their registers.
#include "core/time/timers.h"

#include "core/bus/io.h"
#include "core/bus/irq.h"
#include "core/time/event_ring.h"
#include "core/time/quiet_reads.h"
#include "core/time/vblank.h"

namespace {

// toggle is the current side in toggle form. irqs counts each call of raise, also the toggle flips
// that raise no line, and is not part of the saved state.
struct RootCounter {
    uint16_t counter;
    uint32_t mode;
    uint16_t target;
    uint32_t toggle;
    uint32_t remainder;  // cycles not yet turned into ticks by the prescaler
    uint64_t irqs;
};

struct TimersState {
    RootCounter c[3];
};
TimersState timers;

// Ticks until the counter next arrives at the target, from 1 to 0x10000. Standing on the target
// counts as a full lap, and the way may lead through the wrap: counter 0xFFF0 with target 0x10
// gives 0x20.
uint32_t to_target(const RootCounter& t) {
    const uint32_t d = uint32_t(t.target - t.counter) & 0xFFFF;
    return d ? d : 0x10000;
}

// Cycles per tick for the counter's clock source.
uint32_t prescale(uint32_t i, uint32_t mode) {
    switch (i) {
    case 0: return (mode & TIMER_CLOCK_SOURCE_LO) ? 5 : 1;  // dot clock as a fifth of the CPU clock
    // The fallback to 1 keeps a zero hblank_cycles from turning each distance in timers_next_event
    // into 0.
    case 1: return (mode & TIMER_CLOCK_SOURCE_LO) ? (hblank_cycles ? hblank_cycles : 1) : 1;
    default: return (mode & TIMER_CLOCK_SOURCE_HI) ? 8 : 1;
    }
}

// In toggle form the line is raised on every second event, beginning with the first after a mode
// write, which clears toggle. In pulse form each event raises it.
void raise(uint32_t i) {
    RootCounter& t = timers.c[i];
    ++t.irqs;
    if (t.mode & TIMER_IRQ_TOGGLE) {
        t.toggle ^= 1;
        if (t.toggle) {
            t.mode &= ~TIMER_NO_IRQ_REQUEST;
            irq_raise(IRQ_TIMER0 + i, int32_t(i));
        } else {
            t.mode |= TIMER_NO_IRQ_REQUEST;
        }
    } else {
        // The request bit is low only while irq_raise runs; a mode read afterwards finds it set
        // again.
        t.mode &= ~TIMER_NO_IRQ_REQUEST;
        irq_raise(IRQ_TIMER0 + i, int32_t(i));
        t.mode |= TIMER_NO_IRQ_REQUEST;
    }
    // One-shot: the first event clears both enables, so timers_next_event skips this counter until
    // a mode write or a restore sets them again.
    if (!(t.mode & TIMER_IRQ_REPEAT)) t.mode &= ~(TIMER_IRQ_AT_TARGET | TIMER_IRQ_AT_MAX);
    debug_event_ring_tap_value(EVENT_DEQ, EVENT_DEV_TIMER0 + i, t.counter);
}

// Jumps to the target, the wrap or the last tick, whichever is nearest, so a long advance passes
// over no event. Counter 0xFFF0, target 0x10 and 0x30 ticks: 0x10 to the wrap, 0x10 to the target,
// then the last 0x10.
void timer_step(uint32_t i, uint32_t ticks) {
    RootCounter& t = timers.c[i];
    while (ticks > 0) {
        const uint32_t v = t.counter;
        const uint32_t tt = to_target(t);
        uint32_t step = ticks;
        if (tt < step) step = tt;
        if (0x10000 - v < step) step = 0x10000 - v;
        if (!step) step = 1;
        t.counter = uint16_t((v + step) & 0xFFFF);
        ticks -= step;
        if (step == tt) {
            t.mode |= TIMER_REACHED_TARGET;
            if (t.mode & TIMER_IRQ_AT_TARGET) raise(i);
            // The tick that reaches the target also returns to 0, so target 100 gives events 100
            // ticks apart.
            if (t.mode & TIMER_RESET_AT_TARGET) t.counter = 0;
        }
        // Tested on the sum before the 16-bit cut. With target 0 the same step meets both
        // conditions; without the repeat bit the first raise has then cleared the enable tested
        // here.
        if (v + step >= 0x10000) {
            t.mode |= TIMER_REACHED_MAX;
            if (t.mode & TIMER_IRQ_AT_MAX) raise(i);
        }
    }
}

bool decode(uint32_t addr, uint32_t* index, uint32_t* offset) {
    // An address below the base wraps to a large index and fails the same test. 0x1F801124 gives
    // counter 2, offset 4.
    const uint32_t rel = addr - TIMERS_BASE;
    *index = rel >> 4;
    *offset = rel & 0xF;
    return *index < 3;
}

}  // namespace

extern "C" {

void timers_reset(void) {
    timers = TimersState{};
    static const io_device_ops ops = {timer_read, timer_write, nullptr, nullptr, nullptr, nullptr};
    io_register_device(IO_DEV_TIMERS, &ops);
}

void timers_advance(uint32_t cycles) {
    if (!cycles) return;
    for (uint32_t i = 0; i < 3; ++i) {
        RootCounter& t = timers.c[i];
        const uint32_t per_tick = prescale(i, t.mode);
        uint32_t ticks = cycles;
        if (per_tick > 1) {
            // The remainder carries over, so short advances lose no time: at 8 cycles a tick, 5
            // left over plus 20 make 3 ticks and leave 1.
            const uint64_t total = uint64_t(t.remainder) + cycles;
            ticks = uint32_t(total / per_tick);
            t.remainder = uint32_t(total % per_tick);
        }
        if (ticks) timer_step(i, ticks);
    }
}

// Cycles to the nearest enabled event on the lines in line_mask, 0xFFFFFFFF if there is none.
// Toggle flips that raise no line count as events too.
uint32_t timers_next_event(uint32_t line_mask) {
    uint32_t best = 0xFFFFFFFFu;
    for (uint32_t i = 0; i < 3; ++i) {
        const RootCounter& t = timers.c[i];
        if (!(line_mask & (1u << (IRQ_TIMER0 + i)))) continue;
        uint64_t distance;
        if (t.mode & TIMER_IRQ_AT_TARGET) distance = to_target(t);
        else if (t.mode & TIMER_IRQ_AT_MAX) distance = UINT64_MAX;
        else continue;
        if (t.mode & TIMER_IRQ_AT_MAX) {
            const uint64_t to_max = 0x10000u - t.counter;
            if (to_max < distance) distance = to_max;
        }
        uint64_t cycles = distance * prescale(i, t.mode);
        // Cycles already held by the prescaler shorten the wait: 10 ticks of 8 with 3 held are 77
        // cycles.
        cycles = cycles > t.remainder ? cycles - t.remainder : 0;
        if (cycles < best) best = uint32_t(cycles);
    }
    return best;
}

// Gives the count `cycles` ahead without moving anything. It refuses, leaving *count alone, once
// the target or the wrap would be reached, because timer_step would then change the mode as well.
int32_t timers_peek_count(uint32_t index, uint32_t cycles, uint32_t* count) {
    if (index >= 3) return 0;
    const RootCounter& t = timers.c[index];
    const uint32_t per_tick = prescale(index, t.mode);
    const uint64_t ticks = per_tick > 1 ? (uint64_t(t.remainder) + cycles) / per_tick : cycles;
    if (ticks >= to_target(t) || t.counter + ticks >= 0x10000) return 0;
    *count = uint32_t(t.counter + ticks);
    return 1;
}

uint32_t timer_read(uint32_t addr) {
    uint32_t i, off;
    if (!decode(addr, &i, &off)) return 0;
    RootCounter& t = timers.c[i];
    switch (off) {
    case 0: return t.counter;
    case 4: {
        const uint32_t m = t.mode;
        t.mode &= ~(TIMER_REACHED_TARGET | TIMER_REACHED_MAX);  // reading acknowledges
        return m;
    }
    case 8: return t.target;
    default: return 0;
    }
}

void timer_write(uint32_t addr, uint32_t value) {
    uint32_t i, off;
    if (!decode(addr, &i, &off)) return;
    RootCounter& t = timers.c[i];
    switch (off) {
    case 0: t.counter = uint16_t(value); break;
    case 4:
        // Only bits 0 to 9 are taken from the guest. The write also drops the reached bits and
        // restarts the count, the toggle side and the prescaler.
        t.mode = (value & 0x3FF) | TIMER_NO_IRQ_REQUEST;
        t.counter = 0;
        t.toggle = 0;
        t.remainder = 0;
        debug_event_ring_tap_value(EVENT_ENQ, EVENT_DEV_TIMER0 + i, t.target);
        break;
    case 8: t.target = uint16_t(value); break;
    default: break;
    }
}

void timers_snapshot(timers_saved* out) {
    for (int i = 0; i < 3; ++i) {
        out->counter[i] = timers.c[i].counter;
        out->mode[i] = timers.c[i].mode;
        out->target[i] = timers.c[i].target;
        out->toggle[i] = timers.c[i].toggle;
        out->remainder[i] = timers.c[i].remainder;
    }
}

void timers_restore(const timers_saved* in) {
    for (int i = 0; i < 3; ++i) {
        timers.c[i].counter = in->counter[i];
        timers.c[i].mode = in->mode[i];
        timers.c[i].target = in->target[i];
        timers.c[i].toggle = in->toggle[i];
        timers.c[i].remainder = in->remainder[i];
    }
}

// Unlike timer_read, this leaves the reached bits set. Null outputs are skipped, and a bad index
// writes nothing.
void timer_state(uint32_t index, uint32_t* counter, uint32_t* target, uint32_t* mode,
                 uint64_t* irq_count) {
    if (index >= 3) return;
    const RootCounter& t = timers.c[index];
    if (counter) *counter = t.counter;
    if (target) *target = t.target;
    if (mode) *mode = t.mode;
    if (irq_count) *irq_count = t.irqs;
}

}  // extern "C"
