// One asset file of an HD pack brought into its staging folder and resumed across breaks:
// the bytes so far in "<target>.part", the server's strong entity tag in "<target>.etag",
// a resume asked only for the missing bytes and taken only when the server's file is
// provably the same, and the finished file checked by SHA-256 before it takes its name.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "launcher/shared/hd/hd_manifest.h"
#include "launcher/shared/hd/hd_store.h"
#include "platform/http/http_address.h"

namespace vantorque::movies {

// The build's addresses with the release files' prefix (VT_HD_RELEASE_PREFIX), which ends
// "/releases/download/hd-movies-v" when set.
struct HdAddresses {
    http::TrustedAddresses trusted;
    std::string_view release_prefix;
};
HdAddresses built_in_hd_addresses();

// Where an asset of the catalog's pack lies: beside a loopback catalog, else in the
// release "hd-movies-v<version>".
std::string asset_url(std::string_view catalog, const Manifest& manifest, std::string_view file_name);
std::string asset_url(std::string_view catalog, const Manifest& manifest, std::string_view file_name,
                      const HdAddresses& settings);

// The saved tag when it is a strong one; empty otherwise (also for a missing file).
std::string read_etag_file(const std::filesystem::path& path);

// (bytes of the asset on disk, bytes just written).
using AssetProgress = std::function<void(uint64_t on_disk, uint64_t written)>;

// Returns once the target holds the verified file, or when cancelled (what came stays for
// the next run); throws with the player's message otherwise. Up to five attempts.
void fetch_asset(std::string_view address, const std::filesystem::path& target, const Asset& asset,
                 HdCancelFlag cancel, const AssetProgress& progress);

// Removes a plain file; nothing there is fine, anything else is "Invalid HD pack file location".
void remove_hd_plain_file(const std::filesystem::path& path);
// Nothing there or a plain file, else "Invalid HD pack file location".
void require_absent_or_plain(const std::filesystem::path& path);
std::filesystem::path with_suffix(const std::filesystem::path& path, const char* suffix);

}  // namespace vantorque::movies
