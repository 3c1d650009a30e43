// The HD movie catalog: which catalog addresses are trusted, the catalog kept in the store
// as "catalog.cache" so that a start knows it without the network, and the rule that a new
// catalog never goes back in version nor changes its pack under the same version.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "launcher/shared/hd/hd_manifest.h"
#include "platform/http/http_address.h"

namespace vantorque::movies {

inline constexpr const char* kHdCatalogCache = "catalog.cache";
inline constexpr uint64_t kHdCatalogLimit = 262144;
inline constexpr uint64_t kHdCatalogCacheLimit = 266240;

// The build's catalog address (VT_HD_CATALOG_ADDRESS), empty unless set.
std::string default_catalog_address();
// "http://127.0.0.1:<port 1-65535>/..." ending "/manifest.toml".
bool is_loopback_catalog_address(std::string_view address);
// The built-in address, a loopback one, or one under the maker's prefix naming a release's
// "/manifest.toml".
bool is_trusted_catalog_address(std::string_view address);
// The same with other settings than the build's.
bool is_trusted_catalog_address(std::string_view address, const http::TrustedAddresses& settings);

// The cached catalog of this address; nothing when the cache is missing, of another address,
// damaged or not a manifest.
std::optional<Manifest> read_cached_catalog(const std::filesystem::path& store, std::string_view address);
// The address, the manifest id and the catalog text, each of the first two on its own line.
void write_cached_catalog(const std::filesystem::path& store, std::string_view address, const Manifest& catalog);

// Throws when the new pack's version is lower than the old one's, or equal with another id.
void check_newer_pack(const Manifest& fresh, const Manifest& old);
// hd_version_less, with a version it cannot read never lower.
bool hd_version_lower(std::string_view a, std::string_view b);

}  // namespace vantorque::movies
