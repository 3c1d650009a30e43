/*
 * Settles before the start-up whether this program or another one should run. It loads the
 * catalog, splits the arguments into its own switches, the disc and a list to forward, and takes
 * the disc from the selection record when the command line names none. The matching profile then
 * decides: a probe prints and ends, this program's own disc lets the start-up go on, and another
 * program's disc starts that program. The forwarded list stays available afterwards for a later
 * handoff.
 */
#include "host/regional/regional_prescan.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <system_error>

#include <toml.hpp>

#include "config/toml_read.h"
#include "host/regional/regional_catalog.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> forwarded;

struct prescan_flags {
    bool probe = false, select_only = false, exec_probe = false, route_probe = false;
};

// The disc of the selection record; empty (and reported) when the record cannot be read.
std::string selection_disc() {
    const fs::path record = regional_catalog_folder() / "europe-selection.toml";
    std::error_code ec;
    // No record is the normal case before a first choice, so it is passed over without a message.
    if (!fs::exists(record, ec)) return {};
    try {
        const toml::value root = toml_read_file(record);
        return toml::find<std::string>(root, "disc");
    } catch (const std::exception&) {
        std::fputs("Ignoring unreadable European selection record\n", stderr);
        return {};
    }
}

int with_profile(const RegionalProfile& p, const std::string& disc, const prescan_flags& f) {
    const std::string backend_name = p.backend.filename().string();
    // Tested before the backend is compared, so these two switches print the match and end without
    // starting a program, whichever one it belongs to.
    if (f.probe || f.select_only) {
        if (f.select_only) save_european_selection(p, disc);
        std::printf("regional profile=%s backend=%s\n", p.id.c_str(), backend_name.c_str());
        return 0;
    }
    if (regional_is_this_backend(p)) {
        // Ends before the disc is set or the choice saved, so this probe leaves no trace in the
        // record.
        if (f.exec_probe) {
            std::printf("regional entered=%s\n", p.id.c_str());
            return 0;
        }
        regional_set_disc_path(disc);
        save_european_selection(p, disc);
        return -1;
    }
    if (!f.route_probe) {
        return regional_launch_backend(p, disc, forwarded);
    }
    // The player's route: the choice kept, then handed to the other program with the arguments.
    return regional_select_for_disc(disc) == 1 ? regional_handoff(forwarded) : 1;
}

}  // namespace

const std::vector<std::string>& regional_forwarded_args() { return forwarded; }

int prescan_regional_args(int argc, const char* const* argv) {
    try {
        load_regional_catalog(argc > 0 ? argv[0] : "");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "regional launcher: %s\n", e.what());
        return 1;
    }
    // Without a catalog the arguments are not looked at, and the start-up goes on as usual.
    if (regional_profiles().empty()) return -1;
    prescan_flags f;
    std::string disc;
    bool from_command_line = false;
    forwarded.clear();
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        // Both options are taken out together with their value, since the launch adds its own
        // --disc; the third character tells them apart. From "--disc a.cue --fast" the disc
        // becomes a.cue and just --fast is forwarded. As the last argument, without a value,
        // either one is forwarded as it stands.
        if ((!std::strcmp(a, "--disc") || !std::strcmp(a, "--game")) && i + 1 < argc) {
            if (a[2] == 'd') disc = argv[i + 1], from_command_line = true;
            ++i;
        } else if (!std::strcmp(a, "--regional-probe")) {
            f.probe = true;
        } else if (!std::strcmp(a, "--regional-select-only")) {
            f.select_only = true;
        } else if (!std::strcmp(a, "--regional-exec-probe")) {
            f.exec_probe = true;
            forwarded.push_back(a);
        } else if (!std::strcmp(a, "--regional-ui-route-probe")) {
            f.route_probe = true;
            // The started program gets the exec probe instead, so it prints its profile id and
            // ends rather than starting the game.
            forwarded.push_back("--regional-exec-probe");
        } else {
            forwarded.push_back(a);
        }
    }
    if (!from_command_line) disc = selection_disc();
    if (disc.empty()) return f.probe || f.select_only ? 1 : -1;
    try {
        disc = fs::absolute(disc).lexically_normal().string();
        const RegionalProfile* p = find_regional_profile(disc, true);
        if (!p) {
            std::fputs("Unsupported European disc or missing backend\n", stderr);
            // A remembered disc that no longer matches must not block a plain start, but one named
            // on the command line, or a probe, ends with status 1.
            return !from_command_line && !f.probe && !f.select_only ? -1 : 1;
        }
        return with_profile(*p, disc, f);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "regional launcher: %s\n", e.what());
        return 1;
    }
}
