// The geometry library's fuzz entries over their seeds and over cut and flipped forms of them.
#include <gtest/gtest.h>

#include "fuzz_corpus.h"

bool fuzz_mesh_match(const uint8_t* data, size_t size);
bool fuzz_mesh_solve(const uint8_t* data, size_t size);

namespace {

using FuzzEntry = bool (*)(const uint8_t*, size_t);

void holds_over_seeds(const char* corpus, FuzzEntry entry) {
    const auto seeds = vt_test::fuzz_corpus(corpus);
    EXPECT_FALSE(seeds.empty());
    for (const auto& [name, bytes] : seeds)
        for (size_t cut : {bytes.size(), bytes.size() / 2, size_t(40), size_t(9)}) {
            if (cut > bytes.size()) continue;
            std::vector<uint8_t> b(bytes.begin(), bytes.begin() + cut);
            EXPECT_TRUE(entry(b.data(), b.size())) << name << " cut " << cut;
            for (size_t i = 0; i < b.size(); i += 29) b[i] ^= 0xA5;
            EXPECT_TRUE(entry(b.data(), b.size())) << name << " flipped, cut " << cut;
        }
}

TEST(MeshMatchFuzz, FuzzEntryHoldsOverItsSeeds) { holds_over_seeds("mesh_match", fuzz_mesh_match); }

// The solve reads its input as the matching does; its seeds began as the matching's.
TEST(MeshSolveFuzz, FuzzEntryHoldsOverItsSeeds) { holds_over_seeds("mesh_solve", fuzz_mesh_solve); }

}  // namespace
