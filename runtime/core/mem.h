/* The guest memory bus: RAM (2 or 8 MiB, mirrored), scratchpad, BIOS image, the two
 * mod memory areas, and the routing of I/O addresses. Every store goes through it. */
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

/* The context callbacks. */
uint32_t mem_read8(uint32_t addr);
uint32_t mem_read16(uint32_t addr);
uint32_t mem_read32(uint32_t addr);
void mem_write8(uint32_t addr, uint32_t value);
void mem_write16(uint32_t addr, uint32_t value);
void mem_write32(uint32_t addr, uint32_t value);

/* Stores made by host code (mods, hooks, debug commands, exception delivery). */
void mem_host_write8(uint32_t addr, uint32_t value);
void mem_host_write16(uint32_t addr, uint32_t value);
void mem_host_write32(uint32_t addr, uint32_t value);

/* Side-effect-free aligned word read of RAM, scratchpad or BIOS. */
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

/* Start-up: reads the 512 KiB BIOS image; a missing or short file is fatal (exit 1). */
void load_bios_image(const char* path);

void mem_set_sr_pointer(const uint32_t* sr);
uint32_t mem_sr_value(void);

/* DMA nesting: > 0 while a DMA transfer step runs; stores then count as DMA stores. */
extern int32_t dma_nesting;

#ifdef __cplusplus
}
#endif
#endif
