// The data folder resolved on disk: every link followed one step at a time, so that a
// loop, a broken link and a way into the program folder each get their own message.
#include "launcher/shared/data_folder.h"

#include <cstdlib>
#include <stdexcept>

namespace fs = std::filesystem;

namespace vantorque {

namespace {

// Deeper nesting than this is taken for a loop.
constexpr int kMostLinkDepth = 40;

[[noreturn]] void refuse_move(const fs::path& path) {
    throw std::runtime_error("Move your player data outside the program folder before updating: " + path_utf8(path));
}

fs::path environment_folder() {
    // PSX_USER_DIR set to an empty text counts as not set.
    const char* value = std::getenv("PSX_USER_DIR");
    return value && value[0] ? fs::path(value) : fs::path();
}

// ".." climbs only out of an existing folder, and never above the floor.
fs::path parent_step(const fs::path& current, const fs::path& floor) {
    std::error_code ec;
    const fs::file_status status = fs::status(current, ec);
    // A missing folder is let through here so that it gets the message below instead of a
    // file-system error.
    if (ec && status.type() != fs::file_type::not_found) throw fs::filesystem_error("status", current, ec);
    if (status.type() != fs::file_type::directory)
        throw std::runtime_error("Cannot resolve the parent of " + path_utf8(current));
    return current == floor ? current : current.parent_path();
}

}  // namespace

void refuse_inside_program_folder(const fs::path& path, const fs::path& program_folder, const fs::path& reported) {
    if (program_folder.empty()) return;
    // Climbs from the path to its root. equivalent() compares the entries on disk, not their
    // spelling, and a part that does not exist yet gives an error and is passed over. With
    // /opt/app as the program folder, /opt/app/saves/new is refused at the third step.
    for (fs::path y = path;; y = y.parent_path()) {
        std::error_code ec;
        if (fs::equivalent(y, program_folder, ec) && !ec) refuse_move(reported);
        if (y.empty() || y == y.root_path()) return;
    }
}

fs::path resolve_player_path(const fs::path& path, const fs::path& program_folder, int depth) {
    if (depth > kMostLinkDepth)
        throw std::runtime_error("Too many links in player data path: " + path_utf8(path));
    fs::path x = path.root_path();
    refuse_inside_program_folder(x, program_folder, path);
    const fs::path floor = x;
    for (const fs::path& part : path.relative_path()) {
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            x = parent_step(x, floor);
            continue;
        }
        // x holds the real path so far. If /srv/link points to /data, then /srv/link/saves becomes
        // /data at the second part and /data/saves at the third.
        x /= part;
        const EntryType type = entry_type(x);
        if (type == EntryType::not_found) continue;  // the rest is made later
        if (is_link_entry(x, type)) {
            // A relative target starts from the link's own folder, an absolute one replaces it.
            // The result is resolved from the root again, and the growing depth ends a loop of
            // links.
            x = resolve_player_path(x.parent_path() / fs::read_symlink(x), program_folder, depth + 1);
            std::error_code ec;
            if (!fs::exists(x, ec)) throw std::runtime_error("Broken player data link in " + path_utf8(path));
        }
        x = fs::canonical(x);
        // Tested at each existing part, since a later ".." could lead out again: /opt/app/../data
        // is refused when /opt/app is the program folder.
        if (!program_folder.empty() && fs::equivalent(x, program_folder)) refuse_move(path);
    }
    refuse_inside_program_folder(x, program_folder, path);
    return x;
}

void require_outside_program_folder(const fs::path& program_folder, const fs::path& path) {
    // Only the exceptions matter here; the resolved path is dropped. A plain folder may hold its
    // own player files.
    if (install_layout(program_folder) != InstallLayout::none) resolve_player_path(path, program_folder, 0);
}

fs::path resolve_data_folder(const fs::path& program_folder, const fs::path& explicit_folder) {
    const InstallLayout layout = install_layout(program_folder);
    // An empty guard turns the containment test off. It has to be off for a plain folder, where
    // the data folder defaults to the program folder itself.
    const fs::path guard = layout != InstallLayout::none ? program_folder : fs::path();
    const fs::path wanted = choose_data_folder(
        program_folder, explicit_folder.empty() ? environment_folder() : explicit_folder, local_app_data_folder());
    fs::path folder = resolve_player_path(wanted, guard, 0);
    std::error_code made, looked;
    fs::create_directories(folder, made);
    if (made || !fs::is_directory(folder, looked))
        throw std::runtime_error("Cannot make the folder for your saves and settings, " + path_utf8(folder) +
                                 (made ? ": " + made.message() : std::string()));
    folder = fs::canonical(folder);
    // A link changed between the steps is still refused.
    if (layout != InstallLayout::none) resolve_player_path(folder, program_folder, 0);
    return folder;
}

}  // namespace vantorque
