// A looping run's quick form: its passes while the run keeps its fast form with the
// memory test taken once (VT_RUN_MEM), without the steps it skips anyway, with the guest
// registers it touches in C locals (written back once on the way out), RAM reached
// through KSEG0 by a single bound and the passes of a batch charged and counted at once
// on the way out (vt_quick_held). A load or store off that road writes the registers
// back and goes on in the run's own code at that instruction, which takes it as before.
//
// Inside a batch the passes go on in a second copy of the pass (vt_quick_span) with the
// tests of the loads and stores whose addresses follow from a register the pass leaves
// alone or moves by a constant made once for the passes that fit, and those stores'
// counts and last-store marks left until the way out.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace recomp {

struct QuickRun {
    std::string name;                   // the function's
    std::vector<uint32_t> pcs, words;   // the run, its branch back and slot last
    uint32_t charge = 0;                // a pass's end: its charge, move and the room the next needs
};

// Guest registers in C locals Vn: the registers (bits) the words touch, register 0
// among them; the locals' declarations with their values; the write-back of those of
// `regs` but 0 (through cpu->r, which in_locals leaves alone); `code` with its guest
// registers read from and written to the locals.
uint32_t quick_regs(const std::vector<uint32_t>& words);
std::string quick_locals(uint32_t regs);
std::string quick_write_back(uint32_t regs);
std::string in_locals(const std::string& code);

// The quick form's function. `at` gets the pcs of its loads and stores in their order:
// leaving at the k-th, it returns k.
std::string quick_function(const QuickRun& run, std::vector<uint32_t>* at);

}  // namespace recomp
