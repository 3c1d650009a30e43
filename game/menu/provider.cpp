// The settings menu's registration with the host: attach reads and applies settings.toml,
// detach saves what changed. The window and its events follow with the menu itself.
#include <cstdio>

#include "game/settings/live.h"
#include "host/menu/menu_provider.h"

namespace vantorque::menu {

namespace {

struct MenuState {
    void* window = nullptr;
    int mode = 0;
    bool open = false;
};
MenuState state;

}  // namespace

void attach(uint64_t, void* window, int mode) {
    state.window = window;
    state.mode = mode;
    settings::load_at_start();
}

void detach(uint64_t) {
    settings::save();
    state = MenuState{};
}

int handle_event(uint64_t, const void*) { return 0; }

int poll(uint64_t) { return state.open ? int(HOST_MENU_OPEN_BITS) : 0; }

void render(uint64_t, int, int) {}

void register_provider() {
    const MenuProviderRegistration r{1, 56, 0, attach, detach, handle_event, poll, render};
    if (!host_menu_provider_register(&r)) std::fputs("vantorque: settings menu registration failed\n", stderr);
}

namespace {
struct Registration {
    Registration() { register_provider(); }
} registration;
}  // namespace

}  // namespace vantorque::menu
