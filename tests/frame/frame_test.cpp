// The host frame with recording neighbours: what a headless frame does and skips, load
// acceleration's start and release, movie skipping, the video-standard period and the
// render thread's one attempt.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/bus/mem.h"
#include "core/dispatch/backend.h"
#include "core/dispatch/run_loop.h"
#include "core/dispatch/site_tables.h"
#include "core/report/host_spans.h"
#include "core/time/vblank.h"
#include "debug/pictures/frame_trace.h"
#include "devices/cdrom/cdrom_roster.h"
#include "devices/input/host_pads.h"
#include "devices/sio/pad.h"
#include "host/frame/front_end_state.h"
#include "host/frame/host_frame.h"
#include "host/frame/host_pacing.h"
#include "host/frame/host_present.h"
#include "host/frame/perf_report.h"
#include "host/host_services.h"
#include "platform/clock.h"
#include "platform/sdl/sdl_gamepad.h"
#include "platform/sdl/sdl_joysticks.h"

namespace {

struct Seen {
    int per_vblank = 0, per_frame = 0, pushes = 0, polls = 0;
    bool last_fast_audio = false, last_movie = false;
    bool reading = false, xa = false, turbo = false, render_thread = false;
    uint32_t mdec = 0;
};
Seen seen;

host_frame_neighbours recording() {
    host_frame_neighbours n{};
    n.game_per_vblank = [] { ++seen.per_vblank; };
    n.game_per_frame = [] { ++seen.per_frame; };
    n.poll_host_pads = [] { ++seen.polls; };
    n.audio_frame_push = [](bool movie, bool fast) {
        ++seen.pushes;
        seen.last_movie = movie;
        seen.last_fast_audio = fast;
    };
    n.disc_recently_read = [] { return seen.reading; };
    n.xa_playing = [] { return seen.xa; };
    n.mdec_decode_count = [] { return seen.mdec; };
    n.turbo_request = [] { return seen.turbo; };
    n.render_thread_requested = [] { return seen.render_thread; };
    return n;
}

class Frame : public ::testing::Test {
protected:
    void SetUp() override {
        seen = Seen{};
        host_frame_state() = host_frame_record{};
        host_pacing() = host_pacing_period{};
        static const host_frame_neighbours n = recording();
        host_set_frame_neighbours(&n);
        game_entry_restore(1);
        timers_set_video_standard(0);
        host_video_standard_pacing();
    }
    void TearDown() override {
        host_set_frame_neighbours(nullptr);
        game_entry_restore(0);
        timers_set_video_standard(0);
    }
};

TEST_F(Frame, AHeadlessFrameRunsTheGameAndAudioButNeverPacesOrPresents) {
    sio_set_pad_buttons(0, 0x1234);
    const uint64_t writes = present_ring().writes;
    for (int i = 0; i < 3; ++i) run_host_frame();
    EXPECT_EQ(host_frame_state().frame, 3u);
    EXPECT_EQ(seen.per_vblank, 3);
    EXPECT_EQ(seen.per_frame, 3);
    EXPECT_EQ(seen.pushes, 3);
    EXPECT_EQ(seen.polls, 0);                   // headless pads are not the host's
    EXPECT_EQ(sio_pad_buttons(0), 0xFFFF);      // but released
    EXPECT_EQ(host_pacing().deadline, 0u);
    EXPECT_EQ(present_ring().writes, writes);
    EXPECT_FALSE(host_frame_state().presented);
}

TEST_F(Frame, ATurboRequestSkipsPacingAndPresenting) {
    host_frame_state().headless = false;
    seen.turbo = true;
    run_host_frame();
    EXPECT_TRUE(seen.last_fast_audio);
    EXPECT_TRUE(host_frame_state().fast_forward);
    EXPECT_EQ(host_pacing().deadline, 0u);
    EXPECT_FALSE(host_frame_state().presented);
}

// The game layer's fast-forward request is polled every frame like the held key.
TEST_F(Frame, TheGameLayersFastForwardRequestRunsFastForward) {
    host_frame_state().headless = false;
    host_set_fast_forward_request([] { return 1; });
    run_host_frame();
    EXPECT_TRUE(host_frame_state().fast_forward);
    host_set_fast_forward_request(nullptr);
    run_host_frame();
    EXPECT_FALSE(host_frame_state().fast_forward);
}

// A quit served inside the host pause loop ends the loops though the pause still holds.
TEST_F(Frame, AnExitAskedInsideThePauseLoopEndsTheModalLoops) {
    host_frame_neighbours n = recording();
    n.pause_depth = [] { return 1; };
    n.host_pause_loop = [] {
        ++seen.polls;
        sched_request_exit();
    };
    host_set_frame_neighbours(&n);
    run_host_frame();
    EXPECT_EQ(seen.polls, 1);
    EXPECT_EQ(seen.per_frame, 1) << "the frame goes on to its end";
    sched_clear_exit_request();
}

// Reading for 3 frames does not accelerate; the 4th does, and 6 release frames follow.
TEST_F(Frame, LoadAccelerationStartsAfterFourReadingFramesAndReleasesAfterSix) {
    host_frame_record& f = host_frame_state();
    f.load_accel = true;
    f.turbo_loads = true;
    // R: the drive read in the last frames; I: idle.
    const std::string reading = "RRRI" "RRRR" "IIIIII" "II";
    std::string got;
    for (char c : reading) {
        seen.reading = c == 'R';
        run_host_frame();
        got += f.fast_forward ? 'X' : '.';
        EXPECT_EQ(seen.last_fast_audio, f.fast_forward);
    }
    EXPECT_EQ(got, "...." "...X" "XXXXXX" "..");
    EXPECT_GE(f.transition_writes, 3u);
    const load_transition& last = f.transitions[(f.transition_writes - 1) % 512];
    EXPECT_EQ(last.accelerating, 0);
}

TEST_F(Frame, APendingBootSkipAcceleratesUntilTheGameIsEntered) {
    static const bios_descriptor d = [] {
        bios_descriptor x{};
        x.image_ready = 1;
        x.shell_entry_phys = 0x30000;
        return x;
    }();
    static const bios_backend b = [] {
        bios_backend x{};
        x.descriptor = &d;
        return x;
    }();
    ASSERT_EQ(bios_backend_select(&b), 1);
    bios_backend_configure(0, 1);
    game_entry_restore(0);
    run_host_frame();  // load acceleration off, no disc read: only the boot skip
    EXPECT_TRUE(host_frame_state().fast_forward);
    game_entry_restore(1);
    run_host_frame();
    EXPECT_FALSE(host_frame_state().fast_forward);
    bios_backend_configure(0, 0);
    game_entry_restore(0);
    run_host_frame();
    EXPECT_FALSE(host_frame_state().fast_forward);
    bios_backend_reset();
}

TEST_F(Frame, AMovieFrameWithoutATableHoldsStartAndWithOneWritesTheEndTotal) {
    host_frame_record& f = host_frame_state();
    f.auto_skip_fmv = true;
    seen.xa = true;
    seen.mdec = 1;
    run_host_frame();
    EXPECT_TRUE(seen.last_movie);
    EXPECT_EQ(sio_pad_buttons(0), 0xFFF7);

    f.fmv_total_table = 0x80002000;
    f.fmv_movie_id = 0x80001000;
    f.fmv_end_total = 0x0123;
    mem_write8(0x80001000, 3);
    mem_write16(0x80002006, 0);
    seen.mdec = 2;
    run_host_frame();
    EXPECT_EQ(mem_read16(0x80002006), 0x0123u);
    EXPECT_EQ(sio_pad_buttons(0), 0xFFFF);
    // Without new decodes the hold runs out after 4 frames.
    int movie_frames = 0;
    for (int i = 0; i < 6; ++i) {
        run_host_frame();
        movie_frames += seen.last_movie;
    }
    EXPECT_EQ(movie_frames, 3);
}

TEST_F(Frame, TheVideoStandardSetsThePeriodOncePerChange) {
    testing::internal::CaptureStdout();
    timers_set_video_standard(1);
    host_video_standard_pacing();
    host_video_standard_pacing();
    EXPECT_DOUBLE_EQ(host_pacing().pacer_ms, 20.0);
    EXPECT_DOUBLE_EQ(host_pacing().guest_ms, 20.0);
    timers_set_video_standard(0);
    host_video_standard_pacing();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "morvelant: guest video standard PAL: pacing 50.00 Hz\n"
              "morvelant: guest video standard NTSC: pacing 59.94 Hz\n");
    EXPECT_DOUBLE_EQ(host_pacing().pacer_ms, kNtscFramePeriodMs);
}

