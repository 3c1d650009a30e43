/*
 * Brings a data folder's path to one form, hashes it into a lock name and passes the name to the
 * platform's lock functions. Two processes meet only when they make the same name, so a change to
 * a prefix, the hash or the path form separates them. LauncherInstance carries the handle from
 * hold_launcher_instance, with -1 for none, and gives it up when destroyed or assigned over.
 */
#include "launcher/shared/instance_locks.h"

#include <cstdint>
#include <utility>

#include "launcher/shared/text_conversions.h"
#include "platform/instance_lock.h"

namespace fs = std::filesystem;

namespace vantorque {

namespace {

// FNV-1a 64 over the path's UTF-16LE bytes. Linux paths differ by letter case, so no
// case is folded.
std::string folder_key(const fs::path& folder) {
    uint64_t hash = 14695981039346656037ull;
    for (const char16_t unit : launcher::utf8_to_wide(folder.string())) {
        // Low byte first: the unit 0x0061 feeds 0x61 and then 0x00.
        for (const unsigned byte : {unsigned(unit & 0xFF), unsigned(unit >> 8)}) {
            hash ^= byte;
            hash *= 1099511628211ull;
        }
    }
    return std::to_string(hash);
}

// A trailing separator is kept for a part that does not exist yet: one name either way.
fs::path without_trailing_separator(fs::path path) {
    // "/data/new/" becomes "/data/new". The root "/" has no relative part and stays as it is.
    if (!path.has_filename() && path.has_relative_path()) path = path.parent_path();
    return path;
}

}  // namespace

std::string game_mutex_name(const fs::path& data_folder) {
    std::error_code ec;
    const fs::path form = fs::weakly_canonical(data_folder, ec);
    return "VantorqueGame-" + folder_key(without_trailing_separator(ec ? data_folder : form));
}

std::string launcher_mutex_name(const fs::path& data_folder) {
    return "VantorqueLauncher-" + folder_key(without_trailing_separator(fs::weakly_canonical(data_folder)));
}

bool mutex_exists(const std::string& name) { return platform_instance_held(name.c_str()) != 0; }

bool game_is_running(const fs::path& data_folder) { return mutex_exists(game_mutex_name(data_folder)); }

LauncherInstance::LauncherInstance(LauncherInstance&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)) {}

LauncherInstance& LauncherInstance::operator=(LauncherInstance&& other) noexcept {
    // Without this test, assigning a holder to itself would release the lock it should keep.
    if (this != &other) {
        platform_instance_unlock(handle_);
        handle_ = std::exchange(other.handle_, -1);
    }
    return *this;
}

LauncherInstance::~LauncherInstance() { platform_instance_unlock(handle_); }

LauncherInstance hold_launcher_instance(const fs::path& data_folder) {
    const std::string name = launcher_mutex_name(data_folder);
    LauncherInstance instance;
    int handle = -1, error = 0;
    // Any other outcome leaves the handle at -1, and the caller learns of it through owned().
    if (platform_instance_lock(name.c_str(), &handle, &error) == PLATFORM_LOCK_TAKEN) instance.handle_ = handle;
    return instance;
}

}  // namespace vantorque
