// The comparison's and the string pack's fuzz entries over their seeds and the seeds cut
// short, so that every input a fuzzer found stays a case of the normal suite.
#include <gtest/gtest.h>

#include "fuzz_corpus.h"

bool fuzz_merge(const uint8_t* data, size_t size);
bool fuzz_string_pack(const uint8_t* data, size_t size);

namespace {

void run_seeds(const char* corpus, bool (*entry)(const uint8_t*, size_t)) {
    const auto seeds = vt_test::fuzz_corpus(corpus);
    EXPECT_FALSE(seeds.empty()) << corpus;
    for (const auto& [name, bytes] : seeds)
        for (size_t cut : {bytes.size(), bytes.size() / 2, size_t(1)}) {
            if (cut > bytes.size()) continue;
            EXPECT_TRUE(entry(bytes.data(), cut)) << corpus << "/" << name << " cut " << cut;
        }
}

TEST(LanguageFuzz, MergeSeeds) { run_seeds("merge", fuzz_merge); }
TEST(LanguageFuzz, StringPackSeeds) { run_seeds("string_pack", fuzz_string_pack); }

}  // namespace
