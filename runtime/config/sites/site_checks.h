/* Instruction fields and the duplicate test shared by the guest-site tables of
 * game.toml. Words are 32-bit MIPS R3000A instructions. */
#ifndef VT_CONFIG_SITE_CHECKS_H
#define VT_CONFIG_SITE_CHECKS_H

#include <algorithm>
#include <cstdint>
#include <vector>

#include "config/value_readers.h"

inline std::uint32_t op_of(std::uint32_t word) { return word >> 26; }
inline std::uint32_t rs_of(std::uint32_t word) { return (word >> 21) & 31u; }
inline std::uint32_t rt_of(std::uint32_t word) { return (word >> 16) & 31u; }
inline std::uint32_t rd_of(std::uint32_t word) { return (word >> 11) & 31u; }
inline std::uint32_t shamt_of(std::uint32_t word) { return (word >> 6) & 31u; }
inline std::uint32_t funct_of(std::uint32_t word) { return word & 63u; }
inline std::uint32_t imm_of(std::uint32_t word) { return word & 0xFFFFu; }

enum : std::uint32_t {
    OP_SPECIAL = 0,
    OP_REGIMM = 1,
    OP_BEQ = 4,
    OP_BNE = 5,
    OP_ADDI = 8,
    OP_ADDIU = 9,
    OP_SLTI = 10,
    OP_SLTIU = 11,
    OP_ORI = 13,
    OP_LUI = 15,
    FUNCT_AND = 0x24,
    FUNCT_SLT = 42,
    FUNCT_SLTU = 43,
};

// SLT or SLTU rd,rs,rt (shamt not examined).
inline bool is_slt_or_sltu(std::uint32_t word) {
    return op_of(word) == OP_SPECIAL && (funct_of(word) == FUNCT_SLT || funct_of(word) == FUNCT_SLTU);
}

inline bool is_register_form(std::uint32_t word, std::uint32_t funct) {
    return op_of(word) == OP_SPECIAL && shamt_of(word) == 0 && funct_of(word) == funct;
}

// Whether an earlier record of a table stands at the same physical address.
template <typename Site>
bool physical_taken(const std::vector<Site>& sites, std::uint32_t address) {
    const std::uint32_t phys = guest_physical(address);
    return std::any_of(sites.begin(), sites.end(), [phys](const Site& s) { return guest_physical(s.address) == phys; });
}

#endif
