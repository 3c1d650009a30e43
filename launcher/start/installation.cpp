/*
 * Checks that the installed files are complete and keeps the player's discs out of the program
 * folder. check_installation throws texts meant for the player, one for each kind of damage.
 * find_installed_disc and import_into_data_folder get a disc in different ways, but both pass it
 * through require_disc_outside_program_folder before returning it. The launcher's own place comes
 * from the platform, and the game's path is built from the program folder.
 */
#include "launcher/start/installation.h"

#include <stdexcept>
#include <system_error>

#include "launcher/disc/disc_images.h"
#include "launcher/disc/disc_import.h"
#include "launcher/shared/data_folder.h"
#include "platform/known_folders.h"

namespace fs = std::filesystem;

namespace vantorque::launcher {

namespace {

bool is_regular_file_at(const fs::path& path) {
    std::error_code ec;
    // Follows links, so a link to a regular file passes.
    const fs::file_status status = fs::status(path, ec);
    // A missing file can set ec too, yet it is an ordinary "no" here. Other errors, such as a
    // folder that may not be searched, are thrown.
    if (ec && status.type() != fs::file_type::not_found) throw fs::filesystem_error("status", path, ec);
    return status.type() == fs::file_type::regular;
}

}  // namespace

fs::path launcher_program_path() {
    char path[4096];
    if (!platform_program_path(path, sizeof path)) throw std::runtime_error("Cannot find the launcher's folder");
    return path;
}

fs::path launcher_folder() { return launcher_program_path().parent_path(); }

fs::path game_program_path(const fs::path& program_folder) { return program_folder / kGameProgramName; }

std::optional<std::string> package_missing_text(bool present, bool enabled) {
    if (present || enabled) return std::nullopt;
    return "The game's own package is missing or turned off.\nIt belongs in mods/bundled/vantorque.game beside the "
           "program.\nReinstall the game or update it from the launcher.";
}

void check_installation(const fs::path& program_folder, const SupportedDisc& disc) {
    // Tested before the other files, so a missing package gets its own message. With both
    // arguments false, package_missing_text returns a text, which makes the dereference valid.
    if (!is_regular_file_at(program_folder / "mods/bundled" / "vantorque.game" / "1.0.0/manifest.toml"))
        throw std::runtime_error(*package_missing_text(false, false));
    const fs::path bios = program_folder / "bios/openbios.bin";
    // These three share one message, because the remedy is the same whichever is missing.
    for (const fs::path& file : {game_program_path(program_folder), program_folder / disc.game_file, bios})
        if (!is_regular_file_at(file))
            throw std::runtime_error(
                "The game is incomplete\nInstall it again: the launcher, the game, game.toml and the bios folder "
                "belong together");
    // Must follow the loop above: file_size throws its own error for a missing file, and the
    // player would see that instead of the install message.
    if (fs::file_size(bios) != kOpenBiosBytes)
        throw std::runtime_error("The bundled OpenBIOS is incomplete\nInstall the game again");
}

fs::path find_installed_disc(const fs::path& program_folder, const fs::path& data_folder) {
    // Checked before the search, so a disc folder in the wrong place is reported even when it
    // holds no disc.
    require_outside_program_folder(program_folder, data_folder / "input/discs");
    const fs::path path = search_installed_disc(data_folder, supported_discs());
    // An empty path means that no disc was found. It is returned as it is, and the caller has to
    // test for it.
    if (!path.empty()) require_disc_outside_program_folder(program_folder, path);
    return path;
}

void require_disc_outside_program_folder(const fs::path& program_folder, const fs::path& disc_path) {
    // Where install_layout finds no installation, the disc may lie anywhere.
    if (install_layout(program_folder) == InstallLayout::none) return;
    require_outside_program_folder(program_folder, disc_path);
    // Looks at what open_disc_candidate gives for the path too, so a path outside the folder
    // cannot stand for a disc inside it.
    require_outside_program_folder(program_folder, open_disc_candidate(disc_path));
}

VerifiedDisc import_into_data_folder(const fs::path& program_folder, const fs::path& data_folder,
                                     const fs::path& source_image, const CancelFlag& cancel,
                                     const ProgressFn& progress) {
    const fs::path discs = resolve_data_folder(program_folder, data_folder / "input/discs");
    VerifiedDisc result = import_disc_image(source_image, discs, cancel, progress, supported_discs());
    // source and image are known only once the import is done, so both are checked here and not
    // with the destination above.
    require_disc_outside_program_folder(program_folder, result.source);
    require_outside_program_folder(program_folder, result.image);
    return result;
}

}  // namespace vantorque::launcher
