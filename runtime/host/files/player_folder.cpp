#include "host/files/player_folder.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "core/hash/checksum.h"
#include "platform/instance_lock.h"
#include "platform/known_folders.h"

namespace fs = std::filesystem;

std::string player_folder_lock_name(const fs::path& folder) {
    const std::string text = folder.lexically_normal().string();
    uint8_t digest[32];
    sha256(text.data(), text.size(), digest);
    std::string name = "vantorque-";
    char hex[3];
    for (int i = 0; i < 8; ++i) {
        std::snprintf(hex, sizeof hex, "%02x", digest[i]);
        name += hex;
    }
    return name;
}

fs::path vantorque_resolve_player_folder(const fs::path& exe_dir, std::string* message) {
    (void)exe_dir;
    fs::path folder;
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
    if (!ec) fs::create_directories(folder, ec);
    if (ec) {
        *message = "The folder for your saves and settings cannot be created: " + folder.string() + " (" +
                   ec.message() + ")";
        return {};
    }
    fs::path canonical = fs::weakly_canonical(folder, ec);
    if (!ec) folder = canonical;

    int handle = -1, error = 0;
    switch (platform_instance_lock(player_folder_lock_name(folder).c_str(), &handle, &error)) {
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
