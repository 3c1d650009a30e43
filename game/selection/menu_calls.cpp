// What the in-game settings menu asks of the wheel; a file of its own so that a test with
// its own forms of these links without the wheel's.
#include "game/selection/selection.h"

namespace vantorque::selection {

bool wheel_open() { return wheel_state().kind != kClosed; }

void cancel_wheel() {
    if (wheel_open()) close_wheel(0);
    else clear_ready();
}

void set_stick_axis(int axis, int value) { set_wheel_axis(axis, value); }

}  // namespace vantorque::selection
