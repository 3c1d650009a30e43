// Looking at an earlier copy of the game: which folder is taken, which player files in it
// are recognised and what they weigh. The look only reads; bringing the files over is in
// bring_files.h. Failures are exceptions whose text is the player's message.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "launcher/disc/supported_discs.h"

namespace vantorque::launcher {

struct EarlierFound {
    std::filesystem::path folder;                // the earlier copy's player data folder
    std::vector<std::filesystem::path> items;    // relative, in the order of earlier_items
    uint64_t bytes = 0;                          // regular files only
};

struct EarlierBrought {
    std::vector<std::filesystem::path> paths;    // the items put in place
    std::filesystem::path replaced;              // what they displaced; empty when nothing
};

// What the look and the bring tasks hand back.
struct Earlier {
    std::optional<EarlierFound> found;
    std::optional<EarlierBrought> brought;
    std::string error;
};

// The player items of a data folder, in the order they are looked for.
std::vector<std::filesystem::path> earlier_items(std::span<const SupportedDisc> table);

EarlierFound look_at_earlier_copy(const std::filesystem::path& chosen, const std::filesystem::path& program_folder,
                                  const std::filesystem::path& data_folder, std::span<const SupportedDisc> table);

// True when anything is at the path, a broken link included.
bool entry_exists(const std::filesystem::path& path);
// The bytes of the regular files under the path; links are never followed.
uint64_t tree_size(const std::filesystem::path& path);
std::optional<std::string> read_whole_file(const std::filesystem::path& path);
// True when a lies inside b or is b, by file identity.
bool is_within(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace vantorque::launcher
