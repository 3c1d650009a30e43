// The idle-loop skip on interpreted guest code, with the skip off and on: a loop that
// counts a register down, our boot ROM's run to PC 0 with its vblank and timer
// interrupts, and a program that waits for root counter interrupts in a loop that
// only reads RAM.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../guest/bootrom/bootrom.h"
#include "core/accel/idle_skip.h"
#include "../guest/idle_wait/idle_wait.h"
#include "headless_machine.h"
#include "idle_wait_run.h"

namespace {

constexpr uint32_t kLoop = 0x80040000;

// The bus keeps a pointer to the context's SR: one context for every run.
cpu_state cpu;

using GuestRun = vt_test::IdleWaitRun;

// lui t0, 1; loop: bne t0, zero, loop; addiu t0, t0, -1; jr ra; nop
GuestRun count_down(bool skip) {
    vt_test::reset_for_idle_skip(cpu, skip);
    const uint32_t words[] = {0x3C080001, 0x1500FFFF, 0x2508FFFF, 0x03E00008, 0};
    for (uint32_t i = 0; i < 5; ++i) mem_host_write32(kLoop + 4 * i, words[i]);
    cpu.r[31] = 0;
    EXPECT_EQ(vt_test::interpret_blocks(cpu, kLoop, 1000000), 0u);
    return vt_test::finish_idle_skip_run(cpu, 0);
}

GuestRun boot(bool skip) {
    vt_test::reset_for_idle_skip(cpu, skip, std::string(VT_GUEST_DIR) + "/bootrom.rom");
    cpu_state_enter_reset(&cpu);
    sched_run(&cpu);
    return vt_test::finish_idle_skip_run(cpu, sched_run_state());
}

void expect_same(const GuestRun& off, const GuestRun& on) {
    for (int i = 1; i < 32; ++i) EXPECT_EQ(on.cpu.r[i], off.cpu.r[i]) << "r" << i;
    EXPECT_EQ(on.cpu.hi, off.cpu.hi);
    EXPECT_EQ(on.cpu.lo, off.cpu.lo);
    EXPECT_EQ(on.cycles, off.cycles);
    EXPECT_TRUE(on.ram == off.ram);
}

TEST(IdleSkipRun, CountDownLoopEndsAlike) {
    const GuestRun off = count_down(false);
    const GuestRun on = count_down(true);
    EXPECT_EQ(off.cpu.r[8], 0xFFFFFFFFu);
    EXPECT_EQ(off.skips, 0u);
    EXPECT_GT(on.skips, 0u);
    expect_same(off, on);
}

TEST(IdleSkipRun, BootRomNoDiscRunEndsAlike) {
    const GuestRun off = boot(false);
    const GuestRun on = boot(true);
    EXPECT_EQ(off.state, uint32_t(SCHED_COMPLETED));
    EXPECT_EQ(on.state, off.state);
    uint32_t done;
    std::memcpy(&done, on.ram.data() + (BOOT_RESULTS & 0x1FFFFF) + BOOT_DONE_OFF, 4);
    EXPECT_EQ(done, 1u);
    expect_same(off, on);
}

uint32_t out_word(const GuestRun& r, uint32_t i) {
    uint32_t v;
    std::memcpy(&v, r.ram.data() + ((IDLE_OUT & 0x1FFFFF) + 4 * i), 4);
    return v;
}

// The skip really jumps here: every wait is skipped to the interrupt, and the guest sees
// the same registers, RAM, result words and cycle count as without the skip.
TEST(IdleSkipRun, TimerWaitLoopSkipsAndEndsAlike) {
    const std::string exe = std::string(VT_GUEST_DIR) + "/idle_wait.exe";
    const GuestRun off = vt_test::run_idle_wait(cpu, exe, false);
    const GuestRun on = vt_test::run_idle_wait(cpu, exe, true);
    EXPECT_EQ(off.state, uint32_t(SCHED_COMPLETED));
    EXPECT_EQ(on.state, off.state);
    EXPECT_EQ(out_word(off, 0), uint32_t(IDLE_TICKS));
    EXPECT_GE(out_word(off, 1), uint32_t(IDLE_TICKS - 1));
    EXPECT_EQ(off.skips, 0u);
    EXPECT_GE(on.skips, uint64_t(IDLE_TICKS / 2));
    EXPECT_GT(on.skipped_cycles, on.cycles / 2) << "most of the run is waiting";
    for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(out_word(on, i), out_word(off, i)) << "result word " << i;
    expect_same(off, on);
}

}  // namespace
