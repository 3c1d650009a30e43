// What the in-game menu's key handler and status line call, alone in their file so that
// the menu's tests can put in their own.
#include "game/capsule/capsule_state.h"
#include "game/neighbours/menu_neighbours.h"

namespace vantorque::capsule {

bool on_mark_key(bool repeat) { return mark_key(repeat) != 0; }
void on_capsule_key(bool repeat, bool ctrl, bool shift) { capsule_key(repeat, ctrl, shift); }
bool state_load_pending() { return state().redirected; }
const char* status_text() { return shown_status(); }

}  // namespace vantorque::capsule
