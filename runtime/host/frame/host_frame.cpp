#include "host/session/load_receipt.h"
#include "host/frame/host_frame.h"

#include "host/netplay/netplay_session.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <cstdlib>

#include "core/bus/mem.h"
#include "core/dispatch/backend.h"
#include "core/dispatch/run_loop.h"
#include "core/dispatch/site_tables.h"
#include "core/interp/interp.h"
#include "core/report/host_spans.h"
#include "core/report/present_timing.h"
#include "core/time/debug_poll.h"
#include "core/time/host_pause.h"
#include "core/time/vblank.h"
#include "devices/cdrom/cdrom_accel.h"
#include "devices/cdrom/cdrom_roster.h"
#include "devices/input/host_keymap.h"
#include "devices/input/host_pads.h"
#include "devices/input/mouse_capture.h"
#include "devices/sio/pad.h"
#include "host/display_settings.h"
#include "host/display_values.h"
#include "host/dynres/dynres_feed.h"
#include "host/frame/fast_forward.h"
#include "host/frame/front_end_state.h"
#include "host/frame/frame_hooks.h"
#include "host/frame/gl_presenter.h"
#include "host/frame/host_pacing.h"
#include "host/frame/host_present.h"
#include "host/frame/pad_hotkeys.h"
#include "host/frame/perf_report.h"
#include "host/frame/present_cadence.h"
#include "host/frame/window_mode.h"
#include "host/frame/sw_present.h"
#include "host/audio/audio_output.h"
#include "host/picture/frame_smoothing.h"
#include "host/picture/movie_filter.h"
#include "host/host_services.h"
#include "host/host_teardown.h"
#include "host/menu/menu_provider.h"
#include "host/menu/pause_loops.h"
#include "host/queries/host_rings.h"
#include "platform/clock.h"
#include "platform/crash_handlers.h"
#include "platform/sdl/sdl_events.h"
#include "platform/sdl/sdl_gamepad.h"
#include "platform/sdl/sdl_window.h"
#include "state/rewind/rewind.h"

