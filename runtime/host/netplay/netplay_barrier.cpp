// The frame barrier of a netplay session: the local game waits until the peer admits the
// next tick, ending the session when the peer goes, the boots differ, a shared load
// fails or a wait runs past its limit, and keeps the window alive meanwhile.
#include <cstdio>
#include <vector>

#include "core/dispatch/run_loop.h"
#include "core/report/freeze_watchdog.h"
#include "devices/input/host_pad_poll.h"
#include "devices/input/host_pad_sample.h"
#include "devices/input/host_pads.h"
#include "host/frame/front_end_state.h"
#include "host/frame/gl_presenter.h"
#include "host/frame/host_frame.h"
#include "host/frame/host_pacing.h"
#include "host/frame/host_present.h"
#include "host/frame/sw_present.h"
#include "host/menu/menu_provider.h"
#include "host/netplay/netplay_session.h"
#include "platform/sdl/sdl_events.h"
#include "platform/sdl/sdl_gamepad.h"
#include "renderer_gl/backend/gl_settings.h"

namespace {

// The state limit is tested with "greater than" and the link limit with "at least", so both trip
// at 90000 ms.
constexpr uint64_t kStateBarrierMs = 89999, kLinkMs = 90000, kWaitLineMs = 2000;
constexpr uint32_t kBootMismatchMs = 3000;
constexpr int32_t kEscapeKey = 0x1B;
constexpr size_t kSamples = 128;

// Carried from one barrier call to the next. A time of 0 means that nothing has passed or been
// presented yet, so no interval is measured from it.
struct barrier_state {
    uint64_t last_pass_ms = 0;
    uint64_t last_present_ms = 0;
    bool desync_reported = false;
    std::vector<double> samples;
    double waited_ms = 0;
    uint64_t passes = 0;
};
barrier_state B;

// Keeps the newest 128 samples, oldest first and contiguous, so the vector's data can be handed
// out directly.
void add_sample(double ms) {
    if (B.samples.size() == kSamples) B.samples.erase(B.samples.begin());
    B.samples.push_back(ms);
}

// The local frame: the given word with centred sticks, else the pad as the input layer
// reads it (released and centred without a window).
void local_frame(int32_t pad_word, uint16_t* buttons, uint8_t axes[4]) {
    for (int i = 0; i < 4; ++i) axes[i] = 128;
    // A word of 0 or more replaces the pad entirely; a negative one asks for the real pad. Buttons
    // are active low, so 0xFFFF is everything released.
    if (pad_word >= 0) {
        *buttons = uint16_t(pad_word);
        return;
    }
    *buttons = 0xFFFF;
    if (host_frame_state().headless) return;
    HostPadFrame f{};
    host_pad_sample_local(&f);
    *buttons = f.buttons;
    axes[0] = f.lx, axes[1] = f.ly, axes[2] = f.rx, axes[3] = f.ry;
}

// Ends the session when a limit is passed: the line names the tick, the stall and the lead.
bool past_limit(const netplay_pass& p, const char* what, const char* reason) {
    std::fprintf(stderr, "morvelant: netplay %s timeout sim=%u stall=%s lead=%d — returning to lobby\n", what, p.sim,
                 p.stall && *p.stall ? p.stall : "?", int(p.lead));
    netplay_end(reason);
    return true;
}

// True when the pass ended the session.
bool check_pass(const netplay_pass& p, uint64_t waited) {
    if (p.peer_gone) {
        netplay_end("netplay_peer_disconnect");
        return true;
    }
    // A mismatch has to last 3000 ms before it counts, so a brief difference does not end the
    // match.
    if (p.boot_mismatch_ms >= kBootMismatchMs) {
        std::fprintf(stderr, "morvelant: netplay boot digest mismatch held %u ms — returning to lobby\n",
                     kBootMismatchMs);
        netplay_end("netplay_boot_mismatch");
        return true;
    }
    if (p.load_failed) {
        netplay_end("netplay_load_failed");
        return true;
    }
    if (p.state_barrier && waited > kStateBarrierMs) return past_limit(p, "state barrier", "netplay_load_stall");
    if (!p.link_up && waited >= kLinkMs) return past_limit(p, "link stall", "netplay_link_stall");
    // The wait is counted from the start of the barrier, not from the moment the link came up, so
    // time spent linking counts towards this limit too.
    if (p.link_up && waited >= netplay_admit_stall_ms()) return past_limit(p, "admit stall", "netplay_admit_stall");
    return false;
}

// The window's events while waiting; true when one ended the session.
bool drain_events() {
    platform_sdl_event e{};
    // Empties the queue unless an event ends the session; the events behind that one stay queued.
    while (platform_sdl_poll_event(&e)) {
        switch (e.kind) {
        case PLATFORM_SDL_EVENT_QUIT:
        case PLATFORM_SDL_EVENT_WINDOW_CLOSE: netplay_end("sdl_window_close"); return true;
        case PLATFORM_SDL_EVENT_KEY_DOWN:
            if (e.keycode == kEscapeKey) {
                netplay_end("netplay_barrier_escape");
                return true;
            }
            break;
        case PLATFORM_SDL_EVENT_GAMEPAD_ADDED:
        case PLATFORM_SDL_EVENT_GAMEPAD_REMOVED: host_input_rescan(); break;
        // The menus still take what the barrier leaves (the pointer, text).
        default: host_event_filter(&e); break;
        }
    }
    return false;
}

}  // namespace

