/*
 * Decides which catalog addresses may be used, and keeps the last catalog on disk bound to its
 * address and manifest id. The trust check accepts the exact built-in address, a loopback one, or
 * one under the maker's prefix that has the shape of a release. The cache reader depends on the
 * exact layout the writer produces and treats every mismatch as no cache. The version rule
 * compares two manifests and throws, so callers run it before they store or install a pack.
 */
#include "launcher/hd/hd_catalog.h"

#include <stdexcept>

#include "launcher/shared/hd_files.h"

namespace fs = std::filesystem;

namespace vantorque::movies {
namespace {

constexpr std::string_view kLoopbackPrefix = "http://127.0.0.1:";
constexpr std::string_view kManifestEnd = "/manifest.toml";

// The characters a fetch may send: no query, fragment, escapes, user or backslash.
bool allowed_address_text(std::string_view address) {
    // The range '!' to '~' also shuts out spaces, control characters and bytes outside ASCII,
    // whether char is signed or not.
    if (address.empty() || address.size() > 2048) return false;
    for (char c : address)
        if (c < '!' || c > '~' || c == '#' || c == '%' || c == '?' || c == '@' || c == '\\') return false;
    return true;
}

bool ends_with(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

}  // namespace

std::string default_catalog_address() { return std::string(http::built_in_addresses().catalog); }

bool is_loopback_catalog_address(std::string_view address) {
    if (!allowed_address_text(address) || address.substr(0, kLoopbackPrefix.size()) != kLoopbackPrefix) return false;
    size_t at = kLoopbackPrefix.size();
    uint32_t port = 0;
    const size_t digits_from = at;
    for (; at < address.size() && address[at] >= '0' && address[at] <= '9'; ++at) {
        port = port * 10 + uint32_t(address[at] - '0');
        // Checked at each digit, so the number cannot overflow however many digits follow: 70000
        // is refused at its fifth digit.
        if (port > 65535) return false;
    }
    // At least one digit is needed, port 0 is refused, and the slash must follow the digits
    // directly.
    return at > digits_from && port >= 1 && at < address.size() && address[at] == '/' && ends_with(address, kManifestEnd);
}

bool is_trusted_catalog_address(std::string_view address) {
    return is_trusted_catalog_address(address, http::built_in_addresses());
}

bool is_trusted_catalog_address(std::string_view address, const http::TrustedAddresses& built_in) {
    // An empty setting names no address: it must not make the empty address trusted.
    if (!built_in.catalog.empty() && address == built_in.catalog) return true;
    if (is_loopback_catalog_address(address)) return true;
    const std::string_view maker = built_in.maker_prefix;
    // The parts are checked separately: ".." is refused because it could lead out of the maker's
    // prefix, and asset_url relies on "/releases/" being there.
    return !maker.empty() && allowed_address_text(address) && address.substr(0, maker.size()) == maker &&
           address.find("/releases/") != std::string_view::npos && ends_with(address, kManifestEnd) &&
           address.find("..") == std::string_view::npos;
}

std::optional<Manifest> read_cached_catalog(const fs::path& store, std::string_view address) {
    if (!is_plain_folder(store)) return std::nullopt;
    try {
        const std::string text = read_hd_metadata_file(store / kHdCatalogCache, kHdCatalogCacheLimit);
        const std::string key = std::string(address) + "\n";
        // The size is tested before the newline is read by index. With an address of 30 characters
        // the key takes 31, the id fills 31 to 94, its newline is at 95 and the catalog starts at
        // 96; an empty catalog is refused.
        if (text.compare(0, key.size(), key) != 0 || text.size() <= key.size() + 65 || text[key.size() + 64] != '\n')
            return std::nullopt;
        Manifest catalog = parse_hd_pack_manifest(std::string_view(text).substr(key.size() + 65));
        // The id that parsing yields must equal the stored one, so an altered cache is dropped
        // rather than used.
        if (text.compare(key.size(), 64, catalog.id) != 0) return std::nullopt;
        return catalog;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void write_cached_catalog(const fs::path& store, std::string_view address, const Manifest& catalog) {
    // read_cached_catalog finds the id and the text by position, so both functions must change
    // together.
    write_hd_metadata(store / kHdCatalogCache, std::string(address) + "\n" + catalog.id + "\n" + catalog.text);
}

bool hd_version_lower(std::string_view a, std::string_view b) {
    return parse_hd_version(a) && parse_hd_version(b) && hd_version_less(a, b);
}

void check_newer_pack(const Manifest& fresh, const Manifest& old) {
    if (hd_version_lower(fresh.version, old.version)) throw std::runtime_error("The catalog offers an older HD pack");
    // The same version with the same id passes, so fetching an unchanged catalog again is no
    // error.
    if (fresh.version == old.version && fresh.id != old.id)
        throw std::runtime_error("The published HD pack changed without a new version");
}

}  // namespace vantorque::movies
