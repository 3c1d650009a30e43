// The scheduler slice: safe-point services, the deferred thread switch and the gate
// in front of interrupt delivery.
#include "core/time/slice.h"

#include "core/bus/irq.h"
#include "core/bus/memlog.h"
#include "core/cpu/cpu_state.h"
#include "core/dispatch/run_loop.h"
#include "core/time/event_ring.h"
#include "core/time/irq_delivery.h"
#include "core/time/sched.h"
#include "core/time/slice_state.h"
#include "core/time/vblank.h"

namespace slice_detail {

SliceState S;
slice_hooks H;
cpu_state* context;

// Each change of the delivery state is an event: its low byte, the whole code as value.
void set_state(uint16_t code) {
    if (code != S.state) debug_event_ring_tap_value(EVENT_IRQ_GATE, code & 0xFF, code);
    S.state = code;
}


}  // namespace slice_detail

using namespace slice_detail;

namespace {

// Looks only at the interrupt controller; whether the CPU accepts the interrupt is tested
// separately through SR.
uint32_t hw_pending() { return irq_stat() & irq_mask(); }
// Software interrupts are bits 8 and 9 of CAUSE, each counted only if the same bit of SR enables
// it. The global enable, SR bit 0, is left to delivery_gate.
uint32_t soft_pending(const cpu_state* cpu) {
    return cpu->cop0[COP0_SR] & cpu->cop0[COP0_CAUSE] & 0x300;
}

void safe_point_services(cpu_state* cpu, uint32_t pc, bool branch_or_forced) {
    // The save-state service is limited to branch checkpoints and forced slices; the other
    // services run at any slice that reaches this point.
    if (branch_or_forced && H.savestate_service) H.savestate_service(cpu, pc);
    if (H.selfcheck_service) H.selfcheck_service(cpu, pc);
    if (H.rewind_service) H.rewind_service(cpu, pc);
    if (H.debug_service) H.debug_service(cpu, pc);
}

// A forced pc takes precedence over the pc of the checkpoint.
uint32_t slice_target() { return S.forced_pc ? S.forced_pc : S.slice_pc; }

// The deferred thread switch: saves the current thread at last pc and unwinds to the
// run loop, which resumes the new one.
void run_deferred_switch(cpu_state* cpu) {
    if (!slice_quiet.switch_deferred || slice_quiet.in_handler || !hle_on()) return;
    // The request is stale if either TCB is zero or another thread has become current. It is
    // dropped, since saving this context into switch_old would overwrite the wrong thread.
    if (!S.switch_old || !S.switch_new || hle_current_tcb(cpu) != S.switch_old) {
        slice_quiet.switch_deferred = false;
        return;
    }
    // Here the request is kept: the thread cannot be resumed at this pc, so a later slice tries
    // again. A shadow run that is asked to stop postpones the switch in the same way.
    if (S.forced_kind || !slice_quiet.last_pc || !pc_aligned(slice_quiet.last_pc) || !sched_pc_dispatchable(slice_quiet.last_pc))
        return;
    if (H.shadow_stop && H.shadow_stop()) return;
    const uint32_t old_tcb = S.switch_old, new_tcb = S.switch_new;
    // Everything must be settled before escape_to_switch, which does not return. A flag still
    // raised would have the next slices look at a switch already made.
    slice_quiet.switch_deferred = false;
    if (H.save_context_to_tcb) H.save_context_to_tcb(cpu, old_tcb, slice_quiet.last_pc);
    hle_set_current_tcb(cpu, new_tcb);
    S.slice_pc = 0;
    if (H.exec_kind) *H.exec_kind = 0;
    if (H.escape_to_switch) H.escape_to_switch(new_tcb);
}

// Steps 6 and 7 once a slice looks at a pending interrupt or a deferred switch.
void pending_work(cpu_state* cpu, bool branch_or_forced) {
    slice_quiet.last_pc = slice_target();
    slice_quiet.last_yield_cycle = sched_now();
    // While the nesting is raised, yield_blocked refuses to yield.
    ++slice_quiet.nesting;
    ++S.pending_counter;
    const bool periodic = S.pending_counter % kServicePeriod == 0;
    // A hardware interrupt outside a handler goes to the delivery gate quickly: the vblank check
    // and idle tick are passed over, and services run only periodically or for a pending save.
    if (!slice_quiet.in_handler && !slice_quiet.switch_deferred && hw_pending()) {
        if (periodic || save_pending()) safe_point_services(cpu, slice_quiet.last_pc, branch_or_forced);
        return;
    }
    if (periodic && H.debug_service) H.debug_service(cpu, slice_quiet.last_pc);
    vblank_check();
    // Tested again because vblank_check may just have raised an interrupt; skipping idle time
    // would then delay it.
    if (!hw_pending() && !soft_pending(cpu) && H.idle_skip_tick) H.idle_skip_tick(cpu, slice_quiet.last_pc);
    if (!slice_quiet.in_handler) {
        if (branch_or_forced && H.savestate_service) H.savestate_service(cpu, slice_quiet.last_pc);
        if (H.selfcheck_service) H.selfcheck_service(cpu, slice_quiet.last_pc);
        if (H.rewind_service) H.rewind_service(cpu, slice_quiet.last_pc);
    }
    // May unwind to the run loop, in which case nothing below runs.
    run_deferred_switch(cpu);
    if (!slice_quiet.in_handler) ++S.frame_slices;
    const uint32_t istat = irq_stat();
    // Only a change of the status word since the last note enters the event ring.
    if (istat != S.istat_noted) debug_event_ring_tap_value(EVENT_ISTAT_CHANGE, 0, istat);
    S.istat_noted = istat;
}

// Whether a pending interrupt may be delivered now; records why not.
bool delivery_gate(cpu_state* cpu) {
    const uint32_t sr = cpu->cop0[COP0_SR];
    const uint32_t hw = hw_pending(), soft = soft_pending(cpu);
    if (!hw && !soft) {
        set_state(IRQ_DELIVERY_IDLE);
        return false;
    }
    if (slice_quiet.in_handler) {
        // Inside a handler, a nested delivery needs a depth below 2, no exit under way and SR bit
        // 0 set. A refusal is counted under the first reason that applies, in the order tested
        // below.
        const bool allowed = S.depth < 2 && !slice_quiet.exit_mark && !S.exit_kind && (sr & 1);
        if (!allowed) {
            if (S.depth >= 2) ++S.refused_depth;
            else if (slice_quiet.exit_mark) ++S.refused_mark;
            else if (S.exit_kind) ++S.refused_kind;
            else ++S.refused_disabled;
            set_state(IRQ_DELIVERY_BLOCKED_IN_HANDLER);
            return false;
        }
    }
    // hold_until is an absolute guest cycle. Delivery waits until the clock reaches it, and the
    // hold is then cleared so that it works once.
    if (S.hold_until) {
        if (sched_now() < S.hold_until) {
            set_state(IRQ_DELIVERY_HELD);
            return false;
        }
        S.hold_until = 0;
    }
    if (!(sr & 1)) {
        set_state(IRQ_DELIVERY_SR_DISABLED);
        return false;
    }
    // Hardware interrupts also need SR bit 10: with SR = 0x401 they pass, with 0x001 they end as
    // not enabled. Software ones were already masked with SR in soft_pending.
    if ((hw && (sr & 0x400)) || soft) return true;
    set_state(IRQ_DELIVERY_NOT_ENABLED);
    return false;
}

// Counts a slice that ends without pending work and runs the services on each kServicePeriod-th
// count, or at once when a save waits.
void counted_services(cpu_state* cpu, uint32_t pc, bool branch_or_forced) {
    ++slice_quiet.slice_counter;
    if (slice_quiet.slice_counter % kServicePeriod == 0 || save_pending())
        safe_point_services(cpu, pc, branch_or_forced);
}

}  // namespace

