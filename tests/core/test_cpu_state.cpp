// The CPU context as start-up builds it.
#include <cstring>

#include "bus_fixture.h"
#include "core/bus/irq.h"
#include "core/bus/mem.h"

using namespace core_test;

TEST_F(BusTest, FreshContextIsZeroButResetVectorSrPendingRegisterAndLzcr) {
    cpu_state cpu;
    // The filler makes a field that the set-up leaves untouched show up as 0xA5 bytes.
    std::memset(&cpu, 0xA5, sizeof cpu);
    cpu_state_init(&cpu);
    cpu_state_enter_reset(&cpu);
    EXPECT_EQ(cpu.pc, 0xBFC00000u);
    EXPECT_EQ(cpu.cop0[COP0_SR], 0x00400000u);
    EXPECT_EQ(cpu.pending_reg, 32);
    EXPECT_EQ(cpu.gte_data[31], 32u) << "the GTE's LZCR of LZCS 0, the file canonical";
    EXPECT_EQ(cpu.read32, &mem_read32);
    EXPECT_EQ(cpu.write32, &mem_write32);
    EXPECT_EQ(cpu.read16, &mem_read16);
    EXPECT_EQ(cpu.write16, &mem_write16);
    EXPECT_EQ(cpu.read8, &mem_read8);
    EXPECT_EQ(cpu.write8, &mem_write8);

    cpu_state want;
    std::memset(&want, 0, sizeof want);
    want.pc = cpu.pc;
    want.cop0[COP0_SR] = cpu.cop0[COP0_SR];
    want.pending_reg = 32;
    want.gte_data[31] = 32;
    // Copies six pointers starting at read32, so the callbacks must stay next to one another in
    // cpu_state. The memcmp below covers padding too, which is why want is cleared with memset
    // first.
    std::memcpy(&want.read32, &cpu.read32, 6 * sizeof(void*));
    EXPECT_EQ(std::memcmp(&cpu, &want, sizeof cpu), 0) << "every other byte is zero";
}

// The bus reads SR from this context and writes Cause into it, with no copying step between. The
// context is a local; TearDown drops both pointers through reset_bus.
TEST_F(BusTest, AttachedContextSharesSrAndCause) {
    cpu_state cpu;
    cpu_state_init(&cpu);
    cpu_state_attach(&cpu);
    cpu.cop0[COP0_SR] = 0x10000;
    EXPECT_EQ(mem_sr_value(), 0x10000u);
    cpu.cop0[COP0_SR] = 0;
    irq_raise(IRQ_TIMER1, 0);
    mem_write32(0x1F801074, 1u << IRQ_TIMER1);
    EXPECT_EQ(cpu.cop0[COP0_CAUSE], 0x400u);
    // Writing 0 acknowledges the pending line, and the Cause bit must fall with it.
    mem_write32(0x1F801070, 0);
    EXPECT_EQ(cpu.cop0[COP0_CAUSE], 0u);
}
