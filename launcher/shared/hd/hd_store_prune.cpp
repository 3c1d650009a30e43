// Deleting from the HD pack store: only folders whose names the store gives, only the
// plain files inside them, and pack folders only while no game holds the playback lock.
#include <stdexcept>

#include "launcher/shared/hd/hd_store.h"
#include "launcher/shared/hd_files.h"

namespace fs = std::filesystem;

namespace vantorque::movies {

// A staging folder is named by the bare 64-digit id and a pack folder by the id with a suffix, so
// neither kind matches the other's names. An empty keep spares nothing.
void prune_hd_folders(const fs::path& parent, HdFolderKind kind, std::string_view keep) {
    if (!is_plain_folder(parent)) return;
    for (const fs::directory_entry& entry : fs::directory_iterator(parent)) {
        const std::string name = entry.path().filename().string();
        const bool named = kind == HdFolderKind::pack ? is_hd_pack_folder_name(name) : is_hd_hex_digest(name);
        if (name == keep || !named || !is_plain_folder(entry.path())) continue;
        for (const fs::directory_entry& inner : fs::directory_iterator(entry.path()))
            if (is_plain_file(inner.path())) fs::remove(inner.path());
        // A folder that still holds something stays.
        std::error_code ignored;
        // With the error code a folder that is not empty is passed over and the loop goes on,
        // while a failure to remove a file above throws.
        fs::remove(entry.path(), ignored);
    }
}

void prune_old_hd_packs(const fs::path& store) {
    // Held until the function returns, so the active name is read and the folders are deleted
    // under the same lock.
    const HdFileLock playback = lock_hd_file(store / kHdPlaybackLock, HdLockMode::exclusive);
    if (!playback.locked) return;
    const std::string active = read_active_hd_pack(store);
    // Without an active name keep would be empty and every pack folder would go, so nothing is
    // deleted then.
    if (!active.empty()) prune_hd_folders(store / kHdPacksFolder, HdFolderKind::pack, active);
}

void remove_hd_movies(const fs::path& store, bool downloads_only) {
    if (!is_plain_folder(store)) return;
    const HdFileLock download = lock_hd_file(store / kHdDownloadLock, HdLockMode::exclusive);
    if (!download.locked) throw std::runtime_error("Another launcher is using the HD pack");
    // Both locks are tested before anything is deleted, so a running game leaves the staging
    // folders in place too.
    if (!downloads_only) {
        const HdFileLock playback = lock_hd_file(store / kHdPlaybackLock, HdLockMode::exclusive);
        if (!playback.locked) throw std::runtime_error("Close the game before removing HD movies");
        const fs::path active = store / kHdActiveFile;
        // The name goes before the folders, so a removal that stops halfway does not leave it
        // pointing at a deleted pack.
        if (plain_file_size(active) >= 1) fs::remove(active);
        prune_hd_folders(store / kHdPacksFolder, HdFolderKind::pack, {});
    }
    prune_hd_folders(store / kHdDownloadsFolder, HdFolderKind::staging, {});
}

bool has_partial_hd_download(const fs::path& store) {
    const fs::path downloads = store / kHdDownloadsFolder;
    if (!is_plain_folder(store) || !is_plain_folder(downloads)) return false;
    std::error_code ec;
    // The error code turns an unreadable folder into false instead of an exception. An empty
    // staging folder counts as a partial download.
    for (fs::directory_iterator it(downloads, ec), end; !ec && it != end; it.increment(ec))
        if (is_hd_hex_digest(it->path().filename().string()) && is_plain_folder(it->path())) return true;
    return false;
}

}  // namespace vantorque::movies
