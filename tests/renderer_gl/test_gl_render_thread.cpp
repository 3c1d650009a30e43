// The render-thread mode on a hidden window's context: start and stop at the frame
// boundary, syncs and their reasons, the VRAM pages that cross at each hand-over, the
// proxies' batches and own records, and calls from the wrong thread.
#include <stdlib.h>

#include <string>
#include <thread>
#include <vector>

#include "gl_fixture.h"
#include "gl_textures.h"
#include "gpu/display/gpu_display.h"
#include "gpu/gpu.h"
#include "gpu/renderer/renderer.h"
#include "gpu/soft/sw_renderer.h"
#include "renderer_gl/backend/gl_backend.h"
#include "renderer_gl/backend/gl_renderer.h"
#include "renderer_gl/backend/gl_settings.h"
#include "renderer_gl/diag/gl_diag.h"
#include "renderer_gl/present/gl_present.h"
#include "renderer_gl/thread/rth_internal.h"

namespace gl_test {
namespace {

// Drives the GPU with GP0 and GP1 words and with renderer calls, then checks VRAM, counters and
// the name of the last sync. Fixture tests start with the render thread holding the context.
// render_thread_sync takes it back and render_thread_frame_boundary hands it over, so a test reads
// gpu_vram only after a sync or a stop. Counters run on from test to test and are compared with a
// value read earlier in the same test.
constexpr char kOnLine[] = "morvelant: render thread on, 2 frames in flight at most\n";

RenderThreadStats stats() {
    RenderThreadStats s;
    render_thread_get_stats(&s);
    return s;
}

// Reads the GPU's own array, 1024 pixels to a row, so (100, 100) is index 102500. It takes no
// sync: what the render thread drew shows here only after one, or after a stop.
uint16_t vram_at(int x, int y) { return gpu_vram()[y * 1024 + x]; }

// One pixel through GP0 C0, as the guest reads it.
uint16_t read_pixel(int x, int y) {
    // A read word carries two pixels, the first in its low half, which is the half the cast keeps
    // for this 1 by 1 transfer.
    gp0({0xC0000000u, xy(x, y), xy(1, 1)});
    return (uint16_t)gpu_read_data();
}

class RenderThread : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(render_thread_on());
        render_thread_frame_boundary();  // the render thread holds the context
        // Draw area (0, 0) to (1023, 511) and offset 0, so no test's drawing is clipped or moved
        // by what an earlier one set.
        gp0({0xE3000000u, 0xE4000000u | 511u << 10 | 1023u, 0xE5000000u});
    }
    void TearDown() override {
        render_thread_off();
        unsetenv("PSX_RENDER_THREAD");
        unsetenv("PSX_RTH_PRIMSYNC");
    }
};

TEST(RenderThreadSetting, OnlyAOneStartsItAtTheFrameBoundary) {
    struct Case {
        const char* value;
        bool on;
    } cases[] = {{"1", true}, {"2", false}, {"0", false}, {nullptr, false}};
    for (const Case& c : cases) {
        ASSERT_TRUE(presenter_on(64, 64, 1));
        gl_renderer_register();
        renderer_set_current(gl_renderer_get_ops(), RENDERER_KIND_OPENGL);
        // Every case sets another value in the same process, so the remembered setting is dropped
        // before the boundary looks at the environment.
        rth_setting_forget();
        if (c.value)
            setenv("PSX_RENDER_THREAD", c.value, 1);
        else
            unsetenv("PSX_RENDER_THREAD");
        // The off cases start the thread by hand first. The boundary then has to stop a running
        // thread, not merely leave it unstarted.
        if (!c.on) {
            ASSERT_TRUE(render_thread_start(2)) << "started as if asked for by hand";
        }
        // Capturing begins after the start by hand, so what that start prints cannot count as the
        // boundary's line.
        testing::internal::CaptureStdout();
        render_thread_frame_boundary();
        const std::string out = testing::internal::GetCapturedStdout();
        const char* name = c.value ? c.value : "unset";
        EXPECT_EQ(render_thread_active(), c.on) << name;
        EXPECT_EQ(out.find(kOnLine) != std::string::npos, c.on) << name << ": " << out;
        EXPECT_EQ(renderer_current(), c.on ? &gl_thread_ops : &gl_direct_ops) << name;
        render_thread_off();
    }
    unsetenv("PSX_RENDER_THREAD");
}

TEST_F(RenderThread, AfterStopTheDirectTableDrawsWithEveryWriteOfTheRenderThread) {
    EXPECT_EQ(render_thread_start(2), 0) << "already on";
    renderer_vram_write_pixel(100, 100, 0x1234);  // the render thread's copy only
    // Colour words hold red in the low byte: 0xF8 >> 3 is 31, which reads back as 0x001F. The
    // green fill further down gives 31 << 5, or 0x03E0.
    gp0({0x020000F8u, xy(16, 16), xy(16, 16)});
    // Still queued here, so the checks below show that the stop itself finishes the queue and
    // brings the pages back.
    EXPECT_FALSE(render_thread_held_by_caller());
    render_thread_stop();
    EXPECT_FALSE(render_thread_active());
    EXPECT_EQ(renderer_current(), &gl_direct_ops);
    EXPECT_EQ(vram_at(100, 100), 0x1234);
    EXPECT_EQ(read_pixel(20, 20) & 0x7FFF, 0x001F) << "the fill the render thread drew";
    gp0({0x0200F800u, xy(64, 64), xy(16, 16)});
    std::vector<uint16_t> one(1);
    ASSERT_EQ(gl_renderer_fbo_peek(70, 70, 1, 1, one.data()), 1);
    EXPECT_EQ(one[0] & 0x7FFF, 0x03E0) << "drawn by the direct table";
}

