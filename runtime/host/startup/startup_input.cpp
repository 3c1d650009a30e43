#include "host/startup/startup_input.h"

#include "devices/input/host_keymap.h"
#include "devices/input/host_pads.h"
#include "devices/input/input_mapping.h"
#include "host/frame/fast_forward.h"
#include "host/frame/pad_hotkeys.h"
#include "platform/sdl/sdl_gamepad.h"

#include <cstdio>

namespace {

// The pad hotkeys from settings.toml [hotkeys] and the game's direct shortcut.
void startup_hotkeys(const startup_state& s) {
    pad_hotkey_record& pads = host_pad_hotkeys();
    const user_settings& u = s.settings;
    pads.bindings[PAD_HOTKEY_REWIND] = validate_pad_hotkey_code(u.rewind_pad, 1272);
    pads.bindings[PAD_HOTKEY_SAVE_STATE_MENU] = validate_pad_hotkey_code(u.save_state_menu_pad, 2040);
    pads.bindings[PAD_HOTKEY_FAST_FORWARD] = validate_pad_hotkey_code(u.fast_forward_pad, 1528);
    pads.bindings[PAD_HOTKEY_FAST_FORWARD_TOGGLE] = validate_pad_hotkey_code(u.fast_forward_toggle_pad, 0);
    fast_forward_state().setting = u.fast_forward_speed;
    fast_forward_state().toggle_mode = u.fast_forward_toggle;
    host_keymap_load_default();
    host_pad_shortcut_reset();
    if (!s.game || s.game->runtime.direct_shortcut.empty()) return;
    parse_pad_hotkey_action(s.game->runtime.direct_shortcut.c_str(), s.game->runtime.direct_shortcut_button.c_str());
    const int action = host_pad_shortcut_action();
    if (action < 0) return;
    pads.direct_mask |= 1u << action;
    pads.bindings[action] = host_pad_shortcut_values()[action];
    if (action == PAD_HOTKEY_REWIND) pads.rewind_direct_allowed = true;
}

}  // namespace

void startup_host_input(const startup_state& s, bool with_window) {
    startup_hotkeys(s);
    host_pad_slot* slots = host_pad_slots();
    for (int k = 0; k < 2; ++k) {
        parse_controller_mode(&slots[k], s.settings.pad_device[k].c_str(), s.settings.pad_mode[k]);
        slots[k].deadzone = s.settings.has_pad_deadzone[k] ? s.settings.pad_deadzone[k] : s.settings.deadzone;
    }
    host_input_plug_ports();
    // A headless run starts no SDL: its pads stay released.
    if (!with_window) return;
    char error[256] = {};
    if (!platform_sdl_gamepad_start(error, sizeof error)) {
        std::fprintf(stderr, "morvelant: no game controllers: %s\n", error);
        return;
    }
    const std::string folder = s.data_dir.string();
    load_input_mapping(folder.c_str());
    host_input_rescan();
}
