// The store's fuzz entries over their seeds and their cuts, so that every input a fuzzer
// found stays a case; the whole manifest seeds are manifests that parse.
#include <gtest/gtest.h>

#include "fuzz_corpus.h"
#include "launcher/shared/hd/hd_manifest.h"

bool fuzz_hd_manifest(const uint8_t* data, size_t size);
bool fuzz_hd_http_headers(const uint8_t* data, size_t size);

namespace {

TEST(HdStoreFuzz, ManifestEntryHoldsOverItsSeeds) {
    const auto seeds = vt_test::fuzz_corpus("hd_manifest");
    ASSERT_FALSE(seeds.empty());
    for (const auto& [name, bytes] : seeds) {
        EXPECT_NO_THROW(vantorque::movies::parse_hd_pack_manifest(reinterpret_cast<const char*>(bytes.data()),
                                                                   bytes.size()))
            << name;
        for (size_t cut = 0; cut <= bytes.size(); cut += 7)
            EXPECT_TRUE(fuzz_hd_manifest(bytes.data(), cut)) << name << " cut " << cut;
        EXPECT_TRUE(fuzz_hd_manifest(bytes.data(), bytes.size())) << name;
    }
}

TEST(HdStoreFuzz, HeaderEntryHoldsOverItsSeeds) {
    const auto seeds = vt_test::fuzz_corpus("hd_http_headers");
    ASSERT_FALSE(seeds.empty());
    for (const auto& [name, bytes] : seeds)
        for (size_t cut = 0; cut <= bytes.size(); ++cut) EXPECT_TRUE(fuzz_hd_http_headers(bytes.data(), cut)) << name << " cut " << cut;
}

}  // namespace
