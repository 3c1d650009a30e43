/*
 * Judges an address by comparing text alone, without parsing or resolving it. The character check
 * comes first, then the loopback prefix, and last the two settings, which additionally require
 * TLS.
 */
#include "platform/http/http_address.h"

namespace vantorque::http {
namespace {

constexpr std::string_view kLoopbackPrefix = "http://127.0.0.1:";
constexpr std::string_view kTlsScheme = "https://";

}  // namespace

TrustedAddresses built_in_addresses() { return {VT_HD_CATALOG_ADDRESS, VT_HD_MAKER_PREFIX}; }

bool is_loopback_address(std::string_view address) { return address.substr(0, kLoopbackPrefix.size()) == kLoopbackPrefix; }

bool is_trusted_address(std::string_view address, const TrustedAddresses& trusted) {
    if (address.empty() || address.size() > 2048) return false;
    for (char c : address)
        if (c < '!' || c > '~' || c == '#' || c == '%' || c == '?' || c == '@' || c == '\\') return false;
    if (is_loopback_address(address)) return true;
    // An empty setting names no host: it must not let every address through.
    const bool known = (!trusted.catalog.empty() && address == trusted.catalog) ||
                       (!trusted.maker_prefix.empty() && address.substr(0, trusted.maker_prefix.size()) == trusted.maker_prefix);
    return known && address.substr(0, kTlsScheme.size()) == kTlsScheme;
}

}  // namespace vantorque::http
