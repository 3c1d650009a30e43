// The regional files' fuzz entry over seeds and their mutations.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "../fuzz/fuzz_folder.h"
#include "fuzz_corpus.h"
#include "host/regional/regional_catalog.h"

bool fuzz_regional_files(const uint8_t* data, size_t size);

namespace {

TEST(RegionalFiles, FuzzEntryOverMutatedSeeds) {
    const std::vector<std::string> seeds = {
        "[[profile]]\nid = \"SLUS-1\"\nsha256 = \"" + std::string(64, 'a') + "\"\nsize = 5\nbackend = \"p\"\n",
        "disc_selection_locked = true\nprofile = 3\n",
        "[[profile]]\nid = 1\n",
        "11", "3x", "", "\xff\xfe[",
        "[[profile]]\nid = \"a\"\nsha256 = \"b\"\nsize = 0\nbackend = \"../../x\"\n",
    };
    for (const std::string& seed : seeds) {
        ASSERT_TRUE(fuzz_regional_files(reinterpret_cast<const uint8_t*>(seed.data()), seed.size())) << seed;
        for (size_t i = 0; i < seed.size(); ++i) {
            std::string m = seed;
            m[i] = char(m[i] ^ 0x5a);
            ASSERT_TRUE(fuzz_regional_files(reinterpret_cast<const uint8_t*>(m.data()), m.size()));
            ASSERT_TRUE(fuzz_regional_files(reinterpret_cast<const uint8_t*>(m.data()), i));
        }
    }
}

// The fuzzer's seeds and every input it found.
TEST(RegionalFiles, SeedCorpusHoldsTheFuzzEntrysProperties) {
    const auto seeds = vt_test::fuzz_corpus("regional_files");
    EXPECT_FALSE(seeds.empty());
    for (const auto& [name, bytes] : seeds) EXPECT_TRUE(fuzz_regional_files(bytes.data(), bytes.size())) << name;
}

// A literal string holding bytes that are not UTF-8 made the TOML library read past its
// buffer: the catalog refuses such text before parsing it.
TEST(RegionalFiles, ACatalogThatIsNotUtf8IsRefusedBeforeItIsParsed) {
    const std::string text = "'\xFFz'";
    const auto path = fuzz_support::write_input("regional-launch.toml", reinterpret_cast<const uint8_t*>(text.data()),
                                                text.size());
    try {
        regional_catalog_parse(path);
        FAIL() << "taken";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("not UTF-8 text (byte 1)"), std::string::npos) << e.what();
    }
}

}  // namespace
