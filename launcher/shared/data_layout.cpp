// What kind of copy the program folder is, and where its data folder is before the
// folder is resolved.
#include "launcher/shared/data_folder.h"

#include <stdexcept>

#include "platform/known_folders.h"

namespace fs = std::filesystem;

namespace vantorque {

namespace {

// Changes only A to Z, whatever the locale, so the bytes of UTF-8 names stay intact.
std::string ascii_lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return text;
}

// Links are not followed: a symbolic link to a regular file gives false.
bool regular_file(const fs::path& path) { return entry_type(path) == EntryType::regular_file; }

// Linux has no drive letters: a whole path is one from the root on.
bool names_whole_path(const fs::path& path) {
    const std::string& text = path.native();
    return !text.empty() && text[0] == '/';
}

}  // namespace

std::string path_utf8(const fs::path& path) { return path.string(); }

fs::path folder_path(const fs::path& folder) {
    fs::path normal = folder.lexically_normal();
    // "/opt/app/" has no file name and becomes "/opt/app"; "/" has no relative part and stays.
    if (!normal.has_filename() && normal.has_relative_path()) normal = normal.parent_path();
    return normal;
}

EntryType entry_type(const fs::path& path) {
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(path, ec);
    // Comes before the test of ec, because a missing entry may set ec as well and is no failure.
    if (status.type() == fs::file_type::not_found) return EntryType::not_found;
    if (ec) throw std::runtime_error("Cannot look at " + path_utf8(path) + ": " + ec.message());
    switch (status.type()) {
        case fs::file_type::regular: return EntryType::regular_file;
        case fs::file_type::directory: return EntryType::directory;
        case fs::file_type::symlink: return EntryType::symbolic_link;
        default: return EntryType::other;
    }
}

// Linux links are symbolic links; there are no junctions or other name surrogates.
bool is_link_entry(const fs::path&, EntryType type) {
    return type == EntryType::symbolic_link || type == EntryType::junction;
}

fs::path local_app_data_folder() {
    char folder[4096];
    // An empty path raises nothing yet: choose_data_folder refuses it only for an installed copy,
    // the one layout that needs it.
    return platform_user_data_folder(folder, sizeof folder) ? fs::path(folder) : fs::path();
}

InstallLayout install_layout(const fs::path& program_folder) {
    // The trailing separator has to go first, or filename() would be empty and parent_path() would
    // give the folder itself.
    const fs::path folder = folder_path(program_folder);
    const fs::path parent = folder.parent_path();
    // Two shapes count as an installation: usr/bin with manifest and updater both in it, or a
    // folder named "current" in any letter case, with the manifest inside and the updater one
    // level up. Only the second can be portable, by a marker beside the updater. If a file is
    // missing, the copy is a plain folder.
    if (folder.filename() == "bin" && parent.filename() == "usr" && regular_file(folder / kVersionManifestName) &&
        regular_file(folder / kUpdaterName))
        return InstallLayout::installed;
    if (ascii_lower(folder.filename().string()) == kCurrentFolderName && regular_file(folder / kVersionManifestName) &&
        regular_file(parent / kUpdaterName))
        return entry_type(parent / kPortableMarkerName) == EntryType::not_found ? InstallLayout::installed
                                                                                : InstallLayout::portable;
    return InstallLayout::none;
}

fs::path choose_data_folder(const fs::path& program_folder, const fs::path& explicit_folder,
                            const fs::path& local_app_data) {
    // An explicit folder wins over every layout, but a relative one is refused, as its meaning
    // would change with the working directory.
    if (!explicit_folder.empty()) {
        if (names_whole_path(explicit_folder)) return explicit_folder;
        throw std::runtime_error("PSX_USER_DIR must name a whole path, from / on: " + path_utf8(explicit_folder));
    }
    switch (install_layout(program_folder)) {
        case InstallLayout::installed:
            if (local_app_data.empty())
                throw std::runtime_error("The system did not say where this user's application data is");
            return (local_app_data / "VantorquePortData").lexically_normal();
        // Beside the program folder, not in it: /media/game/current gives /media/game/data.
        case InstallLayout::portable: return (folder_path(program_folder).parent_path() / "data").lexically_normal();
        case InstallLayout::none: break;
    }
    // A plain folder is its own data folder, returned as it was given.
    return program_folder;
}

}  // namespace vantorque
