// The controls' neighbours until their features land: no menu pointer.
#include "game/neighbours/controls_neighbours.h"

#define VT_NEUTRAL __attribute__((weak))

namespace vantorque {
VT_NEUTRAL bool menu_mouse::menu_wants_pointer() { return false; }
}  // namespace vantorque
