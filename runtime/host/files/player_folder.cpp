/*
 * Chooses the player folder, creates it, brings its path to canonical form and only then takes the
 * lock named after it. Each failure writes through message without testing it, so the caller must
 * pass a valid pointer.
 */
#include "host/files/player_folder.h"

#include <cstdlib>
#include <cstring>
#include <system_error>

#include "launcher/shared/instance_locks.h"
#include "platform/instance_lock.h"
#include "platform/known_folders.h"

namespace fs = std::filesystem;

fs::path vantorque_resolve_player_folder(const fs::path& exe_dir, std::string* message) {
    (void)exe_dir;
    fs::path folder;
    // A PSX_USER_DIR that is set but empty counts as unset.
    if (const char* user = std::getenv("PSX_USER_DIR"); user && user[0]) {
        folder = user;
    } else {
        char base[4096];
        if (!platform_user_data_folder(base, sizeof base)) {
            *message = "No folder for your saves and settings is known: set HOME or PSX_USER_DIR.";
            return {};
        }
        folder = fs::path(base) / "Vantorque";
    }
    std::error_code ec;
    folder = fs::absolute(folder, ec);
    // A folder that already exists is no error here, so first and later runs take the same way.
    if (!ec) fs::create_directories(folder, ec);
    if (ec) {
        *message = "The folder for your saves and settings cannot be created: " + folder.string() + " (" +
                   ec.message() + ")";
        return {};
    }
    // The lock name comes from this path, so a folder reached through a link is reduced to its
    // real path first. If that fails, the absolute path is used.
    fs::path canonical = fs::weakly_canonical(folder, ec);
    if (!ec) folder = canonical;

    // The launcher's name for this folder's game lock, so that it sees this game run.
    int handle = -1, error = 0;
    switch (platform_instance_lock(vantorque::game_mutex_name(folder).c_str(), &handle, &error)) {
        case PLATFORM_LOCK_TAKEN: return folder;  // held for the life of the process
        case PLATFORM_LOCK_BUSY:
            *message = "Vantorque is already running with this folder for your saves and settings: " +
                       folder.string();
            return {};
        default:
            *message = "The single-instance lock for your saves and settings cannot be taken: " +
                       std::string(std::strerror(error));
            return {};
    }
}
