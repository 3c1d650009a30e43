// The guest clock: charge paths, deferral, the 16.16 scale and the event catch-up.
#include "core/time/sched.h"

#include <cstdlib>

#include "core/report/freeze_watchdog.h"
#include "core/time/events.h"
#include "core/time/quiet_reads.h"
#include "core/time/vblank.h"

namespace {
constexpr sched_state_t initial_state() {
    sched_state_t st{};
    st.scale = SCHED_SCALE_ONE;
    st.idle_skip = -1;
    return st;
}
}  // namespace

extern "C" {
sched_state_t sched_state = initial_state();
}

namespace {

sched_state_t& s = sched_state;
void (*restore_hook)(void);

bool due() { return s.counter >= s.deadline; }

// The lazily computed limit: how far the deferred word may grow before the deadline
// could be crossed.
uint32_t deferred_limit() {
    if (s.deadline > s.counter) {
        const uint64_t ahead = s.deadline - s.counter;
        return ahead < SCHED_DEFERRED_MAX ? uint32_t(ahead) : SCHED_DEFERRED_MAX;
    }
    return 1;
}

// Folds pending deferred cycles into n; when the sum would not fit, the deferred
// cycles go to the counter on their own first.
uint32_t take_deferred() {
    const uint32_t d = s.deferred;
    s.deferred = 0;
    s.deferred_limit = 0;
    return d;
}

uint32_t fold_into(uint32_t n) {
    if (!s.deferred) return n;
    const uint32_t d = take_deferred();
    if (n > UINT32_MAX - d) {
        s.counter += d;
        if (!s.catch_up && due()) sched_run_due_events();
        return n;
    }
    return n + d;
}

void probe_tick(uint64_t target) {
    if (!s.probe_period || !s.probe) return;
    const uint64_t period = s.probe_period;
    if (s.probe_boundary == 0 || s.probe_boundary > target + period) {
        s.probe_boundary = target + period;
    } else if (target >= s.probe_boundary) {
        const uint64_t passed = (target - s.probe_boundary) / period + 1;
        s.probe_boundary += passed * period;
        s.probe(target, passed > UINT32_MAX ? UINT32_MAX : uint32_t(passed), s.probe_period);
    }
}

// Whether the catch-up before a GP0 word can wait: it would step the devices past no
// event, with no DMA transfer to take GPU words (the devices are asked at their own
// time, as the catch-up asks them), and nothing watches the catch-ups themselves.
bool gp0_catch_up_waits() {
    if ((s.catch_up | s.stepped | s.replay_pass | s.count_catch_ups) || s.probe_period) return false;
    const uint64_t ahead = s.counter - s.last_catch_up;
    if (s.counter >= s.deadline || ahead >= UINT32_MAX || !vblank_serial_stamp_current()) return false;
    const uint64_t now = s.counter;
    s.counter = s.last_catch_up;
    const bool none = events_none_within(uint32_t(ahead));
    s.counter = now;
    return none;
}

// Cycles from where the devices stand to where the next catch-up must run.
uint32_t deadline_span() {
    const uint32_t bound = next_event_bound();
    return bound > SCHED_DEADLINE_SPAN ? SCHED_DEADLINE_SPAN : bound;
}

}  // namespace