TEST_F(Frame, TheRenderThreadIsTriedOnceAtTheFirstVblank) {
    seen.render_thread = true;
    testing::internal::CaptureStdout();
    on_host_vblank();
    on_host_vblank();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "morvelant: render thread requested but not started (needs the OpenGL backend without netplay, frame "
              "interpolation or a 24-bit display)\n");
}

// An override made during a frame reaches the pad at once and survives the low-latency
// re-poll's fresh read; it is gone at the next vblank.
TEST_F(Frame, PadOverridesLastUntilTheNextVblank) {
    static bool override_now = false;
    host_frame_neighbours n = recording();
    n.poll_host_pads = [] { sio_set_pad_buttons(0, 0xFFFF); };
    n.game_per_frame = [] {
        if (!override_now) return;
        host_pad_hold_buttons(0, PAD_START);
        host_pad_override_buttons(1, uint16_t(~(PAD_CROSS | PAD_CIRCLE)));
        host_pad_release_buttons(1, PAD_CROSS);
    };
    host_set_frame_neighbours(&n);
    host_frame_state().headless = false;
    host_pacing().pacer_ms = 0;  // no pacing in this test
    struct Step {
        bool low_latency, override_now;
        uint16_t pad1, pad2;
    };
    const Step steps[] = {{true, true, 0xFFF7, 0xDFFF},  // START held; CROSS and CIRCLE pressed, CROSS released
                          {true, false, 0xFFFF, 0xFFFF},
                          {false, true, 0xFFF7, 0xDFFF}};
    for (const Step& st : steps) {
        host_frame_state().low_latency_input = st.low_latency;
        override_now = st.override_now;
        sio_set_pad_buttons(1, 0xFFFF);
        on_host_vblank();
        EXPECT_EQ(sio_pad_buttons(0), st.pad1) << st.low_latency << st.override_now;
        EXPECT_EQ(sio_pad_buttons(1), st.pad2) << st.low_latency << st.override_now;
    }
    const uint8_t axes[4] = {1, 2, 3, 4};
    host_pad_override_axes(0, axes);
    host_pad_override_axes(5, axes);  // no such slot
    EXPECT_TRUE(host_pad_overrides().slots[0].override_axes);
    on_host_vblank();
    EXPECT_FALSE(host_pad_overrides().slots[0].override_axes);
}

