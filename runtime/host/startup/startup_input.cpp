#include "host/startup/startup_input.h"

#include "devices/input/host_input_flags.h"
#include "devices/input/host_keymap.h"
#include "devices/input/host_pad_poll.h"
#include "devices/input/host_pads.h"
#include "devices/input/host_rumble.h"
#include "devices/input/input_mapping.h"
#include "devices/input/keybinds.h"
#include "devices/sio/pad.h"
#include "game/glue/entries.h"
#include "host/frame/fast_forward.h"
#include "host/frame/front_end_state.h"
#include "host/netplay/netplay_config.h"
#include "host/netplay/netplay_session.h"
#include "host/frame/host_frame.h"
#include "host/frame/pad_hotkeys.h"
#include "host/menu/service_table.h"
#include "platform/sdl/sdl_gamepad.h"

#include <cstdio>

namespace {

void poll_every_frame() { host_poll_pads(-1); }

// The Start diagnostics of each pad frame the poll applied: the frame's Start, and for
// the first port the host's own Start and what the serial port now shows.
void start_diagnostics(int port, uint32_t poll, uint16_t buttons) {
    netplay_start_consumer_log(poll, port, buttons);
    if (port != 0 || !netplay_start_bisect_enabled()) return;
    const int frame = (buttons & 0x0008u) == 0 ? 1 : 0;
    const int sio = (sio_pad_buttons(0) & 0x0008u) == 0 ? 1 : 0;
    netplay_start_bisect_log("offline", poll, host_pad_start_held(0) ? 1 : 0, frame, frame, sio, 1, 0, 0);
}

// The network glue's local frame: the host's own Start of the port against the frame's.
void local_start_sample(int port, uint16_t buttons) {
    if (!netplay_start_bisect_enabled()) return;
    const int frame = (buttons & 0x0008u) == 0 ? 1 : 0;
    netplay_start_bisect_log("cap", 0, host_pad_start_held(port) ? 1 : 0, frame, -1, -1, 0, 0, 0);
}

std::string data_folder;
void reload_keybinds() { keybinds_init(data_folder.c_str()); }
void reload_input_mapping(const char*) { host_input_reload(data_folder.c_str()); }

// The host-input switches the settings and the game description decide.
void apply_input_switches(const startup_state& s) {
    host_input_flags& f = *host_input_flags_record();
    // The game layer turns the stick buttons off at program start.
    host_set_sticks_analog_only(1);
    const bool title_ffb = s.game && s.game->runtime.experimental_jogcon_force_feedback;
    if (title_ffb)
        std::printf("morvelant: EXPERIMENTAL JogCon force feedback on by the title's default (wheels only; the player "
                    "setting overrides)\n");
    bool ffb = title_ffb;
    if (s.settings.has_jogcon_force_feedback) {
        ffb = s.settings.jogcon_force_feedback;
        if (!ffb) host_input_stop_haptics();
        if (ffb != title_ffb)
            std::printf("morvelant: EXPERIMENTAL JogCon wheel force feedback %s (player setting)\n",
                        ffb ? "on" : "off");
    }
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
    fast_forward_state().game_key = vantorque_fast_forward_key;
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

pad_slot_choice startup_pad_choice(const game_config* game, const user_settings& u) {
    pad_slot_choice c;
    const runtime_defaults* rt = game ? &game->runtime : nullptr;
    c.players = game ? (game->players >= 2 ? 2 : 1) : 1;
    int32_t deadzone = 3277;
    if (rt && rt->has_deadzone) deadzone = int32_t(rt->deadzone);
    if (u.has_deadzone) deadzone = u.deadzone;
    for (int k = 0; k < 2; ++k) {
        const bool game_device = rt && (k == 0 ? rt->has_p1_device : rt->has_p2_device);
        c.device[k] = u.pad_device[k];
        if (!u.has_pad_device[k] && game_device) c.device[k] = k == 0 ? rt->p1_device : rt->p2_device;
        const int32_t game_mode = rt ? int32_t(k == 0 ? rt->p1_mode : rt->p2_mode) : 1;
        // A title that locks its pad modes keeps its own over the player's.
        c.mode[k] = u.has_pad_mode[k] && !(rt && rt->lock_mode) ? u.pad_mode[k] : game_mode;
        c.deadzone[k] = u.has_pad_deadzone[k] ? u.pad_deadzone[k] : deadzone;
    }
    c.multitap_analog = rt && rt->has_multitap_analog ? rt->multitap_analog : true;
    if (u.has_multitap_analog) c.multitap_analog = u.multitap_analog;
    if (rt && rt->lock_mode && c.mode[0] == 2 && c.mode[1] == 2) c.multitap_analog = false;
    return c;
}

void startup_host_input(const startup_state& s, bool with_window) {
    startup_hotkeys(s);
    host_pad_slot* slots = host_pad_slots();
    const pad_slot_choice c = startup_pad_choice(s.game.get(), s.settings);
    for (int k = 0; k < 2; ++k) {
        parse_controller_mode(&slots[k], c.device[k].c_str(), c.mode[k]);
        slots[k].deadzone = c.deadzone[k];
    }
    host_input_settings_record()->pad_count = c.players;
    host_set_polled_pad_count(c.players);
    if (const runtime_defaults* rt = s.game ? &s.game->runtime : nullptr) {
        if (rt->has_multitap_port) sio_set_multitap_port(rt->multitap_port == 2 ? 1u : 0u);
        sio_set_legacy_pad_config(rt->legacy_pad_config ? 1u : 0u);
    }
    sio_set_multitap_analog(c.multitap_analog ? 1u : 0u);
    apply_input_switches(s);
    host_input_plug_ports();
    // The host frame asks for rumble headless too while the rumble trace is on.
    host_frame_neighbours n = host_frame_neighbours_in_use();
    if (!n.rumble) n.rumble = host_rumble_update;
    host_set_frame_neighbours(&n);
    // A headless run starts no SDL: its pads stay released.
    if (!with_window) return;
    if (!n.poll_host_pads) n.poll_host_pads = poll_every_frame;
    host_set_frame_neighbours(&n);
    host_pad_start_diag& diag = *host_pad_start_diag_record();
    diag.poll_number = netplay_start_consumer_next;
    diag.frame_applied = start_diagnostics;
    diag.local_sampled = local_start_sample;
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
    // The first pad's dead zone stands for every pad without one of its own.
    host_input_set_deadzone(slots[0].deadzone);
}
