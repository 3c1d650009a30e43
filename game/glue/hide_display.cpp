/*
 * Decides from three guest bytes whether the host hides the display, reading them through function
 * pointers that the C entry fills with the real ones.
 */
#include "game/glue/hide_display.h"

#include "game/glue/wake.h"
#include "mods/guest_memory.h"
#include "mods/hook_dispatch.h"

namespace vantorque::display {
namespace {
constexpr uint32_t kModeByte = 0x800716F0u;
constexpr uint32_t kScreenByte = 0x800715FCu;
constexpr uint32_t kShownByte = 0x80077634u;
}  // namespace

bool hidden(bool awake, const GuestView& guest) {
    // Another disc's bytes at these addresses mean nothing of the kind.
    if (!awake || !guest.entry_reached()) return false;
    // All three must hold: mode 3 and screen 16 with a zero shown byte stay visible.
    return guest.read8(kModeByte) == 3 && guest.read8(kScreenByte) == 16 && guest.read8(kShownByte) != 0;
}

}  // namespace vantorque::display

extern "C" int vantorque_hide_display(void) {
    return vantorque::display::hidden(vantorque::wake::awake(), {mod_game_entry_reached, mod_read8}) ? 1 : 0;
}
