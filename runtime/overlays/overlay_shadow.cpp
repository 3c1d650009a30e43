// The shadow comparison of diff mode: the guest code runs in the interpreter for real
// while its bus accesses are recorded; the shard function then runs on a copy of the
// machine from the same start, its accesses answered from the record; the two outcomes
// are compared. A candidate that diverges never runs natively again.
#include <cstring>

#include "core/bus/memlog.h"
#include "core/cpu/cpu_timing.h"
#include "core/interp/interp.h"
#include "core/interp/interp_entry.h"
#include "core/time/sched.h"
#include "core/time/slice_quiet.h"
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

}  // namespace

// Runs the candidate's code both ways; the interpreted result stands on the real context.
void shadow_run(cpu_state* ctx, int index, uint32_t pc) {
    Candidate& c = T.cand[index];
    S.in_shadow = true;
    L.in_shadow = true;
    const bool suppress = L.irq_suppress, native = L.native_exec;
    const uint32_t rate = L.irq_rate, calls = L.irq_calls, unwind = dispatch_unwind_pending;
    const uint64_t suppressed = L.irq_suppressed_calls;
    int32_t* kind = interp_exec_kind_word();
    const int32_t saved_kind = *kind;
    L.native_exec = false;
    const cpu_state pre = *ctx;
    const uint64_t start = sched_state.counter;
    const bool recording = icache_begin_record() && memlog_record_begin();
    interpret_at(ctx, pc, pre.r[31]);
    ++S.calls;
    uint32_t recorded = 0;
    int32_t irq_seen = 0;
    // Device registers answer from the record, but a shard that reads them is not compared.
    const bool replayable = recording && memlog_record_end(&recorded, &irq_seen) && !memlog_record_touched_io();
    if (!replayable) {
        ++S.skipped_device;
        icache_end_replay();  // the live state is what the interpreter left
    } else {
        const cpu_state interpreted = *ctx;
        const sched_state_t after = sched_state;
        cpu_state copy = pre;
        ShadowRecord r{};
        r.seq = S.calls;
        r.addr = c.segment | c.pc;
        r.index = r.reg = -1;
        r.ram_off = -1;
        bool ran = false;
        if (memlog_replay_begin() && icache_begin_replay()) {
            sched_state.counter = start;
            const FlushFn flush = L.flush;
            L.flush = T.owner_flush[c.owner];
            *kind = 2;
            copy.pc = 0;
            slice_quiet.held_pc = 0;
            c.fn(&copy);
            slice_quiet.held_pc = 0;
            if (L.flush) L.flush();
            L.flush = flush;
            *kind = saved_kind;
            ran = true;
        }
        r.cycle_native = sched_state.counter - start;
        r.cycle_interp = after.counter - start;
        sched_state = after;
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
        if (r.kind == 0) {
            if (c.diff_passes < 32) ++c.diff_passes;
        } else {
            r.index = at;
            r.reg = r.kind == 2 ? at : -1;
            r.reg_native = vn;
            r.reg_interp = vi;
            r.hi = r.kind == 3;
            r.lo = r.kind == 4;
            ++S.divergences;
            c.diff_passes = 0;
            c.device_touch = 1;
            if (!S.captured) {
                S.captured = true;
                S.first_addr = r.addr;
                S.first_native = copy;
                S.first_interp = interpreted;
            }
            record(r);
        }
    }
    L.irq_suppress = suppress;
    L.native_exec = native;
    L.irq_rate = rate;
    L.irq_calls = calls;
    L.irq_suppressed_calls = suppressed;
    dispatch_unwind_pending = unwind;
    *kind = saved_kind;
    L.in_shadow = false;
    S.in_shadow = false;
}

}  // namespace overlay_detail
