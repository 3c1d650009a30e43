// Before the game reads pad 1 this frame: the port word and sticks the host has just set
// are kept for the wheel, and the shoulders (or, with a wheel open, everything) held back.
#include "game/controls/host.h"
#include "game/selection/selection.h"

namespace vantorque::selection {

void wheel_pre_step() {
    PadSnapshot& snap = snapshot();
    if (!wheels_on() || !overlay_available() || !wheel_allowed()) {
        snap.taken = false;
        return;
    }
    controls::Host& h = controls::host();
    snap.taken = true;
    snap.buttons = h.port_word();
    h.port_sticks(snap.sticks);
    if (wheel_state().kind == kClosed) {
        snap.expected_port_word = uint16_t(snap.buttons | 0x0C00u);
        h.release_buttons(kL1 | kR1);
    } else {
        static constexpr uint8_t centred[4] = {128, 128, 128, 128};
        snap.expected_port_word = 0xFFFF;
        h.override_buttons(0xFFFF);
        h.override_axes(centred);
    }
}

}  // namespace vantorque::selection
