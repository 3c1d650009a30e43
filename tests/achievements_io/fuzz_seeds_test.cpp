// The fuzz entries over their seeds and every cut of them, so that each input a fuzzer
// found stays a case of the normal suite.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "fuzz_corpus.h"

bool fuzz_unlock_wav(const uint8_t* data, size_t size);
bool fuzz_account_file(const uint8_t* data, size_t size);
bool fuzz_login_response(const uint8_t* data, size_t size);

namespace {

void holds_over_seeds(const char* corpus, bool (*entry)(const uint8_t*, size_t)) {
    const auto seeds = vt_test::fuzz_corpus(corpus);
    ASSERT_FALSE(seeds.empty()) << corpus;
    for (const auto& [name, bytes] : seeds)
        for (size_t cut = 0; cut <= bytes.size(); ++cut)
            EXPECT_TRUE(entry(bytes.data(), cut)) << corpus << "/" << name << " cut " << cut;
}

TEST(AchievementsFuzz, UnlockWavHoldsOverItsSeeds) { holds_over_seeds("unlock_wav", fuzz_unlock_wav); }
TEST(AchievementsFuzz, AccountFileHoldsOverItsSeeds) { holds_over_seeds("account_file", fuzz_account_file); }
TEST(AchievementsFuzz, LoginResponseHoldsOverItsSeeds) { holds_over_seeds("login_response", fuzz_login_response); }

}  // namespace
