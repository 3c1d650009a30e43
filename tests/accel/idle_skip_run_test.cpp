// The idle-loop skip on interpreted guest code, with the skip off and on: a loop that
// counts a register down, and our boot ROM's run to PC 0 with its vblank and timer
// interrupts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../guest/bootrom/bootrom.h"
#include "core/accel/idle_skip.h"
#include "core/interp/interp_entry.h"
#include "headless_machine.h"

namespace {

constexpr uint32_t kLoop = 0x80040000;

// The bus keeps a pointer to the context's SR: one context for every run.
cpu_state cpu;

struct GuestRun {
    cpu_state cpu;
    uint64_t cycles;
    std::vector<uint8_t> ram;
    uint64_t skips;
    uint32_t state;
};

void reset(cpu_state& cpu, bool skip) {
    vt_test::reset_core_modules(cpu);
    vt_test::install_run_hooks();
    sched_set_idle_skip(skip);
    idle_skip_set_store_counters(0);
    idle_skip_reset(1);
    slice_hooks h{};
    h.exec_kind = interp_exec_kind_word();
    h.exec_subkind = interp_exec_subkind_word();
    idle_skip_fill_slice_hooks(&h);
    run_loop_install_slice_hooks(&h);
}

GuestRun finish(const cpu_state& cpu, uint32_t state) {
    idle_skip_stats s;
    idle_skip_get_stats(&s);
    sched_set_idle_skip(0);
    return {cpu, sched_now(), std::vector<uint8_t>(mem_ram(), mem_ram() + mem_ram_size()), s.skips, state};
}

// lui t0, 1; loop: bne t0, zero, loop; addiu t0, t0, -1; jr ra; nop
GuestRun count_down(bool skip) {
    reset(cpu, skip);
    std::memset(mem_bios(), 0, MEM_BIOS_SIZE);
    bios_interp_backend_describe(mem_bios(), MEM_BIOS_SIZE);
    bios_backend_register(bios_interp_backend());
    bios_backend_select(bios_interp_backend());
    const uint32_t words[] = {0x3C080001, 0x1500FFFF, 0x2508FFFF, 0x03E00008, 0};
    for (uint32_t i = 0; i < 5; ++i) mem_host_write32(kLoop + 4 * i, words[i]);
    cpu.r[31] = 0;
    uint32_t pc = kLoop;
    for (int i = 0; i < 1000000 && pc; ++i) {
        cpu.pc = 0;
        if (interpret_at(&cpu, pc, 0) != 1) break;
        pc = cpu.pc;
    }
    EXPECT_EQ(pc, 0u);
    return finish(cpu, 0);
}

GuestRun boot(bool skip) {
    reset(cpu, skip);
    load_bios_image((std::string(VT_GUEST_DIR) + "/bootrom.rom").c_str());
    bios_interp_backend_describe(mem_bios(), MEM_BIOS_SIZE);
    bios_backend_register(bios_interp_backend());
    bios_backend_select(bios_interp_backend());
    cpu_state_enter_reset(&cpu);
    sched_run(&cpu);
    return finish(cpu, sched_run_state());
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

}  // namespace
