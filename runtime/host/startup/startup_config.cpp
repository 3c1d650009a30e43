// Start-up, configuration phase: the command line, game.toml, settings.toml and the
// writable-state folder.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <system_error>

#include "config/game/game_toml.h"
#include "config/settings/settings_reader.h"
#include "host/display_settings.h"
#include "host/files/host_paths.h"
#include "host/frame/host_frame.h"
#include "host/host_messages.h"
#include "host/host_services.h"
#include "host/regional/regional_catalog.h"
#include "game/profile/geometry_profile.h"
#include "game/glue/start_settings.h"
#include "host/standins.h"
#include "host/startup/mod_arming.h"
#include "host/startup/startup_state.h"
#include "mods/xlate.h"

namespace {

// The defaults, then the PSX_NET_ switches; rollback as the title's netplay profile allows.
void read_netplay_environment(netplay_options* net) {
    // The command line is parsed into the same options after this, so a netplay switch given there
    // has the last word over the environment.
    netplay_config_defaults(net);
    netplay_config_from_env(net, netplay_profile_allows_rollback() != 0);
}

// False when the regional catalog lists profiles and this back end has no game.toml.
bool choose_game_toml(const startup_state& s, fs::path* out) {
    // An absolute --game path is taken as it is. A relative one is looked for beside the program
    // first and, when nothing is found there, kept as typed, so it then counts from the working
    // folder. The answer is true even for a file that does not exist; loading it in
    // startup_configure reports that.
    if (s.opt.has_game) {
        const fs::path given(s.opt.game_path);
        const fs::path found = given.is_absolute() ? fs::path() : host_find_beside_program(s.opt.game_path, s.argv0);
        *out = found.empty() ? given : found;
        return true;
    }
    // With profiles listed, the folder is the program's own unless a profile names this back end;
    // the loop does not stop at a match, so the last match decides. Only this branch tests that
    // the file is there, so only it can stop start-up with the missing-backend message.
    if (!regional_profiles().empty()) {
        fs::path folder = host_exe_dir(s.argv0);
        for (const RegionalProfile& p : regional_profiles())
            if (regional_is_this_backend(p)) folder = p.backend.parent_path();
        std::error_code ec;
        *out = folder / "game.toml";
        return fs::is_regular_file(*out, ec);
    }
    *out = host_find_beside_program("game.toml", s.argv0);
    // The path may be empty here. The caller then skips loading and s.game stays null, which is
    // why later steps test it before use.
    return true;
}

// The game description's values that the start-up itself consumes.
void apply_game(startup_state& s) {
    // Needs s.game loaded. What is set here ranks lowest: apply_settings runs later and may
    // replace the writable folder, the language, the BIOS choice and the boot skip.
    const game_config& g = *s.game;
    if (!g.name.empty()) host_set_app_title(g.name);
    if (g.runtime.has_window_title && !s.opt.has_window_title) s.opt.window_title = g.runtime.window_title;
    if (g.runtime.has_memcard_dir) s.writable_dir = redirect_into_data_dir(g.runtime.memcard_dir, s.argv0);
    s.openbios = g.runtime.openbios;
    s.bios_hle_request = g.runtime.bios_hle;
    s.bios_hle_keep_intro = g.runtime.bios_hle_keep_intro;
    s.boot_skip_request = g.runtime.fast_boot;
    // A negative port means none was given, so game.toml's port never replaces one from the
    // command line.
    if (g.runtime.has_debug_port && s.opt.debug_port < 0) s.opt.debug_port = g.runtime.debug_port;
    // Translations live in the game's own folder.
    const fs::path folder = s.game_toml.has_parent_path() ? s.game_toml.parent_path() : fs::path(".");
    // Started with game.toml's language. PSX_LANG, ignored when empty, and settings.toml can still
    // change s.language, and startup_configure passes the final word on with xlate_set_language.
    xlate_init(folder.string().c_str(), g.runtime.language.c_str());
    xlate_set_capture(g.runtime.capture);
    s.language = g.runtime.language;
    if (const char* v = std::getenv("PSX_LANG"); v && *v) s.language = v;
    host_display_record& d = host_display();
    d.local_viewport = g.local_viewport;
    d.local_viewport_aspect = g.local_viewport_aspect;
    d.local_viewport_renderer = g.local_viewport_renderer;
    host_frame_record& f = host_frame_state();
    f.auto_skip_fmv = g.runtime.auto_skip_fmv;
    f.fmv_total_table = uint32_t(g.runtime.fmv_skip_total_table);
    f.fmv_movie_id = uint32_t(g.runtime.fmv_skip_movie_id);
    // A zero in game.toml means the key has nothing to say and leaves the host frame's own end
    // total standing.
    if (g.runtime.fmv_skip_end_total) f.fmv_end_total = uint16_t(g.runtime.fmv_skip_end_total);
    f.fmv_no_xa = g.runtime.fmv_skip_no_xa;
    f.fmv_no_xa_hold = g.runtime.fmv_skip_no_xa_hold;
    if (host_env_switch("PSX_GL_FORCE_CPU_PRESENT") == 1) f.gl_gpu_present = false;
}

void apply_settings(startup_state& s) {
    const user_settings& u = s.settings;
    report_unusable_settings(u, s.data_dir / "settings.toml");
    // A BIOS given on the command line wins. Otherwise the settings path is resolved against the
    // program's folder and marked as given, so later steps treat it as the player's choice.
    if (u.has_bios_path && !u.bios_path.empty() && !s.opt.bios_given) {
        s.opt.bios_path = host_resolve_path(host_exe_dir(s.argv0), u.bios_path).string();
        s.opt.bios_given = true;
    }
    // The selected disc stays within the game's list.
    if (u.has_disc_selected && s.game && !s.game->discs.empty())
        s.selected_disc = std::min(int(s.game->discs.size()), std::max(1, int(u.disc_selected)));
    if (u.has_memcard_dir) s.writable_dir = host_resolve_data_path(u.memcard_dir, s.argv0);
    if (u.has_card1) s.card1 = host_resolve_data_path(u.card1, s.argv0);
    if (u.has_card2) s.card2 = host_resolve_data_path(u.card2, s.argv0);
    if (u.has_enable1) s.card1_enabled = u.enable1;
    if (u.has_enable2) s.card2_enabled = u.enable2;
    if (u.has_language) s.language = u.language;
    // Three ranks: the game layer's start setting, when it answers true, forces the skip and
    // fast_boot is not looked at; otherwise a fast_boot key decides either way; with neither,
    // game.toml's value stays.
    if (vantorque_apply_start_settings(u))
        s.boot_skip_request = true;
    else if (u.has_fast_boot)
        s.boot_skip_request = u.fast_boot;
    if (u.has_bios_hle) s.bios_hle_request = u.bios_hle;
}

// A relative folder counts from the data folder, not the working folder. The path is tidied as
// text only, so it need not exist yet: "a/../cards" becomes <data folder>/cards.
fs::path cli_memcard_dir(const startup_state& s) {
    fs::path p(s.opt.memcard_dir);
    if (p.is_relative()) p = s.data_dir / p;
    return p.lexically_normal();
}

}  // namespace

