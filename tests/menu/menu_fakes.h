// A scripted host for the menu tests: a clock, held keys, a pad word, queued events and
// counters of sleeps and redraws.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <set>

#include "host/menu/menu_input.h"
#include "platform/sdl/sdl_events.h"

namespace menu_test {

struct FakeHost {
    uint64_t now = 1000;
    std::set<int> keys;
    uint16_t pad = 0xFFFF;
    int stick_x = 0;
    bool confirm = false, any = false, binding = false;
    std::deque<platform_sdl_event> events;
    int polls = 0, sleeps = 0, redraws = 0, haptic_stops = 0, hold_backs = 0;
    uint64_t sleep_step = 8;
    // Runs once per sleep (the end of a loop pass).
    std::function<void()> on_pass;
};

FakeHost& fake();
// Installs the fake as the menu input and resets it.
void install_fake();

inline platform_sdl_event key_event(int kind, int scancode, int repeat = 0, int32_t keycode = 0) {
    platform_sdl_event e{};
    e.kind = kind;
    e.scancode = scancode;
    e.repeat = repeat;
    e.keycode = keycode;
    return e;
}

}  // namespace menu_test