namespace {

host_frame_neighbours neighbours{};
host_frame_record state;

template <typename R, typename... A>
R ask(R (*fn)(A...), A... args) {
    return fn ? fn(args...) : R{};
}
template <typename... A>
void call(void (*fn)(A...), A... args) {
    if (fn) fn(args...);
}

bool replaying() { return ask(neighbours.selfcheck_replaying); }

// The overlay capture's tick (span kind 1) and the autocompile poll (kind 2): each a host
// span and, with the diagnostics on, a share of the main thread's time.
void timed_overlay_step(void (*step)(void), uint32_t span_kind) {
    if (!step) return;
    const uint64_t start_us = host_span_now();
    const uint64_t start_ns = platform_monotonic_ns();
    step();
    host_span_record(span_kind, start_us, 0);
    perf_add_overlay_time(span_kind == 2, platform_monotonic_ns() - start_ns);
}

// An exit asked inside a loop (a quit the debug commands served) ends them all: the
// run then ends in order, whatever still holds the pause.
void modal_loops() {
    const auto going = [] { return !sched_exit_requested(); };
    while (going() && ask(neighbours.savestate_menu_open)) call(neighbours.savestate_menu_loop);
    while (going() && ask(neighbours.rewind_open)) call(neighbours.rewind_pause_loop);
    // Without a table entry the host pause loop holds the guest (headless runs too).
    if (neighbours.pause_depth) {
        while (going() && ask(neighbours.pause_depth) > 0) call(neighbours.host_pause_loop);
        return;
    }
    while (going() && host_pause_depth() > 0) host_pause_loop();
}

// A gamepad slot whose controller went away is rescanned at once; one still waiting for
// a controller is rescanned every 500 ms.
void controller_watch() {
    static uint64_t last_rescan_ms = 0;
    const uint64_t now = host_time_ms();
    const host_pad_slot* slots = host_pad_slots();
    for (int k = 0; k < 2; ++k) {
        const host_pad_slot& s = slots[k];
        if (s.mode != HOST_PAD_MODE_GAMEPAD) continue;
        if (s.gamepad && !platform_sdl_gamepad_connected(s.gamepad)) {
            std::printf("morvelant input: detached controller slot=%d instance=%d; recovering\n", k + 1,
                        int(s.instance));
            last_rescan_ms = now;
            host_input_rescan();
            return;
        }
        if (!s.gamepad && now - last_rescan_ms >= 500) {
            last_rescan_ms = now;
            host_input_rescan();
            return;
        }
    }
}

// The pad hotkeys of the overlays, each on its rising edge while the rewind overlay is
// closed.
void overlay_pad_hotkeys() {
    const pad_hotkey_record& k = host_pad_hotkeys();
    const bool menu = host_pad_chord_pressed(PAD_HOTKEY_SAVE_STATE_MENU, k.bindings[PAD_HOTKEY_SAVE_STATE_MENU]);
    const bool rewind = host_pad_chord_pressed(PAD_HOTKEY_REWIND, k.bindings[PAD_HOTKEY_REWIND]);
    const bool rewind_open = ask(neighbours.rewind_open);
    if (menu && !state.menu_chord && !rewind_open) call(neighbours.savestate_menu_pad_open);
    if (rewind && !state.rewind_chord && !rewind_open) {
        host_mouse_release();
        call(neighbours.rewind_toggle);
    }
    state.menu_chord = menu;
    state.rewind_chord = rewind;
}

pad_override_block overrides;

pad_override_slot* override_slot(int slot) { return slot == 0 || slot == 1 ? &overrides.slots[slot] : nullptr; }

void apply_pad_overrides() {
    for (int port = 0; port < 2; ++port) {
        const pad_override_slot& o = overrides.slots[port];
        if (o.override_buttons || o.hold || o.release) {
            const uint16_t base = o.override_buttons ? o.buttons : sio_pad_buttons(port);
            sio_set_pad_buttons(port, uint16_t((base & ~o.hold) | o.release));
        }
        if (o.override_axes) sio_set_pad_sticks(port, o.axes[0], o.axes[1], o.axes[2], o.axes[3]);
    }
}

void guest_input() {
    call(neighbours.game_per_vblank);
    if (ask(neighbours.selfcheck_feeds_pads)) return;
    if (!state.headless) {
        call(neighbours.poll_host_pads);
    } else {
        sio_set_pad_buttons(0, 0xFFFF);
        sio_set_pad_buttons(1, 0xFFFF);
    }
    call(neighbours.apply_hold_pads);
    apply_pad_overrides();
}

// The disc keeps reading for 4 frames before acceleration starts; it goes on for the
// release frames once the drive falls idle.
bool load_acceleration() {
    const bool disc_active = dispatch_game_entry_reached() && ask(neighbours.disc_recently_read);
    bool accelerating = false;
    if (state.load_accel && !replaying()) {
        if (disc_active) {
            state.activity = state.activity + 1 > 0x100000 ? 0x100000 : state.activity + 1;
            if (state.activity >= 4 || state.release_countdown > 0) {
                accelerating = true;
                state.release_countdown = state.release_frames;
            }
        } else {
            state.activity = 0;
            if (state.release_countdown > 0) {
                --state.release_countdown;
                accelerating = true;
            }
        }
    } else {
        state.activity = 0;
        state.release_countdown = 0;
    }
    // The skipped BIOS intro runs ahead until the game is entered.
    if (bios_boot_skip_pending() && !dispatch_game_entry_reached()) accelerating = true;
    const bool busy = ask(neighbours.drive_busy);
    const int triple = int(busy) | int(disc_active) << 1 | int(accelerating) << 2;
    if (triple != state.last_triple) {
        state.last_triple = triple;
        load_transition& t = state.transitions[state.transition_writes++ % 512];
        t = load_transition{uint32_t(state.frame), uint32_t(host_time_ms()),
                            uint16_t(state.activity > 0xFFFF ? 0xFFFF : state.activity), uint8_t(busy),
                            uint8_t(disc_active), uint8_t(accelerating)};
    }
    return accelerating;
}

bool movie_skip() {
    if (!state.auto_skip_fmv || replaying()) return false;
    const uint32_t count = ask(neighbours.mdec_decode_count);
    const bool xa = ask(neighbours.xa_playing);
    if (count != state.last_mdec_count && xa) state.movie_hold = 4;
    else if (count != state.last_mdec_count && state.fmv_no_xa) state.movie_hold = state.fmv_no_xa_hold;
    else if (state.movie_hold > 0) --state.movie_hold;
    state.last_mdec_count = count;
    const bool movie = state.movie_hold > 0 && (xa || state.fmv_no_xa);
    if (movie) {
        if (state.fmv_total_table) {
            const uint32_t index = mem_read8(state.fmv_movie_id);
            mem_write16(state.fmv_total_table + 2 * index, state.fmv_end_total);
        } else {
            sio_set_pad_buttons(0, 0xFFF7);
        }
    }
    return movie;
}

// The settings hooks, the queued and adaptive aspect with the word the host services
// read, then the GTE's and the GPU's aspect.
void update_display_aspect() {
    host_display_record& d = host_display();
    d.fov_scale = state.fov_scale;
    int w = 0, h = 0;
    if (host_front().window) platform_sdl_window_size(host_front().window, &w, &h);
    host_services_frame(w, h);
    host_update_display_aspect(dispatch_game_entry_reached() != 0);
}

// After the pacing wait the pads are read again from the devices' latest state.
void low_latency_repoll() {
    if (!state.low_latency_input || replaying()) return;
    if (!state.headless) {
        platform_sdl_gamepad_update();
        platform_sdl_pump_events();
    }
    call(neighbours.poll_host_pads);
    call(neighbours.apply_hold_pads);
    apply_pad_overrides();
}

// The render thread is tried once, at the first vblank.
void first_vblank_render_thread() {
    if (state.render_thread_checked) return;
    state.render_thread_checked = true;
    if (!ask(neighbours.render_thread_requested)) return;
    if (host_gl_active() && neighbours.render_thread_start && neighbours.render_thread_start(2)) {
        host_refresh_swap_interval();
        choose_present_cadence();
        std::printf("morvelant: render thread on (OpenGL, %d frame(s) in flight)\n", 2);
    } else {
        std::printf("morvelant: render thread requested but not started (needs the OpenGL backend without "
                    "netplay, frame interpolation or a 24-bit display)\n");
    }
    std::fflush(stdout);
}

// The mouse capture told whether it may hold the mouse now.
void mouse_capture_rule() {
    if (!state.headless) host_mouse_attach(host_front().window, host_mouse_capture_mode(-1) ? 1 : 0);
}

}  // namespace

