// A fresh headless machine for the interpreter tests: RAM and clock cleared, the
// interpreted backend selected, the code checks and slice hooks installed, and the
// instruction cases of tests/guest/interp_cases loaded at 0x80100000.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/cpu/cpu_state.h"
#include "core/dispatch/dispatch_hooks.h"
#include "core/dispatch/game_dispatch.h"

namespace interp_test {

constexpr uint32_t kRomVector = 0xBFC00180;
constexpr uint32_t kRomCopy = 0xBFC01000;     // where a case is copied to run as ROM code
constexpr uint32_t kKernelCopy = 0x80004000;  // where a case is copied to run as kernel code

struct Machine {
    cpu_state cpu;
};
extern Machine machine;

void reset_machine();
// Address of a label of the cases image (fails the test when it is missing).
uint32_t sym(const std::string& name);
// Copies a case into the ROM image and returns its ROM address.
uint32_t copy_to_rom(const std::string& name);
// Copies a case into the kernel area of RAM (its page marked as written by the guest)
// and returns its address there.
uint32_t copy_to_kernel(const std::string& name);
// Runs from pc the way the dispatcher would, until the guest returns to PC 0 or the
// interpreter refuses; the last result of interpret_at.
int32_t run(uint32_t pc, int max_entries = 1000);
uint32_t ram_word(uint32_t addr);
void put_ram_word(uint32_t addr, uint32_t value);
// Reads a whole file (empty when it is missing).
std::vector<uint8_t> read_file(const std::string& path);

// For its lifetime the game dispatcher holds compiled game code (one function extent at
// 0x80011000, no rows), as in a build with native game code: clean pages of the compiled
// image window are then the native code's, and the interpreter refuses to enter them.
class CompiledGameCode {
public:
    CompiledGameCode();
    ~CompiledGameCode();
};

// For its lifetime the game dispatcher holds `tables` (kept by the caller), whose code
// counts as unchanged: their functions run natively.
class GameFunctions {
public:
    explicit GameFunctions(const game_tables& tables);
    ~GameFunctions();
    GameFunctions(const GameFunctions&) = delete;
    GameFunctions& operator=(const GameFunctions&) = delete;

private:
    dispatch_hooks saved_;
};

class InterpTest : public ::testing::Test {
protected:
    cpu_state& cpu = machine.cpu;
    void SetUp() override { reset_machine(); }
};

// An interpreter test whose game dispatcher holds `tables` through each test.
class GameCodeTest : public InterpTest {
protected:
    explicit GameCodeTest(const game_tables& tables) : tables_(tables) {}
    void SetUp() override {
        InterpTest::SetUp();
        functions_.emplace(tables_);
    }
    void TearDown() override { functions_.reset(); }

private:
    const game_tables& tables_;
    std::optional<GameFunctions> functions_;
};

}  // namespace interp_test
