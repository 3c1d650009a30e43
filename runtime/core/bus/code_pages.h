/* Code-page tracking and code guards: the evidence the dispatchers use to choose
 * between native code and the interpreter. A dirty bitmap of 4 KiB RAM pages, a
 * reference copy of the compiled executable with per-page divergence bits, the check
 * of the BIOS kernel's entry points against the kernel copy inside the image, and the
 * pages holding loaded native overlay code. When in doubt, code counts as changed. */
#ifndef MORVELANT_CODE_PAGES_H
#define MORVELANT_CODE_PAGES_H
#include <stdint.h>

#include "core/dispatch/dispatch_tables.h"

#ifdef __cplusplus
extern "C" {
#endif

#define CODE_PAGE_WORDS 64u /* 2048 pages of 4 KiB: 8 MiB */

void mem_mark_pages_dirty(uint32_t offset, uint32_t length);
void mem_mark_page_dirty(uint32_t offset);
uint32_t mem_dirty_page_bits(uint32_t n);
uint32_t mem_dirty_page_words(void);
void mem_restore_dirty_pages(const uint32_t* words, uint32_t count);
uint32_t mem_dirty_generation(void);
int32_t mem_page_needs_interp(uint32_t pc);

/* The compiled image window (physical offsets; start-up sets it from the game
 * description). A floor of 0 keeps the current one; PSX_OVERLAY_REGION_FLOOR (any base,
 * masked to a physical address, accepted at 0x10000 or more) overrides the floor.
 * Prints the start-up line. */
void mem_set_image_window(uint32_t text_lo, uint32_t floor);
uint32_t mem_text_image_lo(void);
uint32_t mem_overlay_region_floor(void);

void mem_set_reference_image(uint32_t start, const uint8_t* bytes, uint32_t count);
void mem_refresh_reference_image(uint32_t offset, const uint8_t* bytes, uint32_t count);
int32_t mem_reference_present(void);
int32_t mem_code_unchanged(uint32_t pc);
int32_t mem_ranges_unchanged_at(const game_code_range* ranges, uint32_t count, uint32_t pc);
int32_t mem_ranges_unchanged(const game_code_range* ranges, uint32_t count);
/* Changes whenever anything the code checks above read may have changed (the dirty
 * pages, the stored words, the reference, the image window, a diverged page): while it
 * stands, a check gives the answer it gave. */
extern uint64_t mem_code_epoch_value;
static inline uint64_t mem_code_epoch(void) { return mem_code_epoch_value; }

typedef struct mem_mismatch_record {
    uint64_t count;
    uint32_t range_start, range_length, first_offset;
    uint8_t ram_byte, reference_byte;
} mem_mismatch_record;
uint32_t mem_diverged_page_count(void);
uint32_t mem_diverged_word(uint32_t n);
uint32_t mem_touched_word(uint32_t n);
uint64_t mem_failed_checks(void);
mem_mismatch_record mem_last_mismatch(void);

/* Kernel check. Rows come from the selected BIOS backend, sorted by entry. */
typedef struct kernel_entry_row {
    uint32_t entry, range_start, range_end; /* physical RAM offsets */
} kernel_entry_row;
typedef struct kernel_patch_range {
    uint32_t start, end;
} kernel_patch_range;
int32_t kernel_entry_intact(uint32_t entry);
void kernel_check_reset_range(uint32_t offset, uint32_t length);
int32_t kernel_is_patch_range_end(uint32_t addr);
typedef struct mem_write_watch_record {
    uint32_t entries;
    uint64_t intact, changed, hits, comparisons, resets;
    uint32_t patch_ranges;
    uint64_t skipped_ranges;
    uint32_t last_entry, last_range_start, last_range_end, last_address;
    uint8_t last_ram_byte, last_image_byte;
} mem_write_watch_record;
void mem_write_watch_stats(mem_write_watch_record* out);
/* Reads the switches and the window again at the next use (backend change, tests). */
void kernel_check_reload(void);

/* A page gained (on) or lost its code evidence: the CPU's stores there are sent to
 * code_evidence_cpu_store while it holds some. */
void code_pages_watch_evidence(uint32_t page, int32_t on);

void mem_mark_native_pages(uint32_t start, uint32_t length);
uint32_t mem_native_page_writes(uint32_t start, uint32_t length);
/* Optional: the overlay runtime hears of stores into its pages and of state loads. */
typedef struct code_pages_overlay_hooks {
    void (*native_page_store)(uint32_t offset, uint32_t width);
    void (*revalidate_all)(void);
} code_pages_overlay_hooks;
void code_pages_set_overlay_hooks(const code_pages_overlay_hooks* hooks);

void mem_after_state_load(void);
/* RAM [offset, offset + length) was replaced wholesale (a state load). */
void mem_note_ram_rewritten(uint32_t offset, uint32_t length);
void mem_game_entry_reached(void);

/* Fills the bus's store and BIOS-load slots. */
void code_pages_install(void);
/* Fills the code-check entries of a dispatcher hook table. */
struct dispatch_hooks;
void code_pages_fill_dispatch_hooks(struct dispatch_hooks* hooks);
/* Start-up and tests: every bitmap, counter, window and switch back to its start. */
void code_pages_reset(void);

#ifdef __cplusplus
}
#endif
#endif
