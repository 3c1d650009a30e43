// The CD read fixture translated with the routine named (--cd-read-routine) and without:
// the generated routine tries the runtime's native steps at its entry and at its resume
// labels and keeps its body as the fallback; both forms make the same kernel calls and
// return the same, against a scripted kernel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cd_read_kernel.h"
#include "core/bios/bios_cd_read.h"
#include "core/bus/mem.h"
#include "core/dispatch/bios_dispatch.h"
#include "machine.h"

using namespace recomp_test;
using vt_test::KernelCall;
using vt_test::ship_b_dispatcher;

namespace {

constexpr uint32_t kSp = 0x801FFF00, kFrameSp = kSp - 64;
constexpr uint32_t kCallerRa = 0x80001234;
constexpr uint32_t kBuffer = 0x80100000;
constexpr uint32_t kDone = 0xF1000001, kError = 0xF1000002;
constexpr uint32_t kReadDone = 0xBFC03BE8, kReadError = 0xBFC03BFC;  // where the read's polls come back

uint32_t sym(const char* name) { return guest_symbol("cd_read.sym", name); }

// TestEvent(done) answers 0 for its first `polls` calls; with `read_error` the read is
// never done and the first error event fires; everything else succeeds.
struct Scenario {
    const char* name;
    uint32_t sector;
    uint32_t polls;
    bool read_error;
};

struct ReadRun {
    std::vector<KernelCall> calls;
    uint32_t v0 = 0, sp = 0;
    std::vector<uint32_t> s;  // s0..s7 after the return
    uint8_t msf[3] = {};
    bios_cd_read_counters counters{};
};

ReadRun read(const bios_backend* backend, const Scenario& sc) {
    cpu_state& cpu = reset_machine(guest_file("cd_read.rom"), backend);
    bios_cd_read_reset();
    mem_write32(BIOS_CD_EVENT_DONE, kDone);
    mem_write32(BIOS_CD_EVENT_ERROR, kError);
    mem_write32(BIOS_CD_EVENT_ERROR2, 0xF1000003);
    ship_b_dispatcher();
    vt_test::install_cd_read_kernel([sc](const KernelCall& c, uint64_t earlier) -> uint32_t {
        if (c.vector == 0xA0) return 1;
        if (c.args[0] == kDone) return earlier >= sc.polls && !(sc.read_error && c.ra == kReadDone);
        return c.args[0] == kError && sc.read_error && c.ra == kReadError;
    });
    for (int i = 0; i < 8; ++i) cpu.r[16 + i] = 0x5000 + i;
    cpu.r[4] = 3;
    cpu.r[5] = sc.sector;
    cpu.r[6] = kBuffer;
    cpu.r[29] = kSp;
    cpu.r[31] = kCallerRa;
    bios_call_until(&cpu, sym("cd_read"), kCallerRa);
    bios_dispatch_set_hle_hook(nullptr);
    ReadRun r;
    r.calls = vt_test::cd_read_kernel.log;
    r.v0 = cpu.r[2];
    r.sp = cpu.r[29];
    r.s.assign(cpu.r + 16, cpu.r + 24);
    for (uint32_t i = 0; i < 3; ++i) r.msf[i] = uint8_t(mem_read8(kFrameSp + 16 + i));
    r.counters = bios_cd_read_stats();
    return r;
}

class CdReadRoutine : public ::testing::TestWithParam<Scenario> {};

TEST_P(CdReadRoutine, NativeStepsAndTheBodyAloneMakeTheSameCallsAndReturn) {
    const Scenario& sc = GetParam();
    const ReadRun plain = read(&vt_cdread_plain_backend, sc);
    const ReadRun native = read(&vt_cdread_backend, sc);
    ASSERT_FALSE(plain.calls.empty());
    EXPECT_EQ(native.calls, plain.calls);
    EXPECT_EQ(native.v0, plain.v0);
    EXPECT_EQ(native.v0, sc.read_error ? 0xFFFFFFFFu : 3u);
    EXPECT_EQ(native.sp, kSp);
    EXPECT_EQ(plain.sp, kSp);
    EXPECT_EQ(native.s, plain.s);
    EXPECT_EQ(std::vector<uint8_t>(native.msf, native.msf + 3), std::vector<uint8_t>(plain.msf, plain.msf + 3));
    // Without the option nothing reaches the native steps.
    EXPECT_EQ(plain.counters.entries + plain.counters.returns + plain.counters.idle_skips, 0u);
    EXPECT_EQ(native.counters.returns, 1u);
    EXPECT_EQ(native.counters.failures, sc.read_error ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Reads, CdReadRoutine,
                         ::testing::Values(Scenario{"at_once", 0, 0, false}, Scenario{"after_polls", 1234, 5, false},
                                           Scenario{"ten_read_errors", 16, 0, true},
                                           Scenario{"past_the_native_range", 0x7FFFFF6A, 2, false}),
                         [](const ::testing::TestParamInfo<Scenario>& i) { return std::string(i.param.name); });

// The native steps run at the entry, and at the resume labels the kernel calls come back
// to: their idle waits replace the body's polling passes.
TEST(CdReadRoutineSteps, TheEntryAndTheResumeLabelsRunNatively) {
    const ReadRun native = read(&vt_cdread_backend, {"polls", 0, 4, false});
    EXPECT_EQ(native.counters.entries, 1u);
    EXPECT_EQ(native.counters.idle_skips, 4u) << "the seek's polls; the read's first poll finds it done";
    const uint8_t lead_in[3] = {0x00, 0x02, 0x00};
    EXPECT_EQ(std::vector<uint8_t>(native.msf, native.msf + 3), std::vector<uint8_t>(lead_in, lead_in + 3));
}

// Past the native range the body builds the frame; the seek's return label is where the
// native steps take over.
TEST(CdReadRoutineSteps, TheBodyRunsFromTheEntryPastTheNativeRange) {
    const ReadRun native = read(&vt_cdread_backend, {"fallback", 0x7FFFFF6A, 2, false});
    EXPECT_EQ(native.counters.entries, 0u);
    EXPECT_EQ(native.counters.returns, 1u);
    EXPECT_EQ(native.counters.idle_skips, 2u);
    ASSERT_FALSE(native.calls.empty());
    EXPECT_EQ(native.calls[0], vt_test::a_call(0x78, {kFrameSp + 16}, sym("cd_read_label")));
}

// Only the routine's function carries the step; the other functions and the file
// translated without the option are as before.
TEST(CdReadRoutineSteps, TheStepIsInTheRoutinesFunctionOnly) {
    const std::string native = text_of(VT_CD_READ_NATIVE_C), plain = text_of(VT_CD_READ_PLAIN_C);
    const std::string step = "if (vt_cd_read(cpu, 0xBFC03A78u, 0xBFC03CE4u, 1)) return;";
    const size_t at = native.find(step);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(native.find("vt_cd_read(", at + step.size()), std::string::npos) << "one function";
    EXPECT_EQ(native.rfind("static void F_", at), native.find("static void F_BFC03A78(cpu_state* cpu) {"));
    EXPECT_EQ(plain.find("vt_cd_read"), std::string::npos);
}

}  // namespace
