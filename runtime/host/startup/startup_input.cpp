#include "host/startup/startup_input.h"

#include "devices/input/host_input_flags.h"
#include "devices/input/host_keymap.h"
#include "devices/input/host_pad_poll.h"
#include "devices/input/host_pads.h"
#include "devices/input/host_rumble.h"
#include "devices/input/input_mapping.h"
#include "devices/input/keybinds.h"
#include "devices/sio/pad.h"
#include "host/frame/fast_forward.h"
#include "host/frame/front_end_state.h"
#include "host/netplay/netplay_config.h"
#include "host/frame/host_frame.h"
#include "host/frame/pad_hotkeys.h"
#include "host/menu/service_table.h"
#include "platform/sdl/sdl_gamepad.h"

#include <cstdio>

namespace {

// The pads, then the Start diagnostics over what the serial port now holds.
void poll_every_frame() {
    host_poll_pads(-1);
    if (netplay_start_bisect_enabled()) {
        const int sio = (sio_pad_buttons(0) & 0x0008u) == 0 ? 1 : 0;
        netplay_start_bisect_log("offline", 0, -1, -1, -1, sio, 0, 0, 0);
    }
    if (!netplay_start_consumer_enabled()) return;
    const uint32_t sim = netplay_start_consumer_next_sim();
    for (int slot = 0; slot < 2; ++slot) netplay_start_consumer_log(sim, slot, sio_pad_buttons(slot));
}

std::string data_folder;
void reload_keybinds() { keybinds_init(data_folder.c_str()); }
void reload_input_mapping(const char*) { host_input_reload(data_folder.c_str()); }

// The host-input switches the settings and the game description decide.
void apply_input_switches(const startup_state& s) {
    host_input_flags& f = *host_input_flags_record();
    // The game layer turns the stick buttons off at program start.
    host_set_sticks_analog_only(1);
    bool ffb = s.game && s.game->runtime.experimental_jogcon_force_feedback;
    if (s.settings.has_jogcon_force_feedback) ffb = s.settings.jogcon_force_feedback;
    f.jogcon_ffb_enabled = ffb ? 1 : 0;
    f.jogcon_ffb_invert = s.game && s.game->runtime.experimental_jogcon_force_feedback_invert ? 1 : 0;
    if (s.game && s.game->runtime.has_anti_deadzone)
        host_input_settings_record()->anti_deadzone = int32_t(s.game->runtime.anti_deadzone);
}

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
    apply_input_switches(s);
    host_input_plug_ports();
    // A headless run starts no SDL: its pads stay released.
    if (!with_window) return;
    host_frame_neighbours n = host_frame_neighbours_in_use();
    if (!n.poll_host_pads) n.poll_host_pads = poll_every_frame;
    if (!n.rumble) n.rumble = host_rumble_update;
    host_set_frame_neighbours(&n);
    // The front end's start is the one its release stops at shutdown.
    host_front_end& front = host_front();
    char error[256] = {};
    if (!front.sdl_gamepad && !platform_sdl_gamepad_start(error, sizeof error)) {
        std::fprintf(stderr, "morvelant: no game controllers: %s\n", error);
        return;
    }
    front.sdl_gamepad = true;
    data_folder = s.data_dir.string();
    host_service_neighbours services = host_service_neighbours_in_use();
    if (!services.reload_keybinds) services.reload_keybinds = reload_keybinds;
    if (!services.reload_input_mapping) services.reload_input_mapping = reload_input_mapping;
    host_set_service_neighbours(&services);
    host_input_reload(data_folder.c_str());
}
