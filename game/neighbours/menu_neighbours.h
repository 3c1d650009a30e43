/* What the in-game settings menu calls of the features beside it: the capsules' keys and
 * status line (game/capsule/menu_calls.cpp), the save-state screen, the front end's menu
 * pointer and the achievements overlay. Those not built yet are weak and neutral in
 * menu_neutral.cpp. */
#ifndef VANTORQUE_GAME_NEIGHBOURS_MENU_NEIGHBOURS_H
#define VANTORQUE_GAME_NEIGHBOURS_MENU_NEIGHBOURS_H
#include <cstdint>

namespace vantorque {
namespace capsule {
/* True when the key was taken (a mark while recording). */
bool on_mark_key(bool repeat);
void on_capsule_key(bool repeat, bool ctrl, bool shift);
/* While a capsule's start state is being loaded (the slots point into it). */
bool state_load_pending();
/* The short status line while it shows, else null. */
const char* status_text();
}  // namespace capsule
namespace state_screen {
/* event: the host's neutral event; true when the screen took it. */
bool handle_event(const void* event);
bool screen_active();
bool overlay_active();
bool capturing_picture();
void draw_frame(int width, int height);
void draw_strokes_under_menu(int width, int height);
}  // namespace state_screen
namespace menu_mouse {
void note_host_input();
/* The game's menus take the Escape the settings menu used as already held. */
void escape_already_held();
bool pointer_menu_live();
}  // namespace menu_mouse
namespace achievements {
bool overlay_busy();
void draw_overlay(int width, int height);
void release_overlay();
}  // namespace achievements
}  // namespace vantorque

#endif
