// The HD pack store, the folder "hd-movies" of the player data folder: published packs
// in "packs", downloads being staged in "downloads", the active pack named by "active".
// The launcher is its one writer, the game a reader; every change renames a whole folder
// or replaces a small file, and two lock files order writers and readers across processes.
#pragma once
#include <atomic>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "launcher/shared/hd/hd_manifest.h"

namespace vantorque::movies {

inline constexpr const char* kHdActiveFile = "active";
inline constexpr const char* kHdPacksFolder = "packs";
inline constexpr const char* kHdDownloadsFolder = "downloads";
inline constexpr const char* kHdManifestFile = "manifest.toml";
inline constexpr const char* kHdDownloadLock = ".download.lock";
inline constexpr const char* kHdPlaybackLock = ".playback.lock";

// Set by another thread; null never cancels.
using HdCancelFlag = const std::atomic<bool>*;

struct InstalledHdPack {
    std::filesystem::path folder;
    Manifest manifest;
    bool complete = false;  // every asset a plain file of its exact size
};

// "<pack id>-<monotonic ns>": 66 to 85 characters.
bool is_hd_pack_folder_name(std::string_view name);

// The active pack folder name, or empty when "active" is missing, unreadable or invalid.
std::string read_active_hd_pack(const std::filesystem::path& store);
std::optional<InstalledHdPack> read_installed_hd_pack(const std::filesystem::path& store);

// Verifies the staging folder downloads/<pack id>, moves it into packs and makes it
// active. False when cancelled (nothing left half done); errors are exceptions.
bool install_hd_pack(const std::filesystem::path& store, const std::filesystem::path& staging,
                     const Manifest& manifest, HdCancelFlag cancel);
// Makes active a pack folder of this manifest already there whose files verify.
bool adopt_hd_pack(const std::filesystem::path& store, const Manifest& manifest, HdCancelFlag cancel);

// Deletes every pack folder but the active one, unless a game holds the playback lock.
void prune_old_hd_packs(const std::filesystem::path& store);
// Deletes the staging folders and, unless downloads_only, "active" and every pack folder.
void remove_hd_movies(const std::filesystem::path& store, bool downloads_only);
bool has_partial_hd_download(const std::filesystem::path& store);

enum class HdFolderKind { pack, staging };
// Deletes the plain files of each plain folder named as the kind says (but keep), then
// the folder when that left it empty; nothing else is touched.
void prune_hd_folders(const std::filesystem::path& parent, HdFolderKind kind, std::string_view keep);

}  // namespace vantorque::movies
