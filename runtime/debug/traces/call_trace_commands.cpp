// The function-call trace and the freeze latch: the target set, the core's call ring
// read by window or newest first, and the freeze on an address or a target.
#include <algorithm>
#include <cstdlib>

#include "core/dispatch/site_tables.h"
#include "debug/server/debug_args.h"
#include "debug/server/debug_commands.h"
#include "debug/server/debug_rings.h"
#include "debug/server/debug_text.h"

using namespace debug_detail;

namespace {

// Serves the debug commands for a call trace whose ring, targets and frozen latch sit behind the
// fntrace functions; the one state kept here is the freeze record, written by insn_freeze and read
// by its status command. A handler parses its arguments, acts on the trace, then replies directly
// or through a ReplyText that goes out at send(). A hex argument that fails to parse ends the
// command before it changes anything.
constexpr uint32_t kPhysMask = 0x1FFFFFFF;

// The freeze on the nth interpreted arrival at an address; nth is 0 until first set. No
// overlay function entries are registered in this build, so the count never rises.
struct InsnFreeze {
    uint32_t addr, nth, count;
} freeze;

}  // namespace

namespace debug_detail {

// The index is the guest's register number, so 29 is sp and 31 is ra. The snapshot reply pairs
// name i with saved register i, and reordering would mislabel the values.
const char* const kGuestRegNames[32] = {"zero", "at", "v0", "v1", "a0", "a1", "a2", "a3", "t0", "t1", "t2",
                                        "t3",   "t4", "t5", "t6", "t7", "s0", "s1", "s2", "s3", "s4", "s5",
                                        "s6",   "s7", "t8", "t9", "k0", "k1", "gp", "sp", "fp", "ra"};

}  // namespace debug_detail

void cmd_fntrace_arm(int32_t id, const char* request) {
    uint32_t target = 0;
    if (!arg_hex_required(id, request, "target", &target, "missing target")) return;
    const uint32_t armed = fntrace_arm(target);
    // A target of 0 has just made the same fntrace_arm(0) call as the clear command, so it gets
    // the same bare reply.
    if (target == 0) return debug_reply_ok(id);
    debug_reply("{\"id\":%d,\"ok\":true,\"target\":\"0x%08X\",\"armed\":%u}", id, target, armed);
}

void cmd_fntrace_arm_clear(int32_t id, const char*) {
    fntrace_arm(0);
    debug_reply_ok(id);
}

void cmd_fntrace_armed(int32_t id, const char*) {
    ReplyText t(2048);
    if (!t.ok()) return debug_reply_error(id, "oom");
    const uint32_t n = fntrace_target_count();
    t.add("{\"id\":%d,\"ok\":true,\"count\":%u,\"targets\":[", id, n);
    for (uint32_t i = 0; i < n; ++i) t.add("%s\"0x%08X\"", sep(int(i)), fntrace_target_at(i));
    t.add("]}");
    t.send();
}

void cmd_fntrace_clear(int32_t id, const char*) {
    fntrace_clear();
    debug_reply_ok(id);
}

