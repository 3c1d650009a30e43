/*
 * Saves a user_settings record by building the whole text in memory and then putting it in place
 * of the target through a temporary file named after it. The file goes through begin, write,
 * finish and commit in that order, and an error in write or finish abandons it. Error codes are
 * handed to the caller through errno.
 */
#include "config/settings/settings_writer.h"

#include <atomic>
#include <cerrno>
#include <sstream>
#include <string>

#include "platform/atomic_file.h"
#include "platform/clock.h"
#include "platform/process.h"

namespace fs = std::filesystem;

namespace {

std::atomic<std::uint64_t> temp_counter{0};

bool fail(int error) {
    errno = error;
    return false;
}

}  // namespace

fs::path settings_temp_name(const fs::path& target) {
    const std::uint64_t n = temp_counter.fetch_add(1);
    return fs::path(target.native() + ".tmp." + std::to_string(platform_process_id()) + "." +
                    std::to_string(platform_monotonic_ns()) + "." + std::to_string(n));
}

// Both sides are made canonical first, so links and dots do not hide a match. With folder /u/cfg,
// /u/cfg/bios/a.bin becomes bios/a.bin, while /u/iso/b.bin would start with ".." and stays
// absolute. If resolving fails, the path is returned as given.
fs::path relative_to_settings_folder(const fs::path& path, const fs::path& folder) {
    if (path.empty() || folder.empty() || !path.is_absolute()) return path;
    std::error_code ec;
    const fs::path inside = fs::weakly_canonical(path, ec);
    if (ec) return path;
    const fs::path base = fs::weakly_canonical(folder, ec);
    if (ec) return path;
    const fs::path relative = inside.lexically_relative(base);
    if (relative.empty() || relative.is_absolute() || *relative.begin() == "..") return path;
    return relative;
}

bool write_user_settings(const fs::path& target, const user_settings& settings) {
    const fs::path folder = target.parent_path();
    std::error_code ignored;  // a folder that cannot be made fails the open below
    if (!folder.empty()) fs::create_directories(folder, ignored);

    std::ostringstream text;
    write_settings_text(text, settings, folder);
    const std::string bytes = text.str();

    int error = 0;
    platform_atomic_file* file =
        platform_atomic_begin_named(target.c_str(), settings_temp_name(target).c_str(), &error);
    if (!file) return fail(error);
    error = platform_atomic_write(file, bytes.data(), bytes.size());
    if (error == 0) error = platform_atomic_finish(file);
    if (error != 0) {
        platform_atomic_abandon(file);
        return fail(error);
    }
    // Another program reading the file may hold it for a moment.
    const platform_atomic_commit_options options{20, 25'000'000, 1};
    int renamed = 0;
    error = platform_atomic_commit_with(file, &options, &renamed);
    // The rename decides the result, not the error code: once the new file is in place, the save
    // counts as done.
    return renamed ? true : fail(error);
}