extern "C" {

// The values are positional, so their order must follow the members of slice_quiet_state.
slice_quiet_state slice_quiet = {0, false, 0, 0, 0, 0, UINT64_MAX, nullptr, 0, 0, 0};

void slice_set_hooks(const slice_hooks* hooks) {
    H = hooks ? *hooks : slice_hooks{};
    // save_pending is held in both records; replacing H alone would leave the old function in use
    // through slice_quiet.
    slice_quiet.save_pending = H.save_pending;
}
void slice_set_context(cpu_state* cpu) { context = cpu; }
int32_t sched_native_unit_marker;

void slice_reset_after_unwind(void) {
    // The long jump skipped the calls that lower the nesting. Left raised, it would block each
    // later yield.
    slice_quiet.nesting = 0;
    if (H.hook_context_restore) H.hook_context_restore(nullptr);
}

// Runs one slice: flush time, serve a waiting save, then leave early if no interrupt or switch can
// be acted on. Otherwise pending_work runs, and delivery_gate decides whether irq_deliver is
// called.
void sched_run_slice(cpu_state* cpu) {
    const bool branch_or_forced = S.branch_slice || S.forced_pc;
    // The mark is good for one slice and is cleared before the catch-up return, so it cannot pass
    // to a later, unrelated slice.
    S.branch_slice = 0;
    if (sched_state.catch_up) return;
    memlog_slice_tick();
    // Deferred cycles may make events due, so they are added before the interrupt state is read.
    sched_flush_deferred();
    if (branch_or_forced && !slice_quiet.in_handler && save_pending() && H.savestate_service)
        H.savestate_service(cpu, slice_target());
    ++slice_quiet.slices;

    const uint32_t sr = cpu->cop0[COP0_SR];
    // A hardware interrupt is pending but SR lacks bit 0 or bit 10, as with 0x400. Nothing can be
    // delivered, so the slice is only counted.
    if (hw_pending() && (sr & 0x401) != 0x401 && !slice_quiet.in_handler && !slice_quiet.switch_deferred) {
        counted_services(cpu, S.slice_pc, branch_or_forced);
        return lower_nesting();
    }
    if (!hw_pending() && !soft_pending(cpu) && !slice_quiet.switch_deferred && !slice_quiet.in_handler) {
        if (sched_idle_skip_enabled() > 0) {
            slice_quiet.last_pc = slice_target();
            slice_quiet.last_yield_cycle = sched_now();
            if (H.idle_skip_tick) H.idle_skip_tick(cpu, slice_quiet.last_pc);
        }
        // The idle tick may have advanced time and raised an interrupt, so the state is read
        // again; if one is now pending, this same slice goes on to handle it.
        if (!hw_pending() && !soft_pending(cpu)) {
            counted_services(cpu, S.slice_pc, branch_or_forced);
            return lower_nesting();
        }
    }
    if (slice_quiet.in_handler && !(cpu->cop0[COP0_SR] & 1)) return lower_nesting();

    pending_work(cpu, branch_or_forced);
    if (delivery_gate(cpu)) irq_deliver(cpu);
    lower_nesting();
}

int32_t sched_slice_if_quiet(cpu_state* cpu) {
    if (sched_state.catch_up) return 0;
    memlog_slice_tick();
    sched_flush_deferred();
    if (!sched_quiet_checkpoint(cpu)) return 0;
    // Cleared only when the slice is skipped. On a 0 return the mark stays for the slice that the
    // caller then runs.
    S.branch_slice = 0;
    return 1;
}

void sched_set_forced_slice(uint32_t pc, int32_t kind) {
    S.forced_pc = pc;
    // A pc of 0 cancels the forced slice, and the kind is cleared with it because
    // run_deferred_switch holds back while a kind is set.
    S.forced_kind = pc ? kind : 0;
}

uint32_t sched_forced_slice_pc(void) { return S.forced_pc; }
int32_t sched_forced_slice_kind(void) { return S.forced_kind; }
uint32_t sched_last_pc(void) { return slice_quiet.last_pc; }
uint32_t sched_slice_counter(void) { return slice_quiet.slice_counter; }
int32_t sched_slice_nesting(void) { return slice_quiet.nesting; }
void sched_slice_nesting_adjust(int32_t delta) { slice_quiet.nesting += delta; }
uint32_t slice_frame_count(void) { return S.frame_slices; }
void slice_frame_reset(void) { S.frame_slices = 0; }

// Only notes the request; a newer one replaces it. The switch is made in run_deferred_switch,
// provided old_tcb is still the current thread.
void sched_defer_switch(uint32_t old_tcb, uint32_t new_tcb) {
    slice_quiet.switch_deferred = true;
    S.switch_old = old_tcb;
    S.switch_new = new_tcb;
}

int32_t sched_switch_deferred(void) { return slice_quiet.switch_deferred; }

// Refused while a hook runs, and otherwise allowed outside forced slices. In a forced slice, no
// handler or overlay unit may be active, dispatch may be at most one deep, and pc must match the
// forced pc. Kind 5 is refused.
int32_t savestate_point_allowed(uint32_t pc) {
    if (H.hook_running && H.hook_running()) return 0;
    if (!S.forced_pc) return 1;
    const int32_t k = S.forced_kind;
    return !slice_quiet.in_handler && !(H.overlay_unit_depth && H.overlay_unit_depth()) && dispatch_depth <= 1 &&
           pc && pc_aligned(pc) && low29(pc) == low29(S.forced_pc) &&
           (k == 1 || k == 2 || k == 3 || k == 4 || k == 6);
}

}  // extern "C"
