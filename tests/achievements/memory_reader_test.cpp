// The client's address space: main RAM's first 2 MiB then the scratchpad, nothing beyond.
#include <gtest/gtest.h>

#include <vector>

#include "game/achievements/disc_identity.h"

using namespace vantorque::achievements;

namespace {

TEST(AchievementMemory, ReadsTheTwoRegionsAndNothingElse) {
    struct Case {
        uint32_t ram_size;
        uint32_t address;
        uint32_t count;
        uint32_t copied;
    } cases[] = {
        {0x200000, 0x000000, 4, 4},
        {0x200000, 0x1FFFFE, 4, 4},  // two from the end of RAM, two from the scratchpad
        {0x200000, 0x2003FE, 4, 2},
        {0x200000, 0x200400, 4, 0},
        {0x800000, 0x300000, 4, 0},  // the expansion's RAM is not in the space
        {0x800000, 0x1FFFFF, 2, 2},
        {0x200000, 0xFFFFFFFE, 4, 0},
        {0x200000, 0x000000, 0x200400, 0x200400},
        {0x100000, 0x100000, 4, 0},  // a smaller RAM ends the space sooner
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> ram(c.ram_size), pad(1024);
        for (size_t i = 0; i < ram.size(); ++i) ram[i] = static_cast<uint8_t>(i * 7);
        for (size_t i = 0; i < pad.size(); ++i) pad[i] = static_cast<uint8_t>(0x80 + i);
        std::vector<uint8_t> out(c.count + 1, 0xEE);
        const uint32_t copied =
            read_achievement_memory(c.address, out.data(), c.count, {ram.data(), c.ram_size}, {pad.data(), 1024});
        EXPECT_EQ(copied, c.copied) << std::hex << c.address;
        for (uint32_t i = 0; i < copied; ++i) {
            const uint32_t at = c.address + i;
            const uint8_t expected = at < 0x200000 ? ram[at] : pad[at - 0x200000];
            ASSERT_EQ(out[i], expected) << std::hex << c.address << " +" << i;
        }
        EXPECT_EQ(out[copied], 0xEE) << "wrote past the bytes it counted";
    }
}

}  // namespace