void cmd_fntrace_dump(int32_t id, const char* request) {
    uint32_t lo_target = 0, hi_target = 0xFFFFFFFFu;
    if (!arg_hex(id, request, "target_lo", &lo_target) || !arg_hex(id, request, "target_hi", &hi_target)) return;
    uint64_t seq_lo = 0, seq_hi = 0;
    // Presence, not value, picks the mode: either bound selects an ascending window, neither walks
    // back from the newest call and reports both bounds as 0.
    const bool has_lo = debug_arg_u64(request, "seq_lo", &seq_lo);
    const bool has_hi = debug_arg_u64(request, "seq_hi", &seq_hi);
    const int32_t count = debug_arg_range(request, "count", 256, 1, int32_t(FNTRACE_RING_SIZE));
    const uint64_t total = fntrace_total();
    const uint64_t available = std::min<uint64_t>(total, FNTRACE_RING_SIZE);
    const bool window = has_lo || has_hi;
    uint64_t lo = 0, hi = 0;
    if (window) {
        hi = seq_hi == 0 || seq_hi > total ? total : seq_hi;
        // total - available is the oldest call still held, and the cap at hi turns a reversed
        // window into an empty one. With 100 calls held, seq_lo 50 and seq_hi 40 give lo = hi =
        // 40.
        lo = std::min(hi, std::max(seq_lo, total - available));
    }
    ReplyText t(4u << 20);
    if (!t.ok()) return debug_reply_error(id, "oom");
    t.add("{\"id\":%d,\"ok\":true,\"total\":%llu,\"available\":%llu,\"seq_lo\":%llu,\"seq_hi\":%llu,"
          "\"target_lo\":\"0x%08X\",\"target_hi\":\"0x%08X\",\"armed\":%u,\"entries\":[",
          id, (unsigned long long)total, (unsigned long long)available, (unsigned long long)lo,
          (unsigned long long)hi, lo_target, hi_target, fntrace_target_count());
    int emitted = 0;
    // Returns whether the walk goes on. Calls outside target_lo <= pc < target_hi are passed over
    // without using up count, so the walk reaches further for matches.
    auto visit = [&](uint64_t seq) {
        const fntrace_record* r = fntrace_entry(seq);
        if (!r || r->pc < lo_target || r->pc >= hi_target) return true;
        t.add("%s{\"seq\":%llu,\"target\":\"0x%08X\",\"ra\":\"0x%08X\",\"a0\":\"0x%08X\",\"a1\":\"0x%08X\","
              "\"a2\":\"0x%08X\",\"a3\":\"0x%08X\",\"s3\":\"0x%08X\",\"sp\":\"0x%08X\",\"frame\":%u}",
              sep(emitted), (unsigned long long)seq, r->pc, r->ra, r->a0, r->a1, r->a2, r->a3, r->s3, r->sp,
              r->frame);
        ++emitted;
        // Going on only up to 0x3FFF00 of the 0x400000 bytes leaves 256 for what follows: one more
        // entry takes at most 196 characters and the closing text 24.
        return emitted < count && t.length() <= 0x3FFF00;
    };
    if (window) {
        for (uint64_t s = lo; s < hi && visit(s);) ++s;
    } else {
        // With a total of 10 this visits 9, 8 and so on. Keeping k below available stops the
        // unsigned subtraction from wrapping, and an empty ring is not entered at all.
        for (uint64_t k = 0; k < available && visit(total - 1 - k);) ++k;
    }
    t.add("],\"emitted\":%d}\n", emitted);
    t.send();
}

void cmd_insn_freeze(int32_t id, const char* request) {
    uint32_t addr = 0;
    bool given = false;
    if (!arg_hex(id, request, "addr", &addr, &given)) return;
    // An omitted addr keeps the earlier one, while nth, the count and the frozen latch start
    // afresh. The mask drops the segment bits, so 0x80010000 and 0xA0010000 both become
    // 0x00010000.
    if (given) freeze.addr = addr & kPhysMask;
    freeze.nth = uint32_t(debug_arg_int(request, "nth", 1));
    freeze.count = 0;
    fntrace_set_frozen(0);
    debug_reply("{\"id\":%d,\"ok\":true,\"freeze_addr\":\"0x%08X\",\"nth\":%u}\n", id, freeze.addr, freeze.nth);
}

void cmd_insn_freeze_status(int32_t id, const char*) {
    // No instruction log exists, so its sequence stays 0.
    debug_reply("{\"id\":%d,\"ok\":true,\"freeze_addr\":\"0x%08X\",\"nth\":%u,\"count\":%u,\"frozen\":%d,"
                "\"insn_log_seq\":%llu}\n",
                id, freeze.addr, freeze.nth, freeze.count, fntrace_frozen(), 0ull);
}

void cmd_insn_freeze_target(int32_t id, const char* request) {
    // Starting from the current target makes a request without one a plain query: the same value
    // is set again and reported.
    uint32_t target = fntrace_freeze_target();
    if (!arg_hex(id, request, "target", &target)) return;
    fntrace_set_freeze_target(target);
    debug_reply("{\"id\":%d,\"ok\":true,\"freeze_on_target\":\"0x%08X\"}\n", id, target);
}

void cmd_insn_freeze_snapshot(int32_t id, const char*) {
    ReplyText t(2048);
    if (!t.ok()) return debug_reply_error(id, "oom");
    const fntrace_snapshot* s = fntrace_freeze_snapshot();
    t.add("{\"id\":%d,\"ok\":true,\"valid\":%d,\"pc\":\"0x%08X\",\"insn\":\"0x%08X\",\"tcb\":\"0x%08X\","
          "\"target\":\"0x%08X\",\"regs\":{",
          id, s->valid, s->pc, s->insn, s->tcb, fntrace_freeze_target());
    for (int i = 0; i < 32; ++i) t.add("%s\"%s\":\"0x%08X\"", sep(i), kGuestRegNames[i], s->r[i]);
    t.add("}}\n");
    t.send();
}
