/*
 * Keeps one static copy each of the input flags, self-check hooks, Start diagnostics and device
 * operations, and hands out pointers to them. Callers read and write through those pointers, so a
 * replaced device operation applies from the next call made through the table. A reset rewrites
 * the contents in place, which keeps pointers already handed out usable.
 */
#include "devices/input/host_input_flags.h"

#include "platform/sdl/sdl_joysticks.h"

#include "platform/sdl/sdl_window.h"

namespace {

void* open_haptic(platform_sdl_gamepad* pad) { return platform_sdl_haptic_open_gamepad(pad); }
platform_sdl_haptic* h(void* d) { return static_cast<platform_sdl_haptic*>(d); }

// The captureless lambdas convert to the table's plain function pointers and cast the void* back
// through h(), so a device handle must come from the same table's haptic_open.
host_input_device_ops sdl_ops() {
    host_input_device_ops o{};
    o.ticks = platform_sdl_ticks_ms;
    o.key_state = platform_sdl_keyboard_state;
    o.rumble = platform_sdl_gamepad_rumble;
    o.error = platform_sdl_error;
    o.haptic_open = open_haptic;
    o.haptic_features = [](void* d) { return platform_sdl_haptic_features(h(d)); };
    o.haptic_create = [](void* d, const platform_sdl_haptic_effect* e) { return platform_sdl_haptic_create(h(d), e); };
    o.haptic_update = [](void* d, int id, const platform_sdl_haptic_effect* e) {
        return platform_sdl_haptic_update(h(d), id, e);
    };
    o.haptic_run = [](void* d, int id) { return platform_sdl_haptic_run(h(d), id); };
    o.haptic_stop = [](void* d, int id) { return platform_sdl_haptic_stop(h(d), id); };
    o.haptic_stop_all = [](void* d) { platform_sdl_haptic_stop_all(h(d)); };
    o.haptic_close = [](void* d) { platform_sdl_haptic_close(h(d)); };
    return o;
}

host_input_flags flags{};
host_pad_start_diag start_diag;
host_selfcheck_pad_hooks hooks{};
host_input_device_ops ops = sdl_ops();

}  // namespace

host_input_flags* host_input_flags_record(void) { return &flags; }
host_selfcheck_pad_hooks* host_selfcheck_pad_hooks_record(void) { return &hooks; }
host_input_device_ops* host_input_device_ops_record(void) { return &ops; }
host_pad_start_diag* host_pad_start_diag_record(void) { return &start_diag; }

void host_input_flags_reset(void) {
    flags = host_input_flags{};
    hooks = host_selfcheck_pad_hooks{};
    start_diag = host_pad_start_diag{};
    ops = sdl_ops();
}

void host_set_sticks_analog_only(int flag) { flags.stick_buttons_off = flag ? 1 : 0; }

// The clock is read through the ops table, so a replaced ticks function governs both deadlines: at
// 1000 ms they become 1090 and 1700.
void host_input_arm_suppression(void) {
    const uint32_t now = ops.ticks();
    flags.suppress_soft = now + 90;
    flags.suppress_hard = now + 700;
    // 0 means not armed; a deadline that wraps to 0 is moved on by one.
    if (flags.suppress_hard == 0) flags.suppress_hard = 1;
}
