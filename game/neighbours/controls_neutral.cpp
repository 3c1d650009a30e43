// The controls' neighbours until their features land: nothing recorded or replayed, no
// menu pointer.
#include "game/neighbours/controls_neighbours.h"

#define VT_NEUTRAL __attribute__((weak))

namespace vantorque {
VT_NEUTRAL void capsule::note_guest_write(uint32_t, uint32_t) {}
VT_NEUTRAL void capsule::note_fine_yaw(double) {}
VT_NEUTRAL bool capsule::replayed_fine_yaw(double*) { return false; }
VT_NEUTRAL void capsule::note_pitch(double) {}
VT_NEUTRAL bool capsule::replayed_pitch(double*) { return false; }
VT_NEUTRAL bool menu_mouse::menu_wants_pointer() { return false; }
}  // namespace vantorque
