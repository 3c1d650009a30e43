// The addresses the HD fetch may ask, with the build's settings empty and with them set.
#include <gtest/gtest.h>

#include <string>

#include "platform/http/http_address.h"

namespace {

using namespace vantorque::http;

// Runs a table of addresses through the trust check twice, once with a catalog address and a pack
// prefix named and once with neither. Numeric loopback over plain HTTP passes both times, while
// the named TLS addresses pass only when they are named. The catalog has to match whole, so an
// added character refuses it; the packs setting matches as a prefix.
TEST(HttpAddress, OnlyLoopbackAndTheNamedTlsAddressesAreTrusted) {
    const TrustedAddresses named{"https://example.test/catalog.toml", "https://example.test/packs/"};
    const TrustedAddresses none{};
    const struct {
        std::string address;
        bool with_names, without;
    } cases[] = {
        {"http://127.0.0.1:8080/catalog.toml", true, true},
        {"http://127.0.0.1:8080/a?b", false, false},
        {"http://127.0.0.1:8080/a#b", false, false},
        {"http://127.0.0.1:8080/a%20b", false, false},
        {"http://user@127.0.0.1:8080/", false, false},
        {"http://127.0.0.1:8080/a\\b", false, false},
        {"http://127.0.0.1:8080/a b", false, false},
        {"http://127.0.0.2:8080/", false, false},
        {"http://localhost:8080/", false, false},
        {"https://example.test/catalog.toml", true, false},
        {"https://example.test/catalog.toml2", false, false},
        {"https://example.test/packs/movie-English-1.mp4", true, false},
        {"http://example.test/packs/movie-English-1.mp4", false, false},
        {"", false, false},
        {"http://127.0.0.1:1/" + std::string(2048 - 19, 'a'), true, true},
        {"http://127.0.0.1:1/" + std::string(2049 - 19, 'a'), false, false},
    };
    // The last two rows meet the length limit: the loopback prefix has 19 characters, so the
    // padding makes 2048, which passes, and 2049, which does not.
    for (const auto& c : cases) {
        // The address is cut to 60 characters so that the long rows do not flood a failure
        // message.
        EXPECT_EQ(is_trusted_address(c.address, named), c.with_names) << c.address.substr(0, 60);
        EXPECT_EQ(is_trusted_address(c.address, none), c.without) << c.address.substr(0, 60);
    }
    // A plain-HTTP setting still gives no plain-HTTP address.
    EXPECT_FALSE(is_trusted_address("http://example.test/x", TrustedAddresses{"http://example.test/x", "http://"}));
    // The build names no host by default.
    EXPECT_TRUE(built_in_addresses().catalog.empty());
    EXPECT_TRUE(built_in_addresses().maker_prefix.empty());
}

}  // namespace