TEST_F(RenderThread, TwoSyncsInARowTakeTheContextOnce) {
    const uint64_t syncs = stats().syncs, releases = stats().releases;
    // The first call takes the context and leaves its name; the second finds it already held, so
    // neither the count nor the name changes.
    render_thread_sync("first");
    render_thread_sync("second");
    EXPECT_EQ(stats().syncs, syncs + 1);
    EXPECT_STREQ(render_thread_last_sync(), "first");
    EXPECT_TRUE(render_thread_held_by_caller());
    render_thread_frame_boundary();
    EXPECT_FALSE(render_thread_held_by_caller());
    EXPECT_EQ(stats().releases, releases + 1);
}

// A 24-bit frame is drawn on the main thread; what it wrote goes into the render
// thread's copy at the next eligible boundary (else the sync after it would bring the
// stale page back over it).
TEST_F(RenderThread, A24BitFrameIsDrawnHereAndItsPagesGoAcross) {
    gpu_gp1_write(0x08000010u);  // 24-bit colour: the GPU reads VRAM, which syncs
    render_thread_frame_boundary();
    EXPECT_TRUE(render_thread_held_by_caller()) << "an ineligible frame keeps the context here";
    renderer_vram_write_pixel(200, 300, 0x0ABC);  // drawn here, into the GPU's VRAM
    gpu_gp1_write(0x08000000u);
    render_thread_frame_boundary();
    EXPECT_FALSE(render_thread_held_by_caller());
    renderer_vram_write_pixel(201, 300, 0x0DEF);  // the same page, on the render thread
    render_thread_sync("read");
    EXPECT_EQ(vram_at(200, 300), 0x0ABC);
    EXPECT_EQ(vram_at(201, 300), 0x0DEF);
}

TEST_F(RenderThread, SmallCommandsShareBatchesAndLargeOnesHaveTheirOwn) {
    // Closes whatever batch is open, so the byte and record counts below start from an empty one.
    rth_close_batch();
    const uint64_t records = stats().records_committed;
    std::vector<uint8_t> payload(4096);
    ASSERT_EQ(render_thread_push(RTH_OP_DDGI_POSE, 0, payload.data(), 2032), 1);
    EXPECT_EQ(rth_batch_bytes(), 2048) << "2032 bytes make a 2048-byte entry, which joins the batch";
    // With its 16-byte header this entry is over 2048 bytes, so it gets its own record. The open
    // batch is committed first, which keeps call order, and -1 means no batch is open.
    ASSERT_EQ(render_thread_push(RTH_OP_DDGI_POSE, 0, payload.data(), 2033), 1);
    EXPECT_EQ(rth_batch_bytes(), -1);
    EXPECT_EQ(stats().records_committed, records + 2) << "the batch closed, then a record of its own";
    // An entry without payload still takes its 16-byte header: 255 * 16 = 4080.
    for (int i = 0; i < 255; ++i) ASSERT_EQ(render_thread_push(RTH_OP_DDGI_POSE, 0, nullptr, 0), 1);
    EXPECT_EQ(rth_batch_bytes(), 4080);
    // 16 bytes of payload and 16 of header would bring the batch to 4112, so it is committed as
    // the third record and a new one starts with these 32 bytes.
    ASSERT_EQ(render_thread_push(RTH_OP_DDGI_POSE, 0, payload.data(), 16), 1);
    EXPECT_EQ(rth_batch_bytes(), 32) << "a 32-byte entry does not fit after 4080 bytes";
    EXPECT_EQ(stats().records_committed, records + 3);
}

TEST_F(RenderThread, AWholeVramUploadIsOneRecordAndAHugeOneSyncs) {
    const std::vector<uint16_t> pixels = pattern(1024 * 512, 5, true);
    rth_close_batch();
    const RenderThreadStats before = stats();
    const uint64_t syncs = render_thread_sync_count();
    gl_thread_ops.vram_upload(0, 0, 1024, 512, pixels.data());
    const RenderThreadStats after = stats();
    EXPECT_EQ(after.records_committed, before.records_committed + 1);
    // 16 bytes of entry header, 16 more, and two for each of the 524288 pixels: 1048608 in all.
    EXPECT_EQ(after.bytes_committed - before.bytes_committed, 16u + 16u + 1024u * 512u * 2u);
    EXPECT_EQ(render_thread_sync_count(), syncs);

    const std::vector<uint16_t> big = pattern(3000 * 3000, 9, false);
    // 18000000 bytes of pixels are not queued: the call syncs, and the upload is done with the
    // context here, so gpu_vram can be read straight after.
    gl_thread_ops.vram_upload(10, 20, 3000, 3000, big.data());
    EXPECT_STREQ(render_thread_last_sync(), "oversize_upload");
    EXPECT_EQ(render_thread_sync_count(), syncs + 1);
    const Vram got(gpu_vram(), gpu_vram() + 1024 * 512);
    // The software table is the reference for how a rectangle larger than VRAM lands in it.
    const Vram want = run_on(&sw_renderer_ops, [&] { sw_renderer_ops.vram_upload(10, 20, 3000, 3000, big.data()); });
    EXPECT_EQ(vram_diff(want, got), "");
}

