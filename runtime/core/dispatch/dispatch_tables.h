/* The tables compiled in beside the generated code, and the BIOS descriptor.
 * generated/ defines the data; a build without generated code has zero rows
 * everywhere, and every size, key range and address range the dispatchers use is
 * read from here, never assumed. */
#ifndef MORVELANT_DISPATCH_TABLES_H
#define MORVELANT_DISPATCH_TABLES_H
#include <stddef.h>
#include <stdint.h>

#include "core/cpu/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A generated function or resume-label stub. */
typedef void (*guest_native_fn)(cpu_state* cpu);

/* One row of the BIOS dispatch table, sorted by key ascending. Keys: kernel code by
 * the RAM address it runs at, ROM code by ROM physical address, the shell by the
 * address of its copy inside the ROM image. */
typedef struct bios_dispatch_row {
    uint32_t key;
    uint32_t zero;
    guest_native_fn fn;
} bios_dispatch_row;

/* Describes the BIOS image a backend's code was generated from. The first 56 bytes
 * are the head that the backend registry copies on selection; the shell layout
 * behind it is what the dispatcher's key translation needs. */
typedef struct bios_descriptor {
    uint32_t kbless_ram_lo;     /* start of the kernel's RAM image */
    uint32_t kbless_ram_hi;     /* end (exclusive) */
    uint32_t kbless_rom_off;    /* offset of the kernel copy inside the image */
    uint32_t shell_entry_phys;  /* shell's RAM start; the boot-skip anchor (0 = none) */
    uint32_t deliver_event_ret; /* the kernel-call tier's anchor (0 = none) */
    uint32_t size;              /* image size in bytes */
    uint32_t crc32;             /* fingerprints; the CRC is also the identity word */
    uint32_t image_wordsum;
    const char* sha256;         /* 64 lower-case hex characters */
    const char* image_id;
    uint32_t image_ready;       /* 1 when the generated code is compiled in and ready */
    uint32_t head_pad;
    /* Beyond the head. */
    uint32_t shell_rom_off;     /* offset of the shell's copy inside the image */
    uint32_t shell_size;        /* bytes of the shell (0 = no shell translation) */
    const char* codegen_hash;   /* 32 hex characters, or null */
} bios_descriptor;

#define BIOS_DESCRIPTOR_HEAD_SIZE 56u

/* Game code: one extent per compiled function, then a {0, 0} record. */
typedef struct game_code_range {
    uint32_t addr;
    uint32_t length;
} game_code_range;

/* One row per function entry and resume label, sorted by address (KSEG0). */
typedef struct game_dispatch_row {
    uint32_t addr;
    uint32_t resume_pc;    /* 0 for a function entry, else the label (= addr) */
    uint32_t range_index;  /* first code range of the function */
    uint32_t range_count;
    guest_native_fn fn;
} game_dispatch_row;

/* A game-layer hook at one instruction site, called when the word there is still the
 * one it was written for. Sorted by pc; one pc may carry several rows, run in order. */
typedef void (*game_instruction_hook_fn)(cpu_state* cpu, uint32_t pc, uint32_t word, int32_t from_interp);
typedef struct game_instruction_hook_row {
    uint32_t pc;
    uint32_t word;
    game_instruction_hook_fn hook;
} game_instruction_hook_row;

/* The compiled-in BIOS. */
extern const bios_descriptor generated_bios_descriptor;
extern const bios_dispatch_row* const bios_dispatch_table;
extern const uint32_t bios_dispatch_table_size;
/* The kernel entry table and patch ranges of the kernel check (opaque here). */
extern const void* const generated_kernel_entries;
extern const uint32_t generated_kernel_entry_count;
extern const void* const generated_patch_ranges;
extern const uint32_t generated_patch_range_count;

/* The compiled-in game executable. The index has one u16 per guest word from
 * physical `game_dispatch_index_base`: the 1-based row of that address, or 0. */
extern const game_code_range game_code_ranges[];
extern const game_dispatch_row* const game_dispatch_rows;
extern const uint32_t game_dispatch_row_count;
extern const uint16_t* const game_dispatch_index;
extern const uint32_t game_dispatch_index_count;
extern const uint32_t game_dispatch_index_base;
extern const game_instruction_hook_row* const game_instruction_hook_rows;
extern const uint32_t game_instruction_hook_count;

#ifdef __cplusplus
}
static_assert(sizeof(bios_dispatch_row) == 16, "BIOS dispatch rows are 16 bytes");
static_assert(sizeof(game_dispatch_row) == 24, "game dispatch rows are 24 bytes");
static_assert(offsetof(bios_descriptor, image_ready) == 48, "image_ready sits at 48");
static_assert(offsetof(bios_descriptor, shell_rom_off) == BIOS_DESCRIPTOR_HEAD_SIZE,
              "the shell layout follows the 56-byte head");
#endif
#endif
