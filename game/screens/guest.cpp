/*
 * Fills the tables through which the screens reach the runtime; guest() hands out a changeable
 * reference, so its entries can be replaced.
 */
#include "game/screens/guest.h"

#include "core/time/sched.h"
#include "devices/gte/gte_services.h"
#include "gpu/display/gpu_display.h"
#include "gpu/gpu.h"
#include "host/host_services.h"
#include "mods/guest_memory.h"
#include "platform/clock.h"

namespace vantorque::screens {
namespace {

uint16_t vram_word(int x, int y) {
    const uint16_t* vram = gpu_vram();
    // Rows are 1024 words long, so (3, 2) is word 2051.
    return vram && x >= 0 && x < 1024 && y >= 0 && y < 512 ? vram[y * 1024 + x] : 0;
}

void display_start(int32_t* x, int32_t* y) {
    GpuDisplayInfo info{};
    gpu_display_info(&info);
    *x = info.start_x;
    *y = info.start_y;
}

}  // namespace

// The shadow pass is the overlay shadow comparison; the GTE already asks for it.
Guest& guest() {
    // The order must follow Guest's fields: read8 and read32 share a type, so a swap would still
    // compile.
    static Guest g{mod_read8,   mod_read32,           mod_write8,    mod_write32,           gte_overlay_in_shadow,
                   sched_now,   platform_monotonic_ns, vram_word,     display_start,         host_display_aspect_get};
    return g;
}

const Registry& hook_registry() {
    static const Registry r{register_pc_hook, register_instruction_hook};
    return r;
}

}  // namespace vantorque::screens
