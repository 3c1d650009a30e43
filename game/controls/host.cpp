// The controls' host table over the real services.
#include "game/controls/host.h"

#include "core/bus/mem.h"
#include "devices/input/host_pad_queries.h"
#include "devices/input/host_rumble.h"
#include "devices/input/keybinds.h"
#include "devices/sio/pad.h"
#include "game/glue/wake.h"
#include "gpu/wide/gpu_enhance.h"
#include "gpu/wide/ws_model.h"
#include "host/frame/frame_hooks.h"
#include "host/frame/host_frame.h"
#include "host/frame/front_end_state.h"
#include "host/menu/menu_provider.h"
#include "mods/guest_memory.h"
#include "platform/sdl/sdl_events.h"
#include "platform/sdl/sdl_mouse.h"
#include "platform/sdl/sdl_video.h"
#include "platform/sdl/sdl_window.h"
#include "platform/clock.h"

namespace vantorque::controls {
namespace {

// Adapts the platform, input, GPU and guest memory calls to the one table of function pointers the
// controls use. Entries are small adapters without state that forward a call and convert its
// result, for instance an int to a bool. The window pointer is fetched again on each use, so a
// window that appears after the table was built is still found. Pad entries are fixed to port 0,
// while the key entries pass the player number on.
platform_sdl_window* window_now() { return host_front().window; }

// Two separate counters are added because geometry_world is the total and geometry_precise a part
// of it: 30 precise and 10 plain give 40 and 30.
void real_figures(GpuFigures* out) {
    uint64_t precise = 0, plain = 0;
    gpu_geometry_counters(&precise, &plain);
    out->geometry_world = precise + plain;
    out->geometry_precise = precise;
    out->texture_perspective = gpu_frame_polygon_count();
    out->ws_margin = mod_ws_margin();
    out->ws_native_active = ws_native_wide_on();
    out->ws_pinned_43 = gpu_frame_is_2d();
    out->ws_extra = ws_native_wide_extra();
}

}  // namespace

// The static is filled on the first call, and later calls return the same object by mutable
// reference, so a changed entry is seen by all callers. Entries match Host's fields by position
// alone, so a new field needs its entry at the same place here. Two neighbours with one signature,
// such as window_size and pixel_size, could be swapped without a compile error.
Host& host() {
    static Host table{
        [] { return wake::awake(); },
        [] { return window_now() != nullptr; },
        [](const char* title) {
            // Without a window the title is dropped.
            if (platform_sdl_window* w = window_now()) platform_sdl_window_set_title(w, title);
        },
        [] { return platform_sdl_error(); },
        [](const char* name) {
            // A negative code from the lookup becomes 0, the value Host promises for an unknown
            // name.
            const int code = platform_sdl_scancode_from_name(name);
            return code < 0 ? 0 : code;
        },
        [](int player, int action) { return keybinds_primary_key(player, action); },
        // SDL's performance counter on Linux is this clock in nanoseconds.
        [] { return platform_monotonic_ns(); },
        [] { return uint64_t(1000000000); },
        real_figures,
        [](int* count) { return platform_sdl_keyboard_state(count); },
        [](int* x, int* y) { return platform_sdl_mouse_state(x, y); },
        [](int* x, int* y) { platform_sdl_relative_motion(x, y); },
        [](bool on) { return platform_sdl_window_set_relative_mouse(window_now(), on ? 1 : 0) != 0; },
        [] { return platform_sdl_window_has_focus(window_now()) != 0; },
        [](int* w, int* h) { platform_sdl_window_size(window_now(), w, h); },
        [](int* w, int* h) { platform_sdl_window_drawable_size(window_now(), w, h); },
        [] { platform_sdl_pump_events(); },
        [] { platform_sdl_cursor_show(0); },
        [] { return host_menu_open() != 0; },
        [](int16_t out[4]) { return host_pad_sticks(0, out) != 0; },
        [] { return host_pad_deadzone(); },
        [](double steps) { gpu_set_view_fine_yaw(steps); },
        [](void (*hook)()) { host_add_frame_hook(hook); },
        [] { return static_cast<const uint8_t*>(mem_ram()); },
        // The GPU gathers no precise-geometry statistics record yet.
        [](GeometryDiagRecord*) { return false; },
        [](int player, int action) { return keybinds_secondary_key(player, action); },
        [](uint16_t mask) { host_pad_hold_buttons(0, mask); },
        [] { return host_pad_instance_id(0); },
        [](int small_on, int large) { host_pad_rumble(0, small_on, large); },
        [] { return sio_pad_buttons(0); },
        [](uint8_t out[4]) { sio_pad_sticks(0, out); },
        [](uint16_t word) { host_pad_override_buttons(0, word); },
        [](const uint8_t axes[4]) { host_pad_override_axes(0, axes); },
        [](uint16_t mask) { host_pad_release_buttons(0, mask); },
    };
    return table;
}

}  // namespace vantorque::controls
