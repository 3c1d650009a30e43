// The netplay frame barrier over a scripted transport on a fake clock: each way a
// session ends with its line and reason, the waiting lines, the desync line once, the
// local pad word handed on; and whose Start is held (virtual game controllers).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/dispatch/run_loop.h"
#include "devices/input/host_pads.h"
#include "host/frame/host_frame.h"
#include "host/frame/host_pacing.h"
#include "host/menu/menu_provider.h"
#include "host/netplay/netplay_session.h"
#include "platform/sdl/sdl_events.h"
#include "platform/sdl/sdl_video.h"
#include "platform/sdl/sdl_gamepad.h"
#include "platform/sdl/sdl_joysticks.h"

namespace {

// Every read of the clock is a second later (ms ticks); a sleep adds its time.
uint64_t now_ms = 0;
uint64_t step_ms = 1000;
// The step is added before the value is returned, so the first read after SetUp gives 1000, not 0.
uint64_t read_clock() { return now_ms += step_ms; }
// Whole milliseconds only: a sleep of 16000 us adds 16, one under 1000 us adds nothing.
void sleep_clock(uint32_t us) { now_ms += us / 1000; }

// What poll hands to the barrier on each pass. A test edits it after SetUp and before run().
netplay_pass script;
int admit_after = -1;  // submits until the tick is admitted; -1 never
int submits = 0, desync_passes = 0;
uint16_t submitted = 0;
uint8_t submitted_axes[4] = {};

bool running() { return true; }
bool same_boots() { return false; }
bool admit(uint16_t buttons, const uint8_t axes[4]) {
    submitted = buttons;
    for (int i = 0; i < 4; ++i) submitted_axes[i] = axes[i];
    // At -1 the && stops before the increment, so submits stays 0. At 5 the first four calls are
    // refused and the fifth is admitted.
    return admit_after >= 0 && ++submits >= admit_after;
}
void poll(netplay_pass* out) {
    *out = script;
    // The pass was copied out before this countdown, so the poll that brings it to 0 still reports
    // the desync. From 2, two polls show it and the third does not.
    if (desync_passes > 0 && --desync_passes == 0) script.input_desync = false;
}
// The second entry answers whether the boots differ, so false from same_boots means that they
// match.
const netplay_transport kScripted = {running, same_boots, admit, poll};

class Barrier : public ::testing::Test {
protected:
    // Also called by hand from the tests that loop over cases, so whatever a case changes in the
    // scripted state has to be put back here.
    void SetUp() override {
        netplay_session_reset_for_test();
        netplay_set_transport(&kScripted);
        netplay_set_front_end_return(true);  // an end returns here instead of exiting
        // Static because only its address is handed over, and the barrier reads the clock after
        // SetUp has returned.
        static const host_pacing_clock clock{read_clock, 1000, sleep_clock};
        host_pacing_set_clock(&clock);
        now_ms = 0, step_ms = 1000;
        script = netplay_pass{};
        script.sim = 7, script.lead = -2;
        admit_after = -1, submits = 0, desync_passes = 0;
        unsetenv("PSX_NET_ADMIT_STALL_MS");
    }
    void TearDown() override {
        host_pacing_set_clock(nullptr);
        netplay_session_reset_for_test();
        // An ended session leaves a process-wide exit request, which would otherwise reach the
        // next test.
        sched_clear_exit_request();
    }
    // The barrier's two streams.
    std::string run(int32_t pad_word = -1) {
        // Standard output is returned and standard error is left in err, which the next run
        // overwrites.
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        netplay_frame_barrier(pad_word);
        err = testing::internal::GetCapturedStderr();
        return testing::internal::GetCapturedStdout();
    }
    std::string err;
};

TEST_F(Barrier, EachEndHasItsLineAndReason) {
    // The setters capture nothing and so convert to plain function pointers. Each changes one or
    // two fields of a fresh pass, which leaves a single cause for the end.
    const struct {
        const char* name;
        void (*set)(netplay_pass&);
        const char* err_line;  // "" none
        const char* reason;
    } cases[] = {
        {"the link never comes up", [](netplay_pass& p) { p.link_up = false, p.link_text = "dialling"; },
         "morvelant: netplay link stall timeout sim=7 stall=? lead=-2 — returning to lobby\n", "netplay_link_stall"},
        {"admission stalls", [](netplay_pass& p) { p.stall = "tick"; },
         "morvelant: netplay admit stall timeout sim=7 stall=tick lead=-2 — returning to lobby\n",
         "netplay_admit_stall"},
        {"a shared state never arrives", [](netplay_pass& p) { p.state_barrier = true, p.link_up = false; },
         "morvelant: netplay state barrier timeout sim=7 stall=? lead=-2 — returning to lobby\n", "netplay_load_stall"},
        {"the peer leaves", [](netplay_pass& p) { p.peer_gone = true; }, "", "netplay_peer_disconnect"},
        {"the boots differ", [](netplay_pass& p) { p.boot_mismatch_ms = 3000; },
         "morvelant: netplay boot digest mismatch held 3000 ms — returning to lobby\n", "netplay_boot_mismatch"},
        {"the shared load fails", [](netplay_pass& p) { p.load_failed = true; }, "", "netplay_load_failed"},
    };
    for (const auto& c : cases) {
        // The fixture is set up once per test, not per row, so each case asks for its own fresh
        // session, clock and script.
        SetUp();
        c.set(script);
        const std::string out = run();
        EXPECT_EQ(out, std::string("morvelant: netplay ended (") + c.reason + ") — returning to lobby\n") << c.name;
        // A search, not an equality, because waiting lines may come before the timeout line. A row
        // with "" leaves standard error unchecked.
        if (c.err_line[0]) {
            EXPECT_NE(err.find(c.err_line), std::string::npos) << c.name << err;
        }
        EXPECT_TRUE(sched_exit_requested()) << c.name;
        // Cleared so that the next row's check can only be met by its own end.
        sched_clear_exit_request();
    }
}

TEST_F(Barrier, WaitingIsReportedEveryTwoSeconds) {
    script.link_up = false, script.link_text = "dialling";
    // Four submits are refused and the fifth is admitted. At a second per clock read that is long
    // enough for the reports at 2000 and 4000 ms, and over before one at 6000.
    admit_after = 5;
    EXPECT_EQ(run(), "");
    EXPECT_EQ(err,
              "morvelant: netplay admit waiting sim=7 stall=? lead=-2 (2000ms, linking)\n"
              "morvelant: netplay link not up: dialling\n"
              "morvelant: netplay admit waiting sim=7 stall=? lead=-2 (4000ms, linking)\n"
              "morvelant: netplay link not up: dialling\n");
}

TEST_F(Barrier, AdmittedAtOnceWithTheGivenWordAndCentredSticks) {
    admit_after = 1;
    // operator+ takes err by reference and reads it after run() has returned, so the sum holds
    // both streams of this run.
    EXPECT_EQ(run(0xFFF7) + err, "");
    // A cleared bit is a pressed button: 0xFFF7 has only bit 3 down, 0xFFFF has none.
    EXPECT_EQ(submitted, 0xFFF7);
    // 128 is the middle of an axis byte, so four centred axes add up to 512.
    EXPECT_EQ(submitted_axes[0] + submitted_axes[1] + submitted_axes[2] + submitted_axes[3], 4 * 128);
    EXPECT_FALSE(sched_exit_requested());
    // Without a word a headless run sends every button released.
    submits = 0;
    EXPECT_EQ(run() + err, "");
    EXPECT_EQ(submitted, 0xFFFF);
}

// The Start diagnosis can keep the admit spin from updating the controllers: the switch
// is read once and says so once, however many spins follow.
TEST_F(Barrier, TheNoControllerUpdateSwitchIsAnnouncedOnce) {
    setenv("PSX_START_BISECT_NO_GC_UPDATE_IN_ADMIT", "1", 1);
    // The switch is remembered once read, so the reset has to follow setenv for the new value to
    // be seen.
    netplay_diagnostics_reset_for_test();
    // This state is shared with the other tests, so headless is put back right after the three
    // runs.
    host_frame_state().headless = false;
    admit_after = 1;
    std::string both;
    for (int i = 0; i < 3; ++i, submits = 0) both += run(0xFFFF) + err;
    host_frame_state().headless = true;
    unsetenv("PSX_START_BISECT_NO_GC_UPDATE_IN_ADMIT");
    EXPECT_EQ(both, "morvelant: start-bisect NO GameControllerUpdate in admit spin\n");
    // Still true although the variable is already gone: the remembered value answers until the
    // reset below.
    EXPECT_TRUE(netplay_start_bisect_switch(NETPLAY_BISECT_NO_GC_UPDATE));
    netplay_diagnostics_reset_for_test();
    EXPECT_FALSE(netplay_start_bisect_switch(NETPLAY_BISECT_NO_GC_UPDATE)) << "read afresh: unset";
    setenv("PSX_START_BISECT_SPIN", "1 ", 1);
    EXPECT_FALSE(netplay_start_bisect_switch(NETPLAY_BISECT_SPIN)) << "exactly \"1\" only";
    unsetenv("PSX_START_BISECT_SPIN");
    netplay_diagnostics_reset_for_test();
}

TEST_F(Barrier, AnInputDesyncIsReportedOnceAndWaitsOut) {
    script.input_desync = true, script.desync_tick = 42, script.desync_local = 0x1234, script.desync_remote = 0xABCD;
    // Two polls report the desync and a 16 ms sleep goes with each, which gives the 32 ms checked
    // below.
    desync_passes = 2;
    admit_after = 1;
    step_ms = 0;  // only the sleeps move the clock
    EXPECT_EQ(run(), "morvelant: netplay INPUT desync tick=42 local=00001234 remote=0000abcd — stalled\n");
    EXPECT_EQ(now_ms, 32u) << "16 ms before each pass that stalled";
    // One submit in all: nothing was submitted while the desync held.
    EXPECT_EQ(submits, 1);
}

// In a window run the wait drains the window's events: a close or Escape ends the
// session, anything else reaches the menus' event hook and the wait goes on.
TEST_F(Barrier, TheWindowsEventsWhileWaiting) {
    // The offscreen driver gives SDL a video system without a display. It has to be chosen before
    // the video start.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    char error[256] = {};
    ASSERT_TRUE(platform_sdl_video_start(error, sizeof error)) << error;
    // Static, so the hook can count without capturing and still convert to a plain function
    // pointer.
    static int hooked = 0;
    host_event_filter_set([](const void*, void*) { return ++hooked, 0; }, nullptr);
    const struct {
        const char* name;
        int (*push)();
        const char* out;
        int hooked;
    } cases[] = {
        {"a pointer move", [] { return platform_sdl_push_mouse_motion(5, 6, 0); }, "", 1},
        {"Escape", [] { return platform_sdl_push_key(1, 41, 0x1B, 0, 0); },
         "morvelant: netplay ended (netplay_barrier_escape) — returning to lobby\n", 0},
        {"the window closed", [] { return platform_sdl_push_window_close(0); },
         "morvelant: netplay ended (sdl_window_close) — returning to lobby\n", 0},
    };
    for (const auto& c : cases) {
        SetUp();
        host_frame_state().headless = false;
        hooked = 0;
        // The first submit is refused, so the barrier has to wait at least once, with the pushed
        // event in the queue.
        admit_after = 2;
        platform_sdl_event drop{};
        // Empties the queue of events left from the start or an earlier case, so hooked counts
        // only the one pushed next.
        while (platform_sdl_poll_event(&drop)) {
        }
        ASSERT_TRUE(c.push()) << c.name;
        EXPECT_EQ(run(), c.out) << c.name;
        EXPECT_EQ(hooked, c.hooked) << c.name;
        // A row that expects an end line also expects the exit request; the pointer move expects
        // neither.
        EXPECT_EQ(sched_exit_requested(), c.out[0] != 0) << c.name;
        sched_clear_exit_request();
    }
    host_event_filter_set(nullptr, nullptr);
    host_frame_state().headless = true;
    platform_sdl_video_stop();
    unsetenv("SDL_VIDEODRIVER");
}

TEST(NetplayStart, HeldOnlyForTheTwoSlotsWithAGamepadsStart) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    char error[256] = {};
    ASSERT_TRUE(platform_sdl_gamepad_start(error, sizeof error)) << error;
    host_pad_slots_reset();
    // A virtual device stands in for hardware, so the button can be pressed from code.
    const int index = platform_sdl_gamepad_attach_virtual();
    ASSERT_GE(index, 0);
    platform_sdl_gamepad* pad = platform_sdl_gamepad_open(index);
    ASSERT_NE(pad, nullptr);
    host_pad_slot& slot = host_pad_slots()[1];
    slot.mode = HOST_PAD_MODE_GAMEPAD;
    slot.gamepad = pad;
    EXPECT_FALSE(host_pad_start_held(1));
    platform_sdl_gamepad_set_virtual_button(pad, PLATFORM_SDL_BUTTON_START, 1);
    // SDL carries a virtual button into the gamepad's state on an update, so without this call
    // Start would still read as released.
    platform_sdl_gamepad_update();
    EXPECT_TRUE(host_pad_start_held(1));
    // 2 and -1 lie just outside the two slots and have to answer false.
    EXPECT_FALSE(host_pad_start_held(2));
    EXPECT_FALSE(host_pad_start_held(-1));
    // The button is still down on the device, so the false below can only come from the slot
    // having no gamepad.
    slot.gamepad = nullptr;
    EXPECT_FALSE(host_pad_start_held(1)) << "no gamepad open";
    host_pad_slots_reset();
    // The handle is closed before its device is detached, and both happen before the gamepad
    // system stops.
    platform_sdl_gamepad_close(pad);
    platform_sdl_gamepad_detach_virtual(index);
    platform_sdl_gamepad_stop();
}

}  // namespace