void host_set_frame_neighbours(const host_frame_neighbours* table) {
    neighbours = table ? *table : host_frame_neighbours{};
}
const host_frame_neighbours& host_frame_neighbours_in_use() { return neighbours; }
host_frame_record& host_frame_state() { return state; }

pad_override_block& host_pad_overrides() { return overrides; }

// Each setter stores into the pad at once; the host frame applies the override again
// after every pad read of the frame.
void host_pad_override_buttons(int slot, uint16_t buttons) {
    if (pad_override_slot* o = override_slot(slot)) {
        o->buttons = buttons;
        o->override_buttons = true;
        o->hold = o->release = 0;
        sio_set_pad_buttons(slot, buttons);
    }
}

void host_pad_hold_buttons(int slot, uint16_t mask) {
    if (pad_override_slot* o = override_slot(slot)) {
        o->hold |= mask;
        o->release = uint16_t(o->release & ~mask);
        sio_set_pad_buttons(slot, uint16_t(sio_pad_buttons(slot) & ~mask));
    }
}

void host_pad_release_buttons(int slot, uint16_t mask) {
    if (pad_override_slot* o = override_slot(slot)) {
        o->hold = uint16_t(o->hold & ~mask);
        o->release |= mask;
        sio_set_pad_buttons(slot, uint16_t(sio_pad_buttons(slot) | mask));
    }
}

void host_pad_override_axes(int slot, const uint8_t axes[4]) {
    if (pad_override_slot* o = override_slot(slot)) {
        for (int i = 0; i < 4; ++i) o->axes[i] = axes[i];
        o->override_axes = true;
        sio_set_pad_sticks(slot, axes[0], axes[1], axes[2], axes[3]);
    }
}

void host_set_polled_pad_count(int n) { state.polled_pads = n >= 2 ? 2 : 1; }

void host_frame_reset() {
    host_pacing().deadline = 0;
    state.load_present_counter = state.movie_present_counter = 0;
    state.load_frames = 0;
    std::fill(std::begin(state.transitions), std::end(state.transitions), load_transition{});
    state.transition_writes = 0;
    state.last_triple = -1;
}

void host_reset_present_state() {
    host_fps_reset();
    host_pacing().deadline = 0;
    state.load_present_counter = state.movie_present_counter = 0;
    state.movie_hold = 0;
    state.last_mdec_count = ask(neighbours.mdec_decode_count);
    present_blank_state& b = present_blanking();
    b.blank_shown = false;
    b.fresh_request = false;
    b.movie_armed = true;
    b.movie_blank_count = 0;
    b.previous_movie = false;
    sw_present_forget_last();
    audio_forget_fade_in();
    host_movie_filter_reset();
    host_smooth_60fps_reset();
}

