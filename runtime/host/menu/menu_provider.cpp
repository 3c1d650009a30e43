/*
 * Connects one registered menu provider with the host window and keeps the single slots for the
 * event filter, render hook, notice hook and UI capture. Registration and window may come in
 * either order: whichever is second triggers the provider's attach call. Events and frames pass
 * from the slots through the route functions, which reach the provider only while it is both
 * registered and attached. Setting a slot replaces its former holder, and the in-game menu uses
 * the same slots.
 */
#include "host/menu/menu_provider.h"

#include <cstdio>

#include "devices/input/host_input_flags.h"
#include "devices/input/mouse_capture.h"
#include "host/menu/menu_input.h"
#include "state/menu/savestate_menu.h"

namespace {

struct ProviderHost {
    MenuProviderRegistration copy;
    // Stays set across a detach, so the same provider is attached again with the next window; only
    // the reset clears it.
    bool registered;
    bool attached;
    void* window;
    int mode;
};
ProviderHost provider;

struct Hooks {
    host_event_filter_fn filter;
    void* filter_user;
    host_render_hook_fn render;
    bool ui_capture;
    host_notice_fn notice;
};
Hooks hooks;

bool live() { return provider.attached && provider.registered; }

int route_event(const void* event, void*) { return host_menu_route_event(event); }

}  // namespace

extern "C" {

int host_menu_provider_register(const MenuProviderRegistration* r) {
    // A larger size is accepted and only the fields known here are copied; a smaller one would be
    // read past its end. A second registration is refused until the reset.
    if (!r || r->version != 1 || r->size < sizeof(MenuProviderRegistration) || provider.registered) return 0;
    // The caller's structure may go away afterwards, but the functions and user data it names must
    // stay valid.
    provider.copy = *r;
    provider.registered = true;
    if (provider.attached && r->attach) r->attach(r->user_data, provider.window, provider.mode);
    return 1;
}

void host_menu_attach(void* window, int mode) {
    // Attaching over an existing window detaches the provider first, so it sees its calls in
    // pairs.
    if (provider.attached && provider.registered && provider.copy.detach) provider.copy.detach(provider.copy.user_data);
    provider.window = window;
    provider.mode = mode;
    provider.attached = true;
    host_event_filter_set(route_event, nullptr);
    // In any mode but OpenGL the hook is emptied, which also drops one left by an earlier attach.
    host_render_hook_set(mode == HOST_MENU_MODE_OPENGL ? host_menu_route_render : nullptr);
    if (provider.registered && provider.copy.attach) provider.copy.attach(provider.copy.user_data, window, mode);
}

void host_menu_detach(void) {
    if (!provider.attached) return;
    // The routes are cut before the provider is told, so no event or frame reaches it through them
    // once its detach has run.
    host_event_filter_set(nullptr, nullptr);
    host_render_hook_set(nullptr);
    if (provider.registered && provider.copy.detach) provider.copy.detach(provider.copy.user_data);
    provider.attached = false;
    provider.window = nullptr;
    provider.mode = HOST_MENU_MODE_NONE;
}

int host_menu_route_event(const void* event) {
    return event && live() && provider.copy.handle_event &&
           provider.copy.handle_event(provider.copy.user_data, event) != 0;
}

void host_menu_route_render(int width, int height) {
    if (live() && provider.mode == HOST_MENU_MODE_OPENGL && provider.copy.render)
        provider.copy.render(provider.copy.user_data, width, height);
}

int host_menu_attached(void) { return provider.attached; }
int host_menu_mode(void) { return provider.mode; }

uint32_t host_menu_poll_bits(void) {
    // Without a live provider or a poll function the answer is 0, which reads as closed and with
    // nothing to draw.
    return live() && provider.copy.poll ? uint32_t(provider.copy.poll(provider.copy.user_data)) : 0;
}

int host_menu_open(void) { return (host_menu_poll_bits() & HOST_MENU_OPEN_BITS) != 0; }

uint32_t host_menu_render_request(void) {
    if (!live() || provider.mode != HOST_MENU_MODE_OPENGL || !provider.copy.render) return 0;
    const uint32_t bits = host_menu_poll_bits();
    // Hands back the full set of bits, not just the render one, so the caller can examine the
    // others without polling again.
    return bits & HOST_MENU_WANTS_RENDER ? bits : 0;
}

// Three cases suspend: the provider asks for it, it draws without the overlay bit, or it draws
// while the renderer has an overlay of its own. Drawing with the overlay bit and no renderer
// overlay does not.
int host_menu_suspends_interpolation(uint32_t bits, int renderer_overlay) {
    const bool render = bits & HOST_MENU_WANTS_RENDER;
    return (bits & HOST_MENU_SUSPEND_INTERP) || (render && !(bits & HOST_MENU_OVERLAY_RENDER)) ||
           (render && renderer_overlay);
}

int host_menu_frame_poll(int renderer_overlay) {
    // Polled once for both uses, so the capture flag and the answer describe the same moment.
    const uint32_t bits = host_menu_poll_bits();
    host_set_ui_capture((bits & HOST_MENU_OPEN_BITS) != 0);
    return host_menu_suspends_interpolation(bits, renderer_overlay);
}

void host_event_filter_set(host_event_filter_fn filter, void* user) {
    hooks.filter = filter;
    // The user pointer is dropped together with the filter, so no stale one remains.
    hooks.filter_user = filter ? user : nullptr;
}

int host_event_filter(const void* event) { return hooks.filter && event && hooks.filter(event, hooks.filter_user); }

void host_render_hook_set(host_render_hook_fn hook) { hooks.render = hook; }
void host_render_hook(int width, int height) {
    if (hooks.render) hooks.render(width, height);
}

void host_set_ui_capture(int flag) { hooks.ui_capture = flag != 0; }
int host_ui_capture(void) { return hooks.ui_capture; }

void host_slot_notice_text(int is_load, int slot, int ok, char out[64]) {
    const char* form = is_load ? (ok ? "Loaded slot %d" : "Load failed slot %d") : (ok ? "Saved slot %d" : "Save failed slot %d");
    // The longest text, a failed load with the lowest int, takes 28 characters and the end mark,
    // so 64 is ample.
    std::snprintf(out, 64, form, slot);  // counted from 0, as the menu and the console lines
}

void host_slot_notice(int is_load, int slot, int ok) {
    char text[64];
    host_slot_notice_text(is_load, slot, ok, text);
    // Shown for failures too; the steps below are for successes only.
    if (hooks.notice) hooks.notice(text, 2000);
    if (!ok) return;
    if (is_load) {
        host_mouse_release();
        // The guard holds back input still pressed from choosing the slot, which would otherwise
        // reach the game just loaded.
        host_hold_off_arm(&host_input_guard(), host_menu_input().now_ms());
        host_input_arm_suppression();  // the pad poll holds the guest's pads back
    } else {
        savestate_menu_invalidate();
    }
}

void host_set_notice_hook(host_notice_fn hook) { hooks.notice = hook; }

// Forgets the provider without calling its detach, so detach first if it must be told. Afterwards
// a new registration is accepted.
void host_menu_reset(void) {
    provider = ProviderHost{};
    hooks = Hooks{};
}

}  // extern "C"
