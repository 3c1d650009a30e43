/*
 * Joins the frame loop, the event pump, the save states and the menus at start-up, all from
 * host_menu_start. Small adapters turn the menus' int answers into the bool callbacks that the
 * tables expect. The frame's table is only topped up where it has gaps, while the event hooks are
 * built afresh. The folder strings live at file level because the callbacks hand out pointers into
 * them, and they must be filled before init_ingame_menu runs.
 */
#include "host/menu/menu_wiring.h"

#include <cstdio>
#include <string>

#include "core/time/host_pause.h"
#include "host/frame/event_pump.h"
#include "host/frame/front_end_state.h"
#include "host/files/host_paths.h"
#include "host/frame/host_frame.h"
#include "host/menu/ingame_menu.h"
#include "host/menu/menu_provider.h"
#include "host/menu/pause_loops.h"
#include "host/menu/savestate_menu_host.h"
#include "host/netplay/netplay_session.h"
#include "devices/cdrom/cdrom_roster.h"
#include "devices/input/host_keymap.h"
#include "game/glue/entries.h"
#include "state/menu/savestate_menu.h"
#include "state/rewind/rewind.h"
#include "state/savestate.h"

namespace {

bool savestate_open() { return savestate_menu_is_open(); }
bool rewind_open() { return rewind_menu_open() != 0; }
bool render_request() { return host_menu_render_request() != 0; }

// The event pump's owners that live here and in the save states.
bool filter(const platform_sdl_event* e) { return host_event_filter(e) != 0; }
bool game_key(int scancode, int32_t keycode, bool pressed, bool plain) {
    return vantorque_key_event(scancode, keycode, pressed, plain) != 0;
}
// F8 with rewind off says why instead of doing nothing.
void toggle_rewind() {
    // A nonzero answer means the toggle took effect and nothing is printed; only a refusal goes on
    // to pick one of the two reasons.
    if (rewind_menu_toggle()) return;
    if (!rewind_enabled()) std::printf("morvelant: rewind is off (PSX_REWIND=1 turns it on)\n");
    else std::printf("morvelant: rewind has no snapshot ring in this run\n");
    std::fflush(stdout);
}
void savestate_open_by_pad() { savestate_menu_open(0); }
void savestate_open_by_key(int32_t keycode) { savestate_menu_open(int(keycode)); }
void request_save(int slot) { savestate_request_save(slot); }
// Ctrl+C puts the disc in the drive in again.
void reinsert_disc(const char*) { disc_roster_select(0, DISC_CHANGE_HOTKEY_REINSERT); }
void request_load(int slot) { savestate_request_load(slot); }

// The menu images name the keys bound in config.ini (empty: their own default).
const char* hotkey_text(int hotkey) {
    // One buffer serves every hotkey, so the text lasts only until the next call; a caller that
    // needs two names at once must copy the first.
    static char text[64];
    return host_keymap_describe(hotkey, text, sizeof text);
}

// The in-game menu's "front end" action: start-up reads the flag once the scheduler returns.
void return_to_front_end() { netplay_set_front_end_return(true); }

// The folders the menu keeps its key bindings, configuration and assets in, with the
// separator it appends names to.
std::string player_folder_text, program_folder_text;
// An empty path stays empty, so a name appended to it remains relative instead of landing under
// the root; "/data/x" becomes "/data/x/", and a path that already ends in a slash is unchanged.
std::string folder_text(const fs::path& folder) {
    std::string text = folder.string();
    if (!text.empty() && text.back() != '/') text += '/';
    return text;
}

// Keeps an entry that is already set, so a neighbour installed earlier wins over the default here.
// Both arguments must have exactly the same function type, or F cannot be deduced.
template <typename F>
void fill(F*& entry, F* value) {
    if (!entry) entry = value;
}

}  // namespace

void host_menu_start(const char* argv0, const char* title) {
    // Works on a copy of the table in use, so entries not named below survive when it is set
    // again.
    host_frame_neighbours n = host_frame_neighbours_in_use();
    fill(n.ingame_menu_frame, ingame_menu_frame);
    fill(n.menu_render_request, render_request);
    fill(n.savestate_menu_open, savestate_open);
    fill(n.savestate_menu_loop, savestate_menu_loop);
    fill(n.rewind_open, rewind_open);
    fill(n.rewind_pause_loop, rewind_pause_loop);
    fill(n.pause_depth, host_pause_depth);
    fill(n.host_pause_loop, host_pause_loop);
    fill(n.savestate_menu_pad_open, savestate_open_by_pad);
    fill(n.rewind_toggle, toggle_rewind);
    host_set_frame_neighbours(&n);
    savestate_set_notice_hook(host_slot_notice);
    menu_set_hotkey_text(hotkey_text);
    // Zero-initialised, so a hook that is not assigned below stays null.
    host_event_hooks hooks{};
    hooks.game_key = game_key;
    hooks.filter = filter;
    hooks.toggle_rewind = toggle_rewind;
    hooks.rewind_open = rewind_open;
    hooks.savestate_menu_open = savestate_open;
    hooks.savestate_menu_close = savestate_menu_close;
    hooks.savestate_menu_open_by_key = savestate_open_by_key;
    hooks.request_save = request_save;
    hooks.request_load = request_load;
    hooks.reinsert_disc = reinsert_disc;
    host_set_event_hooks(&hooks);

    // A window without an OpenGL context is taken to be drawn by the SDL 2D renderer; headless
    // runs attach a null window even if one exists.
    const host_front_end& front = host_front();
    if (front.headless || !front.window) host_menu_attach(nullptr, HOST_MENU_MODE_NONE);
    else host_menu_attach(front.window, front.gl_context ? HOST_MENU_MODE_OPENGL : HOST_MENU_MODE_SDL2D);
    ingame_menu_neighbours menu{};
    menu.set_front_end_return = return_to_front_end;
    player_folder_text = folder_text(host_data_dir(argv0));
    program_folder_text = folder_text(host_exe_dir(argv0));
    // The window and the context flag are looked up at each call, not stored here, so the menu
    // sees the front end's current values. The lambdas capture nothing, which lets them convert to
    // plain function pointers.
    menu.window = [] { return static_cast<void*>(host_front().window); };
    menu.renderer_opengl = [] { return host_front().gl_context; };
    menu.player_folder = [] { return player_folder_text.c_str(); };
    menu.program_folder = [] { return program_folder_text.c_str(); };
    host_set_ingame_menu_neighbours(&menu);
    init_ingame_menu(argv0, title);
}
