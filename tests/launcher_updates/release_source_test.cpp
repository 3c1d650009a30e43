// Which sources a code-host prefix maps to a repository's release folder, and that the build
// names no code host by default.
#include <gtest/gtest.h>

#include <string>

#include "launcher/update/release_source.h"

namespace {

using namespace vantorque::launcher;

TEST(ReleaseSource, RepositoryAddressesOnTheCodeHostStandForTheirReleaseFolder) {
    const std::string host = "https://code.test/";
    const std::string mapped = "https://code.test/owner/repo/raw/HEAD/releases";
    const struct {
        std::string source, prefix, address;
    } cases[] = {
        {"https://code.test/owner/repo", host, mapped},
        {"https://code.test/owner/repo/", host, mapped},
        {"https://code.test/owner", host, "https://code.test/owner"},
        {"https://code.test/owner/repo/releases", host, "https://code.test/owner/repo/releases"},
        {"https://code.test//repo", host, "https://code.test//repo"},
        {"https://other.test/owner/repo", host, "https://other.test/owner/repo"},
        {"/srv/releases", host, "/srv/releases"},
        // An empty or plain-HTTP prefix names no host.
        {"https://code.test/owner/repo", "", "https://code.test/owner/repo"},
        {"http://code.test/owner/repo", "http://code.test/", "http://code.test/owner/repo"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(release_source_address(c.source, c.prefix), c.address) << c.source << " with " << c.prefix;
    EXPECT_TRUE(built_in_code_host_prefix().empty());
}

}  // namespace
