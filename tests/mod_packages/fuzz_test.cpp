// The fuzz entries of the manifest and state readers over their seeds and over cut and
// flipped seeds.
#include <gtest/gtest.h>

#include <random>

#include "fuzz_corpus.h"

bool fuzz_mod_manifest(const uint8_t* data, size_t size);
bool fuzz_mod_state(const uint8_t* data, size_t size);

namespace {

// Each seed runs once unchanged, then gets up to 60 mutations. The fixed generator seed makes a
// failure repeatable from the printed name and round, as long as the corpus is the same.
void drive(const char* corpus, bool (*entry)(const uint8_t*, size_t)) {
    const auto seeds = vt_test::fuzz_corpus(corpus);
    ASSERT_FALSE(seeds.empty());
    std::mt19937 rng(11);
    for (const auto& [name, bytes] : seeds) {
        ASSERT_TRUE(entry(bytes.data(), bytes.size())) << name;
        // An empty seed gets no mutations, because the modulo below would divide by zero.
        for (int round = 0; round < 60 && !bytes.empty(); ++round) {
            std::vector<uint8_t> b = bytes;
            // Odd rounds XOR one byte with 1 to 255, never 0, so it really changes.
            if (round % 2) b[rng() % b.size()] ^= uint8_t(1 + rng() % 255);
            else b.resize(rng() % b.size());
            ASSERT_TRUE(entry(b.data(), b.size())) << name << " round " << round;
        }
    }
}

TEST(ModManifestFuzz, SeedsAndMutationsAnswerWithTheirPath) { drive("mod_manifest", fuzz_mod_manifest); }

TEST(ModStateFuzz, SeedsAndMutationsReadOrRefuseAndRoundTrip) { drive("mod_state", fuzz_mod_state); }

}  // namespace
