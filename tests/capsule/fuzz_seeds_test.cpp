// The capsule fuzz entries over their seeds and every cut of them, so that what a fuzzer
// found stays a case.
#include <gtest/gtest.h>

#include "fuzz_corpus.h"

// Defined in the fuzz_*.cpp files, which each also define LLVMFuzzerTestOneInput unless
// VT_FUZZ_NAMED_ENTRIES is set, so linking them together here needs that macro.
bool fuzz_capsule_input(const uint8_t* data, size_t size);
bool fuzz_capsule_pages(const uint8_t* data, size_t size);
bool fuzz_capsule_presented(const uint8_t* data, size_t size);
bool fuzz_capsule_toml(const uint8_t* data, size_t size);
bool fuzz_capsule_state(const uint8_t* data, size_t size);
bool fuzz_ppm(const uint8_t* data, size_t size);

namespace {

TEST(CapsuleFuzz, EveryEntryHoldsOverItsSeedsAndTheirCuts) {
    const std::pair<const char*, bool (*)(const uint8_t*, size_t)> entries[] = {
        {"capsule_input", fuzz_capsule_input},         {"capsule_pages", fuzz_capsule_pages},
        {"capsule_presented", fuzz_capsule_presented}, {"capsule_toml", fuzz_capsule_toml},
        {"capsule_state", fuzz_capsule_state},         {"ppm", fuzz_ppm}};
    for (const auto& [name, entry] : entries) {
        const auto seeds = vt_test::fuzz_corpus(name);
        // A missing corpus fails here instead of passing with nothing run.
        ASSERT_FALSE(seeds.empty()) << name;
        for (const auto& [seed, bytes] : seeds) {
            // Up to 4000 bytes each length is tried; a 4001-byte seed gets the 42 cuts 0, 97, ...
            // 3977.
            const size_t step = bytes.size() > 4000 ? 97 : 1;
            for (size_t cut = 0; cut <= bytes.size(); cut += step)
                EXPECT_TRUE(entry(bytes.data(), cut)) << name << "/" << seed << " cut " << cut;
            // The stepped cuts can miss the full length, as 4001 is no multiple of 97, so the
            // whole seed runs on its own.
            EXPECT_TRUE(entry(bytes.data(), bytes.size())) << name << "/" << seed;
        }
    }
}

}  // namespace
