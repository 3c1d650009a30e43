// A decoded run's timing worked out once: the load-delay fields and cycles the steps
// (plain_step, ram_load_delay_inline) leave from any entry state the run's guard
// accepts: nothing pending, the counter the first step consumes at 0, and counter 0 at 0
// where the run reads it before writing it. Unknown fields are the entry state's.
#ifndef MORVELANT_INTERP_RUN_TIMING_H
#define MORVELANT_INTERP_RUN_TIMING_H
#include <cstdint>

#include "core/cpu/cpu_state.h"
#include "core/cpu/timed_run.h"

namespace interp_detail {

struct RunTimingSim {
    static constexpr int kNoReg = CPU_NO_REG, kUntouched = -1, kEntryLast = -2;
    static constexpr int kRamAccess = 5;  // last_access_cycles of a main-RAM load
    int pending = kNoReg, consume = -1, prev = -1, last = -1;
    int16_t lp[33];
    uint32_t cycles = 0;
    bool reads_counter0 = false;

    RunTimingSim() {
        for (int16_t& v : lp) v = kUntouched;
    }
    // The counter the next step consumes; false where the guard cannot vouch for it.
    bool current(int* v) {
        if (consume < 0) {  // the entry's: the guard saw it at 0 and only clears reach it
            *v = 0;
            return true;
        }
        if (lp[consume] == kEntryLast) return false;
        if (lp[consume] >= 0) return *v = lp[consume], true;
        if (consume != 0) return false;
        reads_counter0 = true;
        *v = 0;
        return true;
    }
    bool step(uint32_t named) {
        int v;
        if (!current(&v)) return false;
        if (v > 0) lp[consume] = int16_t(v - 1);  // this instruction overlaps the load
        else ++cycles;
        for (uint32_t m = named & ~1u; m; m &= m - 1) lp[__builtin_ctz(m)] = 0;
        const int next = pending;
        if (consume < 0 && (next & 31)) return false;  // an OR into an unknown index
        if (next != kNoReg && last < 0) return false;  // only "no register" takes the entry's
        lp[next] = int16_t(last < 0 ? kEntryLast : last);
        prev = next;
        if (consume >= 0) consume |= next & 31;
        pending = kNoReg;
        return true;
    }
    bool load(uint32_t rt, uint32_t src_mask) {
        if (pending == int(rt)) pending = 0;
        if (!step(src_mask)) return false;
        if (consume >= 0) lp[consume] = 0;  // the entry's is 0 already
        consume = 0;
        last = kRamAccess;
        cycles += kRamAccess + (prev == kNoReg ? 2 : 0);
        pending = int(rt);
        return true;
    }
    timed_run_point point() const {
        timed_run_point p{};
        p.cycles = cycles;
        p.consume = int8_t(consume);
        p.prev = int8_t(prev);
        p.last = int8_t(last);
        p.pending = int8_t(pending);
        for (int reg = 0; reg < 33; ++reg) {
            if (lp[reg] == kEntryLast) p.lp32_entry_last = 1;
            else if (lp[reg] >= 0) {
                p.regs[p.count] = uint8_t(reg);
                p.values[p.count++] = uint8_t(lp[reg]);
            }
        }
        return p;
    }
};

}  // namespace interp_detail
#endif
