/*
 * Searches the committed plan's packages for the id, passing over null entries; both boot and
 * commit must have happened.
 */
#include "mods/mod_package_query.h"

#include "mods/mod_runtime.h"

extern "C" int mod_package_enabled(const char* id) {
    const MorvelantV4::ModRuntimeState& s = MorvelantV4::mod_runtime_state();
    if (!id || !s.booted || !s.committed || !s.committed_plan.ok) return 0;
    for (const auto& package : s.committed_plan.packages)
        if (package && package->id == id) return 1;
    return 0;
}
