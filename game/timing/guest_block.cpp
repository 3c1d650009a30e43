#include "game/timing/guest_block.h"

#include "core/bus/mem.h"
#include "devices/dma/dma.h"
#include "mods/hook_dispatch.h"

// The range is checked here against RAM itself: the DMA's own rule would fold an address
// outside RAM back into it.
extern "C" int debug_write_guest_block(uint32_t address, const void* buffer, uint32_t length, int32_t tag) {
    if (mod_own_view_active()) return 0;
    if ((address | length) & 3u) return 0;
    if (!length) return 1;
    if (!buffer) return 0;
    const uint32_t physical = address & 0x1FFFFFFFu;
    const uint64_t size = mem_ram_size();
    if (physical >= size || uint64_t(physical) + length > size) return 0;
    return dma_deliver_to_ram(physical, buffer, length, tag);
}
