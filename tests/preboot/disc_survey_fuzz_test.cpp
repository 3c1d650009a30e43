// The disc survey's fuzz entry over its seeds (every input a fuzzer found among them)
// and over the seeds cut short.
#include <gtest/gtest.h>

#include "fuzz_corpus.h"

bool fuzz_disc_survey(const uint8_t* data, size_t size);

namespace {

TEST(DiscSurveyFuzz, SeedsAndTheirCutsHoldTheEntrysProperties) {
    const auto seeds = vt_test::fuzz_corpus("disc_survey");
    EXPECT_FALSE(seeds.empty());
    for (const auto& [name, bytes] : seeds)
        for (size_t cut : {bytes.size(), bytes.size() / 2, size_t(16 * 2048 + 100), size_t(7)})
            if (cut <= bytes.size()) {
                EXPECT_TRUE(fuzz_disc_survey(bytes.data(), cut)) << name << " cut " << cut;
            }
}

}  // namespace
