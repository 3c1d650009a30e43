// The presenter's pictures on the offscreen context, without its thread: the blend of
// two captures by the fraction and method, the camera-cut and whole-picture falls back
// to the newer capture, and one wake-up's decision to present or not, with the bars a
// picture of another shape leaves black. The swap is a counting seam.
#include <epoxy/gl.h>

#include <functional>
#include <mutex>
#include <string>

#include "gl_fixture.h"
#include "renderer_gl/interp/interp_draw.h"
#include "renderer_gl/interp/interp_frame.h"
#include "renderer_gl/interp/interp_present.h"
#include "renderer_gl/interp/interp_slots.h"
#include "renderer_gl/interp/interp_stats.h"
#include "renderer_gl/present/gl_present.h"
#include "renderer_gl/present/gl_present_internal.h"
#include "renderer_gl/present/gl_swap.h"

namespace gl_test {
namespace {

// Shows two slots of flat colour in an 80 x 60 window and reads pixels back, so that the colour
// tells which capture, or which mix of them, was drawn. two_captures writes the history straight
// into interp_state, without a submission, and the cases run it again before changing anything.
// Time is fake_now, given to both the swap seam and the interpolation clock, so it moves only when
// a test moves it. The blend tests call interp_draw_picture directly, the wake-up tests go through
// interp_present_once with interp_mutex held, and the report test at the end needs no GL.
constexpr int kW = 80, kH = 60;
// Integer division gives 33333 ticks for a frame interval, and half of it 16666, so a phase
// computed from these is a hair off the exact fraction.
constexpr uint64_t kFreq = 1000000, kInterval = kFreq / 30;
uint64_t fake_now = 0;
uint64_t now_fn() { return fake_now; }
uint64_t freq_fn() { return kFreq; }
int swaps = 0;

struct Rgb {
    int r, g, b;
};

// One slot of 4 x 4 in a flat colour.
void fill_slot(int slot, Rgb c) {
    ASSERT_TRUE(interp_slot_ensure_target(slot, 4, 4, 0));
    glBindFramebuffer(GL_FRAMEBUFFER, interp_slots[slot].framebuffer);
    // The clear has to fill the whole slot, and glClear obeys a scissor left enabled by earlier
    // drawing.
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, 4, 4);
    glClearColor(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

Rgb window_pixel(int x, int y) {
    uint8_t px[4] = {};
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // y counts from the top here and from the bottom in GL: y = 2 reads row 57 of 60.
    glReadPixels(x, kH - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    return {px[0], px[1], px[2]};
}

::testing::AssertionResult near(Rgb got, Rgb want) {
    if (abs(got.r - want.r) <= 2 && abs(got.g - want.g) <= 2 && abs(got.b - want.b) <= 2)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << got.r << "," << got.g << "," << got.b << " not " << want.r << ","
                                         << want.g << "," << want.b;
}

class InterpPresent : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(presenter_on(kW, kH, 1));
        // The table is static because it has to stay valid after SetUp returns, until TearDown
        // takes the seam out. Its swap only counts, so no buffers are exchanged and window_pixel
        // can still read the picture after a present.
        static const GlSwapSeam seam = {[](int) { return 1; }, [](int* i) { *i = 0; return 1; },
                                        [](platform_sdl_window*) { ++swaps; }, now_fn, freq_fn, 0};
        gl_swap_set_seam(&seam);
        interp_set_clock(now_fn, freq_fn);
        fake_now = 1000 * kFreq;
        // A rate of -1 gives a period of 0, so no pacing gets in the way. The captures are set up
        // after this call, so that their history is the one in force whatever configuring does to
        // the state.
        interp_frame_configure(1, 0, -1.0, 60.0);
        glGenVertexArrays(1, &interp_presenter_gl.vao);
        two_captures({255, 0, 0}, {0, 0, 255});
    }
    void TearDown() override {
        glDeleteVertexArrays(1, &interp_presenter_gl.vao);
        if (interp_presenter_gl.fence) glDeleteSync(interp_presenter_gl.fence);
        interp_presenter_gl = InterpPresenterGl{};
        interp_frame_configure(0, 0, 0.0, 60.0);
        interp_slots_release(1);
        interp_set_clock(nullptr, nullptr);
        gl_swap_set_seam(nullptr);
        // The bars test sets 16:9 in the shared presenter, so 4:3 is put back for the tests that
        // follow.
        gl_presenter.aspect_n = 4, gl_presenter.aspect_d = 3;
    }
    // Slot 0 the older capture, slot 1 the newer, committed a frame interval apart.
    static void two_captures(Rgb older, Rgb newer) {
        fill_slot(0, older);
        fill_slot(1, newer);
        InterpState& s = interp_state;
        s.history_count = 2, s.previous = 0, s.newest = 1;
        s.frame_interval = kInterval;
        // Both times are the present moment, so the phase starts at 0 on the older capture and
        // reaches 1, the newer one, when fake_now has moved by kInterval.
        s.newest_time = s.newest_commit_time = fake_now;
        interp_slots[0].cycle = 100, interp_slots[1].cycle = 200;
        // 100 is the older slot's cycle: the older capture counts as shown and the newer does not.
        // Cases that need the newer one already on screen set 200.
        s.presented_cycle = 100;
        s.capture_aspect43 = 1;
    }
    // Returns the fraction that was really drawn, which is 1.0 when the newer capture is shown
    // whole in place of the blend asked for.
    static double draw(double fraction, int whole = 0) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return interp_draw_picture(fraction, interp_state.newest, whole, 0, 0, 0, kW, kH, interp_presenter_gl.vao);
    }
};

TEST_F(InterpPresent, TheInBetweenBlendsByTheFractionAndMethod) {
    // Linear at 0.25: red 255 x 0.75 = 191, blue 255 x 0.25 = 64. The motion-adaptive method takes
    // the nearer capture where a pixel changes strongly, which avoids a ghost of both, and blends
    // a small change: 100 and 110 at 0.5 give 105.
    struct Case {
        const char* name;
        int mode;
        Rgb older, newer;
        double fraction;
        Rgb want;
    } cases[] = {
        {"linear, a quarter on", 0, {255, 0, 0}, {0, 0, 255}, 0.25, {191, 0, 64}},
        {"linear, at the newer", 0, {255, 0, 0}, {0, 0, 255}, 1.0, {0, 0, 255}},
        {"motion-adaptive, a strong change before half", 1, {255, 0, 0}, {0, 0, 255}, 0.25, {255, 0, 0}},
        {"motion-adaptive, a strong change after half", 1, {255, 0, 0}, {0, 0, 255}, 0.75, {0, 0, 255}},
        {"motion-adaptive, a gentle change blends", 1, {100, 100, 100}, {110, 100, 100}, 0.5, {105, 100, 100}},
    };
    for (const Case& c : cases) {
        // The method is configured before the captures are laid down, so each case draws from a
        // history of its own.
        interp_frame_configure(1, c.mode, -1.0, 60.0);
        two_captures(c.older, c.newer);
        EXPECT_DOUBLE_EQ(draw(c.fraction), c.fraction) << c.name;
        EXPECT_TRUE(near(window_pixel(kW / 2, kH / 2), c.want)) << c.name;
    }
}

TEST_F(InterpPresent, TheNewerIsShownWholeWhenABlendWouldMislead) {
    struct Case {
        const char* name;
        std::function<void()> setup;
        int whole;
    } cases[] = {
        {"a camera cut between the captures", [] { interp_slots[0].camera[1] = 256.0f; }, 0},
        {"a whole picture asked for", [] {}, 1},
        {"the geometry method without its re-render", [] { interp_state.mode = 2; }, 0},
    };
    for (const Case& c : cases) {
        two_captures({255, 0, 0}, {0, 0, 255});
        c.setup();
        // Half was asked for, so a result of 1.0 shows that the fall back was reported to the
        // caller as well as drawn.
        EXPECT_DOUBLE_EQ(draw(0.5, c.whole), 1.0) << c.name;
        EXPECT_TRUE(near(window_pixel(kW / 2, kH / 2), {0, 0, 255})) << c.name;
        // two_captures touches neither the camera nor the mode. Left as they are, they would make
        // the next case show the newer capture for the wrong reason.
        interp_slots[0].camera[1] = 0.0f;
        interp_state.mode = 0;
    }
}

TEST_F(InterpPresent, AWakeUpPresentsOnlyAPictureNotYetOnScreen) {
    // A lone capture is first shown by the renderer: with presented_cycle at 100 against the
    // newest 200 the presenter stays out. Once it is 200, only a changed window or overlay gives a
    // reason to present again, and so the unchanged case has to match both width and height and
    // the overlay serial.
    struct Case {
        const char* name;
        std::function<void()> setup;
        bool presents;
        Rgb centre;
    } cases[] = {
        {"the renderer still owes its own present", [] { interp_state.main_present_pending = 1; }, false, {}},
        {"suspended", [] { interp_state.suspended = 1; }, false, {}},
        {"a lone capture the renderer has not shown",
         [] { interp_state.history_count = 1, interp_state.presented_cycle = 100; }, false, {}},
        {"a lone capture shown, window and overlay unchanged",
         [] {
             InterpState& s = interp_state;
             s.history_count = 1, s.presented_cycle = 200;
             s.presented_width = kW, s.presented_height = kH, s.presented_overlay_serial = s.overlay_serial;
         },
         false, {}},
        {"a lone capture shown, the window resized since",
         [] { interp_state.history_count = 1, interp_state.presented_cycle = 200, interp_state.presented_width = 1; },
         true, {0, 0, 255}},
        {"two captures, half an interval on", [] { fake_now += kInterval / 2; }, true, {128, 0, 128}},
    };
    for (const Case& c : cases) {
        two_captures({255, 0, 0}, {0, 0, 255});
        // two_captures leaves these two flags alone, and either one left set would keep the later
        // cases from presenting.
        interp_state.main_present_pending = interp_state.suspended = 0;
        fake_now += 1;  // a tick after the commit
        c.setup();
        const int before = swaps;
        // The probe count before the call is also the index of the probe the call adds, which is
        // how the present ring is read further down.
        const uint64_t presents = interp_state.presents, probes = gl_renderer_pres_count();
        uint64_t next_due = fake_now, wake = 0, hold = 0;
        // interp_present_once takes the lock already held and expects the caller to own it; it is
        // released before the results are read.
        std::unique_lock<std::mutex> held(interp_mutex);
        EXPECT_EQ(interp_present_once(held, kFreq, 0, &next_due, &wake, &hold), c.presents) << c.name;
        held.unlock();
        EXPECT_EQ(swaps - before, c.presents ? 1 : 0) << c.name;
        EXPECT_EQ(interp_state.presents - presents, c.presents ? 1u : 0u) << c.name;
        EXPECT_EQ(gl_renderer_pres_count() - probes, c.presents ? 1u : 0u) << c.name;
        if (c.presents) {
            EXPECT_TRUE(near(window_pixel(kW / 2, kH / 2), c.centre)) << c.name;
            // The debug view's present ring: an interpolation present over the whole window.
            GlPresentProbe p{};
            ASSERT_TRUE(gl_renderer_pres_get(probes, &p));
            EXPECT_EQ(p.kind, 4) << c.name;
            // 80 x 60 is itself 4:3, the shape of these captures, so the picture fills the window
            // without bars. The source width of 4 is the slot's.
            EXPECT_EQ(p.viewport[2], kW) << c.name;
            EXPECT_EQ(p.viewport[3], kH) << c.name;
            EXPECT_EQ(p.source[2], 4) << c.name;
        }
    }
}

TEST_F(InterpPresent, APictureOfAnotherShapeLeavesBlackBars) {
    interp_state.capture_aspect43 = 0;
    // With capture_aspect43 at 0 the presenter's own aspect applies. 16:9 across 80 pixels is 45
    // high, leaving 7.5 rows above and below, so the rows read at 2 and kH - 3 lie well inside the
    // bars.
    gl_presenter.aspect_n = 16, gl_presenter.aspect_d = 9;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // The window starts white, so black bars can only come from the present itself.
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // A whole interval on, the phase is 1, so the centre shows the newer capture's blue with no
    // red mixed in.
    fake_now += kInterval;
    uint64_t next_due = fake_now, wake = 0, hold = 0;
    std::unique_lock<std::mutex> held(interp_mutex);
    ASSERT_TRUE(interp_present_once(held, kFreq, 0, &next_due, &wake, &hold));
    held.unlock();
    EXPECT_TRUE(near(window_pixel(kW / 2, 2), {0, 0, 0})) << "above the 16:9 picture";
    EXPECT_TRUE(near(window_pixel(kW / 2, kH - 3), {0, 0, 0})) << "below it";
    EXPECT_TRUE(near(window_pixel(kW / 2, kH / 2), {0, 0, 255})) << "the newer capture whole";
}

TEST(InterpStats, TheReportSaysWhatWasMeasured) {
    InterpStats s{};
    interp_stats_restart(&s);
    // 150 captures and 600 presents over 5 seconds make the 30 and 120 a second in the text. Lines
    // about pacing and the lock are left out until something has been measured.
    std::string quiet = interp_report_text(s, 5.0, 150, 600, false, 0, 0, 0);
    EXPECT_NE(quiet.find("morvelant: GL interpolation cadence: 30.00 captures/s, 120.00 presents/s\n"),
              std::string::npos)
        << quiet;
    EXPECT_EQ(quiet.find("pacing"), std::string::npos) << "no gap measured";
    EXPECT_EQ(quiet.find("lock:"), std::string::npos) << "no capture measured";
    EXPECT_NE(quiet.find("morvelant: GL interpolation presenter: wakes "), std::string::npos);
    EXPECT_EQ(quiet.find("native snapshots"), std::string::npos) << "the blend methods";

    // Gaps of 8 and 10 ms: mean 9, deviation 1; steps 0.02 (repeated), 0.5, 1.0 (skipped).
    interp_stats_present(&s, 8.0, 0.02, false);
    // The third argument marks the present as late. Steps of 0.02 and 0.5 have a mean of 0.26 and
    // each lies 0.24 from it, so the deviation divides by the number of values; dividing by one
    // less would give about 0.339.
    interp_stats_present(&s, 10.0, 0.5, true);
    // With a single sample the mean and the maximum are the same, hence 0.250 twice in the lock
    // line.
    s.capture_lock.add(0.25);
    const std::string busy = interp_report_text(s, 5.0, 0, 0, true, 3, 4, 5);
    EXPECT_NE(busy.find("present gap 9.000 ms (deviation 1.000, 8.000 to 10.000), phase step 0.260 frames "
                        "(deviation 0.240), 1 repeated and 0 skipped phases, 1 late in 2 presents\n"),
              std::string::npos)
        << busy;
    EXPECT_NE(busy.find("a capture holds it 0.250 ms (up to 0.250)"), std::string::npos) << busy;
    EXPECT_NE(busy.find("morvelant: GL interpolation retained 3 unchanged crosshair layers\n"), std::string::npos);
    EXPECT_NE(busy.find("morvelant: GL scheduled 4 native snapshots and 5 intermediate pictures\n"),
              std::string::npos);
}

}  // namespace
}  // namespace gl_test
