/* What the controls call of the features beside them: the capsules' record and replay, the
 * selection wheel, the game menus' pointer, and the number keys. Those not built yet are weak
 * and neutral in controls_neutral.cpp. */
#ifndef VANTORQUE_GAME_NEIGHBOURS_CONTROLS_NEIGHBOURS_H
#define VANTORQUE_GAME_NEIGHBOURS_CONTROLS_NEIGHBOURS_H
#include <cstdint>

namespace vantorque {
namespace capsule {
void note_guest_write(uint32_t address, uint32_t value);
void note_fine_yaw(double value);
/* A replay's recorded value over *value; false when nothing replays. */
bool replayed_fine_yaw(double* value);
void note_pitch(double pitch);
bool replayed_pitch(double* pitch);
}  // namespace capsule
namespace menu_mouse {
bool menu_wants_pointer();
}  // namespace menu_mouse
namespace controls {
void number_keys_step(const uint8_t* keys, int key_count, bool focused);
}  // namespace controls
}  // namespace vantorque

#endif
