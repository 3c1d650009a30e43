/* The guest memory bus: RAM (2 or 8 MiB, mirrored), scratchpad, BIOS image, the two
 * mod memory areas, and the routing of I/O addresses. Every store goes through it.
 *
 * Physical address = guest address & 0x1FFFFFFF; KSEG2 (0xC0000000 and up) holds only
 * the cache control register at 0xFFFE0130.
 *   0x00000000-0x007FFFFF  RAM at (physical & RAM mask)
 *   0x00800000-0x00FFFFFF  mod area A inside its length, else reads 0
 *   0x1F000000-0x1F7FFFFF  mod area B inside its length, else open bus (all ones)
 *   0x1F800000-0x1F8003FF  scratchpad
 *   0x1F801000-0x1F803FFF  I/O registers (core/io.h)
 *   0x1FC00000-0x1FC7FFFF  BIOS image (stores ignored)
 *   anything else          reads 0, stores ignored */
#ifndef MORVELANT_MEM_H
#define MORVELANT_MEM_H
#include <stddef.h>
#include <stdint.h>
#ifdef __cplusplus
extern "C" {
#endif

#define MEM_RAM_BUFFER_SIZE 0x800000u
#define MEM_SCRATCHPAD_SIZE 0x400u
#define MEM_BIOS_SIZE 0x80000u
#define MEM_CACHE_CONTROL_ADDR 0xFFFE0130u
#define MEM_SR_ISOLATE_CACHE 0x10000u

/* The context callbacks. Reads return the value zero-extended to the width. */
uint32_t mem_read8(uint32_t addr);
uint32_t mem_read16(uint32_t addr);
uint32_t mem_read32(uint32_t addr);
void mem_write8(uint32_t addr, uint32_t value);
void mem_write16(uint32_t addr, uint32_t value);
void mem_write32(uint32_t addr, uint32_t value);
/* The store of mem_write8/16/32 when it is to main RAM with nothing watching (their
 * common case), done in few steps; 0 with nothing done otherwise (the caller then takes
 * the full store). Generated code's fast runs use it. */
int32_t mem_store_plain(uint32_t addr, uint32_t value, uint32_t width);

/* Stores made by host code (mods, hooks, debug commands, exception delivery): the
 * same store with the host-store nesting raised, so the isolated cache is bypassed. */
void mem_host_write8(uint32_t addr, uint32_t value);
void mem_host_write16(uint32_t addr, uint32_t value);
void mem_host_write32(uint32_t addr, uint32_t value);

/* The word read without access logging. */
uint32_t mem_read32_raw(uint32_t addr);

/* Side-effect-free aligned word read of RAM, scratchpad or BIOS: 1 and *out (when
 * non-null), or 0 for any other address. */
int mem_peek32(uint32_t addr, uint32_t* out);

uint8_t* mem_ram(void);
uint8_t* mem_scratchpad(void);
uint8_t* mem_bios(void);
uint32_t mem_ram_size(void);
uint32_t mem_ram_mask(void);
int mem_is_8mb(void);
uint32_t mem_bios_checksum(void);
int mem_set_8mb_request(int flag);
void mem_clear_8mb_request(void);
void mem_apply_ram_size(void);

/* The RAM buffer for direct host reads, or null while memory accesses are logged or
 * replayed, a DMA transfer runs or an own-view shadow run of the mod runtime is active. */
uint8_t* mem_host_ram_pointer(void);

/* Word offsets the GPU and DMA use: the word address inside mod area A (with 4 bytes
 * to spare) as is, else the RAM offset (address & RAM mask & 0x7FFFFC). */
uint32_t mem_phys_word_offset(uint32_t addr);
uint32_t mem_dma_word_offset(uint32_t addr);

uint32_t mem_cache_control(void);
void mem_set_cache_control(uint32_t value);

/* Start-up: resets the bus and the registers it owns, then reads the 512 KiB BIOS
 * image; a missing or short file is fatal (exit 1). */
void load_bios_image(const char* path);

void mem_set_sr_pointer(const uint32_t* sr);
uint32_t mem_sr_value(void);

/* Called with (address, value) before every store; null removes it. */
typedef void (*mem_store_observer_fn)(uint32_t addr, uint32_t value);
void mem_set_store_observer(mem_store_observer_fn observer);

/* Counters: every bus store; KSEG2 reads and stores that were ignored. */
uint64_t mem_store_count(void);
uint64_t mem_kseg2_ignored_reads(void);
uint64_t mem_kseg2_ignored_stores(void);

/* Store tracking of the idle-loop skip: while `active`, word stores record their
 * address and value; byte and halfword stores set the address to 0xFFFFFFFF. */
typedef struct mem_store_tracking {
    int32_t active;
    uint32_t addr;
    uint32_t value;
} mem_store_tracking;
extern mem_store_tracking mem_tracking;

/* Where the last aligned word store went, for the precise-geometry tracking. */
enum mem_word_region {
    MEM_REGION_NONE = 0,
    MEM_REGION_RAM = 1,        /* address: RAM offset below 0x200000 */
    MEM_REGION_SCRATCHPAD = 2, /* address: physical 0x1F800000-0x1F8003FC */
    MEM_REGION_MOD_A = 3,      /* address: physical 0x800000-0xFFFFFC */
};
/* Returns the 16-bit marker (valid << 8 | region: 0x0101, 0x0102, 0x0103, or 0) and
 * stores the address through `addr` when non-null. */
uint32_t mem_last_word_store(uint32_t* addr);
void mem_clear_last_word_store(void);

/* DMA nesting: > 0 while a DMA transfer step runs; stores then count as DMA stores. */
extern int32_t dma_nesting;

#ifdef __cplusplus
}
#endif
#endif
