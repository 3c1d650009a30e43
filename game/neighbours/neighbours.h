/* What the game layer's entries fan out to: the features of the layer and of the
 * subsystems beside it (settings menu, language discs, capsules). Each is
 * defined weak and neutral in neutral.cpp until its feature defines it. */
#ifndef VANTORQUE_GAME_NEIGHBOURS_H
#define VANTORQUE_GAME_NEIGHBOURS_H
#include <cstddef>
#include <cstdint>
#include <string>

struct user_settings;

extern "C" {
/* The render thread's next frame boundary starts or stops it. */
void render_thread_set_wanted(int wanted);
void gl_renderer_set_downscale_averaging(int on);
void gl_renderer_set_edge_smoothing(int on);
void render_arena_reset(void);
void mover_reset(void);
void mover_restore_words(void);
void vantorque_state_screen_saved(const char* path, int ok);
}

namespace vantorque {
namespace retail_options { void forget_game_values(); }
namespace controls {
void apply_pad_look_settings(const user_settings& settings);
/* The weapon and psionic key table, handed on to the number keys. */
void apply_key_table(const user_settings& settings);
/* The pad actions' second inputs, with and without the mouse defaults. */
void apply_second_inputs(const user_settings& settings);
void set_move_stick_word(uint32_t word);
void clear_pending_selections();
/* The controls' switches as they run (neutral: the controls are off). */
bool mouse_aim_on();
bool vertical_look_on();
bool shared_vertical_speed();
bool crosshair_on();
bool number_keys_on();
/* Once a rendered frame, before the camera reads the pitch (neutral: nothing). */
void look_update();
}  // namespace controls
namespace menu_mouse {
/* The menu pointer in use (neutral: idle). */
bool pointer_active();
}  // namespace menu_mouse
namespace gamepad {
void rumble_reset();
void rumble_step();
}  // namespace gamepad
namespace ddgi {
void reset_after_load();
void poll_button();
}  // namespace ddgi
namespace vertical_camera {
void note_state_loaded();
bool save_must_wait();
void before_state_save();
}  // namespace vertical_camera
namespace name_entry {
bool key_event(int scancode, int32_t keycode, bool down, bool plain);
void filter_key_state(const uint8_t* in, uint8_t* out, int count);
void reset_after_load();
bool takes_text_keys();
bool key_held_back(int scancode);
}  // namespace name_entry
namespace melee_choice { void reset(); }
namespace stock_frames {
void reset_after_load();
bool save_must_wait();
void before_save();
}  // namespace stock_frames
namespace countdown_line {
void reset_after_load();
bool save_must_wait();
}  // namespace countdown_line
namespace language {
/* Remembered when none was chosen yet and the path is not empty. */
void choose_disc(const std::string& path);
/* The active language disc's language ("French", "German", "Japanese"), empty when none. */
std::string current_language();
/* The language disc's string for a US text, copied with its 0 byte when it fits. */
bool lookup_string(const char* us_text, char* out, size_t size);
}  // namespace language
namespace menu {
/* The in-game menu's record of the last input: true after a gamepad's, with its id. */
bool last_input_gamepad(int* gamepad_id);
}  // namespace menu
void set_movie_fill(bool on);
void set_movie_filter(bool on);
namespace dynamic_resolution {
void set_enabled(bool on);
bool set_scale(int32_t scale);
}  // namespace dynamic_resolution
namespace frame_rate { void set_frame_unlock(bool on); }
namespace intro_skip { void set_skip_intro(bool on); }
namespace state_screen {
void state_loaded();
void frame();
}  // namespace state_screen
namespace far_rendering {
void state_loaded();
bool save_must_wait();
void before_state_save();
}  // namespace far_rendering
}  // namespace vantorque

#endif
