/*
 * Opens and closes what a run is seen and heard through: SDL video and gamepads, the window, an
 * OpenGL context or SDL renderer, the staging buffer and sound. host_open_front_end fills the
 * shared records, installs callbacks and takes one of three routes: hidden OpenGL, headless or a
 * window. A result of -1 means the run goes on, and 1 is a failed start. What has been started is
 * noted in one static record, from which host_front_end_release can undo a start that stopped
 * halfway.
 */
#include "host/frame/front_end.h"

#include "host/audio/audio_output.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/report/fault.h"
#include "devices/input/host_pads.h"
#include "gpu/renderer/renderer.h"
#include "gpu/wide/gpu_enhance.h"
#include "host/display_settings.h"
#include "host/display_values.h"
#include "host/frame/event_pump.h"
#include "host/frame/front_end_state.h"
#include "host/frame/gl_presenter.h"
#include "host/frame/host_frame.h"
#include "host/frame/host_pacing.h"
#include "host/frame/pad_hotkeys.h"
#include "host/frame/present_cadence.h"
#include "host/frame/sw_present.h"
#include "host/frame/window_mode.h"
#include "host/host_services.h"
#include "host/host_teardown.h"
#include "host/menu/menu_provider.h"
#include "platform/sdl/sdl_display.h"
#include "platform/sdl/sdl_events.h"
#include "platform/sdl/sdl_gamepad.h"
#include "platform/sdl/sdl_render.h"
#include "platform/sdl/sdl_window.h"
#include "renderer_gl/backend/gl_settings.h"
#include "renderer_gl/interp/interp_pacing.h"
#include "renderer_gl/present/gl_swap.h"
#include "state/menu/overlay_draw.h"

