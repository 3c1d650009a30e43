// Frame interpolation's frame flow on the offscreen context: which submits the presenter
// thread takes, the history slots they fill, the resets, the frame interval the commits
// measure on an injected clock, the second of back-off after a failed copy, suspends,
// the fences a capture waits on and the camera each capture keeps.
#include <vector>

#include "gl_fixture.h"
#include "renderer_gl/backend/gl_backend.h"
#include "renderer_gl/backend/gl_settings.h"
#include "renderer_gl/draw/gl_prim_meta.h"
#include "renderer_gl/enhance/gl_zones.h"
#include "renderer_gl/interp/interp_frame.h"
#include "renderer_gl/interp/interp_present.h"
#include "renderer_gl/interp/interp_slots.h"

namespace gl_test {
namespace {

// Feeds captures of the scaled VRAM target to the frame flow on a clock that moves only when a
// test moves it, then checks the state and slots they leave. The clock ticks a million times a
// second; next advances it by one 60 Hz frame before submitting, while submit leaves it alone for
// tests that need an exact gap. A false answer can mean a first capture, a refusal or a failed
// copy, so tests also look at the history and capture counts. The state is global, so the fixture
// sets it up and puts it back around each test.
constexpr uint64_t kFreq = 1000000;
uint64_t fake_now = 0;
uint64_t now_fn() { return fake_now; }
uint64_t freq_fn() { return kFreq; }

// One submit of the renderer's scaled VRAM target: `w` x 240 native pixels.
struct Frame {
    // The defaults describe the ordinary picture, and a case names only the fields it changes. A
    // zero framebuffer stands for the renderer's scaled target.
    int w = 320, kind = 0, aspect43 = 0;
    unsigned framebuffer = 0;
};
bool submit(const Frame& f) {
    const unsigned fb = f.framebuffer ? f.framebuffer : gl.scaled_fbo;
    return interp_frame_submit(fb, 0, 0, f.w, 240, 1, f.aspect43, f.kind, -1) != 0;
}

// On the renderer's own presenter context, as the captures run in the program.
class InterpFrame : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(presenter_on(320, 240, 1));
        // Starts at 1000 seconds, well away from zero, and is set before the clock is handed over.
        fake_now = 1000 * kFreq;
        interp_state.retry_after = 0;
        interp_set_clock(now_fn, freq_fn);
        interp_frame_configure(1, 0, 120.0, 60.0);
    }
    void TearDown() override {
        // Both suspend sources are lifted, since one left on by a failed test would refuse the
        // captures of the next.
        interp_set_suspend_source(0, 0);
        interp_set_suspend_source(1, 0);
        interp_frame_configure(0, 0, 0.0, 60.0);
        interp_state.retry_after = 0;
        interp_set_clock(nullptr, nullptr);
        interp_slots_release(1);
    }
    // Submits `f` with the clock 1/60 s on, answering whether it was taken.
    bool next(const Frame& f) {
        // Integer division makes this 16666 ticks, slightly under a sixtieth of a second.
        fake_now += kFreq / 60;
        return submit(f);
    }
};

