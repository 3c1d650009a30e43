// A looping run's quick form: its passes while the run keeps its fast form with the
// memory test taken once (VT_RUN_MEM), without the steps it skips anyway, with the guest
// registers it touches in C locals (written back once on the way out), RAM reached
// through KSEG0 by a single bound and the passes of a batch charged and counted at once
// on the way out (vt_quick_held). A load or store off that road writes the registers
// back and goes on in the run's own code at that instruction, which takes it as before.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace recomp {

// The registers (bits) the words touch, register 0 among them.
uint32_t quick_regs(const std::vector<uint32_t>& words);
// The locals of those registers with their values, and the write-back of all but 0
// (through cpu->r, which in_locals leaves alone).
std::string quick_locals(uint32_t regs);
std::string quick_write_back(uint32_t regs);
// `code` with its guest registers read from and written to the locals.
std::string in_locals(const std::string& code);

}  // namespace recomp
