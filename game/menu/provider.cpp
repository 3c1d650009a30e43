// The settings menu's registration with the host and its attach, detach, poll and render:
// attach puts the launch-time features in their start state, reads and applies
// settings.toml and brings up Dear ImGui; detach saves and takes it down.
#include <cstdio>

#include "devices/gte/gte_project.h"
#include "game/combat/combat.h"
#include "game/controls/controls.h"
#include "game/far/far_rendering.h"
#include "game/menu/crosshair.h"
#include "game/menu/menu_internal.h"
#include "game/neighbours/menu_neighbours.h"
#include "game/screens/password_hint.h"
#include "game/selection/overlay.h"
#include "game/selection/selection.h"
#include "game/settings/live.h"
#include "game/sky/sky_hooks.h"
#include "host/host_services.h"
#include "host/menu/menu_provider.h"
#include "platform/sdl/sdl_imgui.h"
#include "platform/sdl/sdl_window.h"
#include "renderer_gl/backend/gl_settings.h"
#include "renderer_gl/thread/render_thread.h"

#include <imgui.h>

namespace vantorque::menu {

namespace {

// The single state behind both accessors. Callbacks on the game's side and the render-thread
// drawing both read it.
MenuState menu_state;

// The features that start off at every launch.
void start_state() {
    // Off, unless the developer's switch turns it on for the whole run.
    god_mode::read_switch();
    far_rendering::reset_caches();
    sky::set_draw_hook_mask(sky::draw_hook_mask_default());
    controls::recenter_vertical();
    controls::set_high_precision_camera(0);
    gte_set_aspect_depth_threshold(900);
    gte_set_aspect_depth_gate(0);
}

void draw_and_present() {
    ImGui::Render();
    platform_sdl_imgui_gl_draw();
}

}  // namespace

const MenuState& state() { return menu_state; }
MenuState& mutable_state() { return menu_state; }

void attach(uint64_t, void* window, int mode) {
    // Comes before the settings are loaded, so whatever they apply lands on top of the start
    // state.
    start_state();
    // Window and mode must be stored before ensure_imgui, which reads both and refuses without a
    // window or outside OpenGL. If it fails here, render tries again.
    menu_state.window = window;
    menu_state.mode = uint32_t(mode);
    if (window) platform_sdl_window_set_icon_bmp(static_cast<platform_sdl_window*>(window), icon_bmp(), icon_bmp_size());
    settings::load_at_start();
    if (mode == HOST_MENU_MODE_OPENGL) ensure_imgui();
    selection::set_wheel_overlay_ready(menu_state.imgui_ready && mode == HOST_MENU_MODE_OPENGL);
}

void detach(uint64_t) {
    selection::set_wheel_overlay_ready(0);
    start_state();
    settings::save();
    if (controls::mouse_captured()) controls::menu_capture(0);
    menu_state.open = false;
    menu_state.mouse_was_captured = false;
    // The order matters: sync with the renderer's thread, release the overlay while the context
    // still exists, then destroy the context.
    if (menu_state.imgui_ready) {
        render_thread_sync_framework("menu");
        achievements::release_overlay();
        shutdown_imgui();
    }
    // Clears the window too, so ensure_imgui fails until the next attach.
    menu_state = MenuState{};
}

// The first match wins, so an open wheel outranks the menu and the menu outranks the state screen.
// The result is a set of flags for the host, 0 when there is nothing to draw.
int poll(uint64_t) {
    if (selection::wheel_open()) return 0x10;
    if (menu_state.open && menu_state.imgui_ready) return 0x17;
    if (state_screen::screen_active()) return 0x37;
    const bool a = achievements::overlay_busy();
    const bool f = menu_mouse::pointer_menu_live() || password_hint::strokes_recent() || state_screen::overlay_active();
    const bool c = controls::crosshair_shown() != 0;
    const bool s = capsule::status_text() != nullptr;
    // A crosshair with nothing else to show can be drawn on the renderer's thread, so its style is
    // published and 0x40 added to the flags. Any other overlay needs the full closed-menu drawing
    // and gets plain 0x30.
    if (c && !a && !f && !s) {
        if (menu_state.imgui_ready && !state_screen::capturing_picture()) {
            publish_crosshair_request();
            return 0x70;
        }
        return 0x30;
    }
    return s || a || f || c ? 0x30 : 0;
}

namespace {

// Draws the crosshair alone, from the request word and not the live style, which the other thread
// may be changing. It doesn't set up Dear ImGui, and leaves without drawing when that isn't ready.
void render_on_render_thread(int w, int h) {
    if (!menu_state.imgui_ready) return;
    begin_plain_frame(w, h);
    // Read once, so the request noted below is the one drawn even if poll publishes another in
    // between.
    const uint64_t request = crosshair_request();
    if (request != 0)
        draw_crosshair(ImGui::GetForegroundDrawList(), float(w) / 2, float(h) / 2, float(h), unpack_request(request), 1.0f);
    draw_and_present();
    note_drawn_crosshair(request);
}

void render_closed(int w, int h) {
    const char* status = capsule::status_text();
    begin_plain_frame(w, h);
    // During a picture capture the overlays are left out, but the frame is still begun and
    // rendered, since Dear ImGui needs each NewFrame to be finished.
    if (!state_screen::capturing_picture()) {
        if (status) {
            ImGui::SetNextWindowPos(ImVec2(16, 16), ImGuiCond_Always, ImVec2(0, 0));
            const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                           ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoCollapse |
                                           ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings |
                                           ImGuiWindowFlags_NoMouseInputs | ImGuiWindowFlags_NoFocusOnAppearing |
                                           ImGuiWindowFlags_NoNavInputs | ImGuiWindowFlags_NoNavFocus;
            if (ImGui::Begin("##capsule", nullptr, flags)) {
                // Text grows with the height, 3 times at 1080, and never drops below its normal
                // size.
                ImGui::SetWindowFontScale(std::max(float(h) / 360.0f, 1.0f));
                ImGui::TextColored(ImVec4(1.0f, 0.25f, 0.2f, 1.0f), "%s", status);
            }
            // Dear ImGui wants End after every Begin, even one that returned false, so this stays
            // outside the test.
            ImGui::End();
        }
        if (controls::crosshair_shown())
            draw_crosshair(ImGui::GetForegroundDrawList(), float(w) / 2, float(h) / 2, float(h), crosshair_style(), 1.0f);
        achievements::draw_overlay(w, h);
        password_hint::draw_overlay(w, h);
        state_screen::draw_frame(w, h);
        float x = 0, y = 0;
        if (!state_screen::screen_active() && controls::menu_pointer_pixels(&x, &y)) draw_pointer(x, y, w, h);
    }
    draw_and_present();
}

}  // namespace

void render(uint64_t, int w, int h) {
    // Forgets the last drawn request first, so take_drawn_crosshair reports one only when the
    // render-thread path has finished since.
    note_drawn_crosshair(0);
    if (host_render_thread_current()) {
        render_on_render_thread(w, h);
        return;
    }
    if (selection::wheel_open()) {
        if (!ensure_imgui()) return;
        gl_renderer_suspend_interpolation_menu(1);
        begin_plain_frame(w, h);
        selection::draw_wheel(w, h);
    } else if (!menu_state.open) {
        // The closed path draws the achievements overlay and presents by itself, hence the return
        // before the shared ending below.
        if (ensure_imgui()) render_closed(w, h);
        return;
    } else {
        if (!ensure_imgui()) return;
        // The open menu needs real input, size and timing from the SDL backend; the other paths
        // use begin_plain_frame, with a given size and a fixed 1/60 s step.
        platform_sdl_imgui_gl_new_frame();
        platform_sdl_imgui_new_frame();
        ImGui::NewFrame();
        state_screen::draw_strokes_under_menu(w, h);
        if (menu_state.hint) draw_options_hint();
        else draw_settings_window();
    }
    achievements::draw_overlay(w, h);
    draw_and_present();
}

void register_provider() {
    const MenuProviderRegistration r{1, 56, 0, attach, detach, handle_event, poll, render};
    if (!host_menu_provider_register(&r)) std::fputs("vantorque: settings menu registration failed\n", stderr);
}

namespace {
// Constructed during static initialisation, so the provider registers without anyone calling it.
// The callbacks are plain functions, so this needs no other object to be ready.
struct Registration {
    Registration() { register_provider(); }
} registration;
}  // namespace

}  // namespace vantorque::menu
