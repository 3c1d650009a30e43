/* Checks of the [recompiler] inputs that other readers share. */
#ifndef VT_CONFIG_RECOMPILER_H
#define VT_CONFIG_RECOMPILER_H

#include <string>
#include <string_view>

#include "config/sites/site_records.h"

// The name without a final ".bin" or ".exe" (any letter case).
std::string strip_exe_extension(std::string_view name);

// Empty when the immediate site can be patched, else the first broken rule.
std::string check_itype_site(const mod_immediate_site& site);

#endif
