// Native runs of our guest ROMs against the interpreter: the boot ROM from the reset
// vector, and a table of cases (every load and store form, loops, nested and indirect
// calls, a jump table, interrupts at checkpoints). Each pair must end with the same
// RAM, CPU record and cycle count.
#include <gtest/gtest.h>

#include "../guest/bootrom/bootrom.h"
#include "../guest/recomp_cases/recomp_cases.h"
#include "core/dispatch/run_loop.h"
#include "machine.h"

using namespace recomp_test;

namespace {

TEST(NativeBoot, BootRomEndsLikeTheInterpretedRun) {
    const std::string rom = guest_file("bootrom.rom");
    const GuestRun interp = boot(rom, nullptr);
    const GuestRun native = boot(rom, &vt_bootrom_backend);
    ASSERT_EQ(interp.state, uint32_t(SCHED_COMPLETED));
    ASSERT_EQ(native.state, uint32_t(SCHED_COMPLETED));
    EXPECT_EQ(ram_word(native, BOOT_RESULTS + BOOT_DONE_OFF), 1u);
    EXPECT_EQ(ram_word(native, BOOT_RESULTS + BOOT_VBLANKS_OFF), uint32_t(BOOT_FRAMES));
    EXPECT_EQ(difference(interp, native), "");
    // The native run is native: the interpreter only ran the RAM exception vector.
    EXPECT_GT(native.native_calls, 0u);
    EXPECT_LT(native.interpreted * 20, interp.interpreted);
}

struct Case {
    const char* name;
    // A result the case must produce (both runs could agree on a wrong one).
    uint32_t out_index, expected;
    bool interrupts;
};

class NativeCases : public ::testing::TestWithParam<Case> {};

TEST_P(NativeCases, EndsLikeTheInterpretedRun) {
    const Case& c = GetParam();
    const uint32_t entry = case_symbol(c.name);
    ASSERT_NE(entry, 0u) << c.name;
    const std::string rom = guest_file("recomp_cases.rom");
    const GuestRun interp = boot(rom, nullptr, entry);
    const GuestRun native = boot(rom, &vt_cases_backend, entry);
    ASSERT_EQ(interp.state, uint32_t(SCHED_COMPLETED));
    ASSERT_EQ(native.state, uint32_t(SCHED_COMPLETED));
    EXPECT_EQ(ram_word(native, CASE_OUT + 4 * c.out_index), c.expected);
    EXPECT_EQ(difference(interp, native), "");
    EXPECT_GT(native.native_calls, 0u);
    EXPECT_LT(native.interpreted * 20, interp.interpreted) << "the case ran natively";
    if (c.interrupts) {
        EXPECT_GE(ram_word(native, BOOT_RESULTS + BOOT_TIMERS_OFF), 40u);
    }
}

// The switch case's result, worked out on the host.
uint32_t switch_result() {
    uint32_t x = 5;
    for (uint32_t i = 0; i < 40; ++i) {
        const uint32_t k = i % 9;
        x = k == 0 ? x + 1 : k == 1 ? x ^ 0x55 : k == 2 ? x << 2 : k == 3 ? x - 9 : k == 4 ? x * 3 : k == 5 ? x >> 1 : k == 6 ? ~x : x;
    }
    return x;
}

// Expected values worked out from the case sources.
INSTANTIATE_TEST_SUITE_P(Table, NativeCases,
                         ::testing::Values(Case{"case_mix", 20, uint32_t(-123457 * 913), false},
                                           Case{"case_loops", 1, 72, false},
                                           Case{"case_calls", 0, 144, false},
                                           Case{"case_calls", 2, 77, false},
                                           Case{"case_switch", 0, switch_result(), false},
                                           Case{"case_irq", 0, 0, true}),
                         [](const ::testing::TestParamInfo<Case>& i) {
                             return std::string(i.param.name) + "_" + std::to_string(i.param.out_index);
                         });

}  // namespace
