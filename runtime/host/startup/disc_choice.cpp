/*
 * Settles which disc image a run mounts and whether it may be used. A candidate path is first
 * mapped to the image play would mount, then opened as a trial, then passed to the disc check.
 * Candidates come from the command line, the configuration, the remembered path and at last a
 * prompt, and an empty result means no disc was accepted. Separate steps swap in a mod's cached
 * disc and hold an image against the game's requirements.
 */
#include <cstdio>
#include <system_error>

#include "config/game/game_config.h"
#include "devices/boot/disc_check.h"
#include "devices/boot/disc_fingerprint.h"
#include "devices/disc/cd_image.h"
#include "devices/disc/disc_mount.h"
#include "host/files/host_paths.h"
#include "host/host_messages.h"
#include "host/standins.h"
#include "mods/mod_boot.h"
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
    // An empty mount in the plan leaves the caller's path as it is.
    return plan.mount.empty() ? path : plan.mount;
}

namespace {

// An image that is there but cannot be mounted is refused with one box of its own, before
// the disc check would warn that the run "will try to run it anyway". A missing one is
// the check's to report.
bool mountable(const fs::path& chosen, const fs::path& image) {
    std::error_code ec;
    // A query that fails also lands here, since exists then returns false; the error is dropped on
    // purpose of the later check.
    if (!fs::exists(image, ec)) return true;
    cd_image disc;
    cd_image_init(&disc);
    const bool opens = cd_image_open(&disc, image.string().c_str());
    cd_image_destroy(&disc);
    if (opens) return true;
    // The plan is made from the chosen path, not the image, so its message is about the file the
    // user picked.
    const disc_mount_plan plan = validate_cue_for_play(chosen);
    const std::string why = !plan.message.empty()
                                ? plan.message
                                : "The file cannot be mounted as a disc: it is empty or damaged, or it is not a cue "
                                  "sheet, a BIN, IMG or ISO track or a CHD file.";
    host_warning_box("Disc Image Not Usable", why + "\n\nSelected path:\n" + chosen.string());
    return false;
}

// The image play mounts for a path, when it can be mounted and passes the disc check.
bool accepted(const fs::path& chosen, const std::string& expected, fs::path* image) {
    *image = play_image_path(chosen);
    // The order matters: a failed trial mount has already shown its box, and the short circuit
    // keeps the disc check from adding another.
    return mountable(chosen, *image) && host_check_disc_image(image->string(), expected);
}

}  // namespace

fs::path select_disc(const fs::path& configured_in, const std::string& command_line, const std::string& expected,
                     const char* argv0) {
    if (!command_line.empty()) {
        fs::path p;
        // A command line path is final: when refused, the result is empty and neither the
        // configured disc nor the prompt is tried.
        return accepted(fs::path(command_line), expected, &p) ? p : fs::path();
    }
    if (!configured_in.empty()) {
        fs::path configured = configured_in;
        if (!configured.is_absolute()) {
            const fs::path r = resolve_data_file(configured.string(), argv0);
            if (!r.empty()) configured = r;
        }
        // A missing image is passed over without a box; one that is present but refused falls
        // through to the remembered path.
        if (fs::path p; exists_or_throw(play_image_path(configured)) && accepted(configured, expected, &p)) return p;
    }
    if (fs::path d = read_remembered_path(argv0, "disc.cfg"); !d.empty()) {
        // A relative remembered path is taken from the program's folder, not the working
        // directory.
        if (!d.is_absolute()) d = host_exe_dir(argv0) / d;
        std::error_code ec;
        d = fs::absolute(d, ec);
        if (ec) throw fs::filesystem_error("absolute", d, ec);
        if (fs::path p; exists_or_throw(play_image_path(d)) && accepted(d, expected, &p)) return p;
    }
    const file_filters filters = {{"PS1 Disc Images (*.cue;*.bin;*.img;*.iso;*.car;*.chd)",
                                   "*.cue;*.bin;*.img;*.iso;*.car;*.chd"},
                                  {"All Files (*.*)", "*.*"}};
    // A refused choice prompts again; only a prompt that returns false ends the loop without a
    // disc.
    for (;;) {
        fs::path chosen;
        if (!host_prompt_file("Select " + host_app_title() + " disc image (.cue / .bin / .img / .iso / .car / .chd)",
                              filters, &chosen, "--disc"))
            return {};
        if (fs::path p; accepted(chosen, expected, &p)) {
            // Stores the image to mount rather than the file picked, so the next run starts from
            // the resolved path.
            write_remembered_path(argv0, "disc.cfg", p);
            return p;
        }
    }
}

fs::path host_choose_mount_disc(const fs::path& stock) {
    const fs::path cache = MorvelantV4::mod_derived_disc_path();
    if (cache.empty()) return stock;
    std::printf("morvelant: stock disc remains %s; mounting private mod cache %s\n", stock.string().c_str(),
                cache.string().c_str());
    return cache;
}

bool host_verify_required_disc(const fs::path& image, const game_config* game, std::string* refusal) {
    if (!game) return true;
    return verify_disc_layout(image.string(), game->required_disc_sha256, refusal, game->required_disc_fps);
}
