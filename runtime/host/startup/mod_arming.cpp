// Start-up's part of the mod runtime: the arming of the committed plan at the session
// start, the core's hand-over (slice, bus, vblank) and, with the dispatch tables rebuilt,
// the armed plan's overrides and entry hook.
#include "host/startup/mod_arming.h"

#include <cstdio>

#include "core/dispatch/site_tables.h"
#include "debug/machine/mod_view.h"
#include "game/package/game_package.h"
#include "host/files/host_paths.h"
#include "host/host_messages.h"
#include "host/startup/startup_state.h"
#include "host/display_settings.h"
#include "host/host_services.h"
#include "host/mod_enhancements.h"
#include "mods/builtin_plugins.h"
#include "mods/hd_textures_plugin.h"
#include "mods/mod_arm.h"
#include "mods/mod_boot.h"
#include "mods/mod_patches.h"
#include "mods/mod_runtime.h"
#include "mods/mod_counters.h"
#include "mods/mod_install.h"
#include "mods/mod_menu.h"
#include "mods/mod_netplay.h"
#include "mods/title_netplay.h"
#include "host/netplay/netplay_session.h"
#include "host/netplay/netplay_config.h"
#include "host/session/session_start.h"
#include "mods/xlate.h"
#include "platform/sdl/sdl_message.h"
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

// The session start's arming: the activations post their host requests and call the host
// services here, before start-up reads them for the renderer, the video, the rewind ring
// and the devices.
bool arm_plan(const char** error) {
    mod_arm_plan();
    *error = mod_arm_error();
    if (*error) host_warning_box(host_app_title(), *error);
    return *error == nullptr;
}

}  // namespace

void startup_mod_hooks(slice_hooks* extra) {
    mod_fill_slice_hooks(extra);
    mod_install_bus_hooks();
    xlate_install();
    debug_detail::ModView view;
    view.run_command = mod_command_call;
    view.override_count = [] { return int32_t(mod_override_count()); };
    view.override_copy = copy_override;
    view.counters_read = mod_counters_read;
    view.phases_read = mod_phase_records_read;
    view.phase_name = mod_phase_name;
    debug_detail::set_mod_view(view);
}

bool startup_boot_mods(const startup_state& s, std::string* error) {
    MorvelantV4::ModPluginHostServices services;
    services.load_acceleration = host_mod_set_load_acceleration;
    services.disc_speed = host_mod_set_disc_speed;
    services.bezel_artwork = host_mod_set_bezel_artwork;
    MorvelantV4::mod_plugin_set_host_services(services);
    mod_plugin_set_filter_apply(host_filter_apply);
    mod_plugin_set_resolution_apply(host_resolution_apply);
    MorvelantV4::ModArmNeighbours neighbours;
    neighbours.close_texture_session = texpack_session_destroy;
    MorvelantV4::mod_arm_set_neighbours(neighbours);
    session_set_plan_arm(arm_plan);
    startup_mod_menu_slots();
    mod_menu_set_session_query([] { return netplay_session_running() ? 1 : 0; });
    // The built-in features are known before the selection is resolved against them.
    mod_register_hd_textures_plugin();
    MorvelantV4::mod_set_own_packages_dir(host_exe_dir(s.argv0) / "mods" / "bundled");
    const game_config* game = s.game.get();
    return MorvelantV4::mod_runtime_boot(s.data_dir / "mods", game ? game->id : std::string(),
                                         game ? game->entry_pc : 0, game ? game->exe_path : fs::path(), error);
}

bool startup_check_mod_content(const startup_state& s, std::string* error) {
    // Without a disc there is nothing to check the selection against, nor a game to patch.
    if (s.disc.empty()) return true;
    return MorvelantV4::mod_check_selected_content(s.disc, error, true);
}

namespace {

// A title profile's view mode: the host's view from the session record when it holds one,
// else this display's aspect; mode 0 when the profile refuses it.
void select_title_view_mode(const NetplaySessionInfo& session) {
    if (!mod_title_netplay_plugin()) return;
    const bool host_view = session.host_view_width > 0 && session.host_view_height > 0;
    const int32_t width = host_view ? session.host_view_width : int32_t(host_display().aspect_w);
    const int32_t height = host_view ? session.host_view_height : int32_t(host_display().aspect_h);
    if (!mod_title_netplay_select_view_mode(MorvelantV4::mod_title_view_mode_of_aspect(width, height)))
        mod_title_netplay_select_view_mode(0);
}

}  // namespace

bool startup_netplay_mods(const startup_state& s) {
    const game_config* game = s.game.get();
    // A title profile negotiates its own content.
    const bool negotiation = (game && game->content_negotiation) || mod_title_netplay_plugin();
    MorvelantV4::mod_netplay_set_session(netplay_session_info());
    select_title_view_mode(*netplay_session_info());
    std::string error;
    bool ok;
    if (negotiation) ok = MorvelantV4::mod_netplay_guest_plan(s.disc, &error);
    else ok = MorvelantV4::mod_netplay_vanilla_plan(s.disc, &error);
    if (ok) return true;
    std::fprintf(stderr, negotiation ? "morvelant: cannot apply netplay mods: %s\n"
                                     : "morvelant: cannot clear mods for netplay: %s\n",
                 error.c_str());
    return false;
}

bool startup_mods_save_scope(std::string* scope) {
    std::string error;
    if (MorvelantV4::mod_save_state_content_id(scope, &error)) return true;
    std::fprintf(stderr, "morvelant: cannot establish save-state scope: %s\n", error.c_str());
    return false;
}

// The guest execution's dispatch hooks were set afresh after the session start armed the
// plan. Dispatch looks for the game's entry only while a plan waits to be written there.
void startup_install_armed_plan() {
    mod_override_install();
    const MorvelantV4::ModRuntimeState& m = MorvelantV4::mod_runtime_state();
    if (m.booted && m.committed_plan.ok && !m.committed_plan.writes.empty()) {
        site_entry_hooks hooks = *site_tables_entry_hooks();
        hooks.mod_plan_apply = apply_mod_plan;
        site_tables_set_entry_hooks(&hooks);
    }
}

bool startup_check_game_package(bool waived) {
    const char* missing = vantorque_check_game_package(waived ? 1 : 0);
    if (!missing) return true;
    std::fprintf(stderr, "morvelant: %s\n", missing);
    if (!host_is_headless() && !host_window_hidden())
        platform_sdl_message_box(PLATFORM_SDL_MESSAGE_WARNING, host_app_title().c_str(), missing, nullptr);
    return false;
}
