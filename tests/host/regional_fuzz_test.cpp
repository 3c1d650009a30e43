// The regional files' fuzz entry over seeds and their mutations.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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

}  // namespace
