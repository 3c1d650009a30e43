#include "host/startup/startup_input.h"

#include "devices/input/host_pads.h"
#include "devices/input/input_mapping.h"
#include "platform/sdl/sdl_gamepad.h"

#include <cstdio>

void startup_host_input(const startup_state& s, bool with_window) {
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
