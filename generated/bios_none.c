/* The compiled-in guest code: none in this build. A generated build replaces this
 * file with its tables, functions and descriptor. */
#include "core/dispatch_tables.h"

const bios_descriptor generated_bios_descriptor = {
    .size = 0x80000u,
    .image_id = "OPENBIOS",
    .image_ready = 0,
};
const bios_dispatch_row* const bios_dispatch_table = NULL;
const uint32_t bios_dispatch_table_size = 0;
const void* const generated_kernel_entries = NULL;
const uint32_t generated_kernel_entry_count = 0;
const void* const generated_patch_ranges = NULL;
const uint32_t generated_patch_range_count = 0;

const game_code_range game_code_ranges[] = {{0, 0}};
const game_dispatch_row* const game_dispatch_rows = NULL;
const uint32_t game_dispatch_row_count = 0;
const uint16_t* const game_dispatch_index = NULL;
const uint32_t game_dispatch_index_count = 0;
const uint32_t game_dispatch_index_base = 0;
const game_instruction_hook_row* const game_instruction_hook_rows = NULL;
const uint32_t game_instruction_hook_count = 0;
