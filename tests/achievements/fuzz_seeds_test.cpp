// The fuzz entries over their seeds and every cut of them, so that each input a fuzzer
// found stays a case of the normal suite.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "fuzz_corpus.h"

bool fuzz_achievements_responses(const uint8_t* data, size_t size);
bool fuzz_progress_payload(const uint8_t* data, size_t size);

namespace {

void holds_over_seeds(const char* corpus, bool (*entry)(const uint8_t*, size_t), size_t step) {
    const auto seeds = vt_test::fuzz_corpus(corpus);
    ASSERT_FALSE(seeds.empty()) << corpus;
    for (const auto& [name, bytes] : seeds) {
        for (size_t cut = 0; cut < bytes.size(); cut += step)
            EXPECT_TRUE(entry(bytes.data(), cut)) << corpus << "/" << name << " cut " << cut;
        EXPECT_TRUE(entry(bytes.data(), bytes.size())) << corpus << "/" << name;
    }
}

// Each seed's answer cut every few bytes: a session per cut.
TEST(AchievementsFuzz, ResponsesHoldOverTheirSeeds) {
    holds_over_seeds("achievements_responses", fuzz_achievements_responses, 7);
}
// Every cut of a real payload.
TEST(AchievementsFuzz, ProgressPayloadHoldsOverItsSeeds) {
    holds_over_seeds("progress_payload", fuzz_progress_payload, 1);
}

}  // namespace
