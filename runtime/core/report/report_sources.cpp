/*
 * Gathers what the reports print from the emulator's clock, interrupt, timer and interpreter
 * modules and from the optional callbacks in report_source. The single-value getters fall back to
 * a default when their callback is absent. watchdog_gather fills a whole counter set, first from
 * the modules and then through the callbacks.
 */
#include "core/report/report_sources.h"

#include <cstring>

#include "core/bus/irq.h"
#include "core/interp/interp.h"
#include "core/time/irq_delivery.h"
#include "core/time/sched.h"
#include "core/time/timers.h"
#include "core/time/vblank.h"
#include "platform/thread.h"

extern "C" {

// Static storage starts zeroed, so each callback is null until something sets it.
report_sources report_source;

const char* report_exit_origin(void) {
    const char* origin = report_source.exit_origin ? report_source.exit_origin() : nullptr;
    return origin ? origin : "unknown";
}

uint64_t report_frame_count(void) {
    return report_source.frame_count ? report_source.frame_count() : vblank_count();
}

cpu_state* report_cpu(void) {
    return report_source.cpu ? report_source.cpu() : nullptr;
}

const char* report_interp_dispatch_counters(void) {
    // Three counters of 32 records each fit with room to spare; a cut fragment would
    // break the report's JSON, so it is left out instead.
    static char text[8192];
    const int32_t n = interp_dispatch_counters_json(text, sizeof text);
    // A length that reaches the last byte of the buffer counts as cut. The returned text is static
    // and is overwritten by the next call.
    return n > 0 && size_t(n) < sizeof text - 1 ? text : nullptr;
}

int32_t report_interp_last_unsupported(report_interp_unsupported* out) {
    const interp_abort_record a = interp_last_abort();
    // Without a recorded reason out is left untouched, so callers must test the result first.
    if (!a.reason) return 0;
    *out = report_interp_unsupported{interp_get_counters().midblock, a.last_pc, a.last_insn, a.reason,
                                     a.entry, a.entry_ra, a.entry_sp, uint32_t(a.entry_insns)};
    return 1;
}

void watchdog_gather(watchdog_counters* out) {
    // Clearing first makes the counters of an absent callback read 0.
    std::memset(out, 0, sizeof *out);
    out->wall = platform_wall_seconds();
    out->frame = report_frame_count();
    out->cycles = sched_now();
    out->cur_fn = current_func;
    out->store_pc = last_store_pc;
    out->i_stat = irq_stat();
    out->i_mask = irq_mask();
    out->in_exception = irq_in_handler() != 0;
    uint64_t slices = 0, deliveries = 0, vblank_deliveries = 0, entries = 0;
    irq_delivery_stats(&slices, &deliveries, &vblank_deliveries, nullptr, nullptr, &entries);
    out->total_checks = slices;
    // Keeps the low 32 bits of the same count that irq_deliver_count holds in full.
    out->dispatch_count = uint32_t(deliveries);
    out->irq_deliver_count = deliveries;
    out->exception_entries = entries;
    out->exception_reentry_blocks = irq_reentry_blocks();
    // The hold after a handler's exit, during which nothing more is delivered.
    out->post_exception_cooldown = sched_now() < irq_hold_until();
    out->vblank_deliver_count = vblank_deliveries;
    out->vblank_raise_count = vblank_count();
    out->vblank_ack_count = irq_vblank_acks();
    out->vblank_polled_acks = irq_vblank_polled_acks();
    timer_state(1, &out->t1_count, &out->t1_target, &out->t1_mode, &out->t1_irq_fired);
    void (*const fill[])(watchdog_counters*) = {
        report_source.delivery_counters,   report_source.serial_counters,
        report_source.dirty_ram_counters,
        report_source.debug_server_counters, report_source.bail_counters,
        report_source.presenter_counters,
    };
    // The callbacks run last and get the whole structure, so they can see or replace the values
    // set above.
    for (auto* f : fill)
        if (f) f(out);
}

}  // extern "C"