TEST_F(InterpFrame, TheFirstCaptureIsPresentedByTheRendererAndChangesStartOver) {
    struct Case {
        const char* name;
        Frame changed;
    } cases[] = {
        {"same picture", {}},
        {"wider picture", {.w = 368}},
        {"a scene target", {.kind = 1}},
        {"4:3 presentation", {.aspect43 = 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        interp_frame_reset();
        EXPECT_FALSE(next({})) << "one capture: nothing to blend yet";
        // With nothing to blend, the renderer has to present this capture itself, and the flag
        // tells it so.
        EXPECT_EQ(interp_state.main_present_pending, 1);
        EXPECT_TRUE(next({}));
        EXPECT_TRUE(next({}));
        // Compares with the defaults of Frame, so the first case counts as unchanged and serves as
        // the control.
        const bool changes = c.changed.w != 320 || c.changed.kind || c.changed.aspect43;
        // A changed picture cannot be blended with the old ones, so it becomes the first capture
        // of a new history and is refused; the next one like it makes a pair.
        EXPECT_EQ(next(c.changed), !changes);
        EXPECT_TRUE(next(c.changed));
        EXPECT_EQ(interp_state.history_count, 2);
    }
}

// A capture goes into the slot that is neither newest nor previous, so the pair being blended is
// never overwritten. From newest 2 and previous 1 the next is slot 0, giving {0, 2}, and after
// that slot 1.
TEST_F(InterpFrame, SlotsRotateThroughTheOneHoldingNeitherNewestCapture) {
    interp_frame_reset();
    // {newest, previous} after each capture.
    const int want[][2] = {{0, 0}, {1, 0}, {2, 1}, {0, 2}, {1, 0}};
    for (const auto& w : want) {
        next({});
        EXPECT_EQ(interp_state.newest, w[0]);
        EXPECT_EQ(interp_state.previous, w[1]);
    }
    // Slots are sized in scaled pixels, not native ones.
    EXPECT_EQ(interp_slots[2].width, 320 * gl.scale);
    EXPECT_NE(interp_slots[2].copy_fence, nullptr);
}

// A gap of 1000 ticks is raised to 1000000 / 240 = 4166, one of 500000 is cut to 100000, and 33333
// lies within the limits and stays.
TEST_F(InterpFrame, TheFrameIntervalIsClampedToAFrameOf240To10PerSecond) {
    struct Case {
        uint64_t gap;
        uint64_t interval;
    } cases[] = {{kFreq / 1000, kFreq / 240}, {kFreq / 2, kFreq / 10}, {kFreq / 30, kFreq / 30}};
    for (const Case& c : cases) {
        interp_frame_reset();
        EXPECT_EQ(interp_state.frame_interval, 1u);
        // Uses submit, not next, so that the distance between the two captures is exactly the gap
        // of the case.
        submit({});
        fake_now += c.gap;
        submit({});
        EXPECT_EQ(interp_state.frame_interval, c.interval) << c.gap;
    }
}

TEST_F(InterpFrame, AFailedCopyBacksOffForASecondThenCapturesResume) {
    interp_frame_reset();
    next({});
    next({});
    // A framebuffer name never made: the blit from it raises a GL error.
    EXPECT_FALSE(next({.framebuffer = 0x7FFF}));
    // The failure also throws away the two good captures before it.
    EXPECT_EQ(interp_state.history_count, 0);
    const uint64_t captures = interp_state.captures;
    // With the failure at time T, this submit comes at T + 16666 and the next at T + 533332, both
    // inside the second. The one after that, at T + 1049998, is past it and copies again.
    EXPECT_FALSE(next({}));
    fake_now += kFreq / 2;
    EXPECT_FALSE(next({}));
    EXPECT_EQ(interp_state.captures, captures) << "nothing is copied during the back-off";
    fake_now += kFreq / 2;
    EXPECT_FALSE(next({})) << "the history starts empty again";
    EXPECT_TRUE(next({}));
}

// Captures are suspended while either source is on, and a reset comes only when that combined
// answer changes: once as the first source goes on and once as the last goes off.
TEST_F(InterpFrame, ASuspendResetsOnceWhenItChangesAndRefusesCaptures) {
    next({});
    next({});
    const uint64_t resets = interp_state.resets;
    interp_set_suspend_source(1, 0);
    EXPECT_EQ(interp_state.resets, resets) << "set to its own value";
    interp_set_suspend_source(1, 1);
    EXPECT_EQ(interp_state.resets, resets + 1);
    interp_set_suspend_source(0, 1);
    EXPECT_EQ(interp_state.resets, resets + 1) << "already suspended by the other source";
    EXPECT_FALSE(next({}));
    EXPECT_EQ(interp_state.history_count, 0);
    // The other source still holds the suspend here, so this call adds no reset; the following one
    // does.
    interp_set_suspend_source(1, 0);
    interp_set_suspend_source(0, 0);
    EXPECT_EQ(interp_state.resets, resets + 2);
    EXPECT_FALSE(next({}));
    EXPECT_TRUE(next({}));
}

TEST_F(InterpFrame, TheRenderersOwnPresentOfTheFirstCaptureIsRecorded) {
    interp_frame_reset();
    next({});
    // Read before the present, which has to record the cycle of the capture it shows.
    const uint64_t cycle = interp_state.main_present_cycle;
    interp_frame_presented(640, 480);
    EXPECT_EQ(interp_state.main_present_pending, 0);
    EXPECT_EQ(interp_state.presented_cycle, cycle);
    EXPECT_EQ(interp_state.presented_width, 640);
    // The clock has not moved since the submit, so the swap time equals it exactly.
    EXPECT_EQ(interp_state.last_swap_time, fake_now);
    // Off, a present leaves the hand-over alone.
    interp_frame_configure(0, 0, 0.0, 60.0);
    interp_frame_presented(800, 600);
    EXPECT_EQ(interp_state.presented_width, 640);
    EXPECT_FALSE(submit({}));
}

TEST_F(InterpFrame, AMethodOrOnOffChangeEmptiesTheHistory) {
    next({});
    next({});
    interp_frame_configure(1, 0, 60.0, 60.0);
    EXPECT_EQ(interp_state.history_count, 2) << "only the rate changed";
    EXPECT_EQ(interp_state.target_rate, 60.0);
    // Method 7 falls back to method 0, the one already set, so nothing changes and the history
    // survives.
    interp_frame_configure(1, 7, 60.0, 60.0);
    EXPECT_EQ(interp_state.history_count, 2) << "an unknown method counts as linear";
    interp_frame_configure(1, 1, 60.0, 60.0);
    EXPECT_EQ(interp_state.history_count, 0);
    EXPECT_EQ(interp_state.mode, 1);
}

// GPU timing on a reader that only counts stamps: each wait is one zone of two.
int stamps = 0;
// Stands in for GPU timestamps: it reports itself ready and gives zero for each result, and only
// the number of stamps matters.
int stamp_ready() { return 1; }
void stamp_create(int, int) {}
void stamp_count(int, int, uint32_t) { ++stamps; }
uint64_t stamp_result(int, int, uint32_t) { return 0; }
void stamp_destroy(int) {}

// A capture must not write a slot the presenter may still be reading, nor run ahead of its
// drawing. Each fence waited on is timed as one zone with a stamp at either end, so the stamp
// count gives the number of waits.
TEST_F(InterpFrame, ACaptureWaitsOnWhatThePresenterStillReads) {
    // A local whose address is handed over, so it is taken off again before the test returns.
    const GlTimestampReader reader = {stamp_ready, stamp_create, stamp_count, stamp_result, stamp_destroy};
    gl_zone_set_reader(&reader);
    gl_zones_reset();
    gl_renderer_set_gpu_timing(1);
    gl_zone_report(0);
    struct Case {
        const char* name;
        bool slot_read, presenter_drew;
    } cases[] = {
        {"nothing read", false, false},
        {"the slot about to be written was shown", true, false},
        {"the presenter drew since", false, true},
        {"both", true, true},
    };
    interp_frame_reset();
    next({});
    next({});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Slot numbers 0, 1 and 2 add up to 3, so this is the slot next written: newest 1 and
        // previous 0 give 2. It needs two different slots in the history, hence the two captures
        // before the loop.
        const int slot = 3 - interp_state.newest - interp_state.previous;
        if (c.slot_read) interp_slots[slot].read_fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
        if (c.presenter_drew) interp_presenter_gl.fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
        stamps = 0;
        EXPECT_TRUE(next({}));
        // The flags add as 0 or 1, so both fences together give four stamps.
        EXPECT_EQ(stamps, 2 * (c.slot_read + c.presenter_drew));
        EXPECT_EQ(interp_slots[slot].read_fence, nullptr) << "waited on, then dropped";
        // The presenter's fence may outlive the capture, so it is deleted here to keep it out of
        // the next case.
        if (interp_presenter_gl.fence) glDeleteSync(interp_presenter_gl.fence);
        interp_presenter_gl.fence = nullptr;
    }
    gl_renderer_set_gpu_timing(0);
    gl_zones_reset();
    gl_zone_set_reader(nullptr);
}

// The vertical centre is stored relative to 120, the middle of 240 rows, so 130 becomes 10. The
// third view repeats the second but lands in another slot, which must get its own copy of the
// values.
TEST_F(InterpFrame, EachCaptureKeepsTheCameraOfItsFrame) {
    struct View {
        double centre_y, distance, second;
    } views[] = {{130.0, 200.0, 210.0}, {120.0, 320.0, 330.0}, {120.0, 320.0, 330.0}};
    interp_frame_reset();
    for (const View& v : views) {
        gl_slot_set_view_tilt(0.0, 0.0, 160.0, v.centre_y, v.distance, v.second);
        next({});
        const float* camera = interp_slots[interp_state.newest].camera;
        EXPECT_FLOAT_EQ(camera[0], (float)(v.centre_y - 120.0));
        EXPECT_FLOAT_EQ(camera[1], (float)v.distance);
        EXPECT_FLOAT_EQ(camera[2], (float)v.second);
    }
    // TearDown does not touch the view, so the test sets it back itself.
    gl_slot_set_view_tilt(0.0, 0.0, 160.0, 120.0, 160.0, 160.0);
}

}  // namespace
}  // namespace gl_test
