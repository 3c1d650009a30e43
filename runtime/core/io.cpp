// Placeholder I/O routing: devices can register; every access reads 0.
#include "core/io.h"

namespace {

io_device_ops devices[IO_DEV_COUNT];

}  // namespace

extern "C" {

void io_register_device(io_device dev, const io_device_ops* ops) {
    devices[dev] = ops ? *ops : io_device_ops{};
}

uint32_t io_read8(uint32_t) { return 0; }
uint32_t io_read16(uint32_t) { return 0; }
uint32_t io_read32(uint32_t) { return 0; }
void io_write8(uint32_t, uint32_t) {}
void io_write16(uint32_t, uint32_t) {}
void io_write32(uint32_t, uint32_t) {}

}  // extern "C"
