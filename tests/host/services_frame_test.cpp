// The host services as the host frame and the running program meet them: a queued aspect
// reshapes the window and the software path's logical size (SDL's dummy video driver),
// vsync reaches the presenters, frame interpolation asks the OpenGL renderer and rolls
// back, the after-load work restarts presenting, and a mod's load acceleration chosen
// while its plan is armed is the one session start takes over.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/dispatch/site_tables.h"
#include "devices/mdec/mdec.h"
#include "host/display_settings.h"
#include "host/frame/front_end.h"
#include "host/frame/front_end_state.h"
#include "host/frame/host_frame.h"
#include "host/frame/host_pacing.h"
#include "host/frame/host_present.h"
#include "host/frame/present_cadence.h"
#include "host/frame/window_mode.h"
#include "host/host_services.h"
#include "host/session/session_start.h"
#include "platform/sdl/sdl_render.h"
#include "platform/sdl/sdl_video.h"
#include "platform/sdl/sdl_window.h"

namespace {

// Sets up the shared host records, calls one service and reads the records, the window or the
// captured output afterwards. The window tests run on a real SDL window and renderer placed in
// host_front(), while the others need only the records and small callbacks. Callbacks are plain
// function pointers, so what they report or note down sits in globals such as usable_w,
// last_interval and busy. The records outlive a test, so each test puts back what would disturb
// the next one.
int usable_w = 0, usable_h = 0;
// A width of 0 makes this return false, which is how a case says that no usable area is known.
bool read_usable(int* w, int* h) {
    *w = usable_w;
    *h = usable_h;
    return usable_w > 0;
}

// Owns the window and renderer for one test. SetUp needs the video driver started before the
// window, and the window before its renderer.
class WindowServices : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        char error[256] = "";
        ASSERT_TRUE(platform_sdl_video_start(error, sizeof error)) << error;
        host_front_end& f = host_front();
        f.window = platform_sdl_window_create("services", 960, 720, 0, error, sizeof error);
        ASSERT_NE(f.window, nullptr) << error;
        f.renderer = platform_sdl_renderer_create(f.window, 0, error, sizeof error);
        ASSERT_NE(f.renderer, nullptr) << error;
        // Static, so that the address handed over stays valid after SetUp returns; TearDown
        // withdraws it with nullptr.
        static const host_usable_bounds bounds{read_usable};
        host_set_usable_bounds(&bounds);
        host_display() = host_display_record{};
        host_display().scale = 2;
        host_window_modes() = host_window_mode_record{};
        host_services_frame(0, 0);
    }
    void TearDown() override {
        host_front_end& f = host_front();
        // Taken down in the reverse order of creation: the renderer draws into the window, and
        // both need the video driver.
        platform_sdl_renderer_destroy(f.renderer);
        platform_sdl_window_destroy(f.window);
        f.renderer = nullptr;
        f.window = nullptr;
        host_set_usable_bounds(nullptr);
        platform_sdl_video_stop();
        host_display() = host_display_record{};
    }
    // Queues the aspect, lets one services frame apply it and returns the resulting sizes as text.
    // The window size is read twice: first as the input of that frame, then to see what the frame
    // made of it.
    std::string frame_with(int n, int d) {
        EXPECT_EQ(host_display_aspect_set(n, d), 1);
        int w = 0, h = 0;
        platform_sdl_window_size(host_front().window, &w, &h);
        host_services_frame(w, h);
        platform_sdl_window_size(host_front().window, &w, &h);
        int lw = 0, lh = 0;
        platform_sdl_renderer_logical_size(host_front().renderer, &lw, &lh);
        return std::to_string(w) + "x" + std::to_string(h) + " logical " + std::to_string(lw) + "x" +
               std::to_string(lh);
    }
};

TEST_F(WindowServices, AQueuedAspectReshapesTheWindowWithinTheUsableArea) {
    const struct {
        int usable_w, usable_h, n, d, mode;
        const char* want;
    } cases[] = {
        {1000, 700, 16, 9, 0, "960x540 logical 1706x960"},  // the width kept, the height follows
        {1000, 300, 21, 9, 0, "700x300 logical 2240x960"},  // no taller than the usable height allows
        {0, 0, 4, 3, 0, "700x525 logical 1280x960"},        // no bounds: only the 640 floor
        {1000, 700, 16, 9, 1, "700x525 logical 1706x960"},  // fullscreen: the window is left alone
    };
    // The cases share one window, so their order matters. It starts at 960x720; 16:9 keeps the
    // width and gives 960x540. 21:9 at width 960 would be 411 high, over the 300 allowed, so the
    // height becomes 300 and the width 300*21/9 = 700. 4:3 then keeps 700 and gives 525, and
    // fullscreen leaves that 700x525 while the logical width still follows: 960*16/9 = 1706,
    // rounded down.
    for (const auto& c : cases) {
        usable_w = c.usable_w, usable_h = c.usable_h;
        host_window_modes().mode = c.mode;
        EXPECT_EQ(frame_with(c.n, c.d), c.want) << c.n << ":" << c.d;
        EXPECT_EQ(host_front().aspect_w * 100 + host_front().aspect_h, c.n * 100 + c.d);
    }
}

// Starts at -1, so the 1 expected after the first call can only come from the callback.
int last_interval = -1;
void record_interval(int interval) { last_interval = interval; }

