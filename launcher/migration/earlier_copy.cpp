/*
 * Turns the folder a player chose into a list of items to bring over and their size, or throws the
 * message to show. look_at_earlier_copy first settles which folder holds the player data, then
 * refuses this copy's own folders, and last walks earlier_items in order, dropping what is absent,
 * a link or not wanted here. The helpers for existence, size and reading are plain lookups without
 * shared state, and bring_files.cpp builds on some of them too.
 */
#include "launcher/migration/earlier_copy.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "launcher/disc/disc_import.h"
#include "launcher/shared/data_folder.h"

namespace fs = std::filesystem;

namespace vantorque::launcher {

// The order here is also the order in which bring_earlier_files copies the items and puts them in
// place.
std::vector<fs::path> earlier_items(std::span<const SupportedDisc> table) {
    std::vector<fs::path> items{"settings.toml", "keybinds.ini", "keys-1.ini",   "keys-2.ini",
                                "input.ini",     "launcher.ini", "mouse-aim.ini", "saves",
                                "capsules",      "mods",         "input/Vantorque (USA).cue",
                                "input/Vantorque (USA).bin"};
    for (const SupportedDisc& disc : table) items.push_back(fs::path("input") / "discs" / disc.serial);
    return items;
}

bool entry_exists(const fs::path& path) { return entry_type(path) != EntryType::not_found; }

// Counts by the same rule as copy_tree_with_progress, regular files and the contents of folders,
// so the sum fits as the total for its progress.
uint64_t tree_size(const fs::path& path) {
    switch (entry_type(path)) {
        case EntryType::regular_file: return fs::file_size(path);
        case EntryType::directory: {
            uint64_t total = 0;
            for (const fs::directory_entry& entry : fs::directory_iterator(path)) total += tree_size(entry.path());
            return total;
        }
        default: return 0;
    }
}

// An empty file gives an empty string; nullopt means that the file could not be opened.
std::optional<std::string> read_whole_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool is_within(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    // Links and ".." are resolved first, so the climb through the parents follows the real tree;
    // the end of the path need not exist.
    fs::path current = fs::weakly_canonical(a, ec);
    if (ec) return false;
    while (!current.empty()) {
        std::error_code same_ec;
        // Compares the files themselves, so another spelling of b still matches. For a =
        // /x/data/saves and b = /x/data the second round finds it. An error counts as no match and
        // the climb goes on.
        if (fs::equivalent(current, b, same_ec) && !same_ec) return true;
        const fs::path parent = current.parent_path();
        // The root is its own parent, and without this test the loop would not end there.
        if (parent == current) return false;
        current = parent;
    }
    return false;
}

EarlierFound look_at_earlier_copy(const fs::path& chosen, const fs::path& program_folder, const fs::path& data_folder,
                                  std::span<const SupportedDisc> table) {
    fs::path folder = fs::absolute(chosen).lexically_normal();
    // With the portable marker present the player files are in data, so the folder above it may be
    // chosen as well.
    if (entry_exists(folder / kPortableMarkerName) && entry_type(folder / "data") == EntryType::directory)
        folder /= "data";
    if (entry_type(folder) != EntryType::directory) throw std::runtime_error(path_utf8(folder) + " is not a folder");
    // Asked both ways, so neither a folder inside this copy nor one that contains it is taken.
    if (is_within(folder, data_folder) || is_within(data_folder, folder) || is_within(folder, program_folder) ||
        is_within(program_folder, folder))
        throw std::runtime_error("That is this copy's own folder\nChoose the folder of the earlier copy");
    const bool has_disc = !search_installed_disc(data_folder, table).empty();

    EarlierFound found{folder, {}, 0};
    for (const fs::path& item : earlier_items(table)) {
        const fs::path at = folder / item;
        // A link would be counted here but never copied, so its turn would only move the
        // live file aside: links are not offered.
        const EntryType type = entry_type(at);
        if (type == EntryType::not_found || is_link_entry(at, type)) continue;
        // Compares the first part of the path: with a disc here, input/discs/X and the cue and bin
        // are left out, while input.ini stays, being a name of its own.
        if (has_disc && *item.begin() == "input") continue;
        if (item == "mouse-aim.ini") {
            const auto earlier = read_whole_file(at);
            const auto ours = read_whole_file(program_folder / "mouse-aim.ini");
            // The same text as in the program folder brings nothing new. If only our file cannot
            // be read, the two differ and the item stays.
            if (earlier == ours) continue;
        }
        found.items.push_back(item);
        found.bytes += tree_size(at);
    }
    if (found.items.empty())
        throw std::runtime_error("There are no saves or settings in " + path_utf8(folder) +
                                 "\nChoose the folder that holds the earlier copy's saves folder");
    return found;
}

}  // namespace vantorque::launcher
