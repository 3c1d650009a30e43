// A decoded run's timing worked out once: the load-delay fields and cycles the steps
// (plain_step, ram_load_delay_inline) leave from the entry state the run was decoded
// in. The run holds for an entry that agrees with it where the steps read it: the pending
// register, the counter index, the last access's cycles where a step passes them on, and
// each counter read before the run writes it (the guard compares those).
#ifndef MORVELANT_INTERP_RUN_TIMING_H
#define MORVELANT_INTERP_RUN_TIMING_H
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/cpu/cpu_state.h"

namespace interp_detail {

// The load-delay fields as one stretch of 40 bytes: the counters, the counter index, the
// previous and pending registers, the last access's cycles.
constexpr size_t kDelayFields = offsetof(cpu_state, load_pending), kDelayBytes = 40;
constexpr uint32_t kConsumeByte = 33, kPrevByte = 34, kPendingByte = 35, kLastByte = 36;
static_assert(offsetof(cpu_state, load_consume_reg) == kDelayFields + kConsumeByte &&
              offsetof(cpu_state, prev_load_reg) == kDelayFields + kPrevByte &&
              offsetof(cpu_state, pending_reg) == kDelayFields + kPendingByte &&
              offsetof(cpu_state, last_access_cycles) == kDelayFields + kLastByte && kDelayFields % 8 == 0);
inline uint8_t* delay_fields(cpu_state* cpu) { return reinterpret_cast<uint8_t*>(cpu) + kDelayFields; }
inline const uint8_t* delay_fields(const cpu_state* cpu) { return reinterpret_cast<const uint8_t*>(cpu) + kDelayFields; }
// Eight of those bytes at a time.
inline uint64_t word_at(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

// The bytes of those fields the run's steps read from the entry, and their values there
// (the pending register, the counter index, the last cycles where passed on, the counters
// read before written), as masks compared a word at a time.
struct RunEntry {
    uint8_t mask[kDelayBytes], want[kDelayBytes];
    uint8_t reads;  // counters read before written
    void hold(uint32_t at, uint8_t v) { mask[at] = 0xFF, want[at] = v; }
};

struct RunTimingSim {
    static constexpr int kNoReg = CPU_NO_REG;
    static constexpr uint32_t kRamAccess = 5;  // last_access_cycles of a main-RAM load
    static constexpr int16_t kEntryLast = -2;   // the "no register" counter: the entry's last cycles
    const uint8_t* entry_lp;
    int pending, consume, prev = -1;
    uint32_t last;
    bool last_known = false;
    int16_t lp[33];  // -1: the entry's, unread; slot 32 may hold kEntryLast
    uint32_t cycles = 0;
    RunEntry entry{};

    explicit RunTimingSim(const cpu_state* cpu)
        : entry_lp(cpu->load_pending), pending(cpu->pending_reg), consume(cpu->load_consume_reg),
          last(cpu->last_access_cycles) {
        for (int16_t& v : lp) v = -1;
        entry.hold(kPendingByte, uint8_t(pending));
        entry.hold(kConsumeByte, uint8_t(consume));
    }
    // The counter at k; the entry's is guarded from its first read on.
    bool counter(int k, int* v) {
        if (lp[k] < 0) {
            if (entry.reads == 4) return false;
            ++entry.reads;
            entry.hold(uint32_t(k), entry_lp[k]);
            lp[k] = entry_lp[k];  // written back as it is
        }
        *v = lp[k];
        return true;
    }
    bool step(uint32_t named) {
        int v;
        if (!counter(consume, &v)) return false;
        if (v > 0) lp[consume] = int16_t(v - 1);  // this instruction overlaps the load
        else ++cycles;
        for (uint32_t m = named & ~1u; m; m &= m - 1) lp[__builtin_ctz(m)] = 0;
        const int next = pending;
        // "No register" takes the entry's last cycles as they are; another one is guarded.
        if (last_known) lp[next] = int16_t(uint8_t(last));
        else if (next == kNoReg) lp[next] = kEntryLast;
        else {
            for (uint32_t b = 0; b < 4; ++b) entry.hold(kLastByte + b, uint8_t(last >> 8 * b));
            lp[next] = int16_t(uint8_t(last));
        }
        prev = next;
        consume |= next & 31;
        pending = kNoReg;
        return true;
    }
    // A load whose access takes `access` cycles (a main-RAM one's, or 3 for I_STAT).
    bool load(uint32_t rt, uint32_t src_mask, uint32_t access = kRamAccess) {
        if (pending == int(rt)) pending = 0;
        if (!step(src_mask)) return false;
        lp[consume] = 0;
        consume = 0;
        last = access;
        last_known = true;
        cycles += access + (prev == kNoReg ? 2 : 0);
        pending = int(rt);
        return true;
    }
};

// The entry state agrees with the one a run was decoded in, where its steps read it.
inline bool run_entry_holds(const cpu_state* cpu, const RunEntry& e) {
    const uint8_t* f = delay_fields(cpu);
    const auto off = [&](uint32_t i) { return (word_at(f + i) & word_at(e.mask + i)) ^ word_at(e.want + i); };
    return !(off(0) | off(8) | off(16) | off(24) | off(32));
}

}  // namespace interp_detail
#endif
