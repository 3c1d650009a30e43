// Loads, stores and the coprocessor-2 transfers of the interpreter, with the
// load-delay model's timing and the delayed landing of loads in ROM and kernel code.
#include <cstdint>

#include "core/bus/mem.h"
#include "core/bus/mem_hooks.h"
#include "core/cpu/cop2.h"
#include "core/cpu/cpu_timing.h"
#include "core/cpu/guest_access.h"
#include "core/cpu/timing_inline.h"
#include "core/dispatch/mod_sites.h"
#include "core/interp/interp_state.h"
#include "core/time/load_timing.h"

using namespace interp_detail;

namespace {

// Moves data between guest registers, memory and the coprocessor. Each access forms its address in
// access_address, tests alignment where the instruction demands it, and then goes to RAM or the
// bus; a misaligned one ends in address_error, whose result tells the caller that pc holds the
// vector. Ordinary loads pass through delayed_read, which applies the load-delay model on both
// roads. A load that lands late waits in I.load, and the functions here land it, set it aside or
// drop it.
inline uint32_t rs_of(uint32_t w) { return (w >> 21) & 31; }
inline uint32_t rt_of(uint32_t w) { return (w >> 16) & 31; }
inline uint32_t rd_of(uint32_t w) { return (w >> 11) & 31; }
inline uint32_t address(const cpu_state* cpu, uint32_t w) {
    return cpu->r[rs_of(w)] + uint32_t(int32_t(int16_t(w & 0xFFFF)));
}
// The address a load or store at pc uses: mod memory sites may move it.
inline uint32_t access_address(cpu_state* cpu, uint32_t pc, uint32_t w) {
    const uint32_t a = address(cpu, w);
    // The alignment tests in the callers see the moved address, not the one the registers give.
    return mod_counts.instruction && mod_sites.memory ? mod_sites.memory(cpu, pc, w, a) : a;
}
inline void set(cpu_state* cpu, uint32_t r, uint32_t v) {
    if (r) cpu->r[r] = v;
}

constexpr uint32_t kLoadError = 16, kStoreError = 20;

// The RAM fast path of the delayed loads: the load-delay step, then RAM directly.
template <uint32_t width>
inline uint32_t delayed_read(cpu_state* cpu, uint32_t addr, uint32_t rt, uint32_t mask) {
    uint32_t off;
    if (guest_fast_offset(addr, width, &off)) {
        ram_load_delay_inline(cpu, addr, width, rt, mask);
        return guest_fast_load(off, width);
    }
    if (width == 4) return mem_read32_delayed(cpu, addr, rt, mask);
    return width == 2 ? mem_read16_delayed(cpu, addr, rt, mask) : mem_read8_delayed(cpu, addr, rt, mask);
}

}  // namespace

