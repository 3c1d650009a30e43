// The access log behind the bus's access_log callback, and the lockstep counters.
#include "core/bus/memlog.h"

#include <cstdio>
#include <cstring>

#include "core/bus/mem_hooks.h"
#include "core/interp/interp.h"
#include "core/time/irq_delivery.h"
#include "core/time/vblank.h"

namespace {

// Records guest bus accesses into a fixed log, then replays a run against it, answering reads from
// the log and checking each access against the next record. The bus's access_log field holds the
// current mode, and bus_access picks between logging around the real access and answering from the
// log. A recording must be ended before a replay can begin, and a log that overflowed or saw a
// device touch is refused. The lockstep calls share the mode: an open check blocks recording and
// replay, and its end counts a skip and compares nothing.
enum { kOff = 0, kRecording = 1, kReplaying = 2 };

struct Record {
    uint8_t kind, size;
    uint32_t addr, value;
};

// Entries below length are valid, and pos is the next one to replay. The phase is 0 when idle, 1
// in a recording and 2 in a replay, so each end call accepts only its own begin. The mm_ fields
// describe the first mismatch and mean nothing while mismatch is false.
struct Log {
    Record r[MEMLOG_CAPACITY];
    uint32_t length, pos;
    int32_t phase;
    bool overflow, device, irq_seen, mismatch, exhausted, io;
    int32_t mm_kind;
    uint32_t mm_addr, mm_value, mm_logged;
    int32_t nesting;
} L;

struct Check {
    bool open;
    uint32_t frame, entry;
    bool irq_seen;
};

struct Report {
    int32_t found, kind, reg, div_idx;
    uint32_t frame, entry, pc, addr, expected, actual, trace_ops, replay_ops, steps, trace_count;
};

struct Lockstep {
    uint32_t lo, hi;
    int32_t record_only;
    Check check;
    lockstep_counters n;
    Report func;
    uint32_t block_lo, block_hi;
    int32_t block_record_only;
    Report block;
    uint64_t blocks_checked;
} K;

// Refers to the bus's own field, so setting it here also takes stores off the plain path:
// mem_store_plain_now refuses while it is nonzero.
int32_t& mode() { return mem_fast_path.access_log; }

void append(uint8_t kind, uint32_t size, uint32_t addr, uint32_t value) {
    // Segment bits are dropped so that 0x1F801070 and 0xBF801070 both count as I/O. The flag is
    // set before the capacity test, so a dropped record still counts.
    const uint32_t p = addr & 0x1FFFFFFFu;
    if (p >= 0x1F801000u && p < 0x1F803000u) L.io = true;
    if (L.length >= MEMLOG_CAPACITY) {
        L.overflow = true;
        return;
    }
    L.r[L.length++] = {kind, uint8_t(size), addr, value};
}

void note_mismatch(int32_t kind, uint32_t addr, uint32_t value, uint32_t logged) {
    // Keeps the first divergence; later ones may merely follow from it.
    if (L.mismatch) return;
    L.mismatch = true;
    L.mm_kind = kind;
    L.mm_addr = addr;
    L.mm_value = value;
    L.mm_logged = logged;
}

bool busy() { return mode() != kOff || L.phase || mem_fast_path.replay_active || K.check.open; }

// The bus callback: replay answers from the log; recording logs outermost accesses
// outside interrupt handlers around the real access.
uint32_t bus_access(uint32_t addr, uint32_t value, uint32_t width, int is_store) {
    // A replay reaches neither memory nor devices through this callback.
    if (mode() == kReplaying) return is_store ? memlog_write(addr, width, value) : memlog_read(addr, width, 0);
    // Decided before the depth is raised, so accesses made from inside the real one below are left
    // out of the log.
    const bool log = L.nesting == 0 && mode() == kRecording && !irq_in_handler();
    ++L.nesting;
    uint32_t v = value;
    if (is_store) {
        if (log) memlog_write(addr, width, value);
        mem_bus_store(addr, value, width);
    } else {
        v = mem_bus_read(addr, width);
        // A read is logged after the access because its value is not known sooner.
        if (log) memlog_read(addr, width, v);
    }
    --L.nesting;
    return v;
}

const char* name_of(const char* const* names, int count, int32_t index) {
    return index >= 0 && index < count ? names[index] : "none";
}

int trace_end(char* buf, size_t size, int n) {
    // Returns the length the full text needs, as snprintf counts it: with size 100 and n 120
    // nothing more is written and 122 comes back.
    const int m = std::snprintf(buf + n, n < int(size) ? size - size_t(n) : 0, "]}");
    return n + m;
}

}  // namespace