// Each turn polls the transport, tests the limits, then offers the local input; the first accepted
// offer releases the frame. A refused offer leads to handling window events and perhaps a redraw
// before the next turn. Without a running session it returns at once.
void netplay_frame_barrier(int32_t pad_word) {
    const netplay_transport& t = netplay_transport_in_use();
    if (!t.session_running()) return;
    const bool timing = netplay_timing_enabled() != 0;
    const uint64_t begin = host_time_ms();
    // Measures from the last admitted tick to this call, which is the time the local game took
    // between barriers.
    if (timing && B.last_pass_ms) add_sample(double(begin - B.last_pass_ms));
    // The wait can last far longer than a frame and would look like a freeze. The loop is left
    // only by its condition or a break, so the watchdog resumes below; a return inside it would
    // leave it paused.
    watchdog_set_paused(1);
    uint64_t next_line = kWaitLineMs;
    while (t.session_running() && !sched_exit_requested()) {
        netplay_pass p{};
        if (t.poll) t.poll(&p);
        const uint64_t waited = host_time_ms() - begin;
        if (check_pass(p, waited)) break;
        if (waited >= next_line) {
            // Moves on by a fixed step, so the lines fall due at 2000, 4000, 6000 ms and so on,
            // however long a turn took.
            next_line += kWaitLineMs;
            std::fprintf(stderr, "morvelant: netplay admit waiting sim=%u stall=%s lead=%d (%llums%s)\n", p.sim,
                         p.stall && *p.stall ? p.stall : "?", int(p.lead), (unsigned long long)waited,
                         p.link_up ? "" : ", linking");
            if (!p.link_up)
                std::fprintf(stderr, "morvelant: netplay link not up: %s\n", p.link_text ? p.link_text : "");
        }
        // While the inputs disagree nothing is submitted, so the game cannot advance. Polling and
        // the limits above go on, and the sleep keeps the loop from running flat out.
        if (p.input_desync) {
            if (!B.desync_reported) {
                B.desync_reported = true;
                std::printf("morvelant: netplay INPUT desync tick=%u local=%08x remote=%08x — stalled\n", p.desync_tick,
                            p.desync_local, p.desync_remote);
                std::fflush(stdout);
            }
            host_sleep_ms(16);
            continue;
        }
        // The controllers' state is read afresh each spin unless the Start diagnosis says not.
        if (!host_frame_state().headless && !netplay_start_bisect_switch(NETPLAY_BISECT_NO_GC_UPDATE))
            platform_sdl_gamepad_update();
        uint16_t buttons = 0xFFFF;
        uint8_t axes[4];
        // Read again for each offer, so the admitted input is the newest and not the one held when
        // the wait began.
        local_frame(pad_word, &buttons, axes);
        if (t.submit_and_admit(buttons, axes)) {
            const uint64_t now = host_time_ms();
            B.last_pass_ms = now;
            ++B.passes;
            if (timing) B.waited_ms += double(now - begin);
            break;
        }
        if (!host_frame_state().headless && drain_events()) break;
        netplay_present_while_waiting();
    }
    watchdog_set_paused(0);
}

void netplay_present_while_waiting() {
    if (host_frame_state().headless) return;
    double period = host_pacing().pacer_ms + 0.5;
    // Rounds the pacer's period and holds it between 8 and 33 ms: 16.7 gives 17, 4 gives 8 and 40
    // gives 33. The barrier may call this on each turn, and the early return below keeps redraws
    // to that rate.
    const uint64_t wait = period < 8 ? 8 : period > 33 ? 33 : uint64_t(period);
    const uint64_t now = host_time_ms();
    if (B.last_present_ms && now - B.last_present_ms < wait) return;
    if (netplay_timing_enabled() && B.last_present_ms) add_sample(double(now - B.last_present_ms));
    B.last_present_ms = now;
    if (host_gl_active()) {
        gl_renderer_suspend_interpolation(1);
        host_present_frame();
    } else {
        host_redraw_paused_frame();
    }
}

// The pointer refers to the live vector and holds only until the next sample is added. With no
// samples the count is 0 and the pointer must not be read.
const double* netplay_timing_samples(int* count) {
    if (count) *count = int(B.samples.size());
    return B.samples.data();
}

bool host_pad_start_held(int slot) {
    if (slot < 0 || slot > 1) return false;
    const host_pad_slot& s = host_pad_slots()[slot];
    if (s.mode == HOST_PAD_MODE_GAMEPAD)
        return s.gamepad && platform_sdl_gamepad_button(s.gamepad, PLATFORM_SDL_BUTTON_START) != 0;
    // Keyboard buttons are active low, so a clear 0x0008 bit means held, whereas the gamepad call
    // answers nonzero for held. The keyboard lookup numbers players from 1, hence the slot plus
    // one.
    if (s.mode == HOST_PAD_MODE_KEYBOARD) return (host_input_keyboard_buttons(slot + 1) & 0x0008u) == 0;
    return false;
}

void netplay_barrier_reset_for_test() { B = barrier_state{}; }
