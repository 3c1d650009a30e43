// Timing zones fed by a timestamp reader of the test's own: nesting, the 'wait' zone,
// pipeline rebuilds, the PSX_GL_ZONES report and the merged busy time; and once on GL's
// own timestamp queries.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "gl_fixture.h"
#include "gpu/gpu.h"
#include "gpu/renderer/renderer.h"
#include "renderer_gl/backend/gl_backend.h"
#include "renderer_gl/backend/gl_paths.h"
#include "renderer_gl/backend/gl_renderer.h"
#include "renderer_gl/backend/gl_settings.h"
#include "renderer_gl/enhance/gl_zones.h"
#include "renderer_gl/present/gl_wide.h"

namespace {

// Stamps get the fake clock's time when issued; results give them back.
struct FakeTimer {
    // Keyed by slot and query; the callbacks ignore their first argument, so all sets share these
    // times. A reused slot overwrites its old stamps, and a query never stamped reads as 0.
    std::map<std::pair<int, uint32_t>, uint64_t> times;
    // In nanoseconds, starting at 1 ms. With a step of 0 the clock stands still unless a test
    // moves it.
    uint64_t now = 1000000, step = 0;  // each stamp moves the clock by step
    int stamps = 0;
} timer;

int ready() { return 1; }
void create(int, int) {}
void stamp(int, int slot, uint32_t q) {
    // The time is stored before the clock moves: with a step of 1 ms the first stamps read 1, 2, 3
    // ms.
    timer.times[{slot, q}] = timer.now;
    timer.now += timer.step;
    ++timer.stamps;
}
uint64_t result(int, int slot, uint32_t q) { return timer.times[{slot, q}]; }
void destroy(int) {}

// Not built on the GL fixture: the fake reader lets most of these tests run without a context, and
// the one that draws asks for it itself.
class GlZones : public ::testing::Test {
  protected:
    void SetUp() override {
        timer = FakeTimer{};
        const GlTimestampReader r = {ready, create, stamp, result, destroy};
        gl_zone_set_reader(&r);
        gl_zones_reset();
        unsetenv("PSX_GL_ZONES");
        // The variable takes effect through this call, so each change of the environment is
        // followed by it.
        gl_zones_reread_environment();
        gl_renderer_set_gpu_timing(1);
        gl_zone_report(0);  // enables the set for the next frame
    }
    void TearDown() override {
        gl_renderer_set_gpu_timing(0);
        gl_zones_reset();
        // Null goes back to GL's own timestamp queries, which RealTimestampsGiveBusyTime relies
        // on.
        gl_zone_set_reader(nullptr);
        unsetenv("PSX_GL_ZONES");
        gl_zones_reread_environment();
    }
    // A zone of `kind` from `from` to `to` ns.
    static void zone(int kind, uint64_t from, uint64_t to) {
        // Sets the clock by hand before each stamp, so the zone lasts exactly to - from whatever
        // the step is.
        timer.now = from;
        gl_zone_begin(0, kind);
        timer.now = to;
        gl_zone_end(0);
    }
    // Ends the frame and the seven after it, so the frame's slot is harvested.
    static void harvest() {
        for (int i = 0; i < 8; ++i) gl_zone_report(0);
    }
};

TEST_F(GlZones, ANinthNestedZoneDoesNotStamp) {
    setenv("PSX_GL_ZONES", "1", 1);
    gl_zones_reread_environment();
    gl_zone_report(0);
    timer.stamps = 0;
    // Eight levels stamp a begin and an end, 16 in all. The ninth is only counted as dropped, yet
    // its end must still be paired, or the eight outer ends would close the wrong levels.
    for (int i = 0; i < 9; ++i) gl_zone_begin(0, 1);
    for (int i = 0; i < 9; ++i) gl_zone_end(0);
    EXPECT_EQ(timer.stamps, 16);
    EXPECT_EQ(gl_zone_dropped(0), 1u);
}

TEST_F(GlZones, AWaitZoneStaysOutOfTheBusyRing) {
    timer.step = 1000000;  // 1..2 ms canon, 3..4 ms the wait, 5..6 ms canon
    gl_zone_begin(0, 0);
    gl_zone_end(0);
    gl_zone_wait_fence(0, nullptr);
    gl_zone_begin(0, 0);
    gl_zone_end(0);
    harvest();
    uint32_t usable = 0;
    // The two canon zones give 1 ms each; with the wait counted the sum would be 3.
    EXPECT_DOUBLE_EQ(gl_renderer_gpu_busy_ms(&usable), 2.0);
    EXPECT_EQ(usable, 1u);
}

TEST_F(GlZones, AZoneInterruptedByAWaitGoesOnAfterIt) {
    timer.now = 1000000;
    gl_zone_begin(0, 0);
    timer.now = 3000000;
    gl_zone_wait_fence(0, nullptr);
    timer.now = 6000000;
    gl_zone_end(0);
    harvest();
    // The wait closes the zone at 3 ms and opens it again. The step is 0, so the wait itself has
    // no length: 1..3 and 3..6 ms make 2 + 3 = 5. Without the reopening only 2 would remain.
    EXPECT_DOUBLE_EQ(gl_renderer_gpu_busy_ms(nullptr), 5.0);
}

TEST_F(GlZones, APipelineRebuildMakesTheWindowUnusable) {
    zone(0, 1000000, 2000000);
    gl_zone_report(0);
    gl_zone_pipeline_built();
    zone(0, 3000000, 4000000);
    harvest();
    // Starts at a value the test does not expect, so the 0 below must have been written by the
    // call.
    uint32_t usable = 99;
    gl_renderer_gpu_busy_ms(&usable);
    EXPECT_EQ(usable, 0u);
    // Sixteen frames are more than the eight a harvest lags behind, so some frames begun after the
    // rebuild are sure to be read back.
    for (int i = 0; i < 16; ++i) {
        zone(0, 5000000 + i * 1000000, 5500000 + i * 1000000);
        gl_zone_report(0);
    }
    gl_renderer_gpu_busy_ms(&usable);
    EXPECT_GT(usable, 0u) << "frames after the rebuild count again";
}

TEST_F(GlZones, BusyTimeMergesOverlappingAndTouchingIntervals) {
    struct Case {
        const char* name;
        std::vector<std::vector<uint64_t>> ms;  // begin, end in ms, restart count
        double want;
    } cases[] = {
        {"disjoint", {{0, 1, 0}, {2, 3, 0}}, 2.0},
        {"overlapping", {{0, 2, 0}, {1, 3, 0}}, 3.0},
        {"touching", {{0, 2, 0}, {2, 4, 0}}, 4.0},
        {"contained", {{0, 4, 0}, {1, 2, 0}}, 4.0},
        {"bridged", {{0, 1, 0}, {2, 3, 0}, {1, 2, 0}}, 3.0},
        {"empty and reversed", {{3, 3, 0}, {5, 4, 0}}, 0.0},
        {"a clock restart keeps both", {{10, 12, 0}, {1, 3, 1}}, 4.0},
    };
    for (const Case& c : cases) {
        // Each case needs an empty ring, or its intervals would merge with those of the case
        // before.
        gl_zones_reset();
        // Lengths are not simply added: 0..2 and 1..3 ms give 3, not 4. The reversed pair 5..4
        // must count as nothing, since subtracting these unsigned times would wrap to a huge
        // value.
        for (const auto& v : c.ms) gl_zone_ring_push(v[0] * 1000000, v[1] * 1000000, v[2]);
        EXPECT_DOUBLE_EQ(gl_renderer_gpu_busy_ms(nullptr), c.want) << c.name;
    }
}

TEST_F(GlZones, IntervalsHalfASecondOldAreFoldedAndLaterOnesClippedToThem) {
    gl_zones_reset();
    gl_zone_ring_push(0, 2000000, 0);
    // Starts 898 ms after the first interval ended, so that one is folded into the total, which
    // still counts it: 2 + 1 = 3.
    gl_zone_ring_push(900000000, 901000000, 0);
    EXPECT_DOUBLE_EQ(gl_renderer_gpu_busy_ms(nullptr), 3.0);
    gl_zone_ring_push(1000000, 3000000, 0);  // only 2..3 ms is new
    // Reading does not clear the total: the 3 ms read before are still in it, and the late
    // interval adds 1.
    EXPECT_DOUBLE_EQ(gl_renderer_gpu_busy_ms(nullptr), 4.0);
}

TEST_F(GlZones, TheReportComesAfter600FramesWithOnlyTheKindsThatTookTime) {
    // With timing switched off, the report has to come from the environment variable alone.
    gl_renderer_set_gpu_timing(0);
    setenv("PSX_GL_ZONES", "1", 1);
    gl_zones_reread_environment();
    gl_zone_report(0);
    std::string out;
    // Stops at the first output, whose frame number is checked below. If nothing is ever printed,
    // the prefix check after the loop fails on the empty string.
    for (int frame = 1; frame <= 600 && out.empty(); ++frame) {
        zone(0, timer.now + 1000000, timer.now + 3000000);
        // Kind 1 opens and closes at the same time in every frame; its total stays 0, so its name
        // must be missing from the report.
        zone(1, timer.now, timer.now);
        testing::internal::CaptureStdout();
        gl_zone_report(0);
        out = testing::internal::GetCapturedStdout();
        if (!out.empty()) {
            EXPECT_EQ(frame, 600);
        }
    }
    EXPECT_EQ(out.rfind("morvelant: gpu zones, ms a frame: game 600 frames canon=", 0), 0u) << out;
    EXPECT_EQ(out.find("mirror"), std::string::npos) << out;
    EXPECT_NE(out.find(" | between 0 frames\n"), std::string::npos) << out;
}

// GL's own timestamp queries on this context: zones around real drawing, harvested
// eight frames later, give busy time and usable frames.
TEST(GlZonesOnGl, RealTimestampsGiveBusyTime) {
    ASSERT_TRUE(gl_test::gl_context_ready());
    ASSERT_TRUE(gl_test::gl_pipeline_at(1));
    renderer_set_current(gl_renderer_get_ops(), RENDERER_KIND_OPENGL);
    gpu_reset(1);
    // Opens the drawing area to all of VRAM, (0, 0) to (1023, 511), with no offset, so the large
    // triangles below are not clipped away.
    gl_test::gp0({0xE3000000u, 0xE4000000u | 511u << 10 | 1023u, 0xE5000000u});
    gl_zone_set_reader(nullptr);
    gl_zones_reset();
    gl_renderer_set_gpu_timing(1);
    gl_zone_report(0);
    (void)gl_renderer_gpu_busy_ms(nullptr);
    for (int frame = 0; frame < 12; ++frame) {
        gl_zone_begin(0, 0);
        for (int i = 0; i < 20; ++i)
            gl_test::gp0({0x30000000u | (uint32_t)(frame * 16 + i), gl_test::xy(0, 0), 0x00FF00u,
                          gl_test::xy(1000, 20 * i), 0xFFu, gl_test::xy(0, 500)});
        // Draws are batched; flushing before the zone ends puts the GL work between its two
        // timestamps.
        gl_flush_batches();
        gl_zone_end(0);
        gl_zone_report(0);
    }
    uint32_t usable = 0;
    const double busy = gl_renderer_gpu_busy_ms(&usable);
    EXPECT_GT(busy, 0.0);
    // Twelve frames less the eight of delay leave four that must have been read back.
    EXPECT_GE(usable, 4u) << "frames harvested eight frames late";
    EXPECT_EQ(gl_zone_dropped(0), 0u);
    gl_renderer_set_gpu_timing(0);
    gl_zones_reset();
    renderer_set_current(nullptr, RENDERER_KIND_SOFTWARE);
}

}  // namespace

