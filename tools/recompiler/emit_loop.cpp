#include "emit_loop.h"

#include "mips.h"

namespace recomp {

uint32_t quick_regs(const std::vector<uint32_t>& words) {
    uint32_t regs = 1;  // register 0 read as any other
    for (uint32_t w : words) regs |= touched_regs(w);
    return regs;
}

std::string quick_locals(uint32_t regs) {
    std::string s;
    for (uint32_t r = 0; r < 32; ++r)
        if ((regs >> r) & 1) s += (s.empty() ? "uint32_t " : ", ") + std::string("V") + std::to_string(r) + " = GR[" + std::to_string(r) + "]";
    return s + ((regs & 1) ? "; (void)V0;" : ";");
}

std::string quick_write_back(uint32_t regs) {
    std::string s;
    for (uint32_t r = 1; r < 32; ++r)
        if ((regs >> r) & 1) s += "cpu->r[" + std::to_string(r) + "] = V" + std::to_string(r) + "; ";
    return s;
}

std::string in_locals(const std::string& code) {
    std::string s;
    for (size_t i = 0; i < code.size();) {
        const size_t at = code.find("GR[", i);
        if (at == std::string::npos) return s + code.substr(i);
        const size_t close = code.find(']', at);
        s += code.substr(i, at - i) + "V" + code.substr(at + 3, close - at - 3);
        i = close + 1;
    }
    return s;
}

}  // namespace recomp
