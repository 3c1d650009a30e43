// The manifest reader's fuzz entry over its seeds and over cut and flipped seeds.
#include <gtest/gtest.h>

#include <random>

#include "fuzz_corpus.h"

bool fuzz_mod_manifest(const uint8_t* data, size_t size);

namespace {

TEST(ModManifestFuzz, SeedsAndMutationsAnswerWithTheirPath) {
    const auto seeds = vt_test::fuzz_corpus("mod_manifest");
    ASSERT_FALSE(seeds.empty());
    std::mt19937 rng(11);
    for (const auto& [name, bytes] : seeds) {
        ASSERT_TRUE(fuzz_mod_manifest(bytes.data(), bytes.size())) << name;
        for (int round = 0; round < 60 && !bytes.empty(); ++round) {
            std::vector<uint8_t> b = bytes;
            if (round % 2) b[rng() % b.size()] ^= uint8_t(1 + rng() % 255);
            else b.resize(rng() % b.size());
            ASSERT_TRUE(fuzz_mod_manifest(b.data(), b.size())) << name << " round " << round;
        }
    }
}

}  // namespace