TEST_F(RenderThread, TheDrawAreaIsTheLastOneQueued) {
    gp0({0xE3000000u | 3u << 10 | 2u, 0xE4000000u | 200u << 10 | 300u});
    int area[4] = {};
    renderer_get_draw_area(&area[0], &area[1], &area[2], &area[3]);
    // The order is left, top, right, bottom; both corner words hold x in the low ten bits and y
    // above them.
    EXPECT_EQ(std::vector<int>(area, area + 4), (std::vector<int>{2, 3, 300, 200}));
    EXPECT_FALSE(render_thread_held_by_caller()) << "answered without a sync";
}

TEST_F(RenderThread, PrimsyncSyncsBeforeTheShadedTexturedTriangles) {
    setenv("PSX_RTH_PRIMSYNC", "1", 1);
    // The variable is set after the fixture has started the thread, so it has to be read again to
    // count.
    rth_primsync_reread();
    const auto steps = [] {
        gp0(texture_words());
        for (int i = 0; i < 3; ++i)
            gp0({0x34808080u, xy(10 + i, 10), kClutWord, 0x00406080u, xy(40, 10), 0x00080000u | 0x0020u, 0x00FF8040u,
                 xy(10, 40), 0x2000u});
    };
    const Vram threaded = run_on_render_thread(steps);
    EXPECT_STREQ(render_thread_last_sync(), "primsync");
    // The direct run needs the context on this thread, so the render thread stops before the same
    // steps are repeated.
    render_thread_stop();
    EXPECT_EQ(vram_diff(run_on(gl_renderer_get_ops(), steps), threaded), "");
}

// The present's stamp runs on the thread that presents: a proxy called there, inside
// the command, goes straight to the direct back end.
int stamp_caller = -1, stamp_on_thread = -1;
// Both results stay -1 if stage 2 never comes, which fails the test. The colour goes through the
// threaded table on purpose: finding 9 in gl shows the call was carried out.
void stamp(int stage) {
    if (stage != 2) return;
    stamp_on_thread = render_thread_is_current();
    stamp_caller = render_thread_caller();
    gl_thread_ops.set_color(9, 8, 7, 0);
}

TEST_F(RenderThread, AProxyCalledInsideACommandRunsDirectly) {
    const GlHostCallbacks callbacks = {nullptr, nullptr, nullptr, stamp, nullptr};
    gl_renderer_set_host_callbacks(&callbacks);
    gl_renderer_present_display(0, 0, 64, 64, 0, 0);
    EXPECT_FALSE(render_thread_held_by_caller()) << "queued";
    // Waits for the queued present, so the callback has run before it is taken away and its
    // results are read.
    render_thread_sync("read");
    gl_renderer_set_host_callbacks(nullptr);
    EXPECT_EQ(stamp_on_thread, 1);
    EXPECT_EQ(stamp_caller, RTH_DIRECT);
    EXPECT_EQ(gl.color_r, 9);
    EXPECT_EQ(rth_batch_bytes(), -1) << "nothing queued from the render thread";
}

TEST_F(RenderThread, AnotherThreadIsRefusedAndWarnedOnce) {
    const uint64_t refused = render_thread_refusal_count();
    gl_settings.arena_level = 1;
    int peeked = -1;
    testing::internal::CaptureStderr();
    std::thread other([&peeked] {
        renderer_set_color(1, 2, 3, 0);
        uint16_t one = 0;
        peeked = gl_renderer_fbo_peek(0, 0, 1, 1, &one);
        gl_renderer_set_arena_level(2);
    });
    other.join();
    const std::string err = testing::internal::GetCapturedStderr();
    // Colour, peek and arena level make three refusals but one warning line. The refused peek
    // returns 0, where a successful one returns 1, and the arena level stays 1.
    EXPECT_EQ(render_thread_refusal_count(), refused + 3);
    EXPECT_EQ(peeked, 0);
    render_thread_sync("read");
    EXPECT_EQ(gl_settings.arena_level, 1);
    const std::string line = "morvelant: WARNING: renderer call from another thread ignored while the render thread runs\n";
    EXPECT_NE(err.find(line), std::string::npos) << err;
    EXPECT_EQ(err.find(line), err.rfind(line)) << "warned once";
}

}  // namespace
}  // namespace gl_test
