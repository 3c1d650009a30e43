// The netplay offer's fuzz entry over its seeds and over mutations of a settings offer.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "fuzz_corpus.h"
#include "mods_fixture.h"

// Feeds the entry each corpus seed first and then 300 mutants of one well-formed offer, with
// standard output captured meanwhile and the machine reset before and after.
bool fuzz_netplay_offer(const uint8_t* data, size_t size);

namespace {

TEST(NetplayOfferFuzz, SeedsAndMutationsAreRefusedWithAReasonOrTaken) {
    mods_test::reset_machine();
    const auto seeds = vt_test::fuzz_corpus("netplay_offer");
    ASSERT_FALSE(seeds.empty());
    ::testing::internal::CaptureStdout();
    for (const auto& [name, bytes] : seeds) EXPECT_TRUE(fuzz_netplay_offer(bytes.data(), bytes.size())) << name;
    // Byte 3 sets bit 0, so an offer is present, and (3 >> 1) & 3 = 1 picks the settings plan.
    const std::string offer = std::string("\x03") + std::string(64, 'a') + "\ntune.pkg\n1.0.0\ntune=a~2";
    const std::vector<uint8_t> base(offer.begin(), offer.end());
    std::mt19937 rng(11);
    for (int round = 0; round < 300; ++round) {
        std::vector<uint8_t> b = base;
        // The XOR value runs from 1 to 255, so the byte really changes; the cut keeps at least the
        // choice byte.
        if (round % 3 == 0) b[rng() % b.size()] ^= uint8_t(1 + rng() % 255);
        else if (round % 3 == 1) b.resize(1 + rng() % (b.size() - 1));
        else b[0] = uint8_t(rng());
        EXPECT_TRUE(fuzz_netplay_offer(b.data(), b.size())) << "round " << round;
    }
    ::testing::internal::GetCapturedStdout();
    mods_test::reset_machine();
}

}  // namespace
