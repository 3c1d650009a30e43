// The player files beside the program folder: what may not lie in it before an update,
// the files a new data folder takes over, and paths moved from one folder to the other.
#include "launcher/shared/data_folder.h"

#include <cerrno>
#include <chrono>
#include <stdexcept>

#include "platform/file_publish.h"

namespace fs = std::filesystem;

namespace vantorque {

namespace {

// A new data folder takes these over from the folder it is seeded from.
const char* const kSeededFiles[] = {"keybinds.ini"};

// Disc images and cue sheets: an update would take them away with the folder.
bool disc_file(const fs::path& path) {
    std::string ext = path.extension().string();
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return ext == ".bin" || ext == ".cue" || ext == ".chd" || ext == ".iso" || ext == ".img";
}

fs::file_type type_of(const fs::path& path, const char* operation) {
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(path, ec);
    if (ec && status.type() != fs::file_type::not_found) throw fs::filesystem_error(operation, path, ec);
    return status.type();
}

// An entry that is neither a folder nor a link.
bool refused_input(const fs::path& program_folder, const fs::path& path, bool has_input) {
    const fs::path relative = path.lexically_relative(program_folder);
    // The bundled BIOS is the one file with a disc-like name that belongs to the program.
    if (relative == fs::path("bios/openbios.bin")) return false;
    if (has_input && fs::equivalent(program_folder / *relative.begin(), program_folder / "input")) return true;
    return disc_file(relative);
}

}  // namespace

void check_program_folder_inputs(const fs::path& program_folder) {
    const bool has_input = type_of(program_folder / "input", "exists") != fs::file_type::not_found;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(program_folder)) {
        const fs::file_type type = type_of(entry.path(), "symlink_status");
        if (type == fs::file_type::directory) continue;
        if (type == fs::file_type::symlink || refused_input(program_folder, entry.path(), has_input))
            throw std::runtime_error("Move the existing input files or links outside the program folder before updating: " +
                                     path_utf8(entry.path()));
    }
}

void use_data_folder(const fs::path& source_folder, const fs::path& data_folder) {
    seed_data_folder(source_folder, data_folder);
}

void seed_data_folder(const fs::path& source_folder, const fs::path& data_folder) {
    std::error_code same;
    if (fs::equivalent(source_folder, data_folder, same) && !same) return;
    for (const char* name : kSeededFiles) {
        const fs::path source = source_folder / name;
        const fs::path target = data_folder / name;
        if (entry_type(target) != EntryType::not_found || entry_type(source) != EntryType::regular_file) continue;
        const fs::path partial =
            target.string() + ".partial-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
        std::error_code ec;
        fs::copy_file(source, partial, fs::copy_options::none, ec);
        if (!ec) {
            // A keybinds.ini another program put there meanwhile is the player's: it stays.
            const int moved = platform_rename_noreplace(partial.c_str(), target.c_str());
            if (moved != 0 && moved != EEXIST) ec = std::error_code(moved, std::system_category());
        }
        std::error_code ignored;
        fs::remove(partial, ignored);
        if (ec)
            throw std::runtime_error(std::string("Cannot copy ") + name + " into " + path_utf8(data_folder) + ": " +
                                     ec.message());
    }
}

fs::path rebase_path(const fs::path& path, const fs::path& source_folder, const fs::path& target_folder) {
    const fs::path normal = path.lexically_normal();
    for (fs::path y = normal; !y.empty(); y = y.parent_path()) {
        std::error_code ec;
        if (fs::equivalent(y, source_folder, ec) && !ec) {
            const fs::path rest = normal.lexically_relative(y);
            return rest.empty() || rest == "." ? target_folder : target_folder / rest;
        }
        if (y == y.parent_path()) break;
    }
    return path;
}

}  // namespace vantorque
