// Our boot ROM from the reset vector through sched_run: vblank and root counter
// interrupts delivered at the interpreter's slices, the run ended by PC 0.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "../guest/bootrom/bootrom.h"
#include "core/bus/irq.h"
#include "core/bus/mem.h"
#include "core/dispatch/run_loop.h"
#include "core/interp/interp.h"
#include "core/time/irq_delivery.h"
#include "core/time/sched.h"
#include "core/time/vblank.h"
#include "machine.h"

using namespace interp_test;

namespace {

struct BootRun {
    std::vector<uint8_t> ram;
    uint64_t cycles;
    uint64_t vblanks;
    uint32_t state;
    uint32_t pc;
};

uint32_t result(const BootRun& r, uint32_t off) {
    uint32_t v;
    std::memcpy(&v, r.ram.data() + (BOOT_RESULTS & 0x1FFFFF) + off, 4);
    return v;
}

BootRun boot() {
    reset_machine();
    cpu_state& cpu = machine.cpu;
    load_bios_image((std::string(VT_GUEST_DIR) + "/bootrom.rom").c_str());
    cpu_state_enter_reset(&cpu);
    sched_run(&cpu);
    return {std::vector<uint8_t>(mem_ram(), mem_ram() + mem_ram_size()), sched_now(), vblank_count(),
            sched_run_state(), cpu.pc};
}

TEST(BootRom, CountsItsFramesOfVblanksAndEndsAtPcZero) {
    const BootRun a = boot();
    EXPECT_EQ(a.state, uint32_t(SCHED_COMPLETED));
    EXPECT_EQ(a.pc, 0u);
    EXPECT_EQ(result(a, BOOT_MAGIC_OFF), uint32_t(BOOT_MAGIC));
    EXPECT_EQ(result(a, BOOT_DONE_OFF), 1u);
    EXPECT_EQ(result(a, BOOT_VBLANKS_OFF), uint32_t(BOOT_FRAMES));
    EXPECT_EQ(a.vblanks, uint64_t(BOOT_FRAMES)) << "every vblank raised was delivered and counted once";
    // A vblank ends each frame: the last one comes at exactly N frames, and the handler and
    // the body's end take a few hundred cycles after it.
    EXPECT_GE(a.cycles, uint64_t(BOOT_FRAMES) * VBLANK_CYCLES_NTSC);
    EXPECT_LT(a.cycles, uint64_t(BOOT_FRAMES) * VBLANK_CYCLES_NTSC + 4096);
    // Root counter 2 counts the system clock to its target and interrupts each time.
    const uint32_t timers = result(a, BOOT_TIMERS_OFF);
    EXPECT_GE(timers, uint32_t(a.cycles / BOOT_TIMER_TARGET) - 2);
    EXPECT_LE(timers, uint32_t(a.cycles / BOOT_TIMER_TARGET) + 1);
    EXPECT_GT(result(a, BOOT_LOOPS_OFF), 1000u) << "the body ran between the interrupts";
    EXPECT_GT(interp_get_counters().insns_run, 10000u);
    EXPECT_EQ(irq_in_handler(), 0);

    const BootRun b = boot();
    EXPECT_EQ(b.cycles, a.cycles);
    EXPECT_TRUE(a.ram == b.ram) << "two runs leave identical RAM";
}

}  // namespace
