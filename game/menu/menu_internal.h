// What the menu's files share: the state they change and the steps more than one runs.
#pragma once
#include "game/menu/menu.h"

namespace vantorque::menu {

MenuState& mutable_state();
// Closing, as Escape, the close button, Back and the hint's pad press all close.
void close_menu();
// Dear ImGui's backends and context gone, imgui_ready cleared.
void shutdown_imgui();
void note_gamepad_input(uint32_t gamepad);
void forget_gamepad(uint32_t gamepad);
void note_key_input();

void draw_settings_window();
void draw_options_hint();

// The built-in window icon, a 64 x 64 uncompressed 24-bit BMP.
const unsigned char* icon_bmp();
int icon_bmp_size();

}  // namespace vantorque::menu
