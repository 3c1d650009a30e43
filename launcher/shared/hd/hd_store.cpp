/*
 * Installs, re-activates and reads packs in the store. An install verifies the staging folder,
 * writes its manifest, renames it into packs and only then writes its name to the active file; a
 * reader goes from that name to the folder and its manifest. Writing the name last keeps readers
 * on the earlier pack until the new one is in place. The cancel flag is looked at between files
 * and steps, not inside the check of one file. None of these functions calls lock_hd_file, so
 * order between processes has to come from their callers.
 */
#include "launcher/shared/hd/hd_store.h"

#include <stdexcept>
#include <string>

#include "launcher/shared/hd/hd_store_internal.h"
#include "launcher/shared/hd_files.h"
#include "platform/clock.h"
#include "platform/file_publish.h"

namespace fs = std::filesystem;

namespace vantorque::movies {

HdPublishMove hd_publish_move = platform_rename_noreplace;

namespace {

bool cancelled(HdCancelFlag cancel) { return cancel && cancel->load(); }

}  // namespace

bool is_hd_pack_folder_name(std::string_view name) {
    // 64 hex digits, a hyphen and 1 to 20 digits, enough for any unsigned 64-bit number. The
    // length is tested first, so name[64] exists.
    if (name.size() < 66 || name.size() > 85 || name[64] != '-' || !is_hd_hex_digest(name.substr(0, 64)))
        return false;
    for (char c : name.substr(65))
        if (c < '0' || c > '9') return false;
    return true;
}

std::string read_active_hd_pack(const fs::path& store) {
    try {
        std::string name = read_hd_metadata_file(store / kHdActiveFile, 85);
        // A valid name holds only hex digits and one hyphen, so joined to packs it cannot lead out
        // of that folder.
        return is_hd_pack_folder_name(name) ? name : std::string();
    } catch (const std::exception&) {
        return {};
    }
}

std::optional<InstalledHdPack> read_installed_hd_pack(const fs::path& store) {
    const fs::path packs = store / kHdPacksFolder;
    if (!is_plain_folder(store) || !is_plain_folder(packs)) return std::nullopt;
    const std::string name = read_active_hd_pack(store);
    if (name.empty() || !is_plain_folder(packs / name)) return std::nullopt;
    InstalledHdPack pack;
    pack.folder = packs / name;
    try {
        pack.manifest = parse_hd_pack_manifest(read_hd_metadata_file(pack.folder / kHdManifestFile, 262144));
    } catch (const std::exception&) {
        return std::nullopt;
    }
    // The id is the hash of the manifest just read, so a text changed since publication no longer
    // fits the folder's name.
    if (pack.manifest.id != name.substr(0, 64)) return std::nullopt;
    pack.complete = true;
    // Sizes only; the digests are checked on install and adoption. A missing file gives 0, which
    // never equals a.bytes because the parser demands at least 1.
    for (const Asset& a : pack.manifest.assets)
        pack.complete = pack.complete && plain_file_size(pack.folder / hd_asset_file_name(a)) == a.bytes;
    return pack;
}

bool install_hd_pack(const fs::path& store, const fs::path& staging, const Manifest& manifest, HdCancelFlag cancel) {
    const fs::path downloads = store / kHdDownloadsFolder;
    if (!is_plain_folder(store) || !is_plain_folder(downloads) ||
        expected_final_path(staging) != expected_final_path(downloads / manifest.id) || !is_plain_folder(staging))
        throw std::runtime_error("Invalid HD pack staging folder");
    for (const Asset& a : manifest.assets) {
        if (cancelled(cancel)) return false;
        if (!verify_hd_file(staging / hd_asset_file_name(a), a, true))
            throw std::runtime_error("HD pack verification failed");
    }
    if (cancelled(cancel)) return false;
    // Written while the folder is still in downloads, so the pack arrives in packs together with
    // its manifest.
    write_hd_metadata(staging / kHdManifestFile, manifest.text);

    const fs::path packs = store / kHdPacksFolder;
    if (!is_plain_folder(packs) && (!fs::create_directory(packs) || !is_plain_folder(packs)))
        throw std::runtime_error("Cannot create HD pack folder");
    const std::string name = manifest.id + "-" + std::to_string(platform_monotonic_ns());
    const fs::path published = packs / name;
    if (hd_publish_move(staging.c_str(), published.c_str()) != 0)
        throw std::runtime_error("Cannot publish the verified HD pack folder");
    platform_sync_folder_of(published.c_str());
    // The last look at the flag: once the active file is written, the install stands.
    if (cancelled(cancel)) {
        hd_publish_move(published.c_str(), staging.c_str());
        return false;
    }
    write_hd_metadata(store / kHdActiveFile, name);
    return true;
}

bool adopt_hd_pack(const fs::path& store, const Manifest& manifest, HdCancelFlag cancel) {
    const fs::path packs = store / kHdPacksFolder;
    if (!is_plain_folder(packs)) return false;
    for (const fs::directory_entry& entry : fs::directory_iterator(packs)) {
        if (cancelled(cancel)) return false;
        const std::string name = entry.path().filename().string();
        if (!is_hd_pack_folder_name(name) || name.compare(0, 64, manifest.id) != 0 || !is_plain_folder(entry.path()))
            continue;
        bool verified = true;
        for (const Asset& a : manifest.assets) {
            if (cancelled(cancel)) return false;
            if (!verify_hd_file(entry.path() / hd_asset_file_name(a), a, true)) {
                // A bad file rules out this folder only; another folder of the same id may still
                // verify.
                verified = false;
                break;
            }
        }
        if (!verified) continue;
        if (cancelled(cancel)) return false;
        // Comes before the active file, because read_installed_hd_pack refuses a folder whose
        // manifest does not hash to its name.
        write_hd_metadata(entry.path() / kHdManifestFile, manifest.text);
        if (cancelled(cancel)) return false;
        write_hd_metadata(store / kHdActiveFile, name);
        return true;
    }
    return false;
}

}  // namespace vantorque::movies
