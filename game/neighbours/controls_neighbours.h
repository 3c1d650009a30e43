/* What the controls call of the features beside them: the selection wheel, the game menus'
 * pointer, and the number keys. Those not built yet are weak and neutral in
 * controls_neutral.cpp. */
#ifndef VANTORQUE_GAME_NEIGHBOURS_CONTROLS_NEIGHBOURS_H
#define VANTORQUE_GAME_NEIGHBOURS_CONTROLS_NEIGHBOURS_H
#include <cstdint>

namespace vantorque {
namespace menu_mouse {
bool menu_wants_pointer();
}  // namespace menu_mouse
namespace controls {
void number_keys_step(const uint8_t* keys, int key_count, bool focused);
}  // namespace controls
}  // namespace vantorque

#endif
