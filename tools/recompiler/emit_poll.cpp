#include "emit_poll.h"

#include "emit_insn.h"
#include "mips.h"

namespace recomp {

namespace {

// A register's value at a point of a pass: the same at every pass (`same`: one the pass
// never writes, or one it wrote before from such values), a counter stepped once this
// pass, or the value the pass before left (one written later in the pass).
enum class Kind { same, counted, carried };

// The registers an instruction of pure register arithmetic reads (bits), or false for any
// other: loads, stores, the multiplier, coprocessors, and what may trap (ADD, ADDI, SUB).
bool arithmetic_reads(uint32_t w, uint32_t* reads) {
    const uint32_t s = 1u << rs_of(w), t = 1u << rt_of(w);
    switch (op_of(w)) {
    case 0:
        switch (fn_of(w)) {
        case 0: case 2: case 3: *reads = t; return true;
        case 4: case 6: case 7: case 33: case 35: case 36: case 37: case 38: case 39: case 42: case 43:
            *reads = s | t;
            return true;
        default: return false;
        }
    case 9: case 10: case 11: case 12: case 13: case 14: *reads = s; return true;
    case 15: *reads = 0; return true;
    default: return false;
    }
}

// The registers a conditional branch compares (no link: bltzal and bgezal write one).
bool branch_reads(uint32_t w, uint32_t* reads) {
    if (op_of(w) == 1 && rt_of(w) >= 16) return false;
    *reads = (1u << rs_of(w)) | (op_of(w) == 4 || op_of(w) == 5 ? 1u << rt_of(w) : 0);
    return true;
}

// The counter step of w on r, whose value here the pass before left: ADDIU r, r, k, or
// ADDU of r and a register `by` the pass never writes. The step's C value, else "".
std::string counter_step(uint32_t w, uint32_t r, const uint32_t* writes) {
    if (op_of(w) == 9 && rs_of(w) == r && rt_of(w) == r) return hex(simm(w));
    if (op_of(w) != 0 || fn_of(w) != 33 || rd_of(w) != r) return "";
    const uint32_t by = rs_of(w) == r ? rt_of(w) : rt_of(w) == r ? rs_of(w) : r;
    if (by == r || writes[by]) return "";
    return by ? reg(by) : "0u";
}

}  // namespace

std::optional<std::string> poll_passes(const std::vector<uint32_t>& words, size_t load, const std::string& n) {
    const size_t branch = words.size() - 2;
    uint32_t writes[32] = {};
    for (size_t i = 0; i < words.size(); ++i)
        if (i != branch) ++writes[insn_written_reg(words[i])];
    writes[0] = 0;
    Kind kind[32];
    for (uint32_t r = 0; r < 32; ++r) kind[r] = writes[r] ? Kind::carried : Kind::same;
    const auto same = [&](uint32_t regs) {
        for (uint32_t r = 0; r < 32; ++r)
            if (((regs >> r) & 1) && kind[r] != Kind::same) return false;
        return true;
    };
    std::string steps;
    // the branch's condition before its slot, as a pass takes them
    for (size_t i = 0; i < words.size(); ++i) {
        const uint32_t w = words[i];
        uint32_t reads = 0;
        if (i == branch) {
            if (!branch_reads(w, &reads) || !same(reads)) return std::nullopt;
            continue;
        }
        const uint32_t r = insn_written_reg(w);
        if (i == load) {
            // its address the same at every pass
            if (!same(1u << rs_of(w))) return std::nullopt;
        } else if (!arithmetic_reads(w, &reads)) {
            return std::nullopt;
        } else if (!same(reads)) {
            const std::string step = r ? counter_step(w, r, writes) : "";
            // its one write: it reads the value the pass before left
            if (step.empty() || writes[r] != 1) return std::nullopt;
            kind[r] = Kind::counted;
            if (step != "0u") steps += reg(r) + " += " + n + " * " + step + "; ";
            continue;
        }
        if (r) kind[r] = Kind::same;
    }
    return steps;
}

}  // namespace recomp
