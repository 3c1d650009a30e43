/*
 * Passes the host's frame, key and save-state events on to the game layer's features. A frame runs
 * vantorque_vblank and then vantorque_frame. A save first asks whether it must wait, then has the
 * changed guest words put back, and reports its outcome afterwards. A load is first allowed or
 * refused, and then the features drop what they kept from the play before it. The entries hold no
 * state of their own; they convert between C ints and the features' types.
 */
#include "game/glue/entries.h"

#include "devices/input/host_pad_sample.h"
#include "game/achievements/module.h"
#include "game/capsule/capsule.h"
#include "game/hd/hd_movies.h"
#include "game/lighting/level_read.h"
#include "game/language/timing_hooks.h"
#include "game/neighbours/neighbours.h"
#include "game/selection/selection.h"
#include "state/savestate.h"

namespace v = vantorque;

extern "C" {

void vantorque_vblank(void) {
    v::capsule::vblank();
    // Cleared before the pads are read, so a stick word from the last frame cannot keep the player
    // moving when no new one is made.
    v::controls::set_move_stick_word(0);
}

void vantorque_frame(void) {
    v::capsule::frame();
    v::gamepad::rumble_step();
    v::selection::wheel_pre_step();
    v::ddgi::poll_button();
    v::achievements::frame();
    v::state_screen::frame();
}

int vantorque_fast_forward_key(void) {
    constexpr int kKeyB = 5;
    // The whole "or" is the condition, so either reason alone gives -1.
    return v::name_entry::takes_text_keys() || v::name_entry::key_held_back(kKeyB) ? -1 : kKeyB;
}

int vantorque_key_event(int scancode, int keycode, int down, int plain) {
    return v::name_entry::key_event(scancode, keycode, down != 0, plain != 0) ? 1 : 0;
}

int vantorque_save_must_wait(void) {
    // The first feature that must wait settles the answer and those after it are not asked, so
    // none can count on being called here.
    return v::far_rendering::save_must_wait() || v::vertical_camera::save_must_wait() ||
           v::language::sound_held() || v::stock_frames::save_must_wait() || v::countdown_line::save_must_wait();
}

// Each puts back the guest words its feature changed, so the state holds the game's own.
void vantorque_before_state_save(void) {
    mover_restore_words();
    v::stock_frames::before_save();
    v::far_rendering::before_state_save();
    v::vertical_camera::before_state_save();
}

void vantorque_state_saved(int success) {
    // Both listeners get the same path, whether or not the write succeeded.
    const char* path = savestate_current_path();
    v::achievements::state_saved(path, success != 0);
    vantorque_state_screen_saved(path, success);
}

int vantorque_state_load_allowed(void) { return v::achievements::state_load_allowed(0) ? 1 : 0; }

// The guest's memory is now that of another moment, so values held on the host's side no longer
// belong to it.
void vantorque_state_loaded(void) {
    v::movies::stop_hd_pictures();
    v::retail_options::forget_game_values();
    v::controls::set_move_stick_word(0);
    // A rumble begun before the load would otherwise run on into the loaded game.
    v::gamepad::rumble_reset();
    v::ddgi_level::note_state_loaded();
    v::ddgi::reset_after_load();
    v::vertical_camera::note_state_loaded();
    render_arena_reset();
    v::capsule::state_loaded();
    v::selection::cancel_wheel();
    v::name_entry::reset_after_load();
    v::melee_choice::reset();
    v::controls::clear_pending_selections();
    v::selection::reset_change_notice();
    mover_reset();
    v::stock_frames::reset_after_load();
    v::countdown_line::reset_after_load();
    v::language::clear_sound_hold();
    v::achievements::state_loaded(savestate_current_path());
    v::state_screen::state_loaded();
    v::far_rendering::state_loaded();
}

}  // extern "C"

// The input's key-state seam: keys typed into a name are held back from the game's mapping.
void vantorque_filter_key_state(const uint8_t* in, uint8_t* out, int count) { v::name_entry::filter_key_state(in, out, count); }
