// The kernel cases natively against the interpreter: a ROM whose reset code copies a
// small kernel into RAM, calls into it through the A0/B0/C0 trampolines and directly,
// patches it inside a patch range and changes it outside one, takes interrupts in the
// kernel's handlers, and enters code through the segment mirrors.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "../guest/kernel_cases/kernel_cases.h"
#include "core/dispatch/run_loop.h"
#include "machine.h"

using namespace recomp_test;

namespace {

uint32_t kernel_symbol(const char* name) { return guest_symbol("kernel_cases.sym", name); }

GuestRun boot_case(const char* name, const bios_backend* native) {
    const uint32_t entry = kernel_symbol(name);
    EXPECT_NE(entry, 0u) << name;
    return boot(guest_file("kernel_cases.rom"), native, entry);
}

// The host's value of the ROM leaf the mirror case calls.
uint32_t rom_leaf(uint32_t a, uint32_t b) {
    for (uint32_t i = 0; i < 8; ++i) a = (a * 3 + b) ^ i;
    return a;
}

struct KernelCase {
    const char* name;
    std::vector<uint32_t> out;  // CASE_OUT words the case must produce
};

class KernelCases : public ::testing::TestWithParam<KernelCase> {};

TEST_P(KernelCases, EndsLikeTheInterpretedRun) {
    const KernelCase& c = GetParam();
    const GuestRun interp = boot_case(c.name, nullptr);
    const GuestRun native = boot_case(c.name, &vt_kernel_backend);
    ASSERT_EQ(interp.state, uint32_t(SCHED_COMPLETED));
    ASSERT_EQ(native.state, uint32_t(SCHED_COMPLETED));
    for (size_t i = 0; i < c.out.size(); ++i) EXPECT_EQ(ram_word(native, CASE_OUT + 4 * i), c.out[i]) << "word " << i;
    EXPECT_EQ(difference(interp, native), "");
    EXPECT_GT(native.native_calls, 0u);
    // The kernel's entries run natively while RAM still holds the image's kernel.
    EXPECT_GT(native.kernel.intact, 0u);
}

INSTANTIATE_TEST_SUITE_P(Table, KernelCases,
                         ::testing::Values(KernelCase{"kcase_calls", {6, 164, 10, 30, 13, 60}},
                                           KernelCase{"kcase_patch", {7, 116, 12}},
                                           KernelCase{"kcase_change", {11, 13}},
                                           KernelCase{"kcase_slot_writes", {9, 4, 5, 4, 0x77, 0, 0x00050007, 11}},
                                           KernelCase{"kcase_irq", {}},
                                           KernelCase{"kcase_unwind", {}}),
                         [](const ::testing::TestParamInfo<KernelCase>& i) { return std::string(i.param.name); });

TEST(KernelCheck, PatchedBytesInsideTheRangeKeepTheFunctionNative) {
    const GuestRun native = boot_case("kcase_patch", &vt_kernel_backend);
    EXPECT_EQ(native.kernel.changed, 0u);
    EXPECT_GT(native.kernel.skipped_ranges, 0u);
    EXPECT_EQ(native.kernel.patch_ranges, 1u);
}

TEST(KernelCheck, AChangedFunctionFallsBackToTheInterpreter) {
    const GuestRun native = boot_case("kcase_change", &vt_kernel_backend);
    EXPECT_GE(native.kernel.changed, 1u);
    EXPECT_EQ(native.kernel.last_entry, kernel_symbol("k_changeable") & 0x1FFFFFFF);
    EXPECT_EQ(native.kernel.last_address, kernel_symbol("k_changeable") & 0x1FFFFFFF);
}

TEST(KernelCheck, EveryCaseRunsMostlyNatively) {
    for (const char* name : {"kcase_calls", "kcase_irq"}) {
        const GuestRun interp = boot_case(name, nullptr);
        const GuestRun native = boot_case(name, &vt_kernel_backend);
        EXPECT_LT(native.interpreted * 20, interp.interpreted) << name;
    }
}

// The interrupt handlers: the kernel's own RFE exit, a jump named as an unwind site,
// and a plain jump named as an exit site.
TEST(HandlerExits, TheKernelHandlerRunsNativelyAndCountsItsInterrupts) {
    const GuestRun native = boot_case("kcase_irq", &vt_kernel_backend);
    EXPECT_GE(ram_word(native, KC_RESULTS + KC_TIMERS_OFF), 24u);
    EXPECT_EQ(native.last_delivery.exit_kind, 1u) << "left through the RFE's mark";
    EXPECT_EQ(native.last_delivery.unwinds, 0u);
}

TEST(HandlerExits, UnwindSitesDropTheFramesAndTheHandlerGoesOn) {
    const GuestRun native = boot_case("kcase_unwind", &vt_kernel_backend);
    EXPECT_EQ(native.last_delivery.unwinds, 2u) << "at the j and at the jr";
    EXPECT_EQ(native.last_delivery.exit_kind, 1u);
    EXPECT_EQ(native.last_delivery.exit_pc, native.last_delivery.epc);
}

// The interpreter knows no such site (it would go on inside the handler), so this one
// runs natively only: the delivery ends at the jump and pops SR's interrupt stack, so
// the interrupts keep coming.
TEST(HandlerExits, AnExitSiteLeavesTheHandlerWithoutRfe) {
    const GuestRun native = boot_case("kcase_exit", &vt_kernel_backend);
    ASSERT_EQ(native.state, uint32_t(SCHED_COMPLETED));
    EXPECT_GE(ram_word(native, KC_RESULTS + KC_TIMERS_OFF), 24u);
    EXPECT_EQ(native.last_delivery.exit_kind, 1u);
    EXPECT_EQ(native.last_delivery.exit_pc, native.last_delivery.epc);
}

// After an RFE that is not in a delay slot, the handler is left at the next control
// transfer (a branch to the handler's own code here), natively as in the interpreter.
// What follows the exit differs by design (the interpreter goes on at the exit pc,
// native code at its checkpoint), so the one delivery is what is compared.
TEST(HandlerExits, TheFirstTransferAfterAnRfeLeavesTheHandler) {
    const GuestRun interp = boot_case("kcase_late_rfe", nullptr);
    const GuestRun native = boot_case("kcase_late_rfe", &vt_kernel_backend);
    ASSERT_EQ(interp.state, uint32_t(SCHED_COMPLETED));
    ASSERT_EQ(native.state, uint32_t(SCHED_COMPLETED));
    EXPECT_EQ(interp.last_delivery.exit_pc, kernel_symbol("k_late_tail") & 0x1FFFFFFF);
    EXPECT_EQ(native.last_delivery.exit_pc, interp.last_delivery.exit_pc);
    EXPECT_EQ(native.last_delivery.epc, interp.last_delivery.epc);
    EXPECT_EQ(native.last_delivery.cycle_exit, interp.last_delivery.cycle_exit);
    EXPECT_EQ(native.last_delivery.exit_kind, 1u);
}

// Code entered at 0x9FC00000 and 0x1FC00000 (and the kernel at KSEG0) runs the one
// translation of its canonical address; the dispatcher records the crossings. With the
// instruction cache modelled, fetch timing depends on the segment, so the runs agree
// cycle for cycle only with it off.
TEST(Mirrors, CodeEnteredAtAMirrorEndsLikeTheInterpretedRun) {
    setenv("PSX_ICACHE", "0", 1);
    const GuestRun interp = boot_case("kcase_mirror", nullptr);
    const GuestRun native = boot_case("kcase_mirror", &vt_kernel_backend);
    unsetenv("PSX_ICACHE");
    ASSERT_EQ(native.state, uint32_t(SCHED_COMPLETED));
    EXPECT_EQ(ram_word(native, CASE_OUT), rom_leaf(3, 5));
    EXPECT_EQ(ram_word(native, CASE_OUT + 4), rom_leaf(7, 9));
    EXPECT_EQ(ram_word(native, CASE_OUT + 8), 7u);
    EXPECT_EQ(difference(interp, native), "");
    EXPECT_GE(native.crossings, 3u);
    EXPECT_LT(native.interpreted * 20, interp.interpreted);
}

// Translated from the image alone (no symbols, no options), the default run of the
// cases still ends like the interpreter's: what discovery could not prove runs there.
TEST(ImageAlone, TheDefaultRunEndsLikeTheInterpretedRun) {
    setenv("PSX_ICACHE", "0", 1);  // it enters code through the mirrors
    const std::string rom = guest_file("kernel_cases.rom");
    const GuestRun interp = boot(rom, nullptr);
    const GuestRun native = boot(rom, &vt_kernel_bare_backend);
    unsetenv("PSX_ICACHE");
    ASSERT_EQ(native.state, uint32_t(SCHED_COMPLETED));
    EXPECT_EQ(ram_word(native, CASE_OUT), rom_leaf(3, 5));
    EXPECT_EQ(ram_word(native, CASE_OUT + 12), 30u);
    EXPECT_EQ(ram_word(native, CASE_OUT + 20), 60u);
    EXPECT_EQ(difference(interp, native), "");
    EXPECT_GT(native.native_calls, 0u);
    EXPECT_GT(native.interpreted, 0u) << "the kernel's table-reached functions";
}

}  // namespace