// An override made before the frame's pad read is applied again after it, with or
// without the low-latency re-poll.
TEST_F(Frame, AnOverrideSurvivesTheFramesPadRead) {
    host_frame_neighbours n = recording();
    n.game_per_vblank = [] {
        host_pad_override_buttons(0, uint16_t(~PAD_CROSS));
        const uint8_t axes[4] = {0, 0xFF, 0x80, 0x80};
        host_pad_override_axes(1, axes);
    };
    n.poll_host_pads = [] {
        sio_set_pad_buttons(0, 0xFFFF);
        sio_set_pad_sticks(1, 0x80, 0x80, 0x80, 0x80);
    };
    host_set_frame_neighbours(&n);
    host_frame_state().headless = false;
    host_pacing().pacer_ms = 0;
    for (bool low_latency : {true, false}) {
        host_frame_state().low_latency_input = low_latency;
        on_host_vblank();
        EXPECT_EQ(sio_pad_buttons(0), uint16_t(~PAD_CROSS)) << low_latency;
        uint8_t sticks[4] = {};
        sio_pad_sticks(1, sticks);
        EXPECT_EQ(sticks[0], 0) << low_latency;
        EXPECT_EQ(sticks[1], 0xFF) << low_latency;
    }
}

// Each frame hands the mod runtime's disc request to the roster, which records a new
// request once (here refused: no multi-disc roster) and leaves a repeated one alone.
TEST_F(Frame, TheModRuntimesDiscRequestReachesTheRosterOnce) {
    disc_roster_reset();
    run_host_frame();
    EXPECT_EQ(disc_roster_history(nullptr), 0u) << "the neutral query asks for nothing";
    host_frame_neighbours n = recording();
    n.mod_disc_query = [](int32_t* requested) {
        *requested = 1;
        return int32_t(2);
    };
    host_set_frame_neighbours(&n);
    for (int i = 0; i < 3; ++i) run_host_frame();
    disc_change_record h[DISC_CHANGE_HISTORY];
    ASSERT_EQ(disc_roster_history(h), 1u);
    EXPECT_EQ(h[0].reason, DISC_CHANGE_AUTO);
    EXPECT_EQ(h[0].requested, 2);
    EXPECT_EQ(h[0].status, DISC_CHANGE_NO_ROSTER);
    disc_roster_reset();
}

// The controller watch: a slot whose controller went away is reported and rescanned at
// once; one waiting for a controller is rescanned only every 500 ms.
struct WatchClock {
    static inline uint64_t ms = 1000000;
    static uint64_t now() { return ms * 1000; }
    static void sleep(uint32_t) {}
};

