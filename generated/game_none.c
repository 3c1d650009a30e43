/* The compiled-in game executable: none in this build. A build with VT_GAME_EXE
 * compiles the recompiled executable in place of this file. */
#include "core/dispatch/dispatch_tables.h"

const game_code_range game_code_ranges[] = {{0, 0}};
const game_dispatch_row* const game_dispatch_rows = NULL;
const uint32_t game_dispatch_row_count = 0;
const uint16_t* const game_dispatch_index = NULL;
const uint32_t game_dispatch_index_count = 0;
const uint32_t game_dispatch_index_base = 0;
const game_instruction_hook_row* const game_instruction_hook_rows = NULL;
const uint32_t game_instruction_hook_count = 0;
