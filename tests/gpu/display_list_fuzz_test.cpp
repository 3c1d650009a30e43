// The fuzzing build's seeds and seeded random display lists through the pre-walk fuzz
// entry: chains of nodes holding drawing and environment commands with random sizes,
// links that loop or leave the window, and plain random bytes.
#include <string.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

#include "gpu/wide/ws_model.h"
#include "ws_fixture.h"

bool fuzz_display_list(const uint8_t* data, size_t size);

namespace gpu_test {
namespace {

constexpr int kRounds = 100;
constexpr uint32_t kBase = 0x80000u;

std::vector<uint8_t> random_list(std::mt19937& rng) {
    static const uint8_t kOps[] = {0x00, 0x02, 0x20, 0x28, 0x2C, 0x30, 0x38, 0x40, 0x48, 0x60,
                                   0x64, 0x68, 0x74, 0x7C, 0xA0, 0xC0, 0xE1, 0xE3, 0xE4, 0xE5};
    std::vector<uint32_t> words{uint32_t(rng() % 8) * 4};
    const int nodes = 1 + int(rng() % 40);
    for (int n = 0; n < nodes; ++n) {
        const uint32_t at = uint32_t(words.size() - 1) * 4;
        const uint32_t count = rng() % 4 == 0 ? 0 : rng() % 24;
        uint32_t next = kBase + at + 4 * (count + 1);
        if (n + 1 == nodes) next = 0xFFFFFFu;
        else if (rng() % 16 == 0) next = kBase + (rng() % 0x400) * 4;  // back or ahead
        else if (rng() % 32 == 0) next = rng() & 0xFFFFFFu;           // anywhere
        words.push_back(count << 24 | next);
        for (uint32_t k = 0; k < count; ++k) {
            const uint32_t r = rng();
            words.push_back(k == 0 || rng() % 5 == 0 ? uint32_t(kOps[r % sizeof kOps]) << 24 | (rng() & 0xFFFFFF)
                                                     : (rng() % 3 ? (rng() % 400) << 16 | rng() % 400 : rng()));
        }
    }
    std::vector<uint8_t> bytes(words.size() * 4);
    memcpy(bytes.data(), words.data(), bytes.size());
    return bytes;
}

TEST_F(Widescreen, RandomDisplayListsKeepThePreWalkSound) {
    wide(16, 9, 1);
    ws_set_auto_ui(1);
    // The seeds kept for the fuzzing build first.
    const std::filesystem::path seeds = std::filesystem::path(VT_SOURCE_DIR) / "tests/fuzz/corpus/display_list";
    for (const auto& file : std::filesystem::directory_iterator(seeds)) {
        std::ifstream in(file.path(), std::ios::binary);
        const std::vector<uint8_t> seed{std::istreambuf_iterator<char>(in), {}};
        ASSERT_TRUE(fuzz_display_list(seed.data(), seed.size())) << file.path();
    }
    std::mt19937 rng(47);
    for (int round = 0; round < kRounds; ++round) {
        std::vector<uint8_t> list = random_list(rng);
        if (round % 10 == 9)
            for (uint8_t& b : list) b = uint8_t(rng());
        ASSERT_TRUE(fuzz_display_list(list.data(), list.size())) << "round " << round;
    }
    ws_set_auto_ui(0);
}

}  // namespace
}  // namespace gpu_test
