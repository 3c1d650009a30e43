#include <cstdio>
#include <system_error>

#include "config/game/game_config.h"
#include "devices/boot/disc_check.h"
#include "devices/boot/disc_fingerprint.h"
#include "devices/disc/disc_mount.h"
#include "host/files/host_paths.h"
#include "host/host_messages.h"
#include "host/standins.h"
#include "host/startup/media_choice.h"

namespace {

// An existence test that fails for another reason than "not found" is the caller's.
bool exists_or_throw(const fs::path& p) {
    std::error_code ec;
    const bool there = fs::exists(p, ec);
    if (ec && ec != std::errc::no_such_file_or_directory) throw fs::filesystem_error("exists", p, ec);
    return there;
}

}  // namespace

fs::path play_image_path(const fs::path& path) {
    const disc_mount_plan plan = validate_cue_for_play(path);
    return plan.mount.empty() ? path : plan.mount;
}

fs::path select_disc(const fs::path& configured_in, const std::string& command_line, const std::string& expected,
                     const char* argv0) {
    if (!command_line.empty()) {
        const fs::path p = play_image_path(fs::path(command_line));
        return host_check_disc_image(p.string(), expected) ? p : fs::path();
    }
    if (!configured_in.empty()) {
        fs::path configured = configured_in;
        if (!configured.is_absolute()) {
            const fs::path r = resolve_data_file(configured.string(), argv0);
            if (!r.empty()) configured = r;
        }
        const fs::path p = play_image_path(configured);
        if (exists_or_throw(p) && host_check_disc_image(p.string(), expected)) return p;
    }
    if (fs::path d = read_remembered_path(argv0, "disc.cfg"); !d.empty()) {
        if (!d.is_absolute()) d = host_exe_dir(argv0) / d;
        std::error_code ec;
        d = fs::absolute(d, ec);
        if (ec) throw fs::filesystem_error("absolute", d, ec);
        d = play_image_path(d);
        if (exists_or_throw(d) && host_check_disc_image(d.string(), expected)) return d;
    }
    const file_filters filters = {{"PS1 Disc Images (*.cue;*.bin;*.img;*.iso;*.car;*.chd)",
                                   "*.cue;*.bin;*.img;*.iso;*.car;*.chd"},
                                  {"All Files (*.*)", "*.*"}};
    for (;;) {
        fs::path chosen;
        if (!host_prompt_file("Select " + host_app_title() + " disc image (.cue / .bin / .img / .iso / .car / .chd)",
                              filters, &chosen, "--disc"))
            return {};
        const fs::path p = play_image_path(chosen);
        if (host_check_disc_image(p.string(), expected)) {
            write_remembered_path(argv0, "disc.cfg", p);
            return p;
        }
    }
}

fs::path host_choose_mount_disc(const fs::path& stock) {
    const fs::path cache = mods_private_cache_disc();
    if (cache.empty()) return stock;
    std::printf("morvelant: stock disc remains %s; mounting private mod cache %s\n", stock.string().c_str(),
                cache.string().c_str());
    return cache;
}

bool host_verify_required_disc(const fs::path& image, const game_config* game, std::string* refusal) {
    if (!game) return true;
    return verify_disc_layout(image.string(), game->required_disc_sha256, refusal, game->required_disc_fps);
}
