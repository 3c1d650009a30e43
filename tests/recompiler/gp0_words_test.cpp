// GP0 words whose device catch-up waits for a later access (nothing due, no DMA transfer)
// end with the same guest state, cycle for cycle, as with the catch-up before every word,
// which counting the catch-ups makes each word take.
#include <gtest/gtest.h>

#include <vector>

#include "core/time/sched.h"
#include "gpu/gpu.h"
#include "machine.h"

using namespace recomp_test;

namespace {

std::vector<uint16_t> picture() {
    const uint16_t* v = gpu_vram();
    return std::vector<uint16_t>(v, v + 1024 * 512);
}

TEST(Gp0Words, AWaitedCatchUpEndsAsTheCatchUpAtEveryWord) {
    const game_tables none{};
    const struct {
        const char* exe;
        const char* name;
    } cases[] = {{"bench_o2", "k_frames"}, {"gp0_words", "under_irqs"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const GameExe exe = vt_test::read_guest_exe(guest_file(std::string(c.exe) + ".exe"));
        const uint32_t entry = guest_symbol(std::string(c.exe) + ".sym", c.name);
        ASSERT_NE(entry, 0u);
        // The machine's reset leaves the GPU as the tests before left it: both runs from
        // a fresh one.
        gpu_reset(1);
        const GuestRun waited = run_exe(exe, none, entry);
        const std::vector<uint16_t> waited_picture = picture();
        gpu_reset(1);
        sched_set_catch_up_counting(1);
        const GuestRun every = run_exe(exe, none, entry);
        sched_set_catch_up_counting(0);
        EXPECT_EQ(difference(waited, every), "");
        EXPECT_TRUE(picture() == waited_picture) << "the GPU took the words in another order";
        EXPECT_NE(ram_word(waited, 0x80001000), 0u);
    }
}

}  // namespace