namespace {

// One record for the process; code outside this namespace, such as the fullscreen toggle, reaches
// it through host_front().
host_front_end front;

bool probe_has_window() { return front.window != nullptr; }
int probe_window_display() { return platform_sdl_window_display(front.window); }
double probe_refresh(int display) {
    platform_sdl_mode mode{};
    // A mode that cannot be read gives 0.0 as the refresh rate.
    return platform_sdl_display_current_mode(display, &mode) ? mode.refresh_hz : 0.0;
}
// The table has static storage, so its address stays valid for the whole run, and its functions
// read front at the time of the call rather than when they are installed.
const host_display_probe kSdlProbe = {probe_has_window, probe_window_display, probe_refresh, host_time_ms};

void gl_swap(int interval) {
    // Both tests are needed: the backend may be inactive, or may have no such entry. In either
    // case the request does nothing.
    if (host_gl_active() && host_gl().set_swap_interval) host_gl().set_swap_interval(interval);
}
// Through the slow-swap watch, which may hold vsync off or retry it.
void software_vsync(int on) {
    if (front.renderer) gl_apply_swap_interval(front.renderer, on ? 1 : 0);
}
bool swap_held_off() { return gl_swap_interval_held_off() != 0; }
const host_swap_targets kTargets = {gl_swap, software_vsync, swap_held_off};

// A name longer than the field is cut and still terminated.
void set_present_name(const char* name) {
    std::snprintf(host_cadence().present_name, sizeof host_cadence().present_name, "%s", name);
}

// Starts OpenGL on a window that is never shown. Unlike window_front_end it does not fall back to
// software: a step that fails returns 1.
int hidden_opengl() {
    char error[256] = "";
    if (!platform_sdl_video_start(error, sizeof error)) {
        std::fprintf(stderr, "morvelant: hidden OpenGL SDL init failed: %s\n", error);
        return 1;
    }
    front.sdl_video = true;
    // SDL applies the OpenGL attributes when the window is created, so they must be set before it.
    host_set_gl_attributes();
    front.hidden_window = platform_sdl_window_create("morvelant hidden OpenGL validation", 640, 480,
                                                     PLATFORM_SDL_WINDOW_HIDDEN | PLATFORM_SDL_WINDOW_OPENGL, error,
                                                     sizeof error);
    if (!front.hidden_window) {
        std::fprintf(stderr, "morvelant: hidden OpenGL window failed: %s\n", error);
        host_front_end_release();
        return 1;
    }
    if (host_gl().set_swap_interval) host_gl().set_swap_interval(0);
    front.gl_context = host_gl().init_context && host_gl().init_context(front.hidden_window);
    // All three must hold: a context, OpenGL still the selected renderer after the backend's
    // start, and a window that is still hidden.
    if (!front.gl_context || gpu_renderer_kind() != RENDERER_KIND_OPENGL || !platform_sdl_window_hidden(front.hidden_window)) {
        std::fputs("morvelant: hidden OpenGL validation unavailable; refusing fallback\n", stderr);
        host_front_end_release();
        return 1;
    }
    // The netplay raster keeps its own scale and says nothing more here.
    if (front.dual_raster) return -1;
    // A reported scale of 0 or less counts as 1.
    front.scale = renderer_scale() > 0 ? renderer_scale() : 1;
    gl_renderer_set_interpolation(0, 0.0, 0.0, 0);
    set_present_name("opengl");
    host_cadence().applied_interval = 0;
    std::fputs("morvelant: hidden OpenGL headless enabled (backend=opengl hidden=1 audio=0 controllers=0)\n", stdout);
    return -1;
}

// The interpolation the settings ask for; the precise method needs geometry correction.
void start_frame_interpolation() {
    int32_t on = 0, rate = 0, method = 0;
    host_frame_generation_get(&on, &rate, &method);
    // The switch just read is replaced by the one in the cadence record, so only rate and method
    // come from the settings call.
    on = host_cadence().interpolation;
    // Method 2 without geometry correction turns interpolation off; it does not change to another
    // method.
    if (method == 2 && !gpu_geometry_correction_enabled()) on = 0;
    // The presenter paces itself with the host's sleep-and-spin wait.
    interp_set_paced_wait(host_paced_wait);
    gl_renderer_set_interpolation(on, host_cadence().host_refresh_hz, rate, method);
}

// Called before any SDL subsystem is started, since the joystick drivers look at their hints when
// they start.
void window_hints(const front_end_request& r) {
    platform_sdl_set_hint("SDL_RENDER_SCALE_QUALITY", r.antialias ? "1" : "0", 0);
    platform_sdl_set_hint("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 0);
    platform_sdl_set_hint("SDL_JOYSTICK_HIDAPI", "1", 0);
    platform_sdl_set_hint("SDL_JOYSTICK_RAWINPUT", "0", 0);
    platform_sdl_set_hint("SDL_JOYSTICK_ENHANCED_REPORTS", "1", 1);
    platform_sdl_set_hint("SDL_JOYSTICK_HIDAPI_XBOX", "1", 0);
}

// The order of the steps matters: the fullscreen mode and the refresh probe need the window, the
// fallback to software must be settled before a renderer is made, and the staging buffer needs the
// scale in effect. Sound comes last, so a failed start never opens it.
int window_front_end(const front_end_request& r) {
    window_hints(r);
    char error[256] = "";
    if (!platform_sdl_video_start(error, sizeof error)) {
        std::fprintf(stderr, "SDL_Init failed: %s\n", error);
        return 1;
    }
    front.sdl_video = true;
    if (!platform_sdl_gamepad_start(error, sizeof error)) {
        std::fprintf(stderr, "SDL_Init failed: %s\n", error);
        host_front_end_release();
        return 1;
    }
    front.sdl_gamepad = true;

    const bool gl_kind = gpu_renderer_kind() == RENDERER_KIND_OPENGL;
    // A request for a hidden window wins over fullscreen.
    const bool fullscreen = r.fullscreen > 0 && !r.hidden_window;
    unsigned flags = PLATFORM_SDL_WINDOW_RESIZABLE;
    if (gl_kind) {
        flags |= PLATFORM_SDL_WINDOW_OPENGL;
        // Full pixel density only where the scale can follow the window's pixels.
        if (r.live_scale && (host_display().scale >= 2 || host_internal_resolution_setting() == -1))
            flags |= PLATFORM_SDL_WINDOW_HIGH_DPI;
        host_set_gl_attributes();
    }
    // A fullscreen window is created hidden and shown after its mode is set, so it does not first
    // appear at its windowed size. A window requested as hidden stays so.
    if (r.hidden_window || fullscreen) flags |= PLATFORM_SDL_WINDOW_HIDDEN;
    int w = r.window_width, h = 0;
    host_default_window_size(&w, &h, r.aspect_w, r.aspect_h);
    front.window = platform_sdl_window_create(r.title.c_str(), w, h, flags, error, sizeof error);
    if (!front.window) {
        std::fprintf(stderr, "SDL_CreateWindow failed: %s\n", error);
        host_front_end_release();
        return 1;
    }
    // Starts from a fresh record, so a mode left by an earlier window is not taken for this one's.
    host_window_modes() = host_window_mode_record{};
    // Kept even when the window opens hidden, because the Fullscreen hotkey reads it later. Values
    // other than 1 and 2 become 0.
    host_events().configured_fullscreen = r.fullscreen == 1 || r.fullscreen == 2 ? r.fullscreen : 0;
    if (fullscreen) {
        // A mode that cannot be set is only reported; the window is shown and the start goes on.
        if (host_apply_window_mode(front.window, &host_window_modes(), r.fullscreen) != 0)
            std::fprintf(stderr, "Fullscreen setup failed: %s\n", platform_sdl_error());
        host_fix_borderless_height();
        platform_sdl_window_show(front.window);
    }
    host_publish_display_aspect(uint32_t(front.aspect_w), uint32_t(front.aspect_h), host_display().adaptive);
    sync_to_host_refresh(true, true);

    if (gl_kind) {
        host_measure_window_scale(front.window);
        if (host_gl().set_swap_interval) host_gl().set_swap_interval(host_swap_interval_request());
        front.gl_context = host_gl().init_context && host_gl().init_context(front.window);
        // Without a context the run falls back to software. From here on front.gl_context tells
        // which path is in use, since gl_kind still holds what was asked for.
        if (!front.gl_context) gpu_select_renderer(RENDERER_KIND_SOFTWARE);
        if (!front.gl_context && front.dual_raster) renderer_set_scale(1);
    }
    // The netplay raster stays at 1x whatever the renderer reports.
    const int scale = front.dual_raster ? 1 : renderer_scale();
    // This value sizes the staging buffer and the texture below, so it must be at least 1.
    front.scale = scale > 0 ? scale : 1;
    // The OpenGL renderer takes its scale with its pipeline: that is the scale in effect.
    host_display().scale = front.scale;
    host_display().opengl = front.gl_context;
    if (front.gl_context && !front.dual_raster) start_frame_interpolation();
    set_present_name(front.gl_context ? "opengl" : "software");
    host_cadence().applied_interval = host_swap_interval_request();

    if (!front.gl_context) {
        platform_sdl_set_hint("SDL_RENDER_DRIVER", "opengl", 0);
        const bool vsync = host_swap_interval_request() != 0;
        front.renderer = platform_sdl_renderer_create(front.window, vsync, error, sizeof error);
        // If creation with vsync fails, it is tried once more without it before the start gives
        // up.
        if (!front.renderer && vsync) front.renderer = platform_sdl_renderer_create(front.window, 0, error, sizeof error);
        if (!front.renderer) {
            std::fprintf(stderr, "SDL_CreateRenderer failed: %s\n", error);
            host_front_end_release();
            return 1;
        }
        host_set_logical_size(front.renderer, front.scale * r.aspect_w * 480 / r.aspect_h, front.scale * 480);
    }
    // The buffer is sized for at most 8x: scale 2 reserves 4 * 640 * 576 = 1,474,560 pixels, and
    // scale 16 reserves as much as scale 8.
    const int n = front.scale < 8 ? front.scale : 8;
    if (!sw_present_reserve_pixels(size_t(n) * size_t(n) * 640u * 576u)) {
        std::fprintf(stderr, "failed to allocate %dx staging buffer\n", n);
        host_front_end_release();
        return 1;
    }
    // Only the software path needs a texture here; it is made at the full scale, so 2x gives 1280
    // by 1152.
    if (!front.gl_context && sw_present_ensure_texture(640 * front.scale, 576 * front.scale) != 0) {
        std::fprintf(stderr, "SDL_CreateTexture failed: %s\n", platform_sdl_error());
        host_front_end_release();
        return 1;
    }
    choose_present_cadence();
    // Step 4: sound; a run without it goes on silent.
    audio_output_start(r.audio_buffer_ms);
    return -1;
}

}  // namespace

host_front_end& host_front() { return front; }

// Also serves a start that stopped halfway: each handle is tested before it is destroyed and
// cleared afterwards, so a second call does not destroy it twice. What depends on something goes
// before it: textures before the renderer, renderer and OpenGL backend before the window, and the
// window before SDL video.
void host_front_end_release() {
    audio_output_shutdown();
    rewind_overlay_draw_release();  // its textures belong to the renderer
    if (front.texture) platform_sdl_texture_destroy(front.texture);
    if (front.renderer) platform_sdl_renderer_destroy(front.renderer);
    front.texture = nullptr;
    front.renderer = nullptr;
    front.texture_w = front.texture_h = 0;
    if (front.gl_context && host_gl().shutdown) host_gl().shutdown();
    front.gl_context = false;
    if (front.window) platform_sdl_window_destroy(front.window);
    if (front.hidden_window) platform_sdl_window_destroy(front.hidden_window);
    front.window = front.hidden_window = nullptr;
    // The controller slots close first: rumble stops and the wheels' haptics close.
    host_input_close_slots();
    if (front.sdl_gamepad) platform_sdl_gamepad_stop();
    if (front.sdl_video) platform_sdl_video_stop();
    front.sdl_gamepad = front.sdl_video = false;
    // The frame code keeps its own headless flag, so both are set together.
    front.headless = true;
    host_frame_state().headless = true;
}

// Reads from the SDL renderer, so it answers false under OpenGL and when headless. The rows are
// packed without gaps, so pixels must have room for width * height values.
bool host_read_back(int x, int y, int width, int height, uint32_t* pixels) {
    const platform_sdl_rect r{x, y, width, height};
    if (!front.renderer || !platform_sdl_renderer_read_pixels(front.renderer, &r, pixels, width * 4)) return false;
    // Clears the top byte, so 0xFF102030 becomes 0x00102030.
    for (int i = 0; i < width * height; ++i) pixels[i] &= 0xFFFFFFu;
    return true;
}

int host_open_front_end(const front_end_request& r) {
    host_set_display_probe(&kSdlProbe);
    host_set_swap_targets(&kTargets);
    host_cadence().vsync = r.vsync;
    // An aspect of 0 by 0 becomes 4 by 3.
    front.aspect_w = r.aspect_w > 0 ? r.aspect_w : 4;
    front.aspect_h = r.aspect_h > 0 ? r.aspect_h : 3;
    front.linear_filter = r.linear_filter;
    host_display().aspect_w = front.aspect_w;
    host_display().aspect_h = front.aspect_h;
    host_reset_present_state();
    defer_stop_signals();
    host_frame_record& frame = host_frame_state();
    host_frame_neighbours audio_n = host_frame_neighbours_in_use();
    // Fills the entry only when it is empty, so an audio push installed earlier stays. This
    // happens before the headless branches and therefore holds for them too.
    if (!audio_n.audio_frame_push) {
        audio_n.audio_frame_push = audio_frame_push;
        host_set_frame_neighbours(&audio_n);
    }
    frame.low_latency_input = r.low_latency_input;
    // Tested before plain headless, so a request with both flags gets the hidden OpenGL window.
    if (r.headless_opengl) {
        frame.headless = front.headless = true;
        return hidden_opengl();
    }
    if (r.headless) {
        frame.headless = front.headless = true;
        std::fputs("morvelant: headless frontend enabled\n", stdout);
        return -1;
    }
    frame.headless = front.headless = false;
    // The table is fetched again so that the audio entry set above is kept, and again only empty
    // entries are filled. The headless routes have already returned, so they get neither the event
    // pump nor the pad hotkeys from here.
    host_frame_neighbours n = host_frame_neighbours_in_use();
    if (!n.pump_events) n.pump_events = host_pump_events;
    if (!n.update_pad_hotkey_masks) n.update_pad_hotkey_masks = host_update_pad_hotkey_masks;
    host_set_frame_neighbours(&n);
    const int rc = window_front_end(r);
    // Needed for a failure that returns before any release, such as SDL video not starting: the
    // frame flag was cleared above and must be set again.
    if (rc >= 0) frame.headless = true;
    return rc;
}
