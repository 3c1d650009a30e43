// The shadow comparison of diff mode: the guest code runs in the interpreter for real
// while its bus accesses are recorded; the shard function then runs on a copy of the
// machine from the same start, its accesses answered from the record; the two outcomes
// are compared. A candidate that diverges never runs natively again.
#include <cstring>

#include "core/bus/memlog.h"
#include "core/cpu/cpu_timing.h"
#include "core/dispatch/backend.h"
#include "core/interp/interp.h"
#include "core/interp/interp_entry.h"
#include "core/time/irq_delivery.h"
#include "core/time/sched.h"
#include "core/time/slice_quiet.h"
#include "devices/gte/pgxp/pgxp_sites.h"
#include "overlays/overlay_loader.h"
#include "overlays/overlay_services.h"
#include "overlays/overlay_state.h"

namespace overlay_detail {

ShadowState S;

namespace {

// The first difference of the native copy from the interpreter's result, or 0.
int compare(const cpu_state& n, const cpu_state& i, int* index, uint32_t* vn, uint32_t* vi) {
    const auto differ = [&](int kind, int at, uint32_t a, uint32_t b) {
        *index = at;
        *vn = a;
        *vi = b;
        return kind;
    };
    if (n.pc != i.pc) return differ(1, -1, n.pc, i.pc);
    for (int r = 1; r < 32; ++r)
        if (n.r[r] != i.r[r]) return differ(2, r, n.r[r], i.r[r]);
    if (n.hi != i.hi) return differ(3, -1, n.hi, i.hi);
    if (n.lo != i.lo) return differ(4, -1, n.lo, i.lo);
    for (int r = 0; r < 32; ++r)
        if (n.cop0[r] != i.cop0[r]) return differ(5, r, n.cop0[r], i.cop0[r]);
    for (int r = 0; r < 32; ++r)
        if (n.gte_data[r] != i.gte_data[r]) return differ(6, r, n.gte_data[r], i.gte_data[r]);
    for (int r = 0; r < 32; ++r)
        if (n.gte_ctrl[r] != i.gte_ctrl[r]) return differ(7, r, n.gte_ctrl[r], i.gte_ctrl[r]);
    if (n.mult_ready_cycle != i.mult_ready_cycle)
        return differ(8, -1, uint32_t(n.mult_ready_cycle), uint32_t(i.mult_ready_cycle));
    if (n.gte_busy_cycle != i.gte_busy_cycle) return differ(9, -1, uint32_t(n.gte_busy_cycle), uint32_t(i.gte_busy_cycle));
    for (int b = 0; b < 33; ++b)
        if (n.load_pending[b] != i.load_pending[b]) return differ(10, b, n.load_pending[b], i.load_pending[b]);
    const uint8_t* nb = &n.load_consume_reg;
    const uint8_t* ib = &i.load_consume_reg;
    for (int b = 0; b < 3; ++b)
        if (nb[b] != ib[b]) return differ(11 + b, -1, nb[b], ib[b]);
    if (n.last_access_cycles != i.last_access_cycles) return differ(14, -1, n.last_access_cycles, i.last_access_cycles);
    return 0;
}

void record(const ShadowRecord& r) {
    if (S.record_count >= kShadowRecords) return;
    int same = 0;
    for (int k = 0; k < S.record_count; ++k) same += S.records[k].addr == r.addr;
    if (same < 16) S.records[S.record_count++] = r;
}

void save_words() {
    S.saved = {L.irq_suppress, L.native_exec,   *interp_exec_kind_word(), dispatch_unwind_pending,
               current_func,   L.irq_rate,      L.irq_calls,              L.irq_suppressed_calls,
               slice_quiet.held_pc, L.flush};
}

void leave() {
    const ShadowSaved& w = S.saved;
    L.irq_suppress = w.irq_suppress;
    L.native_exec = w.native_exec;
    *interp_exec_kind_word() = w.exec_kind;
    dispatch_unwind_pending = w.unwind_pending;
    current_func = w.current_func;
    L.irq_rate = w.irq_rate;
    L.irq_calls = w.irq_calls;
    L.irq_suppressed_calls = w.irq_suppressed_calls;
    slice_quiet.held_pc = w.held_pc;
    L.flush = w.flush;
    S.item = -1;
    S.native_half = S.stop = false;
    L.in_shadow = S.in_shadow = false;
}

// The shard on the copy, then whatever guest code it hands back, until the call returns
// to the caller's ra. False when it could not run (precision tracking busy). The
// candidate stays the shadow item until the caller has seen whether to escape.
bool native_half(int index, cpu_state* copy, uint32_t ra) {
    if (!pgxp_suspend()) return false;
    S.pgxp_suspended = true;
    S.item = index;
    int32_t* kind = interp_exec_kind_word();
    L.flush = T.owner_flush[T.cand[index].owner];
    *kind = 2;
    copy->pc = 0;
    slice_quiet.held_pc = 0;
    T.cand[index].fn(copy);
    slice_quiet.held_pc = 0;
    if (L.flush) L.flush();
    L.flush = S.saved.flush;
    *kind = 3;
    for (int n = 0; n < 8192 && !S.stop && !dispatch_unwind_pending && copy->pc && copy->pc != ra; ++n) {
        const uint32_t at = copy->pc;
        copy->pc = 0;
        bios_backend_call(copy, at, ra);
        if (!copy->pc) copy->pc = ra;  // it returned, where the interpreted run stands too
    }
    *kind = S.saved.exec_kind;
    pgxp_resume();
    S.pgxp_suspended = false;
    return true;
}

}  // namespace

// Runs the candidate's code both ways; the interpreted result stands on the real context.
void shadow_run(cpu_state* ctx, int index, uint32_t pc) {
    Candidate& c = T.cand[index];
    S.in_shadow = L.in_shadow = true;
    S.mark = sched_state.deadline;
    S.entries = irq_handler_entries();
    save_words();
    L.irq_suppress = true;
    L.irq_rate = 0;
    L.native_exec = false;
    S.sched_event = false;
    const cpu_state pre = *ctx;
    const uint64_t start = sched_state.counter;
    const bool recording = icache_begin_record() && memlog_record_begin();
    interpret_at(ctx, pc, pre.r[31]);
    if (!S.in_shadow) return;  // escaped while interpreting
    ++S.calls;
    uint32_t recorded = 0;
    int32_t irq_seen = 0;
    // Device registers answer from the record, but a shard that reads them is not compared.
    const bool replayable = recording && memlog_record_end(&recorded, &irq_seen) && !memlog_record_touched_io();
    if (!replayable) {
        ++S.skipped_device;
        icache_end_replay();  // the live state is what the interpreter left
        return leave();
    }
    const cpu_state interpreted = *ctx;
    cpu_state copy = pre;
    ShadowRecord r{};
    r.seq = S.calls;
    r.addr = c.segment | c.pc;
    r.index = r.reg = -1;
    r.ram_off = -1;
    bool ran = false;
    if (memlog_replay_begin() && icache_begin_replay()) {
        S.live = sched_state;
        S.native_half = true;
        sched_state.counter = start;
        ran = native_half(index, &copy, pre.r[31]);
        if (S.stop) return shadow_escape();  // the scheduler wanted to act during the native half
        S.item = -1;
        r.cycle_native = sched_state.counter - start;
        sched_state = S.live;
        S.native_half = false;
    }
    r.cycle_interp = sched_state.counter - start;
    icache_end_replay();
    uint32_t pos = 0, tpc = 0, taddr = 0, tvalue = 0, tlogged = 0;
    int32_t tkind = 0;
    const bool matched = memlog_replay_end(&pos, &tkind, &tpc, &taddr, &tvalue, &tlogged) && ran;
    r.trace_ops = recorded;
    r.replay_ops = pos;
    r.trace_kind = tkind;
    r.trace_pc = tpc;
    r.trace_addr = taddr;
    r.trace_expected = tvalue;
    r.trace_actual = tlogged;
    uint32_t vn = 0, vi = 0;
    int at = -1;
    r.kind = matched ? compare(copy, interpreted, &at, &vn, &vi) : 16;
    if (r.kind == 0 && r.cycle_native != r.cycle_interp) {
        r.kind = 15;
        vn = uint32_t(r.cycle_native);
        vi = uint32_t(r.cycle_interp);
    }
    if (r.kind == 0 && S.sched_event) r.kind = 18;
    if (r.kind == 0) {
        if (c.diff_passes < 32) ++c.diff_passes;
        return leave();
    }
    r.index = at;
    r.reg = r.kind == 2 ? at : -1;
    r.reg_native = vn;
    r.reg_interp = vi;
    r.hi = r.kind == 3;
    r.lo = r.kind == 4;
    ++S.divergences;
    c.diff_passes = 0;
    c.device_touch = 1;
    // The scheduler acted while this code ran: no comparison of it can be trusted.
    if (S.sched_event && c.state != 2) {
        if (c.state == 0) --T.valid_count;
        c.state = 2;
        say("blacklist shadow scheduler divergence 0x%08X", c.segment | c.pc);
    }
    if (!S.captured) {
        S.captured = true;
        S.first_addr = r.addr;
        S.first_native = copy;
        S.first_interp = interpreted;
    }
    record(r);
    leave();
}

void shadow_escape() {
    if (!S.in_shadow) return;
    if (S.item >= 0) {
        T.cand[S.item].device_touch = 1;
        T.cand[S.item].diff_passes = 0;
        ++S.escapes_native;
    }
    if (S.pgxp_suspended) pgxp_resume();
    S.pgxp_suspended = false;
    if (S.native_half) sched_state = S.live;
    icache_end_replay();
    memlog_reset();
    ++S.escapes;
    leave();
}

}  // namespace overlay_detail

