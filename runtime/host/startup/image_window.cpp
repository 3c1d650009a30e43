// The compiled image window of the game description, handed to the memory bus: the game
// text's end is the overlay region's floor and its base the text image's low bound, both
// as physical addresses; [runtime] overlay_region_floor replaces the floor (the bus lets
// PSX_OVERLAY_REGION_FLOOR replace it last and prints the line).
#include "config/game/game_config.h"
#include "core/bus/code_pages.h"
#include "host/startup/startup_state.h"

namespace {

constexpr uint32_t kPhysical = 0x1FFFFFFFu;
constexpr uint32_t kKernelEnd = 0x10000u;

}  // namespace

void install_image_window(const game_config* game) {
    if (!game) return;
    const uint32_t end = (game->load_address + game->text_size) & kPhysical;
    const uint32_t base = game->load_address & kPhysical;
    uint32_t floor = end > kKernelEnd ? end : 0;  // 0 keeps the bus's floor
    const uint32_t below = floor ? floor : mem_overlay_region_floor();
    const uint32_t text_lo = base > kKernelEnd && base < below ? base : 0;
    const runtime_defaults& rt = game->runtime;
    if (rt.has_overlay_region_floor && (rt.overlay_region_floor & kPhysical) > 0xFFFFu)
        floor = rt.overlay_region_floor & kPhysical;
    mem_set_image_window(text_lo, floor);
}
