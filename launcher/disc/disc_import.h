// The disc library under input/discs of the player data folder: the installed revision
// folders, the lookup of the installed disc, and the import job that copies a chosen
// image into a staging folder, proves the copy and only then moves it into place.
#pragma once
#include <filesystem>
#include <span>
#include <string>

#include "launcher/disc/disc_verify.h"

namespace vantorque::launcher {

// The fixed sheet of an installed raw disc.
inline constexpr const char* kDiscCueText = "FILE \"disc.bin\" BINARY\r\n  TRACK 01 MODE2/2352\r\n    INDEX 01 00:00:00\r\n";

VerifiedDisc import_disc_image(const std::filesystem::path& chosen, const std::filesystem::path& library,
                               const CancelFlag& cancel, const ProgressFn& progress,
                               std::span<const SupportedDisc> table);

// The installed disc file of the data folder, or an empty path.
std::filesystem::path search_installed_disc(const std::filesystem::path& data_folder,
                                            std::span<const SupportedDisc> table);
std::filesystem::path installed_cue_path(const std::filesystem::path& data_folder, const SupportedDisc& disc);
// "disc.cue" when it exists, else "disc.chd" when that exists, else "disc.cue".
std::filesystem::path disc_file_in_folder(const std::filesystem::path& folder);

// A new empty folder named prefix + random + "-" + n inside the parent.
std::filesystem::path make_staging_folder(const std::filesystem::path& parent, const std::string& prefix);
// The prefix of this process's staging folders: ".import-<pid>-".
std::string import_prefix();
// Removes the staging folders of imports whose process has ended; how many were removed.
unsigned remove_stale_imports(const std::filesystem::path& library);

void write_disc_cue(const std::filesystem::path& folder);

}  // namespace vantorque::launcher
