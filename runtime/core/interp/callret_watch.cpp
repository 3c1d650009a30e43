/*
 * Records watched calls in a ring in two steps: callret_begin claims the next slot and stores the
 * registers before the call, and callret_end completes that same slot. The running total numbers
 * the records and picks their slots.
 */
#include "core/interp/callret_watch.h"

#include "core/dispatch/bios_dispatch.h"
#include "core/interp/interp_state.h"
#include "core/time/irq_delivery.h"
#include "core/time/sched.h"
#include "core/time/vblank.h"

using interp_detail::I;

uint32_t callret_lo, callret_hi;

namespace {

callret_record ring[CALLRET_RING_SIZE];
uint64_t total;

uint64_t deliveries() {
    uint64_t n = 0;
    irq_delivery_stats(nullptr, &n, nullptr, nullptr, nullptr, nullptr);
    return n;
}

}  // namespace

extern "C" {

void callret_watch_set(uint32_t lo, uint32_t hi) {
    callret_lo = lo;
    callret_hi = hi;
    total = 0;
}
uint32_t callret_watch_lo(void) { return callret_lo; }
uint32_t callret_watch_hi(void) { return callret_hi; }
uint64_t callret_total(void) { return total; }
// After 70 begins, records 6 to 69 can be read and 5 gives null. Testing seq < total first keeps
// the subtraction from wrapping, and also hides old slots once the total restarts.
const callret_record* callret_entry(uint64_t seq) {
    return seq < total && total - seq <= CALLRET_RING_SIZE ? &ring[seq % CALLRET_RING_SIZE] : nullptr;
}

callret_record* callret_begin(const cpu_state* cpu, uint32_t pc, uint32_t target) {
    callret_record& r = ring[total++ % CALLRET_RING_SIZE];
    // Clears the reused slot, so path stays 0 until callret_end stores the outcome.
    r = callret_record{};
    r.cyc = sched_now();
    r.f = uint32_t(vblank_count());
    r.pc = pc;
    r.tgt = target;
    r.sp_b = cpu->r[29];
    r.ra_b = cpu->r[31];
    r.s0_b = cpu->r[16];
    r.s3_b = cpu->r[19];
    // Start values; the end turns them into differences.
    r.dstatic = uint32_t(static_hits);
    r.dblocks = uint32_t(I.c.blocks_run);
    r.dexc = uint32_t(deliveries());
    return &r;
}

void callret_end(callret_record* r, const cpu_state* cpu, uint32_t path) {
    r->path = path;
    r->pc_a = cpu->pc;
    r->ra_a = cpu->r[31];
    r->sp_a = cpu->r[29];
    r->s0_a = cpu->r[16];
    r->s3_a = cpu->r[19];
    r->v0_a = cpu->r[2];
    r->bail = uint32_t(bios_return_pending());
    r->rfe = uint32_t(irq_exit_mark());
    r->esc = irq_delivery_state();
    r->in_exc = uint32_t(irq_in_handler());
    // Unsigned subtraction stays right when the low 32 bits wrap: from 0xFFFFFFFE to 3 gives 5.
    r->dstatic = uint32_t(static_hits) - r->dstatic;
    r->dblocks = uint32_t(I.c.blocks_run) - r->dblocks;
    r->dexc = uint32_t(deliveries()) - r->dexc;
    r->last_func = current_func;
}

}  // extern "C"
