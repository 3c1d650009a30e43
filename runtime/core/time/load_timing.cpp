// Load timing: region waits, the access charge and the load-delay step.
#include "core/time/load_timing.h"

#include <cstdlib>

#include "core/bus/io_quiet.h"
#include "core/cpu/timing_inline.h"
#include "core/time/sched.h"

namespace {

struct LoadTimingState {
    bool read;
    bool load_delay, mmio_wait;
    int32_t poll_proof;
};
LoadTimingState lt;

void note_plain() {
    load_timing_plain_ram = lt.read && lt.load_delay && lt.poll_proof <= 0;
    load_timing_plain_io = load_timing_plain_ram && lt.mmio_wait;
}

void read_switches() {
    if (lt.read) return;
    const char* d = std::getenv("PSX_LOAD_DELAY");
    const char* w = std::getenv("PSX_MMIO_WAIT");
    const char* p = std::getenv("PSX_POLL_PROOF");
    lt.load_delay = !(d && d[0] == '0');
    lt.mmio_wait = !(w && w[0] == '0');
    lt.poll_proof = p ? std::atoi(p) : 0;
    lt.read = true;
    note_plain();
}

bool in(uint32_t phys, uint32_t lo, uint32_t hi) { return phys >= lo && phys <= hi; }

// The I/O area's waits by word: every range starts and ends on a word, so the word
// of an access's first byte says which range it is in.
enum : uint8_t { kNoWait, kOneWait, kCdromWait, kSpuWait };
constexpr uint32_t kIoLo = 0x1F801000, kIoHi = 0x1F802FFF;

struct IoWaits {
    uint8_t kind[(kIoHi - kIoLo + 1) / 4];
};

constexpr IoWaits io_waits() {
    IoWaits t{};
    const auto mark = [&t](uint32_t lo, uint32_t hi, uint8_t kind) {
        for (uint32_t a = lo; a <= hi; a += 4) t.kind[(a - kIoLo) >> 2] = kind;
    };
    mark(0x1F801C00, 0x1F801FFF, kSpuWait);
    mark(0x1F801800, 0x1F80180F, kCdromWait);
    mark(0x1F801810, 0x1F801817, kOneWait);
    mark(0x1F801820, 0x1F801827, kOneWait);
    mark(0x1F801000, 0x1F801023, kOneWait);
    mark(0x1F801040, 0x1F80105F, kOneWait);
    mark(0x1F801070, 0x1F801077, kOneWait);
    mark(0x1F801080, 0x1F8010FF, kOneWait);
    mark(0x1F801100, 0x1F80113F, kOneWait);
    return t;
}
constexpr IoWaits kIoWaits = io_waits();

inline __attribute__((always_inline)) uint32_t io_wait(uint32_t phys, uint32_t width) {
    switch (kIoWaits.kind[(phys - kIoLo) >> 2]) {
    case kSpuWait: return width == 4 ? 36 : 16;
    case kCdromWait: return 6 * width;
    case kOneWait: return 1;
    default: return 0;
    }
}

// mem_region_wait once the switches are read.
inline __attribute__((always_inline)) uint32_t region_wait(uint32_t phys, uint32_t width) {
    if (phys < 0x800000) return 3;
    if (in(phys, kIoLo, kIoHi)) return lt.mmio_wait ? io_wait(phys, width) : 0;
    return 0;
}

// mem_access_timing once the switches are read.
inline __attribute__((always_inline)) void access_timing(cpu_state* cpu, uint32_t phys, uint32_t width, uint32_t base,
                                                        uint32_t rt) {
    cpu->load_pending[cpu->load_consume_reg] = 0;
    cpu->load_consume_reg = 0;
    if (in(phys, 0x1F800000, 0x1F8003FF)) {  // scratchpad: no wait
        cpu->pending_reg = uint8_t(rt);
        cpu->last_access_cycles = 0;
        return;
    }
    const uint32_t cost = region_wait(phys, width) + base;
    const uint32_t charge = cost + (cpu->prev_load_reg == CPU_NO_REG ? 2 : 0);
    cpu->last_access_cycles = cost;
    if (sched_state.scale == SCHED_SCALE_ONE) sched_add_cycles(charge);
    else add_scaled_cycles(charge);
    cpu->pending_reg = uint8_t(rt);
    if (phys < 0x800000 && lt.poll_proof > 0 && !sched_state.replay_pass)
        add_scaled_cycles(uint32_t(lt.poll_proof));
}

// mem_load_delay, inline in the delayed reads (a poll's load takes it every time).
inline __attribute__((always_inline)) void load_delay(cpu_state* cpu, uint32_t addr, uint32_t width, uint32_t rt,
                                                      uint32_t src_mask) {
    read_switches();
    if (!lt.load_delay) return;
    // An instruction's step, except that a load pending for the same register hands
    // its overlap to none (register 0).
    if (cpu->pending_reg == rt) cpu->pending_reg = 0;
    instr_step_inline(cpu, src_mask);
    access_timing(cpu, addr & 0x1FFFFFFF, width, 2, rt);
}

// The load-delay step, then the read through the context's callback of the width; a
// poll of I_STAT or I_MASK takes both inline.
inline __attribute__((always_inline)) uint32_t delayed_read(cpu_state* cpu, uint32_t addr, uint32_t width,
                                                            uint32_t rt, uint32_t src_mask) {
    uint32_t value;
    if (io_irq_load_delayed(cpu, addr, width, rt, src_mask, &value)) return value;
    load_delay(cpu, addr, width, rt, src_mask);
    return io_context_read(cpu, width)(addr);
}

}  // namespace

extern "C" {

int32_t load_timing_plain_ram = 0;
int32_t load_timing_plain_io = 0;

void load_timing_configure(int32_t load_delay, int32_t mmio_wait, int32_t poll_proof) {
    lt.read = true;
    lt.load_delay = load_delay != 0;
    lt.mmio_wait = mmio_wait != 0;
    lt.poll_proof = poll_proof;
    note_plain();
}

uint32_t mem_region_wait(uint32_t phys, uint32_t width) {
    read_switches();
    return region_wait(phys, width);
}

void mem_access_timing(cpu_state* cpu, uint32_t phys, uint32_t width, uint32_t base, uint32_t rt) {
    read_switches();
    access_timing(cpu, phys, width, base, rt);
}

void mem_load_delay(cpu_state* cpu, uint32_t addr, uint32_t width, uint32_t rt, uint32_t src_mask) {
    load_delay(cpu, addr, width, rt, src_mask);
}

uint32_t mem_read8_delayed(cpu_state* cpu, uint32_t addr, uint32_t rt, uint32_t src_mask) {
    return delayed_read(cpu, addr, 1, rt, src_mask);
}

uint32_t mem_read16_delayed(cpu_state* cpu, uint32_t addr, uint32_t rt, uint32_t src_mask) {
    return delayed_read(cpu, addr, 2, rt, src_mask);
}

uint32_t mem_read32_delayed(cpu_state* cpu, uint32_t addr, uint32_t rt, uint32_t src_mask) {
    return delayed_read(cpu, addr, 4, rt, src_mask);
}

void mem_load_delay_word(cpu_state* cpu, uint32_t addr, uint32_t rt, uint32_t src_mask) {
    mem_load_delay(cpu, addr, 4, rt, src_mask);
}

uint32_t mem_read32_timed(cpu_state* cpu, uint32_t addr) {
    mem_access_timing(cpu, addr & 0x1FFFFFFF, 4, 1, CPU_NO_REG);
    return cpu->read32(addr);
}

}  // extern "C"
