/*
 * Answers the menu code's input callbacks from one shared FakeHost, so tests script keys, pad,
 * events and time. The clock moves only when a test changes it or when sleep_ms adds the slept
 * time, which keeps timing checks exact. install_fake has to run before each test, as it clears
 * the shared state and registers the callbacks.
 */
#include "menu_fakes.h"

namespace menu_test {
namespace {

FakeHost host;

uint64_t now_ms() { return host.now; }
int key_down(int scancode) { return host.keys.count(scancode) ? 1 : 0; }
uint16_t pad_word() { return host.pad; }
int stick_x() { return host.stick_x; }
int confirm_held() { return host.confirm; }
int any_held() { return host.any; }
int binding_held() { return host.binding; }
int is_hotkey(int hotkey, int32_t, int scancode) {
    return (hotkey == HOST_HOTKEY_REWIND && scancode == HOST_KEY_F8) ||
           (hotkey == HOST_HOTKEY_SAVESTATE_MENU && scancode == HOST_KEY_F7);
}
int poll_event(platform_sdl_event* out) {
    ++host.polls;
    // The call is counted before this check, so a poll of an empty queue counts too.
    if (host.events.empty()) return 0;
    *out = host.events.front();
    host.events.pop_front();
    return 1;
}
void sleep_ms(int ms) {
    ++host.sleeps;
    host.now += uint64_t(ms);
    // Runs last, so the hook sees the advanced clock and a sleep count that includes this sleep.
    if (host.on_pass) host.on_pass();
}
void redraw() { ++host.redraws; }
void stop_haptics() { ++host.haptic_stops; }
void hold_back() { ++host.hold_backs; }

// Filled by position, so the order must follow the fields of host_menu_input_ops.
const host_menu_input_ops kOps = {now_ms,   key_down, pad_word,     stick_x,  confirm_held, any_held, binding_held,
                                  is_hotkey, poll_event, sleep_ms, redraw, stop_haptics, hold_back};

}  // namespace

FakeHost& fake() { return host; }

void install_fake() {
    // Assigns to the same object, so references from fake() stay valid while queued events,
    // counters and on_pass are dropped.
    host = FakeHost{};
    host_menu_set_input(&kOps);
}

}  // namespace menu_test
