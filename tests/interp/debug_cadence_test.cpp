// Pending debug commands are served while one interpreter run goes on, every 4096 of its
// instructions, and not by the number of runs.
#include <gtest/gtest.h>

#include <cstring>

#include "core/bus/code_pages.h"
#include "core/bus/mem.h"
#include "core/interp/interp.h"
#include "core/interp/interp_entry.h"
#include "core/time/debug_poll.h"
#include "machine.h"

using namespace interp_test;

namespace {

constexpr uint32_t kRam = 0x80100000;
constexpr uint16_t kLoops = 5000;  // 10002 instructions in one run, stepped
int polls;

// li t1, n; 1: addiu t1, -1; bne t1, zero, 1b; nop; jr zero; nop
void put_loop(uint32_t pc, uint16_t n) {
    const uint32_t words[] = {0x24090000u | n, 0x2529FFFF, 0x1520FFFE, 0, 0x00000008, 0};
    const uint32_t p = pc & 0x1FFFFFFF;
    uint8_t* at = p >= 0x1FC00000 ? mem_bios() + (p - 0x1FC00000) : mem_ram() + p;
    std::memcpy(at, words, sizeof words);
    if (p < 0x800000) mem_mark_pages_dirty(p, sizeof words);
}

class DebugCadence : public InterpTest {
protected:
    void SetUp() override {
        InterpTest::SetUp();
        polls = 0;
        debug_poll_install([] { ++polls; });
    }
    void TearDown() override { debug_poll_install(nullptr); }
};

TEST_F(DebugCadence, ALongRunServesEvery4096Instructions) {
    struct Case {
        const char* name;
        uint32_t pc;
        bool every_step;  // each instruction taken one by one (ROM code is)
    } const cases[] = {
        {"ROM code", kRomCopy, true},
        {"RAM code in plain runs", kRam, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_machine();
        polls = 0;
        put_loop(c.pc, kLoops);
        cpu.pc = 0;
        ASSERT_EQ(interpret_at(&cpu, c.pc, 0), 1);
        ASSERT_EQ(cpu.pc, 0u) << "one run to its end";
        // The run's own count (delay slots aside): li, then addiu and bne each pass.
        const InterpBlockProfile* run = interp_profile_find(c.pc & 0x1FFFFFFF);
        ASSERT_NE(run, nullptr);
        const int due = int(run->insns / 4096);
        if (c.every_step) {
            EXPECT_EQ(run->insns, 2u * kLoops + 2);
            EXPECT_EQ(polls, due);
        } else {
            // Plain runs take the loop's branches themselves: a serve waits for their return.
            EXPECT_LE(polls, due);
        }
    }
}

TEST_F(DebugCadence, ManyShortRunsServeNothing) {
    put_loop(kRam, 1);
    for (int i = 0; i < 5000; ++i) {
        cpu.pc = 0;
        ASSERT_EQ(interpret_at(&cpu, kRam, 0), 1);
    }
    EXPECT_GE(interp_get_counters().blocks_run, 5000u);
    EXPECT_EQ(polls, 0);
}

}  // namespace
