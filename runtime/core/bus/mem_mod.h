/* The two memory areas that mods allocate: area A (8 MiB at physical 0x00800000,
 * handed out as KSEG0 0x80800000 + offset) and area B (1 MiB at physical 0x1F000000,
 * handed out as 0x9F000000 + offset). Each grows from 0; only the allocated length is
 * mapped. Their save-state section is one blob. */
#ifndef MORVELANT_MEM_MOD_H
#define MORVELANT_MEM_MOD_H
#include <stddef.h>
#include <stdint.h>
#ifdef __cplusplus
extern "C" {
#endif

#define MEM_MOD_A_SIZE 0x800000u
#define MEM_MOD_B_SIZE 0x100000u
#define MEM_MOD_A_PHYS 0x00800000u
#define MEM_MOD_B_PHYS 0x1F000000u

typedef enum mem_mod_area { MEM_MOD_AREA_A = 0, MEM_MOD_AREA_B = 1 } mem_mod_area;

/* Guest address of `length` zeroed bytes at `alignment` (0 means 1; a power of two up
 * to 4096), or 0 when it does not fit or the arguments are refused. */
uint32_t mod_memory_alloc_a(uint32_t length, uint32_t alignment);
uint32_t mod_memory_alloc_b(uint32_t length, uint32_t alignment);
/* Non-zero flag: zero both areas and their lengths. Always 1. */
int mod_memory_reset(int flag);
/* 1 when [address, address + length) lies inside area A's allocated length. */
int mod_memory_contains(uint32_t address, uint32_t length);

uint8_t* mem_mod_memory(mem_mod_area area);
uint32_t mem_mod_memory_size(mem_mod_area area);

/* Save-state section: blob = u32 1, u32 0x800000, u32 length B, u32 length A, the
 * bytes of area B, the bytes of area A. Size and tag are 0 while nothing is allocated. */
uint32_t mem_mod_layout_tag(void);
uint32_t mem_mod_state_size(void);
/* Writes mem_mod_state_size() bytes; returns that size. */
uint32_t mod_memory_save(uint8_t* buffer);
int mod_memory_state_valid(const uint8_t* buffer, size_t size);
/* Copies both areas from a valid blob: 1; else 0 and nothing changes. */
int mod_memory_load(const uint8_t* buffer, size_t size);

#ifdef __cplusplus
}
#endif
#endif
