// Text translation: translators' TOML files in <game folder>/translations replace the
// game's Shift-JIS texts in RAM and its pictures in VRAM while it runs, and texts not yet
// translated are captured for them.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/cpu/cpu_state.h"

extern "C" {

// PSX_LANG, else the default language, picks the language; the tables are loaded from
// the base folder's "translations". Either argument may be null.
void xlate_init(const char* base_folder, const char* default_language);
// PSX_XLATE_CAPTURE, when set, wins over the flag; returns the previous flag.
bool xlate_set_capture(bool flag);
// PSX_LANG, when set, wins over the argument; a change reloads the tables.
void xlate_set_language(const char* language);

// The function-entry hook: scans a0..a3 for texts, captures and replaces them.
void capture_translation_text(cpu_state* cpu, uint32_t function_pc);
// The GPU's end of a CPU-to-VRAM upload: the patches lying inside the rectangle.
void xlate_apply_vram_patches(int x, int y, int w, int h);
// The reply of the debug command "xlate" (null: "stats"), made under the tables' lock;
// the length written, cut at the size (0 for no buffer).
size_t xlate_command(const char* sub, char* out, size_t size);
// What the debug server calls: xlate_command.
size_t xlate_debug_query(const char* sub, char* out, size_t size);

// Puts the entry hook into the core's function-entry hooks and the VRAM pass into the
// GPU's upload end.
void xlate_install(void);
}
