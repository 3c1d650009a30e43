// Shared helpers for the GTE tests: a register state written through the register
// moves, and expectations read back through them.
#pragma once
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "core/cpu/cpu_state.h"
#include "devices/gte/gte.h"

namespace gte_test {

struct Reg {
    bool ctrl;
    uint32_t index;
    uint32_t value;
};
inline Reg D(uint32_t index, uint32_t value) { return {false, index, value}; }
inline Reg C(uint32_t index, uint32_t value) { return {true, index, value}; }

// s16 pair packed as the GTE keeps it: lo in bits 0-15, hi in bits 16-31.
constexpr uint32_t pair(int32_t lo, int32_t hi) {
    return (uint32_t(uint16_t(int16_t(hi))) << 16) | uint16_t(int16_t(lo));
}
constexpr uint32_t s32(int32_t v) { return uint32_t(v); }

// The register file in its power-on form (cpu_state_init's), the rest zero.
inline cpu_state fresh_cpu() {
    cpu_state cpu{};
    cpu.pending_reg = CPU_NO_REG;
    gte_canonicalize(&cpu);
    return cpu;
}

inline void apply(cpu_state& cpu, const std::vector<Reg>& regs) {
    for (const Reg& r : regs) {
        if (r.ctrl) gte_ctc2(&cpu, r.index, r.value);
        else gte_mtc2(&cpu, r.index, r.value);
    }
}

inline uint32_t read(const cpu_state& cpu, const Reg& r) {
    return r.ctrl ? gte_read_register(&cpu, r.index) : gte_mfc2(&cpu, r.index);
}

inline std::string name_of(const Reg& r) {
    return std::string(r.ctrl ? "ctrl " : "data ") + std::to_string(r.index);
}

// A gtest parameter name from a case's description.
inline std::string case_name(const char* what, size_t index) {
    std::string n;
    for (const char* p = what; *p; ++p) n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return n + "_" + std::to_string(index);
}

// A plain load of every stored word must give what the register read returns.
inline void expect_canonical(const cpu_state& cpu) {
    for (uint32_t i = 0; i < 32; ++i) {
        EXPECT_EQ(cpu.gte_data[i], gte_mfc2(&cpu, i)) << "data " << i << " not canonical";
        EXPECT_EQ(cpu.gte_ctrl[i], gte_read_register(&cpu, i)) << "ctrl " << i << " not canonical";
    }
}

}  // namespace gte_test
