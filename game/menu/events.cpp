// The events the settings menu claims before the host and the game see them: the grave
// accent key and Escape, the options hint's pad press, the selection wheel's stick and
// keys, the capsule keys, and everything while the menu is open.
#include <cstdlib>

#include "game/menu/menu_internal.h"
#include "game/neighbours/menu_neighbours.h"
#include "game/selection/selection.h"
#include "game/timing/intro.h"
#include "game/neighbours/neighbours.h"
#include "platform/sdl/sdl_events.h"
#include "platform/sdl/sdl_gamepad.h"
#include "platform/sdl/sdl_imgui.h"
#include "renderer_gl/thread/render_thread.h"

namespace vantorque::menu {

namespace {

// SDL's scancodes (the keyboard's USB usage numbers) and modifier bits.
constexpr int kEscape = 41, kGrave = 53, kF1 = 58, kF11 = 68, kF12 = 69;
constexpr uint32_t kShift = 0x0003, kCtrl = 0x00C0;
// About a third of an axis's 32767 range, so a slightly off-centre stick doesn't count as pad use.
constexpr int kActiveAxis = 10922;

struct LastPad {
    uint32_t id = 0;
    bool in_use = false;
};
LastPad last_pad;

// Runs for each event before anything can claim it. Mouse events are passed to menu_mouse but
// leave the last pad as it was; axis movement does the reverse.
void keep_last_input(const platform_sdl_event& e) {
    switch (e.kind) {
        case PLATFORM_SDL_EVENT_GAMEPAD_BUTTON_DOWN: note_gamepad_input(uint32_t(e.instance)); break;
        case PLATFORM_SDL_EVENT_GAMEPAD_AXIS:
            if (std::abs(e.value) > kActiveAxis) note_gamepad_input(uint32_t(e.instance));
            break;
        case PLATFORM_SDL_EVENT_GAMEPAD_REMOVED: forget_gamepad(uint32_t(e.instance)); break;
        case PLATFORM_SDL_EVENT_KEY_DOWN: note_key_input(); break;
        default: break;
    }
    switch (e.kind) {
        case PLATFORM_SDL_EVENT_MOUSE_MOTION:
        case PLATFORM_SDL_EVENT_MOUSE_BUTTON_DOWN:
        case PLATFORM_SDL_EVENT_MOUSE_WHEEL:
        case PLATFORM_SDL_EVENT_KEY_DOWN:
        case PLATFORM_SDL_EVENT_GAMEPAD_BUTTON_DOWN: menu_mouse::note_host_input(); break;
        default: break;
    }
}

bool hint_button(int button) {
    return button == PLATFORM_SDL_BUTTON_SOUTH || button == PLATFORM_SDL_BUTTON_EAST ||
           button == PLATFORM_SDL_BUTTON_START;
}

// The options hint closes on a press and release of one button on one pad.
bool hint_pad_event(MenuState& m, const platform_sdl_event& e) {
    // A press only arms the close, remembering button and pad; the matching release closes. Every
    // pad press and release is claimed meanwhile, even of buttons that arm nothing, so none of
    // them reaches the game.
    if (e.kind == PLATFORM_SDL_EVENT_GAMEPAD_BUTTON_DOWN) {
        if (hint_button(e.button)) {
            m.hint_button = e.button;
            m.hint_pad = uint32_t(e.instance);
        }
        return true;
    }
    if (e.kind == PLATFORM_SDL_EVENT_GAMEPAD_BUTTON_UP) {
        if (m.open && m.hint_button >= 0 && e.button == m.hint_button && uint32_t(e.instance) == m.hint_pad)
            close_menu();
        return true;
    }
    return false;
}

// While the menu is closed: Escape reaches the game, the capsule keys are taken here.
bool closed_key(const platform_sdl_event& e) {
    const bool repeat = e.repeat != 0;
    if (e.scancode == kEscape) {
        // Held-key repeats don't ask for the skip again, but they still go on to the game.
        if (!repeat) intro_skip::request_skip();
        return false;
    }
    // When on_mark_key declines, F11 falls through to the last test, which still claims it while a
    // state load is pending.
    if (e.scancode == kF11 && (e.modifiers & kCtrl) && capsule::on_mark_key(repeat)) return true;
    if (e.scancode == kF12) {
        capsule::on_capsule_key(repeat, (e.modifiers & kCtrl) != 0, (e.modifiers & kShift) != 0);
        return true;
    }
    return e.scancode >= kF1 && e.scancode <= kF11 && capsule::state_load_pending();
}

}  // namespace

void note_gamepad_input(uint32_t gamepad) { last_pad = {gamepad, true}; }
void forget_gamepad(uint32_t gamepad) {
    // Removing some other pad leaves the remembered one alone.
    if (last_pad.id == gamepad) last_pad = {};
}
// The id is kept, so last_gamepad still names the pad after a key press; only pad_in_use changes.
void note_key_input() { last_pad.in_use = false; }
uint32_t last_gamepad() { return last_pad.id; }
bool pad_in_use() { return last_pad.in_use; }

bool last_input_gamepad(int* gamepad_id) {
    if (gamepad_id) *gamepad_id = int(last_pad.id);
    return last_pad.in_use;
}

// Returns 1 for a claimed event and 0 for one to pass on. The order of the tests is the priority:
// state screen, options hint, grave accent, Escape, wheel, then the closed or open menu.
int handle_event(uint64_t, const void* event) {
    const platform_sdl_event& e = *static_cast<const platform_sdl_event*>(event);
    MenuState& m = mutable_state();
    keep_last_input(e);
    if (!m.open && state_screen::handle_event(event)) return 1;
    const bool hint_shows = m.open && m.hint;
    if (hint_shows && hint_pad_event(m, e)) return 1;
    if (e.kind == PLATFORM_SDL_EVENT_GAMEPAD_AXIS) selection::set_stick_axis(e.axis, e.value);
    // Whichever pad goes, the armed hint button, the wheel and both stick axes are reset, as no
    // release or centring event may follow from it.
    if (e.kind == PLATFORM_SDL_EVENT_GAMEPAD_REMOVED) {
        m.hint_button = -1;
        selection::cancel_wheel();
        selection::set_stick_axis(0, 0);
        selection::set_stick_axis(1, 0);
    }
    const bool key_down = e.kind == PLATFORM_SDL_EVENT_KEY_DOWN, fresh = key_down && e.repeat == 0;
    if (fresh && e.scancode == kGrave) {
        // With the hint showing, the grave accent doesn't close the menu: open stays true and only
        // the hint flag drops, so the next frame draws the settings window instead.
        if (hint_shows) {
            m.hint = false;
            m.hint_button = -1;
        } else {
            set_open(!m.open);
        }
        return 1;
    }
    if (fresh && m.open && e.scancode == kEscape) {
        menu_mouse::escape_already_held();
        set_open(false);
        return 1;
    }
    // An open wheel claims everything that gets this far. The grave accent was handled above, so
    // it still toggles the menu.
    if (selection::wheel_open()) {
        if (fresh && e.scancode == kEscape) {
            menu_mouse::escape_already_held();
            selection::cancel_wheel();
        }
        return 1;
    }
    // Only key presses can be claimed here; key releases, mouse and pad events pass through.
    if (!m.open) return key_down && closed_key(e) ? 1 : 0;
    if (!m.imgui_ready) return 0;
    // The renderer's thread draws with the same Dear ImGui context, so the sync comes before the
    // event changes it.
    render_thread_sync_framework("menu");
    platform_sdl_imgui_event(&e);
    return 1;
}

}  // namespace vantorque::menu
