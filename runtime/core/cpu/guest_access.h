/* The loads and unaligned merges that generated code calls. Loads take the fast RAM
 * path when guest_fast_offset allows it, else the context callback of their width;
 * stores always go through the callbacks (the bus sees every store). */
#ifndef MORVELANT_GUEST_ACCESS_H
#define MORVELANT_GUEST_ACCESS_H
#include <stdint.h>
#include <string.h>

#include "core/bus/mem.h"
#include "core/bus/mem_hooks.h"
#include "core/cpu/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#define GUEST_OPTIONAL_WORD = 0
#else
#define GUEST_OPTIONAL_WORD
#endif

/* The fast-path test: below KSEG2, no access log, replay, data-shard recording or DMA,
 * main RAM, and the `width` bytes at the RAM offset inside RAM (no wrap). Stores the
 * offset. */
/* Its parts: what it looks at beside the address, and the address's own (inlined
 * whatever the caller, so that the test weighs as one where it is used). */
#if defined(__GNUC__) && !defined(__TINYC__)
#define GUEST_PART_INLINE static inline __attribute__((always_inline))
#else
#define GUEST_PART_INLINE static inline
#endif
GUEST_PART_INLINE int guest_fast_now(void) {
    return (mem_fast_path.access_log | mem_fast_path.replay_active | mem_fast_path.datashard_recording | dma_nesting) ==
               0 &&
           mem_fast_path.ram;
}
GUEST_PART_INLINE int guest_fast_at(uint32_t addr, uint32_t width, uint32_t* off) {
    const uint32_t phys = addr & 0x1FFFFFFFu;
    const uint32_t mask = mem_fast_path.ram_mask;
    if (addr >= 0xC0000000u || phys >= MEM_RAM_BUFFER_SIZE) return 0;
    *off = phys & mask;
    return *off <= mask - (width - 1);
}
GUEST_PART_INLINE int guest_fast_offset(uint32_t addr, uint32_t width, uint32_t* off) {
    return guest_fast_now() && guest_fast_at(addr, width, off);
}

GUEST_PART_INLINE uint32_t guest_fast_load(uint32_t off, uint32_t width) {
    uint32_t v = 0;
    memcpy(&v, mem_fast_path.ram + off, width); /* little-endian host */
    return v;
}

/* Loads; the register number and kind words of generated code are ignored. */
uint32_t guest_read8(cpu_state* cpu, uint32_t addr, uint32_t dest_reg GUEST_OPTIONAL_WORD,
                     uint32_t kind GUEST_OPTIONAL_WORD);
uint32_t guest_read16(cpu_state* cpu, uint32_t addr, uint32_t dest_reg GUEST_OPTIONAL_WORD,
                      uint32_t kind GUEST_OPTIONAL_WORD);
uint32_t guest_read32(cpu_state* cpu, uint32_t addr, uint32_t dest_reg GUEST_OPTIONAL_WORD,
                      uint32_t kind GUEST_OPTIONAL_WORD);

/* Host pointer to `length` bytes of guest RAM at `addr` under the same test, or null. */
uint8_t* guest_ram_span(uint32_t addr, uint32_t length);

/* The word read of the load merges: (context, aligned address, destination register,
 * source-register mask) -> word. Until the interpreter installs its load-delay-aware
 * read, the merges use the context's word-read callback. */
typedef uint32_t (*guest_aligned_read_fn)(cpu_state* cpu, uint32_t addr, uint32_t dest_reg,
                                          uint32_t src_mask);
void guest_set_aligned_read(guest_aligned_read_fn fn);

/* The merges themselves: the aligned word `mem` (or `cur`, the word a store merges into)
 * with the register's value, by the address's low two bits. */
GUEST_PART_INLINE uint32_t guest_merge_lwl(uint32_t old, uint32_t mem, uint32_t addr) {
    switch (addr & 3) {
    case 0: return (old & 0x00FFFFFFu) | (mem << 24);
    case 1: return (old & 0x0000FFFFu) | (mem << 16);
    case 2: return (old & 0x000000FFu) | (mem << 8);
    default: return mem;
    }
}
GUEST_PART_INLINE uint32_t guest_merge_lwr(uint32_t old, uint32_t mem, uint32_t addr) {
    switch (addr & 3) {
    case 0: return mem;
    case 1: return (old & 0xFF000000u) | (mem >> 8);
    case 2: return (old & 0xFFFF0000u) | (mem >> 16);
    default: return (old & 0xFFFFFF00u) | (mem >> 24);
    }
}
GUEST_PART_INLINE uint32_t guest_merge_swl(uint32_t cur, uint32_t v, uint32_t addr) {
    switch (addr & 3) {
    case 0: return (cur & 0xFFFFFF00u) | (v >> 24);
    case 1: return (cur & 0xFFFF0000u) | (v >> 16);
    case 2: return (cur & 0xFF000000u) | (v >> 8);
    default: return v;
    }
}
GUEST_PART_INLINE uint32_t guest_merge_swr(uint32_t cur, uint32_t v, uint32_t addr) {
    switch (addr & 3) {
    case 0: return v;
    case 1: return (cur & 0x000000FFu) | (v << 8);
    case 2: return (cur & 0x0000FFFFu) | (v << 16);
    default: return (cur & 0x00FFFFFFu) | (v << 24);
    }
}

uint32_t guest_lwl(cpu_state* cpu, uint32_t addr, uint32_t old, uint32_t dest_reg,
                   uint32_t src_mask);
uint32_t guest_lwr(cpu_state* cpu, uint32_t addr, uint32_t old, uint32_t dest_reg,
                   uint32_t src_mask);
void guest_swl(cpu_state* cpu, uint32_t addr, uint32_t value);
void guest_swr(cpu_state* cpu, uint32_t addr, uint32_t value);

#undef GUEST_OPTIONAL_WORD
#ifdef __cplusplus
}
#endif
#endif
