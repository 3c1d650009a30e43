// Moving player files around inside the data folder so that a failure halfway never
// leaves a mixed folder without saying where everything is: bringing an earlier copy's
// files over (staged whole first, then put in place, what they displace kept under
// backups/replaced-T) and the dated saves backup taken before an update.
#pragma once
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "launcher/migration/earlier_copy.h"

namespace vantorque::launcher {

using CopyProgress = std::function<void(uint64_t done, uint64_t total)>;

inline constexpr size_t kCopyChunkBytes = 4194304;

struct CopyJob {
    const std::atomic<bool>* cancel = nullptr;
    const CopyProgress* progress = nullptr;
    uint64_t total = 0;
    uint64_t done = 0;
    std::vector<char> buffer = std::vector<char>(kCopyChunkBytes);
};

EarlierBrought bring_earlier_files(const EarlierFound& found, const std::filesystem::path& data_folder,
                                   const std::string& stamp, const std::atomic<bool>& cancel,
                                   const CopyProgress& progress);

void copy_tree_with_progress(const std::filesystem::path& source, const std::filesystem::path& target, CopyJob& job);
void copy_file_with_progress(const std::filesystem::path& source, const std::filesystem::path& target, CopyJob& job);
void put_in_place(const std::filesystem::path& staged, const std::filesystem::path& live,
                  const std::filesystem::path& replaced);
void move_into(const std::filesystem::path& source, const std::filesystem::path& target);
// The path when nothing is there, else the first free of path-2, path-3, ...
std::filesystem::path free_path(const std::filesystem::path& path);

// Copies saves to backups/saves-T-V and keeps the five newest; empty when there are no saves.
std::filesystem::path backup_saves(const std::filesystem::path& data_folder, const std::string& version,
                                   const std::string& stamp);
// The text between <version> and </version> of the copy's release manifest; empty when unknown.
std::string read_installed_version(const std::filesystem::path& folder);
// The folders named prefix... (not ending in .partial), in ascending order.
std::vector<std::filesystem::path> list_backups(const std::filesystem::path& folder, const std::string& prefix);

}  // namespace vantorque::launcher