extern "C" {

uint64_t sched_now(void) { return sched_now_inline(); }

void sched_add_cycles_slow(uint32_t n) {
    n = fold_into(n);
    if (!n) return;
    if (s.replay_pass) {
        if (s.replay_counter_active) s.counter += n;
        return;
    }
    if (s.stepped) {
        sched_add_cycles_stepped(n);
        return;
    }
    s.counter += n;
    if (!s.catch_up && due()) sched_run_due_events();
}

void sched_add_cycles_stepped(uint32_t n) {
    if (s.replay_pass) {
        if (s.replay_counter_active) s.counter += n;
        return;
    }
    if (!s.stepped) {
        s.counter += n;
        if (!s.catch_up && due()) sched_run_due_events();
        return;
    }
    vblank_check();
    for (; n; --n) events_step(1, true);
    s.last_catch_up = s.counter;
    s.deadline = 0;
}

void sched_add_deferred(uint32_t n) {
    if (s.replay_pass || s.stepped) return sched_add_cycles_slow(n);
    if (s.catch_up) {
        s.counter += n;
        return;
    }
    if (n > UINT32_MAX - s.deferred) return sched_add_cycles_slow(n);
    const uint32_t sum = s.deferred + n;
    if (!s.deferred) s.deferred_limit = deferred_limit();
    if (sum >= s.deferred_limit) return sched_add_cycles_slow(n);
    s.deferred = sum;
}

void sched_flush_deferred(void) {
    if (s.deferred) sched_add_cycles(take_deferred());
}

// The same charge as sched_flush_deferred's: sched_add_cycles takes the slow path itself
// in the modes that need it.
void sched_fold_deferred(void) {
    if (s.deferred) sched_add_cycles(0);
}

void sched_flush_before_io(void) {
    sched_fold_deferred();
    if (s.counter != s.last_catch_up) sched_run_due_events();
    else sched_set_next_deadline();
}

void sched_flush_before_gp0(void) {
    sched_fold_deferred();
    if (s.counter != s.last_catch_up && gp0_catch_up_waits()) return;
    sched_flush_before_io();
}

void sched_charge_single_cycle(void) {
    if (s.scale == SCHED_SCALE_ONE) return sched_add_deferred(1);
    const uint32_t n = scale_cycles(1);
    if (!n) return;
    if (s.batching) sched_add_deferred(n);
    else sched_add_cycles_slow(n);
}

uint32_t scale_cycles(uint32_t n) {
    const uint64_t t = uint64_t(n) * s.scale + s.fraction;
    s.fraction = uint16_t(t & 0xFFFF);
    return uint32_t(t >> 16);
}

void add_scaled_cycles(uint32_t n) {
    if (s.scale == SCHED_SCALE_ONE) return sched_add_cycles(n);
    const uint32_t scaled = scale_cycles(n);
    if (scaled) sched_add_cycles(scaled);
}

void sched_run_due_events(void) {
    if (s.catch_up) return;
    watchdog_serve();  // the freeze watchdog's copy of the guest, when it asked for one
    if (s.count_catch_ups) ++s.catch_ups;
    const uint64_t target = s.counter;
    s.catch_up = 1;
    if (s.last_catch_up < target) {
        s.counter = s.last_catch_up;
        vblank_check();
        while (s.counter < target) {
            const uint32_t bound = next_event_bound();
            const uint64_t left = target - s.counter;
            const uint32_t remaining = left > UINT32_MAX ? UINT32_MAX : uint32_t(left);
            uint32_t step = bound < remaining ? bound : remaining;
            if (!step) step = 1;
            if (step > 1 && step == bound) {
                // The event falls inside the span: its cycle gets a step of its own.
                events_step(step - 1, false);
                events_step(1, true);
            } else {
                events_step(step, true);
            }
        }
        s.last_catch_up = target;
    }
    probe_tick(target);
    sched_set_next_deadline();
    s.catch_up = 0;
}

void sched_set_next_deadline(void) {
    s.deadline = s.counter + deadline_span();
    if (s.probe_period && s.probe && s.probe_boundary > s.counter && s.probe_boundary < s.deadline)
        s.deadline = s.probe_boundary;
}

int32_t sched_quiet_before_read(void) { return sched_quiet_before_read_inline(); }

uint32_t sched_cycles_since_catch_up(void) {
    const uint64_t ahead = s.counter - s.last_catch_up;
    return ahead > UINT32_MAX ? UINT32_MAX : uint32_t(ahead);
}

void sched_note_io_write(void) {
    if (s.catch_up || s.stepped) return;
    const uint64_t due_at = s.last_catch_up + deadline_span();
    if (due_at >= s.deadline) return;
    s.deadline = due_at;
    s.deferred_limit = 0;  // the deferred word is charged at its next add
}

void sched_reset(void) {
    s.deferred = 0;
    s.deferred_limit = 0;
    s.counter = 0;
    s.last_catch_up = 0;
    s.deadline = 0;
    s.catch_up = 0;
    s.probe_boundary = 0;
    s.replay_counter_active = 0;
    s.replay_saved_counter = 0;
}

void sched_note_timing_restored(void) { s.timing_restored = 1; }
void sched_set_restore_hook(void (*hook)(void)) { restore_hook = hook; }

void sched_reset_after_restore(cpu_state* cpu) {
    s.last_catch_up = s.counter;
    s.deferred = 0;
    s.deferred_limit = 0;
    s.deadline = 0;
    s.catch_up = 0;
    if (cpu && !s.timing_restored) {
        cpu->mult_ready_cycle = s.counter;
        cpu->gte_busy_cycle = s.counter;
        for (uint8_t& p : cpu->load_pending) p = 0;
        cpu->load_consume_reg = 0;
        cpu->prev_load_reg = CPU_NO_REG;
        cpu->pending_reg = CPU_NO_REG;
        cpu->last_access_cycles = 0;
    }
    s.timing_restored = 0;
    if (restore_hook) restore_hook();
}

void sched_read_step_mode(void) {
    const char* v = std::getenv("PSX_EVENT_STEP_CONSERVATIVE");
    s.stepped = v && v[0] == '1';
}

int32_t sched_native_event_granularity;

void sched_set_stepped(int32_t on) { s.stepped = on != 0; }
void sched_set_replay_pass(int32_t on) { s.replay_pass = on != 0; }
void sched_set_batching(int32_t on) { s.batching = on != 0; }
void sched_set_catch_up_counting(int32_t on) { s.count_catch_ups = on != 0; }

int32_t sched_replay_counter_begin(uint64_t cycle) {
    if (!s.replay_pass || s.replay_counter_active) return 0;
    s.replay_saved_counter = s.counter;
    s.counter = cycle;
    s.replay_counter_active = 1;
    return 1;
}

uint64_t sched_replay_counter_end(void) {
    const uint64_t now = s.counter;
    if (s.replay_counter_active) {
        s.counter = s.replay_saved_counter;
        s.replay_counter_active = 0;
    }
    return now;
}

void sched_set_cycle_probe(uint32_t period, void (*probe)(uint64_t, uint32_t, uint32_t)) {
    s.probe_period = period;
    s.probe = probe;
    s.probe_boundary = 0;
}

}  // extern "C"
