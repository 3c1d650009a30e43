// The widescreen site-hook table.
#include "core/dispatch/wide_site_hooks.h"

extern "C" {

const wide_site_hooks* wide_site_table = nullptr;

int32_t wide_site_armed = 0;

void wide_site_hooks_install(const wide_site_hooks* hooks) {
    wide_site_table = hooks;
    wide_site_armed = hooks != nullptr;
}

void wide_site_hooks_arm(int32_t armed) { wide_site_armed = armed && wide_site_table; }

}  // extern "C"
