// Helpers of the section tests: runtime sections read straight from TOML text,
// and encoders of the guest instruction words the site tables check.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "config/game/runtime_defaults.h"
#include "game_toml_fixture.h"

namespace section_test {

using game_toml_test::kMissingKey;
using game_toml_test::kTypeError;

// Gives relative paths a known base: "cards" is expected back as /projects/vt/cards.
inline const std::filesystem::path kProjectDir = "/projects/vt";

// Out of line: the parser's instantiation would cost every section test's unit.
toml::value parse_toml(const std::string& text);

// Starts from a new record on each call and catches nothing, so a refused text leaves here as an
// exception.
inline runtime_defaults runtime_of(const std::string& text) {
    runtime_defaults rt;
    parse_game_config_sections(rt, parse_toml(text), kProjectDir);
    return rt;
}

// "" when the runtime sections read, else the message (or kTypeError / kMissingKey).
inline std::string runtime_outcome(const std::string& text) {
    return game_toml_test::outcome_of([&] { runtime_of(text); });
}

struct TextCase {
    const char* name;
    std::string text;
    std::string expected;  // "" reads
};

// EXPECT lets the remaining rows run after a failure, and the trace names the row that failed.
inline void expect_runtime_outcomes(std::initializer_list<TextCase> cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(runtime_outcome(c.text), c.expected);
    }
}

// Pads to eight digits, so 0x1F00 gives 0x00001F00. That is ten characters and a terminator, well
// within the buffer.
inline std::string hex(std::uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08X", v);
    return buf;
}

// R3000A words.
inline std::uint32_t r_type(std::uint32_t rs, std::uint32_t rt, std::uint32_t rd, std::uint32_t funct,
                            std::uint32_t shamt = 0) {
    // The opcode bits stay 0. Fields aren't masked, so a register above 31 would spill into its
    // neighbour.
    return rs << 21 | rt << 16 | rd << 11 | shamt << 6 | funct;
}
inline std::uint32_t i_type(std::uint32_t op, std::uint32_t rs, std::uint32_t rt, std::uint32_t imm) {
    // The mask keeps a negative immediate out of the upper half: addiu(2, 0, -1) gives 0x2402FFFF.
    return op << 26 | rs << 21 | rt << 16 | (imm & 0xFFFFu);
}
// The underscore is needed because and is an operator token in C++. Arguments follow assembly
// order, destination first, and are reordered for r_type.
inline std::uint32_t and_(std::uint32_t rd, std::uint32_t rs, std::uint32_t rt) { return r_type(rs, rt, rd, 0x24); }
inline std::uint32_t slt(std::uint32_t rd, std::uint32_t rs, std::uint32_t rt) { return r_type(rs, rt, rd, 42); }
inline std::uint32_t sltu(std::uint32_t rd, std::uint32_t rs, std::uint32_t rt) { return r_type(rs, rt, rd, 43); }
// The offset of 8 counts words from the delay slot, so the target is 36 bytes past the branch.
inline std::uint32_t beq(std::uint32_t rs, std::uint32_t rt) { return i_type(4, rs, rt, 8); }
inline std::uint32_t bne(std::uint32_t rs, std::uint32_t rt) { return i_type(5, rs, rt, 8); }
// Opcode 1 is shared by several branches; 0 in the rt field selects BLTZ.
inline std::uint32_t bltz(std::uint32_t rs) { return i_type(1, rs, 0, 8); }
inline std::uint32_t addiu(std::uint32_t rt, std::uint32_t rs, std::int32_t imm) {
    return i_type(9, rs, rt, static_cast<std::uint32_t>(imm));
}
inline std::uint32_t addi(std::uint32_t rt, std::uint32_t rs, std::int32_t imm) {
    return i_type(8, rs, rt, static_cast<std::uint32_t>(imm));
}
inline std::uint32_t ori(std::uint32_t rt, std::uint32_t rs, std::uint32_t imm) { return i_type(13, rs, rt, imm); }
inline std::uint32_t lui(std::uint32_t rt, std::uint32_t imm) { return i_type(15, 0, rt, imm); }
inline std::uint32_t slti(std::uint32_t rt, std::uint32_t rs, std::int32_t imm) {
    return i_type(10, rs, rt, static_cast<std::uint32_t>(imm));
}

}  // namespace section_test
