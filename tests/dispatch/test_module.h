// A hand-written guest module: native functions that keep the generated-code contract
// (pc 0 = top, resume labels through stubs, calls and returns through the dispatcher),
// its sorted BIOS table and a descriptor, and a fresh machine for every test.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/cpu/cpu_state.h"
#include "core/dispatch/backend.h"

namespace dispatch_test {

// Guest addresses of the module's functions (KSEG0; their keys are the physical ones).
enum : uint32_t {
    kVectorFn = 0x80000080,  // exception vector (RAM key 0x80)
    kKernelFn = 0x80000540,  // kernel window function
    kLeaf = 0x80005000,
    kCaller = 0x80005100,
    kCallerLabel = 0x80005110,
    kSpChanger = 0x80005200,
    kReturnTarget = 0x80005300,
    kNestOuter = 0x80005400,
    kNestOuterReturn = 0x80005410,
    kWrongReturn = 0x80005500,
    kAfterWrong = 0x80005600,
    kNestMid = 0x80005700,
    kNestMidReturn = 0x80005710,
    kThreadA = 0x80007000,
    kThreadASyscall = 0x80007008,
    kThreadALabel = 0x80007010,
    kThreadB = 0x80008000,
    kChain = 0x80009000,
    kRestarter = 0x8000A000,
    kRestartTarget = 0x8000A100,
    kExiter = 0x8000B000,
    kIrqHandler = 0x80005800,  // switches the kernel's thread to B and leaves
    kIrqThread = 0x80005900,   // takes an interrupt at a checkpoint
    kRomReset = 0xBFC00000,
    kShellRom = 0xBFC0A500,
};

// Guest kernel tables seeded in RAM.
enum : uint32_t { kPcb = 0x10000, kTcbTable = 0x10100, kTcbA = kTcbTable, kTcbB = kTcbTable + 192 };

// What the module's functions did, one letter each.
std::string trace();
// Knobs some functions read.
extern uint32_t new_sp, ra_after, restore_sp, wrong_ra, nest_target, restart_to, checkpoint_target;
extern bool b_exits;  // thread B asks the run to end

extern const bios_descriptor test_descriptor;
extern const bios_backend test_backend;

// The TCB words: table of `count` TCBs, `current` as the running one.
void seed_threads(uint32_t count, uint32_t current);
void seed_tcb(uint32_t tcb, uint32_t status, uint32_t resume_pc, uint32_t saved_sr = 0);

struct Machine {
    cpu_state cpu;
};
extern Machine machine;

// Puts "jr ra; nop" at pc (a RAM page marked dirty, or the ROM image) so that the
// interpreter runs it and returns; interpreted_at tells how often a block run entered there.
void plant_return(uint32_t pc);
uint64_t interpreted_at(uint32_t pc);

// Power-on for the dispatch tests: RAM cleared, the test backend selected, every hook
// and switch of the dispatch modules back to its start.
void reset_machine();

class DispatchTest : public ::testing::Test {
protected:
    cpu_state& cpu = machine.cpu;
    void SetUp() override { reset_machine(); }
    void TearDown() override { reset_machine(); }
};

}  // namespace dispatch_test
