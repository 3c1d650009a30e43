// The check job: the installed pack's files checked again, then the catalog fetched and
// taken only when it does not go back in version nor change its pack silently.
#include <stdexcept>

#include "launcher/hd/hd_catalog.h"
#include "launcher/hd/movie_downloads.h"
#include "launcher/shared/hd/hd_store.h"
#include "launcher/shared/hd_files.h"
#include "platform/http/hd_fetch.h"

namespace vantorque::movies {

void MovieDownloads::check_installed_files() {
    const std::optional<InstalledHdPack> pack = read_installed_hd_pack(store_);
    // No pack, an incomplete one or a cancelled job leaves the earlier verdict in damaged_pack_ as
    // it was.
    if (!pack || !pack->complete || cancelled()) return;
    // Shared with the game; a removal takes it whole, so it cannot run meanwhile.
    const HdFileLock playback = lock_hd_file(store_ / kHdPlaybackLock, HdLockMode::shared);
    if (!playback.locked) return;
    bool all_good = true;
    for (const Asset& a : pack->manifest.assets) {
        // Leaving here also keeps the earlier verdict, since a half-checked pack proves nothing.
        if (cancelled()) return;
        if (!verify_hd_file(pack->folder / hd_asset_file_name(a), a, true)) {
            all_good = false;
            break;
        }
    }
    if (cancelled()) return;
    // Taken only after the files are read, so the long check does not block others that need
    // lock_.
    std::lock_guard hold(lock_);
    if (all_good) {
        damaged_pack_.reset();
    } else {
        damaged_pack_ = pack->folder;
    }
}

bool MovieDownloads::check_catalog() {
    std::string text;
    const http::FetchResult fetched = http::fetch_url(
        catalog_address_, 0, {}, &cancel_,
        [](const http::HttpHeaders& h) {
            return h.status == 200 && !h.foreign_encoding && (!h.content_length || *h.content_length <= kHdCatalogLimit);
        },
        [&](std::span<const uint8_t> bytes) {
            // The length header may be missing, so the received bytes are counted as well: with
            // 262000 held, a chunk of 200 would make 262200, over the limit of 262144, and stops
            // the transfer.
            if (text.size() + bytes.size() > kHdCatalogLimit) return false;
            text.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
            return true;
        },
        http::kHdFetchBudgetMs);
    // A cancelled fetch is incomplete too, and would be thrown as an error below if this came
    // later.
    if (cancelled()) return false;
    if (!fetched.complete) {
        if (fetched.headers.status == 404) throw std::runtime_error("HD movies have not been published yet");
        throw std::runtime_error(fetched.error.empty() ? "Cannot read the HD movie catalog" : fetched.error);
    }
    // Parsed before the folder is made and the lock taken, so an unreadable catalog changes
    // nothing in the store.
    const Manifest fresh = parse_hd_pack_manifest(text);
    make_hd_folder(store_);
    // The install job takes the same lock, so neither job can change the cache or the pack between
    // the other's checks and its writes.
    const HdFileLock download = lock_hd_file(store_ / kHdDownloadLock, HdLockMode::exclusive);
    if (!download.locked) throw std::runtime_error("Another launcher is using the HD pack");
    if (const auto pack = read_installed_hd_pack(store_)) check_newer_pack(fresh, pack->manifest);
    if (const auto cached = read_cached_catalog(store_, catalog_address_)) check_newer_pack(fresh, *cached);
    {
        std::lock_guard hold(lock_);
        // The catalog in memory is checked besides the installed and cached ones, as either of
        // those may be missing.
        if (catalog_) check_newer_pack(fresh, *catalog_);
    }
    if (cancelled()) return false;
    // Written before catalog_ is set: if the write throws, memory keeps the old catalog. lock_ is
    // not held during the write.
    write_cached_catalog(store_, catalog_address_, fresh);
    std::lock_guard hold(lock_);
    catalog_ = fresh;
    return true;
}

}  // namespace vantorque::movies
