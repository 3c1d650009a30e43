// The program folder the launcher runs from, the check that it holds a whole
// installation (the game's own package, the game program, game.toml, the bundled BIOS)
// and where the installed disc is found and imported to.
#pragma once
#include <filesystem>
#include <optional>
#include <string>

#include "launcher/disc/disc_verify.h"

namespace vantorque::launcher {

// The bundled BIOS is the console's: exactly 512 KiB.
inline constexpr uintmax_t kOpenBiosBytes = 524288;
inline constexpr const char* kGameProgramName = "VantorqueNative";

// Throws "Cannot find the launcher's folder" when the system cannot say.
std::filesystem::path launcher_program_path();
std::filesystem::path launcher_folder();
std::filesystem::path game_program_path(const std::filesystem::path& program_folder);

// The message of a package that is neither present nor enabled; none otherwise.
std::optional<std::string> package_missing_text(bool present, bool enabled);
// Throws std::runtime_error with the package, incomplete-game or BIOS message, checked in
// that order; a failed look other than "not found" passes as the file-system error.
void check_installation(const std::filesystem::path& program_folder, const SupportedDisc& disc);

// The installed disc file (disc.cue or disc.chd), or an empty path.
std::filesystem::path find_installed_disc(const std::filesystem::path& program_folder,
                                          const std::filesystem::path& data_folder);
// A plain program folder may hold its own discs; an installed one may not.
void require_disc_outside_program_folder(const std::filesystem::path& program_folder,
                                         const std::filesystem::path& disc_path);
VerifiedDisc import_into_data_folder(const std::filesystem::path& program_folder,
                                     const std::filesystem::path& data_folder,
                                     const std::filesystem::path& source_image, const CancelFlag& cancel,
                                     const ProgressFn& progress);

}  // namespace vantorque::launcher
