/*
 * Gives a run a second timing for the case where its last load reaches an I/O register, and writes
 * the C text that chooses between the two. irq_load_of decides while translating, and its result
 * shapes both the load's expression and the run's end. In the generated code these two texts meet
 * only through the flag `si`.
 */
#include "emit_irq_load.h"

#include "emit_insn.h"
#include "mips.h"

namespace recomp {

namespace {

// Points of a run where its fast form can end: loads, stores and register jumps.
bool leaves_fast_form(uint32_t w) { return is_load(w) || op_of(w) >= 40 || is_jump_reg(w); }

// From the I/O base: I_STAT or I_MASK, or a root counter's count (not by bytes).
bool names_quiet_register(uint32_t w) {
    if (!is_load(w) || (op_of(w) & 3) == 2) return false;
    const uint32_t off = w & 0xFFFFu;
    // The mask accepts 0x1070 to 0x1077. The base register is not examined, so a match is only a
    // possibility that the generated load settles.
    return (off & 0xFFF8u) == 0x1070u || ((off == 0x1100u || off == 0x1110u || off == 0x1120u) && (op_of(w) & 3) != 0);
}

}  // namespace

std::optional<IrqLoad> irq_load_of(const std::vector<uint32_t>& words, const RunTiming& ram) {
    size_t i = words.size();
    while (i > 0 && !leaves_fast_form(words[i - 1])) --i;
    if (i == 0 || !names_quiet_register(words[i - 1])) return std::nullopt;
    IrqLoad load;
    load.index = i - 1;
    RunTiming t;
    size_t stop = 0;
    if (!time_run(words, &t, &stop, load.index) || t.end.cycles > ram.end.cycles) return std::nullopt;
    load.cycles = load.index + 1 < t.before.size() ? t.before[load.index + 1].cycles : t.end.cycles;
    load.end = t.end;
    // The end keeps only what follows the load: 12 cycles in all with 7 through the load leave 5.
    load.end.cycles -= load.cycles;
    return load;
}

std::string irq_load_value(const IrqLoad& load, uint32_t pc, uint32_t w, const std::string& a,
                           const std::string& bail) {
    const std::string call = "vt_rload_io(cpu, &sf, &" + std::string(kIrqFlag) + ", &" + bail + ", " +
                             std::to_string(load.cycles) + "u, " + hex(pc) + ", " + a + ", " +
                             std::to_string(rt_of(w)) + ", " + hex(1u << rs_of(w)) + ", ";
    switch (op_of(w)) {
    case 32: return "(uint32_t)(int32_t)(int8_t)" + call + "1)";
    case 36: return call + "1)";
    case 33: return "(uint32_t)(int32_t)(int16_t)" + call + "2)";
    case 37: return call + "2)";
    default: return call + "4)";
    }
}

std::string irq_run_end(const IrqLoad& load, const RunPoint& ram_end, const std::string& bails) {
    return "if (sf) { if (" + std::string(kIrqFlag) + ") { " + run_point_statements(load.end, bails) + " } else { " +
           run_point_statements(ram_end, bails) + " } }";
}

}  // namespace recomp
