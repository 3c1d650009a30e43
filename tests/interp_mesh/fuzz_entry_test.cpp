// The matching's fuzz entry over its seeds and over cut and flipped forms of them.
#include <gtest/gtest.h>

#include "fuzz_corpus.h"

bool fuzz_mesh_match(const uint8_t* data, size_t size);

namespace {

TEST(MeshMatchFuzz, FuzzEntryHoldsOverItsSeeds) {
    const auto seeds = vt_test::fuzz_corpus("mesh_match");
    EXPECT_FALSE(seeds.empty());
    for (const auto& [name, bytes] : seeds)
        for (size_t cut : {bytes.size(), bytes.size() / 2, size_t(40), size_t(9)}) {
            if (cut > bytes.size()) continue;
            std::vector<uint8_t> b(bytes.begin(), bytes.begin() + cut);
            EXPECT_TRUE(fuzz_mesh_match(b.data(), b.size())) << name << " cut " << cut;
            for (size_t i = 0; i < b.size(); i += 29) b[i] ^= 0xA5;
            EXPECT_TRUE(fuzz_mesh_match(b.data(), b.size())) << name << " flipped, cut " << cut;
        }
}

}  // namespace
