// A headless interpreter machine for the precision shadow tests, with the sequences of
// tests/guest/pgxp_cases loaded at 0x80100000, and helpers to seed and read records.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/cpu/cpu_state.h"
#include "devices/gte/pgxp/pgxp_cpu_state.h"

namespace pgxp_test {

constexpr uint32_t kTable = 0x80140000;  // the cases' RAM table
enum : uint32_t { t0 = 8, t1, t2, t3, s0 = 16 };

extern cpu_state cpu;

// Machine reset, every shadow and site list cleared, the CPU-mode shadow on.
void reset_machine();
uint32_t sym(const std::string& name);
// Runs a case to its "jr $zero".
void run_case(const std::string& name);
uint32_t ram_word(uint32_t addr);
void put_ram_word(uint32_t addr, uint32_t value);
uint32_t insn_at(uint32_t addr);

// A current record shadowing `value`.
precise_reg record(uint32_t value, int32_t x, int32_t y, uint16_t flags, uint16_t z = 0);
// Seeds a CPU register and its record.
void seed(uint32_t reg, const precise_reg& r);
const precise_reg& reg_record(uint32_t reg);
// The memory record of a guest word (fails when none).
const precise_reg& word_record(uint32_t addr);
// The identity rotation, H and the screen offsets.
void identity_gte(uint32_t h, int32_t ofx = 160 << 16, int32_t ofy = 120 << 16);

class PgxpTest : public ::testing::Test {
protected:
    void SetUp() override { reset_machine(); }
    void TearDown() override;
};

}  // namespace pgxp_test