// Returns -1 to go on to the next phase and otherwise the exit status. Sources are applied from
// weakest to strongest, so moving a step changes which one wins.
int startup_configure(startup_state& s) {
    read_netplay_environment(&s.opt.net);
    parse_command_line(s.argc, s.argv, &s.opt);
    // The player asked for a server on the command line: a port that cannot be is theirs to mend.
    if (!s.opt.bad_debug_port.empty()) {
        std::fprintf(stderr, "morvelant: --debug-port %s is not a port (0..65535)\n", s.opt.bad_debug_port.c_str());
        return 1;
    }
    // A disc from the command line beats the regional one, which from here on counts as if it had
    // been given there.
    if (!s.opt.has_disc && !regional_disc_path().empty()) s.opt.has_disc = true, s.opt.disc_path = regional_disc_path();
    apply_run_mode_switches(&s.opt);
    host_set_run_mode(s.opt.headless, s.opt.hidden_window);

    if (!choose_game_toml(s, &s.game_toml)) {
        std::fputs("Missing regional backend game.toml\n", stderr);
        return 1;
    }
    if (!s.game_toml.empty()) {
        try {
            s.game = std::make_unique<game_config>(load_game_toml(s.game_toml.string()));
        } catch (const std::exception& e) {
            std::fprintf(stderr, "morvelant: failed to load --game %s: %s\n", s.game_toml.string().c_str(), e.what());
            return 1;
        }
        // The id goes over as pointer and length. A refusal ends start-up before any of the game's
        // values are applied.
        if (!vantorque_register_geometry_profile(s.game->id.data(), s.game->id.size())) return 1;
        report_game_values(*s.game);
        apply_game(s);
        std::printf("morvelant: loaded game config %s (%s, %s)\n", s.game_toml.string().c_str(), s.game->name.c_str(),
                    s.game->id.c_str());
    }

    const fs::path settings_path = s.data_dir / "settings.toml";
    s.settings = load_settings_toml(settings_path);
    host_set_settings_path(settings_path);
    vantorque_apply_bindings(s.settings);
    apply_settings(s);
    xlate_set_language(s.language.c_str());
    apply_player_values(s);

    // Applied after settings.toml so that --memcard-dir outranks it. Both card paths are cleared
    // as well, or card files named in the settings would still be used in place of the folder
    // asked for.
    if (s.opt.has_memcard_dir) {
        s.writable_dir = cli_memcard_dir(s);
        s.card1.clear();
        s.card2.clear();
        std::error_code ec;
        fs::create_directories(s.writable_dir, ec);
        // A folder that already exists is no error to create_directories; this is reached only
        // when there is no usable folder.
        if (ec) {
            std::fprintf(stderr, "morvelant: cannot create --memcard-dir %s: %s\n", s.writable_dir.string().c_str(),
                         ec.message().c_str());
            return 1;
        }
        std::printf("morvelant: CLI writable-state directory = %s\n", s.writable_dir.string().c_str());
    }
    // Neither game.toml, settings.toml nor the command line named a folder. The memory cards and
    // save states opened in the device phase take this one, so it must not stay empty.
    if (s.writable_dir.empty()) s.writable_dir = s.data_dir;
    arm_game_options(s);

    std::string error;
    // A failure here costs only the mods: the reason is printed and start-up goes on.
    if (!startup_boot_mods(s, &error)) std::fprintf(stderr, "morvelant: mods unavailable: %s\n", error.c_str());
    return -1;
}
