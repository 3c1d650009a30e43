// The back end's counters as the debug commands read them: batch breaks, the coherency
// flags, the upload-flush totals, the primitive split and the GL debug messages; with
// the render thread each reader takes the context first, so it counts what was queued.
#include <stdlib.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "gl_fixture.h"
#include "gl_textures.h"
#include "gpu/gpu.h"
#include "gpu/renderer/renderer.h"
#include "renderer_gl/backend/gl_backend.h"
#include "renderer_gl/backend/gl_renderer.h"
#include "renderer_gl/diag/gl_debug.h"
#include "renderer_gl/diag/gl_diag.h"
#include "renderer_gl/diag/gl_readouts.h"
#include "renderer_gl/queue/render_queue.h"
#include "renderer_gl/thread/render_thread.h"

namespace gl_test {
namespace {

// Each test works on differences: it reads a counter, draws or uploads, reads again and compares,
// since the back end's counters carry on from one test to the next. SetUp makes the GL renderer
// current and leaves its drawing written back, so that what a test then sees as newer or drawn is
// its own.
class GlReadouts : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(presenter_on(64, 64, 1));
        gl_renderer_register();
        renderer_set_current(gl_renderer_get_ops(), RENDERER_KIND_OPENGL);
        gpu_reset(1);
        // Draw area (0, 0) to (1023, 511) with a zero offset: vertices land at their own VRAM
        // coordinates, which the drawn box checked later relies on.
        gp0({0xE3000000u, 0xE4000000u | 511u << 10 | 1023u, 0xE5000000u});
        gp0(texture_words());
        gl_renderer_sync_cpu();
    }
    // Runs also when an ASSERT ends a test early, so the render thread does not outlive the test
    // that began it.
    void TearDown() override { render_thread_off(); }
};

// Three textured triangles (a texture window before the third, which breaks the batch)
// and two flat ones.
void five_triangles() {
    // Clears the texture window the previous call left set; otherwise a repeated call would find
    // it already in place for its first triangle.
    gp0({0xE2000000u});
    for (int i = 0; i < 3; ++i) {
        // Triangles 0 and 1 share a batch; the changed window makes triangle 2 start a second one.
        if (i == 2) gp0({0xE2000000u | 0x21u});
        gp0({0x24808080u, xy(10 + 20 * i, 10), kClutWord, xy(30 + 20 * i, 10), 0x00080000u | 0x2000u,
             xy(10 + 20 * i, 30), 0x2020u});
    }
    gp0({0x200000FFu, xy(100, 100), xy(120, 100), xy(100, 140)});
    gp0({0x2000FF00u, xy(130, 100), xy(150, 100), xy(130, 140)});
}

// The textured draws so far: the share times the count.
double textured_so_far(uint64_t* noted) {
    double share = 0.0;
    *noted = gl_renderer_perf_prim_split(&share);
    // The share covers all primitives so far, so only the products can be subtracted: from zero, 3
    // of 5 gives 0.6 * 5 = 3.
    return share * (double)*noted;
}

TEST_F(GlReadouts, CountWhatTheBackEndDrew) {
    uint64_t noted0 = 0, noted = 0, before[8] = {}, after[8] = {};
    const double textured0 = textured_so_far(&noted0);
    gl_renderer_batch_diag(before);
    five_triangles();
    gl_renderer_flush_cpu_uploads();
    EXPECT_NEAR(textured_so_far(&noted) - textured0, 3.0, 1e-6);
    EXPECT_EQ(noted - noted0, 5u);
    gl_renderer_batch_diag(after);
    EXPECT_EQ(std::memcmp(after, gl.breaks, sizeof after), 0);
    EXPECT_EQ(after[0] - before[0], 2u) << "two textured batches";
    EXPECT_EQ(after[6] - before[6], 1u) << "broken by the texture window";

    // The nines show that the zeros expected below were really written.
    int newer = -1, lists[5] = {9, 9, 9, 9, 9}, drawn[5] = {};
    gl_renderer_diag(&newer, lists, drawn);
    EXPECT_EQ(newer, 1);
    EXPECT_EQ(std::vector<int>(lists, lists + 5), std::vector<int>(5, 0)) << "no deferred draw lists";
    // A flag, then the box around all five triangles: left and top 10 from the first textured one,
    // right 150 and bottom 140 from the last flat one.
    EXPECT_EQ(std::vector<int>(drawn, drawn + 5), (std::vector<int>{1, 10, 10, 150, 140}));
    // Each output may be null, even all of them at once.
    gl_renderer_diag(nullptr, nullptr, nullptr);
    gl_renderer_sync_cpu();
    gl_renderer_diag(&newer, nullptr, drawn);
    EXPECT_EQ(newer, 0);
    EXPECT_EQ(drawn[0], 0) << "written back";
}