using namespace overlay_detail;

extern "C" {

int32_t overlay_shadow_request_escape(void) {
    if (!S.in_shadow) return 0;
    S.sched_event = true;
    if (S.native_half) {
        S.stop = true;  // the copy's run ends where the shard hands back
        return 1;
    }
    // The interpreted half is the machine's real run: dropping the comparison lets it go
    // on, so the switch that asked succeeds when its system call runs again.
    shadow_escape();
    return 1;
}

// A handler the run's own code took, left past the event bound the run started under:
// the interpreted half met an event the native half never will. During the native half
// the copy's run ends where the shard hands back, as for an escape request.
void overlay_shadow_flush(uint64_t handler_entries) {
    if (!S.in_shadow || handler_entries <= S.entries || !S.mark || sched_state.counter < S.mark) return;
    if (!S.native_half) return shadow_escape();
    S.sched_event = S.stop = true;
}

void overlay_shadow_abort(void) { shadow_escape(); }

int32_t overlay_shadow_escape_pending(void) { return S.in_shadow && S.stop; }

// After the run loop unwound through a shadow run: what it held is put back, and no
// native call is in progress any more.
void overlay_shadow_finish_pending(void) {
    shadow_escape();
    if (L.step_before >= 0) sched_state.stepped = L.step_before;
    L.step_before = -1;
    L.unit_depth = L.unit_count = 0;
    L.in_progress = 0;
}

}  // extern "C"
