// The widescreen site-hook table.
#include "core/dispatch/wide_site_hooks.h"

#include "core/dispatch/site_tables.h"

extern "C" {

// Holds the installed widescreen table and passes the interpreter's questions on to it, answering
// plain, or the loaded value unchanged, while there is none.
const wide_site_hooks* wide_site_table = nullptr;

int32_t wide_site_armed = 0;

void wide_site_hooks_install(const wide_site_hooks* hooks) {
    wide_site_table = hooks;
    // Cached verdicts came from the previous table's tests and must not answer for the new one.
    interp_screen_x_forget();
    wide_site_armed = hooks != nullptr;
    interp_extras_note(INTERP_EXTRA_WIDE, wide_site_armed);
}

// The lists changed: screen-x verdicts taken with the old ones go.
void wide_site_hooks_arm(int32_t armed) {
    // Without a table this stays 0, whatever the caller asks.
    wide_site_armed = armed && wide_site_table;
    interp_extras_note(INTERP_EXTRA_WIDE, wide_site_armed);
    interp_screen_x_forget();
}

int32_t wide_site_before(const uint32_t* regs, uint32_t pc, uint32_t word, uint32_t* value) {
    return wide_site_table ? wide_site_table->before(regs, pc, word, value) : WIDE_SITE_PLAIN;
}

uint32_t wide_site_after_load(uint32_t pc, uint32_t word, uint32_t value) {
    return wide_site_table ? wide_site_table->after_load(pc, word, value) : value;
}

}  // extern "C"
