/* The steps the controls' files share. */
#ifndef VANTORQUE_GAME_CONTROLS_CONTROLS_INTERNAL_H
#define VANTORQUE_GAME_CONTROLS_CONTROLS_INTERNAL_H

namespace vantorque::controls {

inline constexpr int kEscape = 41;  // SDL scancode
inline constexpr int kBackspace = 42;

/* The fine yaw to the GPU, through a capsule's record or replay. */
void hand_fine_yaw(double value);
/* yaw_residual and previous_yaw_residual 0, and the fine yaw 0 handed over. */
void push_fine_yaw();
/* The motion gathered so far dropped. */
void discard_motion();
/* Keys held while a switch changes or a menu closes are no new presses. */
void refresh_number_keys();
/* The current Escape, left and middle states taken as held. */
void take_held_buttons();
void set_capture(bool want, const char* reason);
void settings_changed(const char* event);
void vertical_look_changed(bool was);
void apply_pitch_input(double my, double pad_pitch);
bool menu_pointer_step();

}  // namespace vantorque::controls

#endif
