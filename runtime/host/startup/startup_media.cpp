// Start-up, media phase: the disc, the mod plan, the BIOS, the required-disc check and
// the BIOS image read into the bus.
#include <cstdio>

#include "core/bus/mem.h"
#include "core/dispatch/backend.h"
#include "core/time/sched.h"
#include "devices/boot/bios_ident.h"
#include "devices/disc/disc_mount.h"
#include "host/files/host_paths.h"
#include "host/frame/host_frame.h"
#include "host/host_services.h"
#include "host/session/session_start.h"
#include "host/standins.h"
#include "host/startup/mod_arming.h"
#include "host/startup/media_choice.h"
#include "host/startup/startup_state.h"

namespace {

// The settings' disc, else the listed disc the settings select.
fs::path configured_disc(const startup_state& s) {
    const user_settings& u = s.settings;
    fs::path given;
    if (u.has_disc_path && !u.disc_path.empty())
        given = play_image_path(host_resolve_path(host_exe_dir(s.argv0), u.disc_path));
    if (!s.game) return given;
    const std::vector<fs::path>& list = s.game->discs;
    if (list.size() >= 2 && s.selected_disc >= 1 && size_t(s.selected_disc) <= list.size()) {
        const fs::path& entry = list[size_t(s.selected_disc) - 1];
        return given.empty() ? entry : given;
    }
    if (given.empty() && list.size() == 1) return list[0];
    return given;
}

// The disc in the drive is the game's disc it is one of (the command line's or the
// settings' image), so the roster and the save states name that disc.
void follow_chosen_disc(startup_state& s) {
    if (!s.game || s.game->discs.size() < 2 || s.disc.empty()) return;
    const std::vector<fs::path>& list = s.game->discs;
    for (size_t i = 0; i < list.size(); ++i)
        if (same_file_path(list[i], s.disc) || same_file_path(play_image_path(list[i]), s.disc)) {
            s.selected_disc = int(i) + 1;
            return;
        }
}

}  // namespace

int startup_media(startup_state& s) {
    const fs::path configured = configured_disc(s);
    if (s.game || s.opt.has_disc || !configured.empty()) {
        s.disc = select_disc(configured, s.opt.disc_path, s.game ? s.game->id : std::string(), s.argv0);
        if (s.game && s.disc.empty()) {
            std::fputs("morvelant: no disc image selected; exiting.\n", stderr);
            return 1;
        }
        follow_chosen_disc(s);
    }
    std::string error;
    if (s.opt.netplay) {
        if (!startup_netplay_mods(s)) return 1;
    } else if (!startup_check_mod_content(s, &error)) {
        std::fprintf(stderr, "morvelant: cannot launch with selected mods: %s\n", error.c_str());
        return 1;
    }
    if (!host_apply_mod_settings(s.opt.netplay)) return 1;
    if (!session_start(s.opt.netplay, false, false)) return 1;
    if (s.opt.has_memcard_dir) {
        s.card1.clear();
        s.card2.clear();
    }

    s.bios = select_bios(s.opt.bios_path, s.argv0, s.opt.bios_given, s.openbios);
    if (s.bios.empty()) {
        std::fputs("morvelant: no BIOS selected; exiting.\n", stderr);
        return 1;
    }
    s.mount = s.disc.empty() ? fs::path() : host_choose_mount_disc(s.disc);
    host_services_new_run();

    // The player's own image is what the game description requires, whatever is mounted.
    if (!s.disc.empty()) {
        std::string refusal;
        if (!host_verify_required_disc(s.disc, s.game.get(), &refusal)) {
            std::fprintf(stderr, "morvelant: %s\n", refusal.c_str());
            return 1;
        }
    }
    std::printf("morvelant runtime: loading BIOS from %s%s\n", s.bios.string().c_str(), "");
    sched_reset();
    host_frame_reset();
    configure_guest_timing(s.game.get());
    if (!prepare_bios_backend(s.bios.string())) {
        std::fprintf(stderr, "morvelant: BIOS activate failed for %s%s\n", s.bios.string().c_str(), "");
        return 1;
    }
    load_bios_image(s.bios.string().c_str());
    return -1;
}
