/* The polled registers, I_STAT, I_MASK and the root counters' counts, read through the
 * bus's own callbacks while nothing logs accesses: generated code's timed runs answer such
 * a load in their fast form (the run's guard saw nothing due within the run). C, for gcc
 * and tcc alike. */
#ifndef MORVELANT_IO_QUIET_H
#define MORVELANT_IO_QUIET_H
#include <stdint.h>

#include "core/bus/io.h"
#include "core/bus/irq.h"
#include "core/bus/mem.h"
#include "core/bus/mem_hooks.h"
#include "core/cpu/cpu_state.h"
#include "core/cpu/timing_inline.h"
#include "core/time/load_timing.h"
#include "core/time/quiet_reads.h"

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__) && !defined(__TINYC__)
#define IO_QUIET_INLINE static inline __attribute__((always_inline))
#else
#define IO_QUIET_INLINE static inline
#endif

static inline mem_read_fn io_context_read(const cpu_state* cpu, uint32_t width) {
    return width == 4 ? cpu->read32 : width == 2 ? cpu->read16 : cpu->read8;
}

/* The context's read of that width is the bus's own and nothing logs accesses. */
static inline int io_own_read(const cpu_state* cpu, uint32_t width) {
    const mem_read_fn own = width == 4 ? mem_read32 : width == 2 ? mem_read16 : mem_read8;
    return io_context_read(cpu, width) == own && !(mem_fast_path.access_log | mem_fast_path.replay_active);
}

/* Whether the load of `width` bytes at `addr` reads I_STAT or I_MASK, aligned, through
 * the context's own bus callback, with the I/O waits plain (1 wait cycle). */
static inline int io_irq_load(const cpu_state* cpu, uint32_t addr, uint32_t width) {
    /* the lanes below the width in the mask: aligned */
    return addr < 0xC0000000u && (addr & (0x1FFFFFF8u | (width - 1))) == 0x1F801070u && load_timing_plain_io &&
           io_own_read(cpu, width);
}

/* Whether the load reads a root counter's count (a word or its low halfword) the same way. */
static inline int io_count_load(const cpu_state* cpu, uint32_t addr, uint32_t width) {
    const uint32_t phys = addr & 0x1FFFFFFFu;
    return addr < 0xC0000000u && phys - 0x1F801100u <= 0x20u && !(phys & 0xFu) && width != 1 &&
           load_timing_plain_io && io_own_read(cpu, width);
}

/* The serial port brought up to date before an I_STAT read: its update, unless its
 * armed word says the update would do nothing. */
static inline void io_sio_update_quiet(void) {
    if (*io_quiet_state.sio_armed) io_quiet_state.sio_update(0);
}

/* io_read_irq_quiet inline. */
static inline uint32_t io_irq_word_quiet(uint32_t word) {
    ++io_quiet_state.accesses;
    if (word == 0x1F801074u) return irq_regs.mask;
    io_sio_update_quiet();
    return irq_regs.stat;
}

/* An I_STAT or I_MASK load's value, for a caller that knows nothing is due. */
static inline uint32_t io_irq_load_value(uint32_t addr, uint32_t width) {
    const uint32_t word = io_irq_word_quiet(addr & 0x1FFFFFFCu);
    if (width == 4) return word;
    if (width == 2) return (word >> (addr & 2 ? 16 : 0)) & 0xFFFFu;
    return (word >> (8 * (addr & 3))) & 0xFFu;
}

/* mem_read8/16/32_delayed of an I_STAT or I_MASK load, inline: 1 and *value, else 0
 * with nothing done. The register is answered at once while nothing is due after the
 * load's charge. */
IO_QUIET_INLINE int io_irq_load_delayed(cpu_state* cpu, uint32_t addr, uint32_t width, uint32_t rt,
                                        uint32_t src_mask, uint32_t* value) {
    uint64_t caught;
    if (!io_irq_load(cpu, addr, width)) return 0;
    caught = sched_state.last_catch_up;
    plain_load_delay_inline(cpu, rt, src_mask, 3u);
    /* the charge may have run due events (a catch-up moves the devices' time), and they
     * may have changed the callback */
    if (sched_quiet_before_read_inline() && (sched_state.last_catch_up == caught || io_own_read(cpu, width)))
        *value = io_irq_load_value(addr, width);
    else *value = io_context_read(cpu, width)(addr);
    return 1;
}

#ifdef __cplusplus
}
#endif
#endif
