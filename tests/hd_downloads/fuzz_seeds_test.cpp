// The store texts' fuzz entry over its seeds and their cuts, so that every input a fuzzer
// found stays a case; the catalog seed is a cache a downloader takes.
#include <gtest/gtest.h>

#include "downloads_fixture.h"
#include "fuzz_corpus.h"
#include "launcher/hd/hd_catalog.h"

bool fuzz_hd_store_texts(const uint8_t* data, size_t size);

namespace {

TEST(HdDownloadsFuzz, StoreTextsEntryHoldsOverItsSeeds) {
    const auto seeds = vt_test::fuzz_corpus("hd_store_texts");
    ASSERT_GE(seeds.size(), 3u);
    for (const auto& [name, bytes] : seeds) {
        for (size_t cut = 0; cut <= bytes.size(); cut += 5) EXPECT_TRUE(fuzz_hd_store_texts(bytes.data(), cut)) << name << " cut " << cut;
        EXPECT_TRUE(fuzz_hd_store_texts(bytes.data(), bytes.size())) << name;
    }
    const std::vector<uint8_t>& cache = seeds.at("catalog_cache");
    vt_test::DataFolder folder;
    std::filesystem::create_directories(folder.store);
    vt_test::write_bytes(folder.store / vantorque::movies::kHdCatalogCache, std::string(cache.begin() + 1, cache.end()));
    EXPECT_TRUE(vantorque::movies::read_cached_catalog(folder.store, "http://127.0.0.1:8080/manifest.toml"));
}

}  // namespace
