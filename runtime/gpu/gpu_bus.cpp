// The GPU's two bus registers: 0x1F801810 (GP0 write, GPUREAD read) and 0x1F801814
// (GP1 write, GPUSTAT read).
#include "core/bus/io.h"
#include "gpu/display/gpu_display.h"
#include "gpu/gpu.h"

namespace {

constexpr uint32_t kStatusRegister = 0x4;

uint32_t gpu_io_read(uint32_t addr) {
    return (addr & kStatusRegister) ? gpu_read_status() : gpu_read_data();
}

void gpu_io_write(uint32_t addr, uint32_t value) {
    if (addr & kStatusRegister)
        gpu_gp1_write(value);
    else
        gpu_gp0_write(value);
}

}  // namespace

extern "C" void gpu_register_io(void) {
    io_device_ops ops{};
    ops.read = gpu_io_read;
    ops.write = gpu_io_write;
    ops.set_packet_source = gpu_set_packet_source;
    io_register_device(IO_DEV_GPU, &ops);
}