namespace interp_detail {

void commit_load(cpu_state* cpu) {
    // A second call changes nothing, since landing clears pending.
    if (!I.load.pending) return;
    if (I.load.reg) cpu->r[I.load.reg] = I.load.value;
    cpu->r[0] = 0;
    I.load.pending = false;
}

// Takes the waiting load out of I, so it cannot land until put_back_load, which overwrites
// whatever has come to wait in between.
HeldLoad hold_load() {
    HeldLoad h{I.load};
    I.load.pending = false;
    return h;
}

void put_back_load(const HeldLoad& h) { I.load = h.load; }

int32_t exec_load(cpu_state* cpu, uint32_t pc, uint32_t w, uint32_t op) {
    // mask has the bit of the base register, the one a load reads: base r4 gives 0x10.
    const uint32_t a = access_address(cpu, pc, w), rt = rt_of(w), mask = 1u << rs_of(w);
    switch (op) {
    case 32: set(cpu, rt, uint32_t(int32_t(int8_t(delayed_read<1>(cpu, a, rt, mask))))); return 0;
    case 36: set(cpu, rt, delayed_read<1>(cpu, a, rt, mask) & 0xFF); return 0;
    case 33: case 37: {
        // Tested before the read, so a misaligned load touches neither the bus nor rt.
        if (a & 1) return address_error(cpu, pc, a, kLoadError);
        const uint32_t v = delayed_read<2>(cpu, a, rt, mask) & 0xFFFF;
        set(cpu, rt, op == 33 ? uint32_t(int32_t(int16_t(v))) : v);
        return 0;
    }
    case 35:
        if (a & 3) return address_error(cpu, pc, a, kLoadError);
        set(cpu, rt, delayed_read<4>(cpu, a, rt, mask));
        return 0;
    // LWL and LWR accept unaligned addresses: the word around the address is read and merged with
    // the old rt. LWL at 0x80010001 reads 0x80010000 and replaces the upper two bytes of rt.
    case 34: set(cpu, rt, guest_merge_lwl(cpu->r[rt], interp_aligned_read(cpu, a & ~3u, rt, mask), a)); return 0;
    default: set(cpu, rt, guest_merge_lwr(cpu->r[rt], interp_aligned_read(cpu, a & ~3u, rt, mask), a)); return 0;
    }
}

int32_t exec_store(cpu_state* cpu, uint32_t pc, uint32_t w, uint32_t op) {
    const uint32_t a = access_address(cpu, pc, w), v = cpu->r[rt_of(w)];
    // Set ahead of the write, so code that the write sets off can already see which instruction
    // stored.
    last_store_pc = pc;
    switch (op) {
    case 40: cpu->write8(a, v & 0xFF); break;
    case 41:
        if (a & 1) return address_error(cpu, pc, a, kStoreError);
        cpu->write16(a, v & 0xFFFF);
        break;
    case 43:
        if (a & 3) return address_error(cpu, pc, a, kStoreError);
        cpu->write32(a, v);
        break;
    case 42: guest_swl(cpu, a, v); break;
    default: guest_swr(cpu, a, v); break;
    }
    return 0;
}

int32_t exec_cop2(cpu_state* cpu, uint32_t pc, uint32_t w, uint32_t op) {
    const cop2_ops* gte = cop2_get_ops();
    if (!gte) {
        set_abort(pc, w, "COP2 without a GTE attached");
        return 0;
    }
    const uint32_t rt = rt_of(w);
    if (op == 50 || op == 58) {  // LWC2, SWC2: word transfers need an aligned address
        const uint32_t a = access_address(cpu, pc, w);
        if (a & 3) return address_error(cpu, pc, a, op == 50 ? kLoadError : kStoreError);
        if (op == 50) {
            // The unit has to be idle before one of its data registers is replaced.
            gte_wait_idle(cpu);
            gte->write_data(cpu, rt, mem_read32_timed(cpu, a));
        } else {
            gte->swc2(cpu, rt, a, pc);
        }
        return 0;
    }
    const uint32_t rs = rs_of(w), rd = rd_of(w);
    // Bit 25 of the word marks a command, and the 25 bits below it are its operand.
    if (rs & 0x10) {
        gte->command(cpu, w & 0x1FFFFFF);
        return 0;
    }
    switch (rs) {
    case 0: gte->mfc2(cpu, rt, rd); break;
    case 2: gte->cfc2(cpu, rt, rd); break;
    case 4: gte->mtc2(cpu, rt, rd); break;
    case 6: gte->ctc2(cpu, rt, rd); break;
    default: set_abort(pc, w, "COP2 op"); break;
    }
    return 0;
}

}  // namespace interp_detail

extern "C" {

uint32_t interp_aligned_read(cpu_state* cpu, uint32_t addr, uint32_t rt, uint32_t src_mask) {
    return delayed_read<4>(cpu, addr, rt, src_mask);
}

uint32_t interp_half_read(cpu_state* cpu, uint32_t addr, uint32_t rt, uint32_t src_mask) {
    return delayed_read<2>(cpu, addr, rt, src_mask);
}

void interp_load_delay_flush(cpu_state* cpu) {
    commit_load(cpu);
    // commit_load returns early when nothing waits, so r0 is cleared here for that case too.
    cpu->r[0] = 0;
}

// Drops the waiting load without landing it, unlike the flush above.
void interp_load_delay_reset(void) { I.load = PendingLoad{}; }

uint32_t interp_fetch(uint32_t p) {
    if (p < 0x800000) return guest_fast_load(p & mem_fast_path.ram_mask & ~3u, 4);
    // Stays 0, which decodes as a NOP, if the peek does not fill it in.
    uint32_t w = 0;
    mem_peek32(p | 0xA0000000u, &w);
    return w;
}

}  // extern "C"
