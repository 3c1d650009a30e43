// The settings menu's neighbours until their features land: no save-state screen,
// front-end pointer or achievements overlay.
#include "game/neighbours/menu_neighbours.h"

#define VT_NEUTRAL __attribute__((weak))

namespace vantorque {
VT_NEUTRAL bool state_screen::handle_event(const void*) { return false; }
VT_NEUTRAL bool state_screen::screen_active() { return false; }
VT_NEUTRAL bool state_screen::overlay_active() { return false; }
VT_NEUTRAL bool state_screen::capturing_picture() { return false; }
VT_NEUTRAL void state_screen::draw_frame(int, int) {}
VT_NEUTRAL void state_screen::draw_strokes_under_menu(int, int) {}
VT_NEUTRAL void menu_mouse::note_host_input() {}
VT_NEUTRAL void menu_mouse::escape_already_held() {}
VT_NEUTRAL bool menu_mouse::pointer_menu_live() { return false; }
VT_NEUTRAL bool achievements::overlay_busy() { return false; }
VT_NEUTRAL void achievements::draw_overlay(int, int) {}
VT_NEUTRAL void achievements::release_overlay() {}
}  // namespace vantorque
