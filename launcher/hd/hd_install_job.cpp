// The download job: every file of the catalog's pack brought into its staging folder, the
// unchanged ones copied from the installed pack, the rest fetched with resume, and the whole
// folder handed to the store to verify, publish and make active.
#include <algorithm>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "launcher/hd/hd_asset_fetch.h"
#include "launcher/hd/hd_catalog.h"
#include "launcher/hd/hd_progress.h"
#include "launcher/hd/hd_seams.h"
#include "launcher/hd/movie_downloads.h"
#include "launcher/shared/hd/hd_store.h"
#include "launcher/shared/hd_files.h"

namespace fs = std::filesystem;

namespace vantorque::movies {
namespace {

constexpr size_t kCopyChunk = 65536;

// The installed pack's file for this asset when it is the same file, whole and sound.
std::optional<fs::path> installed_copy(const std::optional<InstalledHdPack>& pack, const Asset& asset) {
    if (!pack) return std::nullopt;
    const Asset* same = find_hd_asset(pack->manifest, asset.kind, asset.id, asset.language);
    // Kind, id and language only find the counterpart; the hash decides whether the contents are
    // the same. The file itself is verified as well, since the installed copy may be damaged.
    if (!same || same->sha256 != asset.sha256) return std::nullopt;
    const fs::path source = pack->folder / hd_asset_file_name(*same);
    if (!verify_hd_file(source, asset, true)) return std::nullopt;
    return source;
}

}  // namespace

uint64_t hd_bytes_present(const fs::path& staging, const Asset& asset) {
    const fs::path file = staging / hd_asset_file_name(asset);
    if (verify_hd_file(file, asset, false)) return asset.bytes;
    // A part longer than the asset counts as the asset's size, so 1200 bytes for an asset of 1000
    // count as 1000 and the sum over the pack stays within its size.
    return std::min(plain_file_size(with_suffix(file, ".part")), asset.bytes);
}

uint64_t hd_bytes_present(const fs::path& staging, const Manifest& manifest) {
    if (!is_plain_folder(staging)) return 0;
    uint64_t sum = 0;
    for (const Asset& a : manifest.assets) sum += hd_bytes_present(staging, a);
    return sum;
}

void copy_installed_file(const fs::path& source, const fs::path& destination, uint64_t expected_size,
                         const std::atomic<bool>* cancel) {
    std::ifstream in(source, std::ios::binary);
    if (!in) throw std::runtime_error("Cannot read installed HD file");
    HdDownloadFile out = open_hd_download_file(destination, 0, false);
    std::vector<char> buffer(kCopyChunk);
    uint64_t copied = 0;
    for (;;) {
        // Cancelling returns without an error and leaves a short destination; the caller must look
        // at the flag, and the next run's verification removes the file.
        if (cancel && cancel->load()) return;
        in.read(buffer.data(), std::streamsize(buffer.size()));
        const uint64_t got = uint64_t(in.gcount());
        // Tested before writing, so a source that has grown never makes the copy longer than
        // expected.
        if (copied + got > expected_size) throw std::runtime_error("Installed HD file changed during repair");
        write_hd_bytes(out.handle.get(), buffer.data(), got);
        copied += got;
        // The last read may bring bytes and hit the end at once, so the loop ends only after
        // writing them: 150000 bytes come as 65536, 65536 and 18928.
        if (!in) break;
    }
    // Only a clean end of file with the exact size counts; a read error or a source that has
    // become shorter throws.
    if (!in.eof() || in.bad() || copied != expected_size) throw std::runtime_error("Cannot read installed HD file");
    close_hd_download_file(out);
}

bool MovieDownloads::install(const Manifest& manifest) {
    make_hd_folder(store_);
    // Held until the function returns, so that one job at a time works in the staging folder.
    const HdFileLock download = lock_hd_file(store_ / kHdDownloadLock, HdLockMode::exclusive);
    if (!download.locked) throw std::runtime_error("Another launcher is downloading HD movies");
    // The cache is read again under the lock, because another launcher may have stored a newer
    // catalog since this manifest was chosen.
    if (const auto cached = read_cached_catalog(store_, catalog_address_)) check_newer_pack(manifest, *cached);
    const std::optional<InstalledHdPack> pack = read_installed_hd_pack(store_);
    if (pack && (hd_version_lower(manifest.version, pack->manifest.version) ||
                 (manifest.version == pack->manifest.version && manifest.id != pack->manifest.id)))
        throw std::runtime_error("The cached catalog does not match the installed HD pack version");
    // Both ways to success end here: the damage mark is cleared under lock_, then old packs are
    // pruned with lock_ released.
    const auto finished = [&] {
        {
            std::lock_guard hold(lock_);
            damaged_pack_.reset();
        }
        prune_old_hd_packs(store_);
        return true;
    };
    if (adopt_hd_pack(store_, manifest, &cancel_)) return finished();
    // A false from adopt_hd_pack can also come from cancelling, so the flag is asked before a
    // download begins.
    if (cancelled()) return false;

    const fs::path staging = store_ / kHdDownloadsFolder / manifest.id;
    make_hd_folder(store_ / kHdDownloadsFolder);
    make_hd_folder(staging);
    write_hd_metadata(staging / kHdManifestFile, manifest.text);
    std::vector<uint64_t> sizes, present;
    uint64_t have = 0;
    for (const Asset& a : manifest.assets) {
        sizes.push_back(a.bytes);
        present.push_back(hd_bytes_present(staging, a));
        have += present.back();
    }
    // Bytes already in staging take no new space: a pack of 1000 with 300 present needs 700. The
    // subtraction is unsigned and relies on total_bytes being at least the sum of the asset sizes.
    if (hd_free_space(store_) < manifest.total_bytes - have) throw std::runtime_error("Not enough disk space for HD movies");
    ProgressMeter meter(sizes, present, manifest.total_bytes,
                        [this](uint64_t done, uint64_t total, double speed, int64_t last) { set_progress(done, total, speed, last); });
    set_progress(meter.done(), manifest.total_bytes, 0, meter.last_bytes());

    for (size_t i = 0; i < manifest.assets.size(); ++i) {
        const Asset& asset = manifest.assets[i];
        if (cancelled()) return false;
        const fs::path target = staging / hd_asset_file_name(asset);
        require_absent_or_plain(target);
        if (!verify_hd_file(target, asset, true)) {
            // A file that fails verification is cleared away first, so the copy or the fetch
            // starts with the name free.
            remove_hd_plain_file(target);
            if (const auto source = installed_copy(pack, asset)) copy_installed_file(*source, target, asset.bytes, &cancel_);
        }
        if (cancelled()) return false;
        // The chunk is 0 because bytes found or copied are not transfer: they move the done count
        // but leave the speed alone.
        meter.feed(i, hd_bytes_present(staging, asset), 0, true);
        // True when there was neither a sound file nor an installed copy to take; only then is the
        // network used.
        if (!verify_hd_file(target, asset, false)) {
            fetch_asset(asset_url(catalog_address_, manifest, hd_asset_file_name(asset)), target, asset, &cancel_,
                        [&](uint64_t on_disk, uint64_t written) { meter.feed(i, on_disk, written, false); });
            // fetch_asset returns normally when cancelled, so without this test a missing file
            // would be reported as complete.
            if (cancelled()) return false;
        }
        // A copied file can leave a part and tag from an earlier broken download beside it; they
        // must not stay in the folder handed to the store.
        remove_hd_plain_file(with_suffix(target, ".part"));
        remove_hd_plain_file(with_suffix(target, ".etag"));
        meter.feed(i, asset.bytes, 0, true);
    }
    if (cancelled()) return false;
    {
        // Set before the final step, so the status shows verification while install_hd_pack works.
        std::lock_guard hold(lock_);
        shown_.state = verifying;
    }
    if (!install_hd_pack(store_, staging, manifest, &cancel_)) return false;
    return finished();
}

}  // namespace vantorque::movies
