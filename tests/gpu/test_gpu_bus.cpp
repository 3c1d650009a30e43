// The GPU's registers reached through the I/O routing.
#include "core/bus/io.h"
#include "gp0_fixture.h"

namespace gpu_test {
namespace {

constexpr uint32_t kGp0 = 0x1F801810u, kGp1 = 0x1F801814u;

TEST_F(Gp0Calls, RegistersOnTheBus) {
    gpu_register_io();
    recorded_calls().clear();
    io_write32(kGp0, 0xE6000001);
    EXPECT_EQ(recorded_calls(), std::vector<std::string>{"set_mask 1 0"});
    EXPECT_TRUE(io_read32(kGp1) & (1u << 11));
    EXPECT_EQ(io_read32(kGp1) & 0x1C000000u, 0x14000000u);  // ready for words and DMA, no read

    // A store to GP0 names its source; GP1 0x01 drops a partial command.
    io_write32(kGp0, 0x20000000);
    EXPECT_EQ(gpu_state.cmd_packet_address, kGp0);
    EXPECT_FALSE(gpu_gp0_idle());
    io_write32(kGp1, 0x01000000);
    EXPECT_TRUE(gpu_gp0_idle());

    gpu_state.gpuread_latch = 0x12345678;
    EXPECT_EQ(io_read32(kGp0), 0x12345678u);
    io_register_device(IO_DEV_GPU, nullptr);
}

}  // namespace
}  // namespace gpu_test
