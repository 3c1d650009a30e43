// Executables whose code is built from calls of a routine: each call a unit of 13 filler
// words of its own tag, the word setting the argument register, the jal and its delay slot;
// each function a jr ra and its delay slot, then its units.
#pragma once
#include <cstdint>
#include <vector>

#include "game/language/disc/le_bytes.h"

namespace language_test {

inline constexpr uint32_t kNop = 0;
inline constexpr uint32_t kJrRa = 0x03E00008;

constexpr uint32_t jal(uint32_t routine) { return 0x0C000000 | ((routine >> 2) & 0x03FFFFFF); }
// addiu rt, rs, imm
constexpr uint32_t addiu(uint32_t rt, uint32_t rs, int32_t imm) {
    return 9u << 26 | rs << 21 | rt << 16 | (uint32_t(imm) & 0xFFFF);
}
constexpr uint32_t ori(uint32_t rt, uint32_t rs, uint32_t imm) { return 13u << 26 | rs << 21 | rt << 16 | imm; }
// addu rd, rs, rt
constexpr uint32_t addu(uint32_t rd, uint32_t rs, uint32_t rt) { return rs << 21 | rt << 16 | rd << 11 | 33; }

struct Unit {
    uint32_t tag;     // shapes differ exactly when tags do
    uint32_t setter;  // the word before the jal
};
using Function = std::vector<Unit>;

// The guest address of the jal of unit u, counting units over all functions before it.
constexpr uint32_t call_address(uint32_t functions_before, uint32_t units_before) {
    return 0x80010000u + 4 * (2 * (functions_before + 1) + 16 * units_before + 14);
}

inline void put_unit(std::vector<uint32_t>& code, const Unit& unit, uint32_t routine) {
    for (int k = 0; k < 13; ++k) code.push_back(12u << 26 | (unit.tag % 31 + 1) << 21 | (8 + unit.tag / 31) << 16 | k);
    code.push_back(unit.setter);
    code.push_back(jal(routine));
    code.push_back(kNop);
}

inline std::vector<uint32_t> code_of(const std::vector<Function>& functions, uint32_t routine) {
    std::vector<uint32_t> code;
    for (const Function& f : functions) {
        code.push_back(kJrRa);
        code.push_back(kNop);
        for (const Unit& u : f) put_unit(code, u, routine);
    }
    code.push_back(kJrRa);
    code.push_back(kNop);
    return code;
}

// A PS-X EXE file: a 2048-byte header of zeros, then the words.
inline std::vector<uint8_t> exe_of(const std::vector<uint32_t>& code, size_t least = 0) {
    std::vector<uint8_t> file(2048 + 4 * code.size(), 0);
    for (size_t k = 0; k < code.size(); ++k) vantorque::put_le32(file.data() + 2048 + 4 * k, code[k]);
    if (file.size() < least) file.resize(least, 0);
    return file;
}

}  // namespace language_test
