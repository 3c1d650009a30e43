// A freshly loaded bus for each test: a synthetic BIOS image, 2 MiB RAM, no hooks,
// no devices, no mod memory.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/cpu/cpu_state.h"

namespace core_test {

// The synthetic BIOS image: word i of the image is bios_word(i * 4).
uint32_t bios_word(uint32_t offset);
// Path of the image file, written once per test program.
const std::string& bios_path();

// Puts every module the bus touches back to its start-up state and loads the image.
void reset_bus();

class BusTest : public ::testing::Test {
protected:
    void SetUp() override { reset_bus(); }
    void TearDown() override { reset_bus(); }
};

uint32_t ram_word(uint32_t offset);
void set_ram_word(uint32_t offset, uint32_t value);

}  // namespace core_test
