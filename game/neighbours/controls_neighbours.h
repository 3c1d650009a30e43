/* What the controls call of the features beside them: the capsules' record and replay, the
 * selection wheel, the game menus' pointer, and the other controls (pad look and bound
 * buttons, number keys). Each is weak and neutral in controls_neutral.cpp until its feature
 * defines it. */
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
namespace selection {
/* Non-zero when the wheel took the input this frame. */
int wheel_step();
}  // namespace selection
namespace menu_mouse {
bool menu_wants_pointer();
}  // namespace menu_mouse
namespace controls {
struct PadLookSettings;
struct PadLookResult {
    uint16_t buttons = 0;
    double yaw = 0, pitch = 0;
    uint32_t move_word = 0;
};
PadLookResult pad_look_step(const PadLookSettings& settings, const int16_t sticks[4], int32_t deadzone, bool live,
                            bool vertical_ready);
void number_keys_step(const uint8_t* keys, int key_count, bool focused);
void press_bound_buttons(const uint8_t* keys, int key_count, uint32_t mouse, uint16_t pad_buttons);
}  // namespace controls
}  // namespace vantorque

#endif
