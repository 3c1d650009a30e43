// Start-up's part of the mod runtime: the core's hand-over (slice, bus, vblank) and, with
// the devices in place, the overrides and the arming of the committed plan.
#include "host/startup/mod_arming.h"

#include "debug/machine/mod_view.h"
#include "host/host_messages.h"
#include "mods/hd_textures_plugin.h"
#include "mods/mod_arm.h"
#include "mods/mod_counters.h"
#include "mods/mod_install.h"
#include "mods/xlate.h"
#include "texpacks/session/texpack_session.h"

namespace {

int copy_override(int32_t index, debug_detail::OverrideEntry* out) {
    uint32_t guards = 0;
    int32_t cycles = 0;
    if (!mod_override_info(index, out->name, sizeof out->name, &out->pc, &out->calls, &out->guard_misses, &guards,
                           &cycles))
        return 0;
    out->guard_words = int32_t(guards);
    out->credit = cycles;
    return 1;
}

}  // namespace

void startup_mod_hooks(slice_hooks* extra) {
    mod_fill_slice_hooks(extra);
    mod_install_bus_hooks();
    xlate_install();
    mod_register_hd_textures_plugin();
    MorvelantV4::ModArmNeighbours neighbours;
    neighbours.close_texture_session = texpack_session_destroy;
    MorvelantV4::mod_arm_set_neighbours(neighbours);
    debug_detail::ModView view;
    view.run_command = mod_command_call;
    view.override_count = [] { return int32_t(mod_override_count()); };
    view.override_copy = copy_override;
    view.counters_read = mod_counters_read;
    view.phases_read = mod_phase_records_read;
    view.phase_name = mod_phase_name;
    debug_detail::set_mod_view(view);
}

// The session start has reset the immediate selectors for the run already.
bool startup_arm_mods() {
    mod_override_install();
    mod_arm_plan();
    const char* error = mod_arm_error();
    if (!error) return true;
    host_warning_box(host_app_title(), error);
    return false;
}
