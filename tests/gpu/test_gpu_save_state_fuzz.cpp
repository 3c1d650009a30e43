// Bounded random mutation of the GPU save section, in its current and its original size:
// a section is refused without changing the GPU, or loaded into a GPU whose own section
// then loads back to the same bytes, and the GPU still takes commands. The generator is
// seeded, so every run tries the same inputs.
#include <string.h>

#include <random>
#include <vector>

#include "fuzz_corpus.h"
#include "gpu/gpu_save_state.h"
#include "gpu_machine.h"

bool fuzz_gpu_section(const uint8_t* data, size_t size);

namespace gpu_test {
namespace {

constexpr int kRounds = 3000;

std::vector<uint8_t> saved() {
    std::vector<uint8_t> s(GPU_STATE_SECTION_SIZE);
    EXPECT_TRUE(gpu_save_state(s.data(), (uint32_t)s.size()));
    return s;
}

TEST_F(GpuMachine, MutatedSectionsAreRefusedWholeOrLoadConsistently) {
    // A GPU with something of everything: draw mode with the flip, a display, a
    // half-collected triangle.
    gp0({0xE10032A5u, 0xE3000000u | 8u << 10 | 16u, 0xE4000000u | 239u << 10 | 319u});
    gpu_gp1_write(0x08000009u);
    gpu_gp1_write(0x05000000u | 240u << 10 | 320u);
    gp0({0x20FF0000u, xy(1, 2)});
    const std::vector<uint8_t> seed = saved();
    const GpuState start = gpu_state;

    std::mt19937 rng(64);
    int accepted = 0;
    for (int round = 0; round < kRounds; ++round) {
        std::vector<uint8_t> s = seed;
        if (rng() % 4 == 0) s.resize(GPU_STATE_BASE_SIZE);
        const int edits = 1 + (int)(rng() % 3);
        for (int e = 0; e < edits; ++e) {
            const size_t at = rng() % s.size();
            // Small values are the ones that pass the range checks now and then.
            s[at] = (rng() % 2) ? (uint8_t)(rng() % 4) : (uint8_t)rng();
        }
        gpu_state = start;
        gpu_display_changed();
        const GpuState before = gpu_state;
        if (!gpu_load_state(s.data(), (uint32_t)s.size())) {
            ASSERT_EQ(memcmp(&before, &gpu_state, sizeof before), 0) << "round " << round;
            continue;
        }
        ++accepted;
        const std::vector<uint8_t> once = saved();
        ASSERT_TRUE(gpu_load_state(once.data(), (uint32_t)once.size())) << "round " << round;
        ASSERT_EQ(saved(), once) << "round " << round;
        // Whatever was loaded, the port goes on: finish or drop what it holds, then draw.
        gpu_gp0_abort();
        gp0({0x7C808080u, xy(20, 20), 0});
        ASSERT_TRUE(gpu_gp0_idle()) << "round " << round;
    }
    EXPECT_GT(accepted, kRounds / 10);
}

// The fuzzer's seeds and every input it found.
TEST_F(GpuMachine, SeedCorpusHoldsTheFuzzEntrysProperties) {
    const auto seeds = vt_test::fuzz_corpus("gpu_section");
    EXPECT_FALSE(seeds.empty());
    for (const auto& [name, bytes] : seeds) EXPECT_TRUE(fuzz_gpu_section(bytes.data(), bytes.size())) << name;
}

}  // namespace
}  // namespace gpu_test
