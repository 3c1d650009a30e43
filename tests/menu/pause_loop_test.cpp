/*
 * Runs the pause loop and the rewind overlay's loop against the fake host and checks what they
 * call, in which order and how they end. The recording effects and the pass hook add letters to
 * one string, so a sequence of calls can be compared as text. Both loops block until something
 * inside them ends them, so each test arranges a pop, a key, a quit or an exit request before
 * entering one. The state behind them is global, which is why the fixture resets it around each
 * test.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/dispatch/run_loop.h"
#include "core/time/host_pause.h"
#include "host/frame/host_frame.h"
#include "host/host_teardown.h"
#include "host/menu/menu_input.h"
#include "host/menu/menu_provider.h"
#include "host/menu/pause_loops.h"
#include "menu_fakes.h"
#include "state/rewind/rewind.h"

namespace {

std::string trail;

void effect_audio(bool paused) { trail += paused ? "A+" : "A-"; }
void effect_watchdog(int flag) { trail += flag ? "W+" : "W-"; }
void effect_reset() { trail += "R"; }
const host_pause_effects kRecording = {effect_audio, effect_watchdog, effect_reset};

int passes;
// Ends a pause of depth 1 on its third pass. Without a hook that pops, the loop would have nothing
// to end it in the plain tests.
void pop_on_third() {
    trail += "p";
    if (++passes == 3) host_pause_pop();
}

class PauseLoop : public ::testing::Test {
protected:
    void SetUp() override {
        host_pause_reset();
        host_menu_reset();
        menu_test::install_fake();
        host_set_pause_effects(&kRecording);
        host_pause_set_pass_hook(pop_on_third);
        trail.clear();
        passes = 0;
    }
    // Undoes what would leak into later tests: the hooks and effects of this file, the fake input,
    // any pause still held and the windowed mode some tests switch on.
    void TearDown() override {
        host_frame_state().headless = true;
        host_pause_set_pass_hook(nullptr);
        host_set_pause_effects(nullptr);
        host_menu_set_input(nullptr);
        host_pause_reset();
    }
};

TEST_F(PauseLoop, HeadlessNeitherPumpsNorDrawsAndRestoresOnLeaving) {
    host_frame_state().headless = true;
    ASSERT_EQ(host_pause_push("debug"), 1);
    host_pause_loop();
    // Watchdog and audio are switched on entering, three passes follow, then both are undone in
    // reverse order and the reset comes last.
    EXPECT_EQ(trail, "W+A+pppA-W-R");
    EXPECT_EQ(menu_test::fake().polls, 0);
    EXPECT_EQ(menu_test::fake().redraws, 0);
}

TEST_F(PauseLoop, WindowedPumpsAndRedrawsEveryPass) {
    host_frame_state().headless = false;
    ASSERT_EQ(host_pause_push(nullptr), 1);
    host_pause_loop();
    EXPECT_EQ(trail, "W+A+pppA-W-R");
    // The event queue is empty, so each pass asks once and gets nothing: three passes, three
    // polls.
    EXPECT_EQ(menu_test::fake().polls, 3);
    EXPECT_EQ(menu_test::fake().redraws, 3);
}

// Starts from a cleared rewind state, enabled before it is initialised, and leaves the overlay
// open. Callers end with rewind_reset so that it does not stay open for the next test.
void open_rewind_overlay() {
    rewind_reset();
    rewind_set_enabled_setting(1);
    rewind_init(1, 2);
    ASSERT_EQ(rewind_menu_toggle(), 1);
    ASSERT_EQ(rewind_menu_open(), 1);
}

TEST_F(PauseLoop, AQuitInsideEitherLoopEndsTheRunWithStatusZero) {
    host_frame_state().headless = false;
    menu_test::fake().events.push_back(menu_test::key_event(PLATFORM_SDL_EVENT_WINDOW_CLOSE, 0));
    ASSERT_EQ(host_pause_push(nullptr), 1);
    // The loop runs in a child process, because a quit ends the whole process and not just the
    // loop.
    EXPECT_EXIT(host_pause_loop(), ::testing::ExitedWithCode(0), "");
    // The child's exit changed nothing in this process, so the pause pushed above is still held
    // and has to be cleared here.
    host_pause_reset();
    open_rewind_overlay();
    menu_test::fake().events.push_back(menu_test::key_event(PLATFORM_SDL_EVENT_QUIT, 0));
    EXPECT_EXIT(rewind_pause_loop(), ::testing::ExitedWithCode(0), "");
    rewind_reset();
}

TEST_F(PauseLoop, TheRewindHotkeyClosesTheOverlayAndHoldsOffTheMouse) {
    host_frame_state().headless = false;
    open_rewind_overlay();
    menu_test::FakeHost& f = menu_test::fake();
    f.events.push_back(menu_test::key_event(PLATFORM_SDL_EVENT_KEY_DOWN, HOST_KEY_F8, 1));  // repeats do nothing
    f.on_pass = [] {
        // The key is queued at the end of the second pass and read in the third. That pass still
        // finishes, hence 3 sleeps and 3 redraws below.
        if (menu_test::fake().sleeps == 2)
            menu_test::fake().events.push_back(menu_test::key_event(PLATFORM_SDL_EVENT_KEY_DOWN, HOST_KEY_F8));
    };
    rewind_pause_loop();
    EXPECT_EQ(rewind_menu_open(), 0);
    EXPECT_EQ(f.sleeps, 3);
    EXPECT_EQ(f.redraws, 3);
    EXPECT_EQ(f.haptic_stops, 1) << "the motors stop as the overlay opens";
    EXPECT_EQ(f.hold_backs, 1) << "the key that closed it stays from the game";
    EXPECT_FALSE(host_mouse_capture_mode(-1));
    // With confirm released, the mouse stays held off for 90 ms after the overlay closes; moving
    // the clock that far brings capture back.
    f.now += 90;
    EXPECT_TRUE(host_mouse_capture_mode(-1));
    rewind_reset();
}

// A quit the debug commands serve inside a loop ends it though the overlay or the
// pause still holds; the run then ends in order.
TEST_F(PauseLoop, AnExitAskedInsideALoopEndsIt) {
    host_frame_state().headless = false;
    // Replaces the fixture's hook that pops, so the exit request alone can end the loop, and the
    // pause depth stays at 1.
    host_pause_set_pass_hook(sched_request_exit);
    ASSERT_EQ(host_pause_push("debug"), 1);
    host_pause_loop();
    EXPECT_EQ(host_pause_depth(), 1);
    open_rewind_overlay();
    menu_test::fake().on_pass = sched_request_exit;
    // The request that ended the first loop is still set. Clearing it makes the overlay's loop end
    // on its own request, raised by on_pass at the end of its first pass.
    sched_clear_exit_request();
    rewind_pause_loop();
    EXPECT_EQ(rewind_menu_open(), 1);
    EXPECT_EQ(menu_test::fake().sleeps, 1);
    // The request is global and would otherwise reach later tests.
    sched_clear_exit_request();
    rewind_reset();
}

TEST_F(PauseLoop, RewindInputTakesCircleAsBack) {
    open_rewind_overlay();
    menu_test::FakeHost& f = menu_test::fake();
    rewind_menu_read_input(f.now);  // everything released: the opening edges are cleared
    EXPECT_EQ(rewind_menu_open(), 1);
    // A pad bit is 0 while its button is held, so 0xFFFF means all released and clearing one bit
    // presses that button.
    f.pad = uint16_t(0xFFFF & ~PS_BTN_CIRCLE);
    rewind_menu_read_input(f.now);
    EXPECT_EQ(rewind_menu_open(), 0);
    rewind_reset();
}

TEST_F(PauseLoop, HoldOffWaitsForAHeldConfirmUpTo700ms) {
    host_frame_state().headless = false;
    struct Case {
        bool held;
        // Milliseconds after arming at which capture is allowed again.
        uint64_t off_until;
    };
    for (const Case& c : {Case{true, 700}, Case{false, 90}}) {
        menu_test::fake().confirm = c.held;
        const uint64_t start = menu_test::fake().now;
        host_mouse_hold_off_arm();
        // Steps of 10 ms hit both limits exactly. Released, capture is refused at 80 and allowed
        // at 90; with confirm held throughout, it is refused at 690 and allowed at 700.
        for (uint64_t t = 0; t <= 720; t += 10) {
            menu_test::fake().now = start + t;
            EXPECT_EQ(host_mouse_capture_mode(-1), t >= c.off_until) << t << (c.held ? " held" : " released");
        }
    }
    // The last case ran to 720 ms, so the hold-off is over and each refusal below has its own
    // cause: the argument, then UI capture, then headless mode.
    EXPECT_FALSE(host_mouse_capture_mode(0)) << "an argument of 0 or more never keeps capture";
    host_set_ui_capture(1);
    EXPECT_FALSE(host_mouse_capture_mode(-1));
    host_set_ui_capture(0);
    host_frame_state().headless = true;
    EXPECT_FALSE(host_mouse_capture_mode(-1));
}

}  // namespace
