/* The compiled-in BIOS: none in this build. A build with VT_BIOS_IMAGE compiles the
 * recompiled image in place of this file. */
#include "core/dispatch/dispatch_tables.h"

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
