// Every cut of every seed of the launcher files' fuzz entries, so that an input a fuzzer
// found stays a case of the normal suite.
#include <gtest/gtest.h>

#include <cstdint>

#include "fuzz_corpus.h"

bool fuzz_utf8(const uint8_t* data, size_t size);
bool fuzz_ini_lines(const uint8_t* data, size_t size);
bool fuzz_keybinds(const uint8_t* data, size_t size);
bool fuzz_key_profile(const uint8_t* data, size_t size);
bool fuzz_pad_mapping(const uint8_t* data, size_t size);
bool fuzz_launcher_ini(const uint8_t* data, size_t size);

TEST(LauncherFuzzSeeds, EveryCutOfEverySeedHoldsItsEntrysProperty) {
    const std::pair<const char*, bool (*)(const uint8_t*, size_t)> entries[] = {
        {"utf8", fuzz_utf8},
        {"ini_lines", fuzz_ini_lines},
        {"keybinds", fuzz_keybinds},
        {"key_profile", fuzz_key_profile},
        {"pad_mapping", fuzz_pad_mapping},
        {"launcher_ini", fuzz_launcher_ini},
    };
    for (const auto& [name, entry] : entries) {
        const auto seeds = vt_test::fuzz_corpus(name);
        EXPECT_FALSE(seeds.empty()) << name;
        for (const auto& [file, bytes] : seeds)
            for (size_t cut = 0; cut <= bytes.size(); ++cut)
                EXPECT_TRUE(entry(bytes.data(), cut)) << name << "/" << file << " cut " << cut;
    }
}
