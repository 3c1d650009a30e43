/* The controls' one record: the switches the settings set, the capture state machine's
 * flags, the key and second-input tables, the yaw and pitch carried between frames and the
 * events log's statistics. Everything runs on the main thread; the fields are plain. */
#ifndef VANTORQUE_GAME_CONTROLS_CONTROLS_STATE_H
#define VANTORQUE_GAME_CONTROLS_CONTROLS_STATE_H
#include <cstdint>
#include <cstdio>

namespace vantorque::controls {

inline constexpr uint32_t kYawAddress = 0x80077624u;  // one byte, 256 steps a turn
inline constexpr uint32_t kPauseAddress = 0x8007145Cu;
inline constexpr uint32_t kModeAddress = 0x800716F0u;
inline constexpr double kPitchLimit = 22.0;
inline constexpr int kPadActions = 24;
inline constexpr int kNumberKeys = 30;

struct PadLookSettings {
    int32_t stick_layout = 1;
    int32_t look_speed = 100;
    int32_t look_dead_zone = 20;
    bool invert_look = false;
    bool analog_movement = true;
    bool vibration = false;
};

struct ControlsState {
    bool active = false;
    bool mouse_aim = false;
    bool vertical_look = false;
    bool modern_controls = false;
    bool number_keys = false;
    bool high_precision_camera = false;
    bool settings_file_read = false;
    bool captured = false;
    bool released_by_player = false;
    bool click_guard = false;
    bool left_held = false, middle_held = false, escape_held = false;
    int32_t number_key_codes[kNumberKeys] = {};
    bool number_key_down[kNumberKeys] = {};
    bool number_key_active[kNumberKeys] = {};
    int32_t modern_second_inputs[kPadActions] = {};
    int32_t classic_second_inputs[kPadActions] = {};
    int32_t pending_weapon_slot = -1, pending_psionic_slot = -1;
    bool psionic_keys_use = false;
    int32_t psionic_use_target = -1;
    uint32_t psionic_use_wait = 0, psionic_use_presses = 0;
    PadLookSettings pad_look;
    uint32_t move_stick_word = 0;
    bool capsule_replay = false;
    bool invert_horizontal = false, invert_vertical = false;
    bool auto_aim = false;
    bool camera_live = false;
    uint32_t last_camera_count = 0;
    uint32_t camera_stall_frames = 0x100000;
    double horizontal_sensitivity = 0.08, vertical_sensitivity = 0.08;
    bool shared_vertical_speed = true;
    double yaw_residual = 0, previous_yaw_residual = 0;
    double look_pitch = 0;
    double late_mouse_x = 0;
    bool wheel_was_open = false;
    uint64_t last_read_counter = 0;
    uint64_t late_reads = 0, late_after_ticks = 0, late_pump_ticks = 0;
    double late_mouse_y = 0;
    uint64_t frame_count = 0;
    uint64_t motion_samples = 0;
    double mouse_x_sum = 0, mouse_y_sum = 0;
    int64_t yaw_steps = 0;
    double pitch_delta = 0;
    uint16_t modern_press_mask = 0;
    std::FILE* log_file = nullptr;
    bool menu_pointer_mode = false;
    bool crosshair_shown = false;
    bool ready_logged = false;
};

ControlsState& state();
/* A fresh record with the default tables (run before main; tests call it to start over,
 * the log closed first). */
void construct_state();
/* The environment's switches over the fresh record. */
void read_switches();

}  // namespace vantorque::controls

#endif
