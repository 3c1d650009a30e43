// The player data folder: where it is, resolved to a real folder with every link
// followed here (so that each failure has its own message), created, and the rule that
// an installed copy keeps no player file inside its program folder, which an update
// replaces whole. Both programs choose the folder through these functions. Failures are
// exceptions whose text is the player's message; the file-system library's own errors
// pass through as they are.
#pragma once
#include <filesystem>
#include <string>

namespace vantorque {

// What kind of folder the program folder is.
enum class InstallLayout {
    none = 0,       // a plain folder: an unpacked copy, a development build
    installed = 1,  // the update framework's per-user installation
    portable = 2,   // the update framework's portable installation
};

// An entry's type, never following links.
enum class EntryType { not_found, regular_file, directory, symbolic_link, junction, other };

// The update framework's names in a program folder.
inline constexpr const char* kCurrentFolderName = "current";
inline constexpr const char* kVersionManifestName = "release-manifest.xml";
inline constexpr const char* kUpdaterName = "vt-update";
inline constexpr const char* kPortableMarkerName = ".portable";

// The path as UTF-8 bytes for a message (Linux paths are bytes already).
std::string path_utf8(const std::filesystem::path& path);
// The lexically normal form of a folder path without a trailing separator.
std::filesystem::path folder_path(const std::filesystem::path& folder);
// Raises "Cannot look at " for a failure other than a missing entry.
EntryType entry_type(const std::filesystem::path& path);
bool is_link_entry(const std::filesystem::path& path, EntryType type);
// The per-user folder for application data; empty when none is known.
std::filesystem::path local_app_data_folder();

InstallLayout install_layout(const std::filesystem::path& program_folder);
// The data folder before resolution: the explicit folder when given, else by layout.
std::filesystem::path choose_data_folder(const std::filesystem::path& program_folder,
                                         const std::filesystem::path& explicit_folder,
                                         const std::filesystem::path& local_app_data);
// The resolved, existing, canonical data folder (PSX_USER_DIR when no explicit folder).
std::filesystem::path resolve_data_folder(const std::filesystem::path& program_folder,
                                          const std::filesystem::path& explicit_folder);
// The canonical, link-free form of the path as far as it exists, the rest appended.
// An empty program folder tests no containment.
std::filesystem::path resolve_player_path(const std::filesystem::path& path,
                                          const std::filesystem::path& program_folder, int depth);
void refuse_inside_program_folder(const std::filesystem::path& path, const std::filesystem::path& program_folder,
                                  const std::filesystem::path& reported);
void require_outside_program_folder(const std::filesystem::path& program_folder, const std::filesystem::path& path);
// Before an update: no disc image, input file or link may lie in the program folder.
void check_program_folder_inputs(const std::filesystem::path& program_folder);

// The start-up hand-over: seeds a new data folder from the source folder.
void use_data_folder(const std::filesystem::path& source_folder, const std::filesystem::path& data_folder);
// Copies keybinds.ini over when the data folder has none; never replaces one.
void seed_data_folder(const std::filesystem::path& source_folder, const std::filesystem::path& data_folder);
// A path in the source folder (or that folder) at the same place under the target
// folder; any other path unchanged.
std::filesystem::path rebase_path(const std::filesystem::path& path, const std::filesystem::path& source_folder,
                                  const std::filesystem::path& target_folder);

}  // namespace vantorque
