// The "MSNP" parser's fuzz entry over its seeds and over mutations of a good blob.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "fuzz_corpus.h"
#include "mods/state_sections.h"
#include "mods_fixture.h"

// Runs the entry over the corpus seeds, then over the untouched blob from written_sections, and
// then over 400 mutants of it, stopping at the first mutant that fails.
bool fuzz_mod_sections(const uint8_t* data, size_t size);

namespace {

TEST(ModSectionsFuzz, SeedsAndMutationsAreRefusedOrLoadWhole) {
    mods_test::reset_machine();
    const auto seeds = vt_test::fuzz_corpus("mod_sections");
    ASSERT_FALSE(seeds.empty());
    for (const auto& [name, bytes] : seeds) EXPECT_TRUE(fuzz_mod_sections(bytes.data(), bytes.size())) << name;
    const std::vector<uint8_t> base = mods_test::written_sections();
    ASSERT_FALSE(base.empty());
    EXPECT_TRUE(fuzz_mod_sections(base.data(), base.size()));
    std::mt19937 rng(7);
    for (int round = 0; round < 400; ++round) {
        std::vector<uint8_t> b = base;
        // Rounds rotate through three kinds of damage: one byte changed by a nonzero XOR, a cut to
        // between 0 and size - 1 bytes, and a new value within the first 16 bytes.
        if (round % 3 == 0) b[rng() % b.size()] ^= uint8_t(1 + rng() % 255);
        else if (round % 3 == 1) b.resize(rng() % b.size());
        else b[rng() % 16] = uint8_t(rng());
        ASSERT_TRUE(fuzz_mod_sections(b.data(), b.size())) << "round " << round;
    }
    mods_test::reset_machine();
}

}  // namespace