TEST_F(GlReadouts, UploadTotalsCountOnlyWhileAskedFor) {
    uint64_t before[6] = {}, after[6] = {};
    for (const char* value : {"0", "1"}) {
        setenv("PSX_RUNTIME_PERF_DIAG", value, 1);
        // The setting is not looked up at each upload, so a changed environment counts only after
        // this call.
        gl_upload_diag_reread_environment();
        gl_renderer_runtime_diag(before);
        upload(200, 200, 64, 32, pattern(64 * 32, 3, false));
        gl_renderer_flush_cpu_uploads();
        gl_renderer_runtime_diag(after);
        const bool on = value[0] == '1';
        EXPECT_EQ(after[0] - before[0], on ? 1u : 0u) << value;
        EXPECT_EQ(after[1] - before[1], on ? 1u : 0u) << value;
        // 64 * 32 = 2048 pixels in the one upload.
        EXPECT_EQ(after[2] - before[2], on ? 2048u : 0u) << value;
        for (int i = 3; i < 6; ++i) EXPECT_EQ(after[i] > before[i], on) << value << ", ticks " << i;
    }
    // The environment belongs to the whole process: unset and read again, so later tests do not go
    // on counting.
    unsetenv("PSX_RUNTIME_PERF_DIAG");
    gl_upload_diag_reread_environment();
}

TEST_F(GlReadouts, DebugMessagesComeOutOldestFirstWithTheLostCount) {
    char text[64];
    uint32_t id = 0, lost = 99;
    int severity = 0, flag = -1;
    // Empties the store first, since messages left from set-up would take places and upset the
    // counts below.
    while (gl_renderer_take_debug_message(text, sizeof text, &id, &severity, &flag, &lost)) {
    }
    static int interpolation_mark;
    gl_debug_message_cb(0, 0, 7, GL_DEBUG_SEVERITY_HIGH, -1, "the first message", nullptr);
    gl_debug_message_cb(0, 0, 8, GL_DEBUG_SEVERITY_MEDIUM, -1, "from the in-between context", &interpolation_mark);
    // With the two above this makes GL_DEBUG_STORE + 1 messages, one more than fits; the newest is
    // dropped and the oldest stay.
    for (int i = 0; i < GL_DEBUG_STORE - 1; ++i) gl_debug_message_cb(0, 0, 9, GL_DEBUG_SEVERITY_LOW, -1, "more", nullptr);
    ASSERT_EQ(gl_renderer_take_debug_message(text, sizeof text, &id, &severity, &flag, &lost), 1);
    EXPECT_STREQ(text, "the first message");
    EXPECT_EQ(id, 7u);
    EXPECT_EQ(severity, 2);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(lost, 1u) << "the seventeenth found the store full";
    // Five bytes hold four characters and the terminator. The lost count was handed out with the
    // first message, so it is back to 0 here.
    ASSERT_EQ(gl_renderer_take_debug_message(text, 5, &id, &severity, &flag, &lost), 1);
    EXPECT_STREQ(text, "from") << "cut to the buffer";
    EXPECT_EQ(severity, 1);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(lost, 0u);
    int left = 0;
    while (gl_renderer_take_debug_message(nullptr, 0, nullptr, nullptr, nullptr, nullptr)) ++left;
    // Null outputs still remove a message, so the loop ends after what the two reads above left.
    EXPECT_EQ(left, GL_DEBUG_STORE - 2);
}

// With the render thread the draws are queued; each reader syncs with its own name and
// then counts them.
TEST_F(GlReadouts, WithTheRenderThreadEachReaderSyncsFirst) {
    ASSERT_TRUE(render_thread_begin());  // a GPU reset: the draw area again
    gp0({0xE3000000u, 0xE4000000u | 511u << 10 | 1023u, 0xE5000000u});
    gp0(texture_words());
    // Eight entries for the longest reader; the runtime totals fill six.
    uint64_t out[8] = {};
    int newer = 0;
    // The name must match the function's own, as it is compared with the name the reader syncs
    // under.
    const struct {
        const char* name;
        std::function<void()> read;
    } readers[] = {
        {"gl_renderer_batch_diag", [&] { gl_renderer_batch_diag(out); }},
        {"gl_renderer_diag", [&] { gl_renderer_diag(&newer, nullptr, nullptr); }},
        {"gl_renderer_runtime_diag", [&] { gl_renderer_runtime_diag(out); }},
        {"gl_renderer_perf_prim_split", [&] { out[0] = gl_renderer_perf_prim_split(nullptr); }},
        {"gl_renderer_take_debug_message", [&] { gl_renderer_take_debug_message(nullptr, 0, 0, 0, 0, 0); }},
    };
    for (const auto& r : readers) {
        // Takes the context so the counter can be read directly, and leaves "test" as the last
        // sync name, so a reader that did not sync would show.
        render_thread_sync("test");
        const uint64_t noted0 = gl.primitives_drawn;
        // Gives the context back to the render thread; without it the triangles would not be
        // queued and the reader would have nothing to wait for.
        render_thread_frame_boundary();
        ASSERT_FALSE(render_thread_held_by_caller()) << r.name;
        five_triangles();
        r.read();
        EXPECT_TRUE(render_thread_held_by_caller()) << r.name;
        EXPECT_STREQ(render_thread_last_sync(), r.name);
        EXPECT_EQ(gl.primitives_drawn - noted0, 5u) << r.name << ": the queued draws ran first";
    }
    EXPECT_EQ(newer, 1);
}

}  // namespace
}  // namespace gl_test