TEST_F(Frame, TheControllerWatchRecoversADetachedPadAndRetriesEvery500Ms) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    char error[256] = {};
    ASSERT_TRUE(platform_sdl_gamepad_start(error, sizeof error)) << error;
    const host_pacing_clock clock{WatchClock::now, 1000000, WatchClock::sleep};
    host_pacing_set_clock(&clock);
    host_frame_state().headless = false;
    seen.turbo = true;  // the frame ends before pacing
    host_pad_slots_reset();
    host_pad_slot& slot = host_pad_slots()[0];
    parse_controller_mode(&slot, "auto", 1);
    const int index = platform_sdl_gamepad_attach_virtual_named("Pad", 0x1234, 0x5678);
    testing::internal::CaptureStdout();
    host_input_rescan();
    ASSERT_NE(slot.gamepad, nullptr);
    const int instance = slot.instance;
    platform_sdl_gamepad_detach_virtual(index);
    run_host_frame();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("morvelant input: detached controller slot=1 instance=" + std::to_string(instance) +
                       "; recovering\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(slot.gamepad, nullptr);
    platform_sdl_gamepad_attach_virtual_named("Pad", 0x1234, 0x5678);
    testing::internal::CaptureStdout();
    WatchClock::ms += 499;
    run_host_frame();
    EXPECT_EQ(slot.gamepad, nullptr) << "not yet 500 ms since the rescan";
    WatchClock::ms += 1;
    run_host_frame();
    out = testing::internal::GetCapturedStdout();
    EXPECT_NE(slot.gamepad, nullptr);
    EXPECT_NE(out.find("opened controller for slot 1"), std::string::npos) << out;
    EXPECT_EQ(out.find("detached"), std::string::npos);
    host_pad_slots_reset();
    for (int i = platform_sdl_joystick_count() - 1; i >= 0; --i) platform_sdl_gamepad_detach_virtual(i);
    platform_sdl_gamepad_stop();
    host_pacing_set_clock(nullptr);
}

TEST(PolledPads, ClampedToOneOrTwo) {
    for (const auto& [n, want] : std::vector<std::pair<int, int>>{{-1, 1}, {0, 1}, {1, 1}, {2, 2}, {3, 2}}) {
        host_set_polled_pad_count(n);
        EXPECT_EQ(host_frame_state().polled_pads, want) << n;
    }
}

}  // namespace

namespace {

// Holds the main thread a little over the span threshold.
void busy_100us() {
    const uint64_t until = platform_monotonic_ns() + 100000;
    while (platform_monotonic_ns() < until) {
    }
}

// The overlay capture's tick and the autocompile poll run each frame as host spans of
// their own kinds, and with the diagnostics on their time goes into their totals.
TEST_F(Frame, TheOverlayTickAndPollAreTimedAsTheirOwnSpans) {
    setenv("PSX_RUNTIME_PERF_DIAG", "1", 1);
    perf_diag_reset();
    testing::internal::CaptureStdout();
    perf_diag_init();
    host_frame_neighbours n = recording();
    n.overlay_capture_tick = busy_100us;
    n.overlay_autocompile_poll = busy_100us;
    host_set_frame_neighbours(&n);
    const uint64_t spans_before = host_span_total();
    run_host_frame();
    testing::internal::GetCapturedStdout();
    unsetenv("PSX_RUNTIME_PERF_DIAG");
    std::vector<uint32_t> kinds;
    for (uint64_t i = spans_before; i < host_span_total(); ++i) {
        host_span_record_t r{};
        if (host_span_read(i, &r) && r.duration_us >= 100) kinds.push_back(r.kind);
    }
    EXPECT_NE(std::find(kinds.begin(), kinds.end(), 1u), kinds.end()) << "the capture tick's span";
    EXPECT_NE(std::find(kinds.begin(), kinds.end(), 2u), kinds.end()) << "the autocompile poll's span";
    const perf_snapshot_record s = perf_snapshot(platform_monotonic_ns());
    EXPECT_GE(s.autocapture, 100000u);
    EXPECT_GE(s.provider_poll, 100000u);
    perf_diag_reset();
}

}  // namespace

namespace {

// The host's VR reset at start-up makes the host clock the stereo capture clock.
TEST(HostVrReset, TheHostClockIsTheStereoClock) {
    frame_trace_set_clock(nullptr);
    EXPECT_EQ(frame_trace_clock_ms(), 0u);
    host_debug_view_install();
    static uint64_t ticks = 4242;
    const host_pacing_clock clock{[] { return ticks; }, 1000, nullptr};
    host_pacing_set_clock(&clock);
    EXPECT_EQ(frame_trace_clock_ms(), 4242u);
    ticks = 5000;
    EXPECT_EQ(frame_trace_clock_ms(), 5000u);
    host_pacing_set_clock(nullptr);
}

}  // namespace