TEST(HostServices, VsyncReachesThePresenters) {
    static const host_swap_targets targets{record_interval, nullptr, nullptr};
    host_set_swap_targets(&targets);
    host_cadence().host_refresh_hz = 60.0;
    EXPECT_EQ(host_set_vsync(1), 1);
    EXPECT_EQ(last_interval, 1);
    EXPECT_EQ(host_set_vsync(0), 1);
    EXPECT_EQ(last_interval, 0);
    EXPECT_EQ(host_vsync(), 0);
    // A refused value returns 0 and leaves the earlier setting of 0 in place.
    EXPECT_EQ(host_set_vsync(-2), 0);
    EXPECT_EQ(host_vsync(), 0);
    host_set_swap_targets(nullptr);
    host_cadence_reset();
}

// This renderer never starts interpolating: turning it on is rolled back and refused.
TEST(HostServices, InterpolationTheRendererCannotRunIsRolledBack) {
    host_display().opengl = true;
    EXPECT_EQ(host_set_frame_interpolation(1, 60, 0), 0);
    // Preset to -1, so a getter that wrote nothing would fail the checks.
    int32_t on = -1, rate = -1, method = -1;
    host_frame_generation_get(&on, &rate, &method);
    EXPECT_EQ(on, 0);
    // Turning interpolation off is accepted, and the rate and method given with it are stored all
    // the same.
    EXPECT_EQ(host_set_frame_interpolation(0, 120, 1), 1);
    host_frame_generation_get(&on, &rate, &method);
    EXPECT_EQ(rate, 120);
    EXPECT_EQ(method, 1);
    host_display().opengl = false;
    EXPECT_EQ(host_set_frame_interpolation(1, 60, 0), 0) << "software renderer";
    host_store_frame_interpolation(false, 0);
}

bool busy = false;
bool drive_busy() { return busy; }

TEST(HostServices, AfterALoadPresentingStartsAfresh) {
    mdec_init();  // no movie decoded yet
    // A local record: the nullptr near the end of the test takes it back before it goes out of
    // scope.
    host_frame_neighbours n{};
    n.drive_busy = drive_busy;
    host_set_frame_neighbours(&n);
    // The count runs on through the whole process, so the test compares with its value at the
    // start.
    const int loads = host_after_state_load_count();
    // 1234 is just a nonzero mark that shows whether the deadline was cleared.
    host_pacing().deadline = 1234;
    present_blanking() = present_blank_state{};
    present_blanking().blank_shown = true;
    host_after_state_load();
    EXPECT_EQ(host_after_state_load_count(), loads + 1);
    EXPECT_EQ(host_pacing().deadline, 0u);
    EXPECT_TRUE(present_blanking().fresh_request);
    EXPECT_FALSE(present_blanking().blank_shown);
    EXPECT_FALSE(present_blanking().movie_armed) << "the movie-start blanking is disarmed";

    // The self-check's restore leaves presenting alone unless a movie or a load runs.
    for (bool running : {false, true}) {
        busy = running;
        host_pacing().deadline = 1234;
        host_after_selfcheck_load();
        EXPECT_EQ(host_pacing().deadline, running ? 0u : 1234u) << running;
    }
    // One plain load and two self-check loads make three: the self-check load with nothing running
    // is counted too, although it left the deadline alone.
    EXPECT_EQ(host_after_state_load_count(), loads + 3);
    host_set_frame_neighbours(nullptr);
    host_pacing() = host_pacing_period{};
    present_blanking() = present_blank_state{};
}

// Runs inside session_start as the plan is armed; a multiplier of 0 selects uncapped loading, with
// 10 release frames.
bool arm_with_uncapped_loads(const char**) { return host_mod_set_load_acceleration(0, 10) == 1; }

TEST(HostServices, AModsLoadAccelerationReachesTheSession) {
    session_start_reset_for_test();
    session_set_plan_arm(arm_with_uncapped_loads);
    testing::internal::CaptureStdout();
    EXPECT_TRUE(session_start(false, false, false));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "morvelant: mod selected uncapped load acceleration (10 release frames)\n");
    EXPECT_TRUE(host_frame_state().load_accel);
    EXPECT_EQ(host_frame_state().release_frames, 10);
    // A later session without the mod starts without it.
    session_set_plan_arm(nullptr);
    EXPECT_TRUE(session_start(false, false, false));
    EXPECT_FALSE(host_frame_state().load_accel);
    session_start_reset_for_test();
    host_frame_state() = host_frame_record{};
}

// The third argument of session_start decides whether the aspect is kept. The two limits are
// packed into one number: 21:9 gives 21*100+9 = 2109, and the usual 16:9 gives 1609.
TEST(HostServices, AModsAspectIsForgottenAtTheNextSessionUnlessKept) {
    for (bool keep : {false, true}) {
        session_start_reset_for_test();
        host_display() = host_display_record{};
        testing::internal::CaptureStdout();
        ASSERT_EQ(host_mod_set_adaptive_aspect(21, 9), 1);
        EXPECT_TRUE(session_start(false, false, keep));
        testing::internal::GetCapturedStdout();
        const host_display_record& d = host_display();
        EXPECT_EQ(d.mod_aspect, keep);
        EXPECT_EQ(d.adaptive_limit_w * 100 + d.adaptive_limit_h, keep ? 2109 : 1609);
        EXPECT_EQ(d.adaptive, keep);
    }
    session_start_reset_for_test();
    host_display() = host_display_record{};
}

}  // namespace
