// Which addresses the HD movie fetch may ask: the built-in catalog address, addresses
// under the maker's prefix (both TLS), and plain HTTP on 127.0.0.1 for local tests.
#pragma once
#include <string_view>

namespace vantorque::http {

struct TrustedAddresses {
    std::string_view catalog;       // exact address; empty matches nothing
    std::string_view maker_prefix;  // empty matches nothing
};

// The build's settings (VT_HD_CATALOG_ADDRESS, VT_HD_MAKER_PREFIX), empty unless set.
TrustedAddresses built_in_addresses();

// "http://127.0.0.1:" and the rest.
bool is_loopback_address(std::string_view address);
// 1 to 2048 characters from "!" to "~" but "#", "%", "?", "@" and "\", and either
// loopback or TLS and the catalog address or under the maker's prefix.
bool is_trusted_address(std::string_view address, const TrustedAddresses& trusted);

}  // namespace vantorque::http