extern "C" {

int32_t memlog_record_begin(void) {
    if (busy()) return 0;
    L.length = L.pos = 0;
    L.overflow = L.device = L.irq_seen = L.mismatch = L.exhausted = L.io = false;
    L.mm_kind = 0;
    mode() = kRecording;
    L.phase = 1;
    return 1;
}

int32_t memlog_record_end(uint32_t* length, int32_t* irq_seen) {
    if (L.phase != 1) return 0;
    mode() = kOff;
    L.phase = 0;
    if (length) *length = L.length;
    if (irq_seen) *irq_seen = L.irq_seen;
    return !L.overflow && !L.device;
}

int32_t memlog_replay_begin(void) {
    // The overflow and device flags outlive the recording, so an unusable log is refused here. The
    // records stay too, and the same log can be replayed again.
    if (busy() || L.overflow || L.device) return 0;
    L.pos = 0;
    L.mismatch = L.exhausted = false;
    L.mm_kind = 0;
    mem_fast_path.replay_active = 1;
    // Has to be undone on the way out, by memlog_replay_end or memlog_reset.
    interp_set_follow_calls(1);
    mode() = kReplaying;
    L.phase = 2;
    return 1;
}

int32_t memlog_replay_end(uint32_t* position, int32_t* kind, uint32_t* pc, uint32_t* addr, uint32_t* value,
                          uint32_t* logged) {
    if (L.phase != 2) return 0;
    if (position) *position = L.pos;
    if (kind) *kind = L.mismatch ? L.mm_kind : 0;
    if (pc) *pc = 0;
    if (addr) *addr = L.mm_addr;
    if (value) *value = L.mm_value;
    if (logged) *logged = L.mm_logged;
    mode() = kOff;
    mem_fast_path.replay_active = 0;
    interp_set_follow_calls(0);
    L.phase = 0;
    // Leftover records fail the replay as well: stopping at 9 of 10 returns 0 although the
    // reported kind is 0.
    return !L.mismatch && !L.exhausted && L.pos == L.length;
}

uint32_t memlog_read(uint32_t addr, uint32_t size, uint32_t value) {
    if (mode() == kReplaying) {
        if (L.pos >= L.length) {
            L.exhausted = true;
            return 0;
        }
        const Record& r = L.r[L.pos];
        // The address is compared unmasked, so another segment alias of the same word is a
        // mismatch.
        if (r.kind == 0 && r.size == size && r.addr == addr) {
            ++L.pos;
            return r.value;
        }
        // The position stays put, so the next access is tried against this same record. Kinds 1
        // and 2 report the record's address as logged, kind 3 its value.
        note_mismatch(1, addr, 0, r.addr);
        return 0;
    }
    if (mode() == kRecording) append(0, size, addr, value);
    return value;
}

// Returns 0 when no log is in use, 1 when recorded and 2 when the replay took the store; the first
// store that does not match its record returns that record's address instead.
uint32_t memlog_write(uint32_t addr, uint32_t size, uint32_t value) {
    if (mode() == kReplaying) {
        if (L.pos >= L.length) {
            L.exhausted = true;
            return 2;
        }
        const Record& r = L.r[L.pos];
        if (r.kind == 1 && r.size == size && r.addr == addr) {
            // A wrong value still consumes the record, which keeps the following accesses aligned
            // with the log.
            if (r.value != value) note_mismatch(3, addr, value, r.value);
            ++L.pos;
            return 2;
        }
        // Must be read before note_mismatch sets the flag.
        const bool first = !L.mismatch;
        note_mismatch(2, addr, value, r.addr);
        return first ? r.addr : 2;
    }
    if (mode() == kRecording) {
        append(1, size, addr, value);
        return 1;
    }
    return 0;
}

void memlog_device_touch(void) {
    if (mode() == kRecording) L.device = true;
}

void memlog_slice_tick(void) {
    if (K.check.open) K.check.irq_seen = true;
    if (mode() == kRecording) L.irq_seen = true;
}

// Forces the idle state from any phase but leaves the records and the overflow and device flags
// alone.
void memlog_reset(void) {
    mode() = kOff;
    mem_fast_path.replay_active = 0;
    interp_set_follow_calls(0);
    L.phase = 0;
    L.irq_seen = false;
}

int32_t memlog_record_touched_io(void) { return L.io; }

int32_t memlog_active(void) { return mode() != kOff || mem_fast_path.replay_active; }

void memlog_install(void) {
    mem_hook_table.access_log = bus_access;
    mem_hook_table.access_log_device_touch = memlog_device_touch;
}

void lockstep_arm(uint32_t lo, uint32_t hi) {
    K.lo = lo;
    K.hi = hi;
}
void lockstep_record_only(int32_t flag) { K.record_only = flag; }
void lockstep_block_arm(uint32_t lo, uint32_t hi) {
    K.block_lo = lo;
    K.block_hi = hi;
}
void lockstep_block_record_only(int32_t value) { K.block_record_only = value; }

// An upper bound of 0 means disarmed, so arming with 0, 0 switches the brackets off.
int32_t lockstep_armed(void) { return K.hi != 0; }

void lockstep_begin(uint32_t pc, const cpu_state* cpu) {
    if (!K.hi || K.func.found || !cpu) return;
    // A nested begin is counted and leaves the open check in place. The inner end then closes that
    // check, counts a second conflict for the differing entry, and the outer end finds nothing
    // open.
    if (mem_fast_path.replay_active || mode() != kOff || K.check.open) {
        ++K.n.skipped_conflict;
        return;
    }
    if (irq_in_handler()) {
        ++K.n.skipped_irq;
        return;
    }
    const uint32_t frame = uint32_t(vblank_count());
    // Both ends of the window are included.
    if (frame < K.lo || frame > K.hi) {
        ++K.n.skipped_disabled;
        return;
    }
    const uint32_t phys = pc & 0x1FFFFFFF;
    // Entries outside this range pass uncounted: 0x80012340 becomes 0x12340 and opens a check,
    // while 0xBFC00000 becomes 0x1FC00000 and does not.
    if (phys < 0x10000 || phys >= 0x800000) return;
    K.check = {true, frame, pc, false};
}

void lockstep_end(uint32_t pc, const cpu_state*, int32_t) {
    if (!K.check.open) return;
    mode() = kOff;
    K.check.open = false;
    if (pc != K.check.entry) ++K.n.skipped_conflict;
    else ++K.n.skipped_unhandled;  // no comparison is made here
}

int lockstep_func_json(char* buf, size_t size) {
    // The report's kind indexes this table, so the order matters and the count given to name_of
    // must match; an index out of range reads as "none".
    static const char* const kinds[] = {"none", "gpr", "hi", "lo", "pc", "write-val", "read-addr", "write-addr",
                                        "trace-exhausted", "trace-leftover", "path-cap", "unsupported"};
    using ull = unsigned long long;
    const Report& r = K.func;
    const int n = std::snprintf(
        buf, size,
        "{\"found\":%d,\"kind\":\"%s\",\"frame\":%u,\"entry\":\"0x%08X\",\"pc\":\"0x%08X\",\"addr\":\"0x%08X\","
        "\"interp_expected\":\"0x%08X\",\"compiled_actual\":\"0x%08X\",\"reg\":%d,\"segments_checked\":%llu,"
        "\"skipped_irq\":%llu,\"skipped_overflow\":%llu,\"skipped_unhandled\":%llu,\"skipped_conflict\":%llu,"
        "\"skipped_disabled\":%llu,\"window\":[%u,%u],\"trace_ops\":%u,\"replay_ops\":%u,\"steps\":%u,"
        "\"div_idx\":%d,\"trace\":[",
        r.found, name_of(kinds, 12, r.kind), r.frame, r.entry, r.pc, r.addr, r.expected, r.actual, r.reg,
        ull(K.n.segments_checked), ull(K.n.skipped_irq), ull(K.n.skipped_overflow), ull(K.n.skipped_unhandled),
        ull(K.n.skipped_conflict), ull(K.n.skipped_disabled), K.lo, K.hi, r.trace_ops, r.replay_ops, r.steps,
        r.div_idx);
    return trace_end(buf, size, n);  // no trace records are kept by this design
}

int lockstep_block_json(char* buf, size_t size) {
    static const char* const kinds[] = {"none", "reg", "hi", "lo", "write-val", "read-addr", "write-addr",
                                        "trace-exhausted", "compiled-extra-ops", "path-cap"};
    const Report& r = K.block;
    const int n = std::snprintf(
        buf, size,
        "{\"found\":%d,\"kind\":\"%s\",\"frame\":%u,\"block\":\"0x%08X\",\"pc\":\"0x%08X\",\"addr\":\"0x%08X\","
        "\"interp_expected\":\"0x%08X\",\"compiled_actual\":\"0x%08X\",\"reg\":%d,\"blocks_checked\":%llu,"
        "\"window\":[%u,%u],\"div_idx\":%d,\"trace\":[",
        r.found, name_of(kinds, 10, r.kind), r.frame, r.entry, r.pc, r.addr, r.expected, r.actual, r.reg,
        (unsigned long long)K.blocks_checked, K.block_lo, K.block_hi, r.div_idx);
    return trace_end(buf, size, n);
}

lockstep_counters lockstep_get_counters(void) { return K.n; }

void lockstep_reset(void) {
    memlog_reset();
    // Clears the windows too, so both must be armed again afterwards.
    K = Lockstep{};
    L.length = L.pos = 0;
    L.overflow = L.device = L.mismatch = L.exhausted = false;
}

}  // extern "C"
