// Busy time and stalls. These need the core's GTE timing model; while the core still
// has its stand-in (no latency at all) they are skipped.
#include <functional>

#include "core/cpu/cpu_timing.h"
#include "core/time/sched.h"
#include "gte_fixture.h"

namespace {

using namespace gte_test;

// A macro because GTEST_SKIP returns from the function it stands in; inside a helper function it
// would leave the test running. It has to come before any timing check.
#define REQUIRE_CORE_GTE_TIMING()                                                   \
    if (gte_command_latency(0x01) == 0)                                             \
        GTEST_SKIP() << "the core's GTE timing model is not in place yet"

struct Cycles {
    uint32_t funct, cycles;
};
// The command number and how many cycles the GTE stays busy with it, which is also the full stall
// of a read issued straight after.
const Cycles kCycles[] = {
    {0x01, 14}, {0x06, 7}, {0x0C, 5}, {0x10, 7}, {0x11, 7}, {0x12, 7}, {0x13, 18}, {0x14, 12},
    {0x16, 43}, {0x1B, 16}, {0x1C, 10}, {0x1E, 13}, {0x20, 29}, {0x28, 4}, {0x29, 7}, {0x2A, 16},
    {0x2D, 4}, {0x2E, 4}, {0x30, 22}, {0x3D, 4}, {0x3E, 4}, {0x3F, 38},
};

TEST(GteTimingWithCoreModel, ReadRightAfterACommandStallsItsCycles) {
    REQUIRE_CORE_GTE_TIMING();
    for (const Cycles& c : kCycles) {
        cpu_state cpu = fresh_cpu();
        // The scheduler clock runs on from case to case, so the checks use differences from t0 and
        // not absolute times.
        const uint64_t t0 = sched_now();
        gte_command(&cpu, c.funct);
        EXPECT_EQ(sched_now(), t0) << "an idle GTE starts at once, funct 0x" << std::hex << c.funct;
        EXPECT_EQ(cpu.gte_busy_cycle, t0 + c.cycles) << "funct 0x" << std::hex << c.funct;
        // The read moves the clock on to gte_busy_cycle before it returns. After RTPS that is t0 +
        // 14.
        gte_op_mfc2(&cpu, 8, GTE_MAC0);
        EXPECT_EQ(sched_now() - t0, c.cycles) << "funct 0x" << std::hex << c.funct;
        EXPECT_EQ(cpu.pending_reg, 8) << "the interlocked read records its register";
    }
}

TEST(GteTimingWithCoreModel, ControlReadStallsToo) {
    REQUIRE_CORE_GTE_TIMING();
    cpu_state cpu = fresh_cpu();
    const uint64_t t0 = sched_now();
    gte_command(&cpu, 0x30);  // RTPT
    gte_op_cfc2(&cpu, 3, GTE_FLAG);
    EXPECT_EQ(sched_now() - t0, 22u);
    EXPECT_EQ(cpu.pending_reg, 3);
}

TEST(GteTimingWithCoreModel, BackToBackCommandsWaitTheFullBusyTime) {
    REQUIRE_CORE_GTE_TIMING();
    cpu_state cpu = fresh_cpu();
    const uint64_t t0 = sched_now();
    gte_command(&cpu, 0x01);  // RTPS, 14
    gte_command(&cpu, 0x06);  // NCLIP, 7
    // The first command starts at once, and the second waits until t0 + 14 before it starts. Its
    // own 7 cycles then end at t0 + 21, with no stall for them yet.
    EXPECT_EQ(sched_now() - t0, 14u);
    EXPECT_EQ(cpu.gte_busy_cycle, t0 + 14 + 7);
}

TEST(GteTimingWithCoreModel, TimePassingShortensTheStall) {
    REQUIRE_CORE_GTE_TIMING();
    // The stall is what remains of RTPS's 14 cycles, and never less than 0: after 5 cycles 9 are
    // left, and after 40 none.
    struct { uint32_t elapsed, stall; } cases[] = {{0, 14}, {5, 9}, {13, 1}, {14, 0}, {40, 0}};
    for (const auto& c : cases) {
        cpu_state cpu = fresh_cpu();
        gte_command(&cpu, 0x01);
        sched_add_cycles(c.elapsed);
        const uint64_t t = sched_now();
        gte_op_mfc2(&cpu, 2, GTE_SXY2);
        EXPECT_EQ(sched_now() - t, c.stall) << c.elapsed << " cycles later";
    }
}

// These four operations have no CPU register as their destination, so they wait like a read but
// must leave pending_reg at CPU_NO_REG.
TEST(GteTimingWithCoreModel, WritesWaitWithoutRecording) {
    REQUIRE_CORE_GTE_TIMING();
    const std::pair<const char*, std::function<void(cpu_state&)>> writes[] = {
        {"mtc2", [](cpu_state& cpu) { gte_op_mtc2(&cpu, 4, GTE_IR1); }},
        {"ctc2", [](cpu_state& cpu) { gte_op_ctc2(&cpu, 4, GTE_TRX); }},
        {"lwc2", [](cpu_state& cpu) { gte_op_lwc2(&cpu, GTE_VXY0, 0x100); }},
        {"swc2", [](cpu_state& cpu) { gte_op_swc2(&cpu, GTE_MAC0, 0x100, 0x80010000); }},
    };
    for (const auto& [name, op] : writes) {
        cpu_state cpu = fresh_cpu();
        // lwc2 and swc2 call these, and fresh_cpu does not set them.
        cpu.read32 = [](uint32_t) -> uint32_t { return 0; };
        cpu.write32 = [](uint32_t, uint32_t) {};
        const uint64_t t0 = sched_now();
        gte_command(&cpu, 0x13);  // NCDS, 18
        op(cpu);
        // Exactly the 18 busy cycles: the operation itself adds no time of its own to the clock.
        EXPECT_EQ(sched_now() - t0, 18u) << name;
        EXPECT_EQ(cpu.pending_reg, CPU_NO_REG) << name;
    }
}

}  // namespace
