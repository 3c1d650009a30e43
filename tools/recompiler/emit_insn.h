// Translation of single instructions into C statements of the generated code.
#pragma once
#include <cstdint>
#include <string>

namespace recomp {

// An instruction inside a timed run: its step is taken only once the run has left its
// fast form; a load or store leaves it at the record `bail` unless it reaches plain RAM.
struct IrqLoad;
struct RunSite {
    std::string bail;
    const IrqLoad* irq = nullptr;  // the run's timing with this load polling a quiet register
    // In a looping run's quick form (emit_loop): no step, and a load or store off its
    // road takes `leave` (set for those alone).
    bool quick = false;
    std::string leave;
    // A MULT, DIV, MFHI or MFLO: the cycles the run's steps charged up to and with it and
    // the run's (vt_rready, vt_rwait); the delay counter its stall must run down wholly
    // (RunTiming::run_down); and for MFHI and MFLO `bail` is the point after that step.
    uint32_t at = 0, cycles = 0, run_down = 0;
    // MFHI or MFLO ending its run with a load delay counting: its wait and its register
    // come after the run's end (wait_after), the step alone here.
    bool waits_after = false;
    // A GTE read whose wait the run's timing worked out (a command before it in the run):
    // its fast form reads the register alone. -1: it tests the GTE's busy time.
    int gte_wait = -1;
};

// That wait and register write.
std::string wait_after(uint32_t w);

std::string hex(uint32_t v);
std::string reg(uint32_t r);

// The C value expression of a load at pc from the address variable `a` (timing
// included); "" for non-loads.
std::string load_value(uint32_t pc, uint32_t w, const std::string& a, const RunSite* run = nullptr);
// The alignment test of a word or halfword load of BIOS code on the address `a`.
std::string load_check(uint32_t pc, uint32_t w, bool check_align);
// The timing step of the instruction at pc (in a run: only off its fast form).
std::string step(uint32_t pc, uint32_t w, const RunSite* run = nullptr);
// A non-control instruction as statements (timing first); loads assign their register
// at once. System calls and software interrupts that move execution elsewhere return
// to the dispatcher.
std::string simple_insn(uint32_t pc, uint32_t w, bool check_align, const RunSite* run = nullptr);
// The condition of a conditional branch.
std::string branch_cond(uint32_t w);
// The address computation of a load or store.
std::string address_expr(uint32_t w);

}  // namespace recomp
