// Recording forms of the selection wheel's menu calls, the capsule keys and status line
// and the achievements overlay, so the menu's tests see what it asked.
#include "menu_fakes.h"

#include "game/neighbours/menu_neighbours.h"
#include "game/neighbours/neighbours.h"
#include "game/selection/selection.h"

MenuFakes menu_fakes;

namespace vantorque {
bool selection::wheel_open() { return menu_fakes.wheel_open; }
void selection::cancel_wheel() {
    ++menu_fakes.wheel_cancels;
    menu_fakes.wheel_open = false;
}
void selection::set_stick_axis(int axis, int value) {
    menu_fakes.stick_axis = axis;
    menu_fakes.stick_value = value;
}
bool capsule::on_mark_key(bool) {
    ++menu_fakes.mark_keys;
    return menu_fakes.mark_key_taken;
}
void capsule::on_capsule_key(bool repeat, bool ctrl, bool shift) {
    menu_fakes.capsule_key = std::string(repeat ? "1" : "0") + (ctrl ? "1" : "0") + (shift ? "1" : "0");
}
bool capsule::state_load_pending() { return menu_fakes.state_load_pending; }
const char* capsule::status_text() { return menu_fakes.status; }
bool achievements::overlay_busy() { return menu_fakes.achievements_busy; }
}  // namespace vantorque