namespace {

// The draws' own zones: each flush opens 'canon' and, with a wide target current,
// 'mirror'; each presented frame's start raises the frame counter and latches the
// widescreen statistics of the frame before it.
TEST_F(GlZones, FlushesOpenTheCanonAndMirrorZonesAndAFrameLatchesItsStatistics) {
    ASSERT_TRUE(gl_test::gl_context_ready());
    ASSERT_TRUE(gl_test::gl_pipeline_at(1));
    const RendererOps* ops = gl_renderer_get_ops();
    renderer_set_current(ops, RENDERER_KIND_OPENGL);
    gpu_reset(1);
    gl_test::gp0({0xE3000000u, 0xE4000000u | 511u << 10 | 1023u, 0xE5000000u});
    gl_zone_report(0);
    // Each stamp moves the clock by 1 microsecond, which gives the zones a length and lets the
    // busy time at the end exceed 0.
    timer.step = 1000;
    // Flushes after each triangle, so each call opens its own zones instead of joining a batch.
    const auto triangle = [] {
        gl_test::gp0({0x20FF0000u, gl_test::xy(10, 10), gl_test::xy(100, 10), gl_test::xy(10, 100)});
        gl_flush_batches();
    };
    int before = timer.stamps;
    triangle();
    EXPECT_EQ(timer.stamps - before, 2) << "canon only";
    ops->set_wide_width(428, 54);
    ops->begin_wide_target(0);
    before = timer.stamps;
    triangle();
    triangle();
    // Two draws, two zones each, two stamps a zone: 2 x 2 x 2 = 8.
    EXPECT_EQ(timer.stamps - before, 8) << "canon and mirror, twice";
    ops->end_wide_target();
    const uint64_t frame = gl.frame_counter;
    gl_frame_timing_begin();
    EXPECT_EQ(gl.frame_counter, frame + 1);
    const GlWideStats stats = gl_wide_stats_latched();
    // Only the two triangles drawn while the wide target was open count; the first came before it
    // and is left out.
    EXPECT_EQ(stats.drawn, 2u);
    EXPECT_EQ(stats.width, 428);
    EXPECT_EQ(stats.margin, 54);
    gl_frame_timing_begin();
    EXPECT_EQ(gl_wide_stats_latched().drawn, 0u) << "counting starts again";
    harvest();
    uint32_t usable = 0;
    EXPECT_GT(gl_renderer_gpu_busy_ms(&usable), 0.0);
    gl_direct_ops.set_wide_width(0, 0);
}

}  // namespace