void on_host_vblank() {
    frame_wall_record(uint32_t(vblank_count()), uint32_t(interp_get_counters().insns_run), 0);
    overrides = pad_override_block{};
    if (!sched_exit_requested()) netplay_frame_barrier(-1);  // a session holds the frame for the peer
    host_fix_borderless_height();
    host_video_standard_pacing();
    run_host_frame();
    post_load_probe_step(state.load_accel, state.presented);
    first_vblank_render_thread();
    if (host_gl_active()) call(neighbours.render_thread_frame_boundary);
    call(neighbours.selfcheck_frame_step);
    perf_mark_frame_end();
}

void host_end_run() {
    std::fflush(stdout);
    host_teardown();
    std::exit(0);
}

void host_serve_stop_signal() {
    if (platform_take_stop_signal()) host_end_run();
}

void run_host_frame() {
    host_serve_stop_signal();
    // Shard code reaches none of the debug server's other poll points (the interpreter's
    // blocks, the serial port): a native loop is served here once a frame.
    debug_poll();
    sched_clear_restart_flag();
    state.presented = false;
    ++state.frame;
    host_stack_sample_here(uint32_t(state.frame));
    present_timing_begin();
    readiness_receipt_frame(state.frame);
    perf_frame_start(state.frame);
    mouse_capture_rule();
    timed_overlay_step(neighbours.overlay_capture_tick, 1);
    timed_overlay_step(neighbours.overlay_autocompile_poll, 2);
    // The roster acts once per new disc the mod runtime asks for; it answers nothing
    // before the game's entry point.
    int32_t requested = 0;
    const int32_t disc = ask(neighbours.mod_disc_query, &requested);
    disc_roster_auto_select(disc, requested);
    call(neighbours.update_pad_hotkey_masks);
    if (!state.headless) {
        mouse_capture_rule();
        if (ask(neighbours.pump_events)) return;
        call(neighbours.ingame_menu_frame);
        controller_watch();
        overlay_pad_hotkeys();
        fast_forward_poll_inputs();
    }
    rewind_frame_tick();
    rewind_overlay_fade(host_time_ms());
    host_menu_frame_poll(0);  // no renderer overlay flag or interpolation to suspend yet
    modal_loops();
    guest_input();
    present_timing_restamp_input();
    call(neighbours.game_per_frame);
    // The rumble trace follows the motors without a controller too.
    static const bool rumble_trace = std::getenv("PSX_RUMBLE_TRACE") != nullptr;
    if (!state.headless || rumble_trace) call(neighbours.rumble);
    if (!replaying()) cdrom_boost_tick();
    const bool accelerating = load_acceleration();
    const bool movie = movie_skip();
    const bool turbo = ask(neighbours.turbo_request);
    // The game layer's request runs fast forward as the held key does.
    const bool fast_forward = !state.headless && (fast_forward_requested() || host_fast_forward_requested());
    if (!replaying()) call(neighbours.audio_frame_push, movie, turbo || (accelerating && state.turbo_loads));
    host_run_frame_hooks();
    state.fast_forward = accelerating || movie || turbo || fast_forward;
    host_fps_readout(state.frame);
    update_display_aspect();
    if (state.headless || turbo || host_present_skipped()) return;

    sync_to_host_refresh(false, false);
    host_pacing_period& pacing = host_pacing();
    // A fast-forward frame that presents was paced already; the others end here.
    if (!fast_forward_frame_step(fast_forward, pacing.pacer_ms, &pacing.deadline) && fast_forward) return;
    bool paced = fast_forward;
    if (accelerating) {
        ++state.load_frames;
        if (state.load_speed >= 2 && pacing.pacer_ms > 0 && !fast_forward) {
            perf_add_pacer(host_deadline_step(&pacing.deadline, pacing.pacer_ms / state.load_speed), false);
            paced = true;
        }
        state.load_present_counter = (state.load_present_counter + 1) % 30;
        if (state.load_present_counter != 0) return;
    }
    if (movie) {
        state.movie_present_counter = (state.movie_present_counter + 1) % 30;
        if (state.movie_present_counter != 0) return;
    }
    if (!replaying()) {
        if (!paced && host_pacer_enabled()) perf_add_pacer(host_deadline_step(&pacing.deadline, pacing.pacer_ms), true);
        low_latency_repoll();
    }
    const bool compiling = ask(neighbours.overlay_compile_running);
    dynres_host_frame(double(host_time_ms()) / 1e3, pacing.pacer_ms / 1e3,
                      state.fast_forward ? "fast-forward"
                      : movie            ? "FMV or no display"
                      : compiling        ? "overlay compile"
                                         : nullptr);
    state.presented = true;
    debug_present_ring_stamp(1);
    host_present_frame();
}
