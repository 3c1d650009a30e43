// The queries for features this build lacks clear what they are given and answer
// nothing; the three acting operations go through the renderer table.
#include <cstring>

#include "gl_fixture.h"
#include "gpu/gpu.h"
#include "gpu/renderer/renderer.h"
#include "renderer_gl/backend/gl_backend.h"
#include "renderer_gl/backend/gl_coherency.h"
#include "renderer_gl/present/gl_present.h"
#include "renderer_gl/diag/gl_default_queries.h"
#include "renderer_gl/present/gl_present_internal.h"
#include "renderer_gl/backend/gl_renderer.h"

namespace gl_test {
namespace {

// Every query once with null outputs and once with outputs full of ones; what the
// second left non-zero.
struct Outputs {
    // Queries share these slots; there are as many of each type as the query with the most outputs
    // needs.
    uint32_t u32[2];
    uint64_t u64[3];
    const void* pointer;
    double real;
    int size[2];
    char text[8];
    // Checked to its last byte after the run, so the queries that take a record and a size must
    // between them clear all 96 bytes.
    unsigned char record[96];
};

int run_all(Outputs* o) {
    // Results are ORed together, so a single query that answers non-zero is enough to fail the
    // caller's check for 0.
    int results = 0;
    uint32_t* a = o ? &o->u32[0] : nullptr;
    uint32_t* b = o ? &o->u32[1] : nullptr;
    uint64_t* c = o ? &o->u64[0] : nullptr;
    uint64_t* d = o ? &o->u64[1] : nullptr;
    uint64_t* e = o ? &o->u64[2] : nullptr;
    const void** p = o ? &o->pointer : nullptr;
    char* text = o ? o->text : nullptr;
    void* record = o ? o->record : nullptr;
    // A null record goes with a size of 0, so the null run never claims room that isn't there.
    const size_t n = o ? sizeof o->record : 0;
    results |= null_batch_sites_query(0, a, p) | null_batch_sites_query(1, a, p);
    null_filter_stats_query(record, n);
    null_gpu_timing_stats(record, n);
    results |= null_name_query(text, o ? sizeof o->text : 0);
    null_counters3_query(c, p, o ? &o->real : nullptr);
    null_counters2_query(c, d);
    null_stats48_query(record, n);
    null_ablation_stats_query(a, b, c, d);
    null_count_query(e);
    results |= null_pointer_query(p);
    null_stats96_query(record, n);
    // Compared with 0.0 first, because a double can't be ORed into the result and a cast would
    // lose a fraction such as 0.5.
    results |= null_gpu_time_query() != 0.0;
    null_frame_counters_query(c, d, e, a);
    results |= null_hires_capture(nullptr, o ? &o->size[0] : nullptr, o ? &o->size[1] : nullptr);
    results |= null_video_info_query(record, n) | null_stereo_list_query(record, n);
    null_text_query(text, o ? sizeof o->text : 0);
    return results;
}

TEST(GlDefaultQueries, EveryQueryTakesNullOutputsAndClearsTheGivenOnes) {
    EXPECT_EQ(run_all(nullptr), 0);
    Outputs o;
    std::memset(&o, 0xFF, sizeof o);
    // All ones is a NaN in a double, so this field gets an ordinary non-zero number instead; it
    // must come back as 0.0.
    o.real = 1.5;
    EXPECT_EQ(run_all(&o), 0);
    EXPECT_EQ(o.text[0], '\0');
    EXPECT_EQ(o.text[1], '\xFF') << "a text is cleared to an empty string, no further";
    // Just the first character was cleared, so the other seven are still 0xFF and are zeroed by
    // hand before the whole struct is compared.
    std::memset(o.text, 0, sizeof o.text);
    Outputs zero;
    std::memset(&zero, 0, sizeof zero);
    // This compares padding as well. With 8-byte pointers the members end at 8, 32, 40, 48, 56, 64
    // and 160, which leaves no gaps. A new field that opened one would keep its 0xFF bytes there
    // and fail the test.
    EXPECT_EQ(std::memcmp(&o, &zero, sizeof o), 0);
}

class GlDefaultActs : public GlTest {};

TEST_F(GlDefaultActs, TheInternalScaleIsAskedThroughTheTable) {
    EXPECT_TRUE(renderer_is_opengl());
    // Zeroed so that a request that takes effect shows as 8, and one that is refused leaves 0.
    gl_presenter.forced = 0;
    EXPECT_EQ(renderer_apply_internal_scale(0), 0);
    EXPECT_EQ(renderer_apply_internal_scale(-3), 0);
    EXPECT_EQ(gl_presenter.forced, 0) << "nothing changed";
    EXPECT_EQ(renderer_scale(), 1);
    EXPECT_EQ(renderer_apply_internal_scale(2), 2);
    EXPECT_EQ(gl_presenter.forced, 8);
    // Without a live mirror the request waits for the pipeline: the scale in force answers.
    gl_release_draw_pipeline();
    EXPECT_EQ(renderer_apply_internal_scale(9), 2);
    // The pipeline was released above, so a live one is made again at scale 1 before the test
    // ends.
    ASSERT_TRUE(gl_pipeline_at(1));
}

TEST_F(GlDefaultActs, TheFullVramUploadReachesOnlyTheGlMirror) {
    // Uploads what is pending, reads one pixel of the GL mirror and packs the top five bits of
    // each channel into 15-bit form, red lowest. Red 31, green 0 and blue 31 give 31 | 31 << 10 =
    // 0x7C1F.
    const auto mirror_pixel = [] {
        gl_upload_pending_rects();
        uint8_t px[4] = {};
        glBindFramebuffer(GL_READ_FRAMEBUFFER, gl.scaled_fbo);
        glReadPixels(100, 50, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        return px[0] >> 3 | (px[1] >> 3) << 5 | (px[2] >> 3) << 10;
    };
    const int before = mirror_pixel();
    // Written straight into CPU VRAM without noting a rectangle, so uploading the pending ones
    // does not carry it to the mirror; it takes a full upload.
    gpu_vram()[50 * 1024 + 100] = 0x7C1F;
    gl_presenter.forced = 0;
    // With the software table current the same upload call must leave the GL side alone: the pixel
    // stays as it was and no present is forced.
    renderer_set_current(&sw_renderer_ops, RENDERER_KIND_SOFTWARE);
    EXPECT_FALSE(renderer_is_opengl());
    renderer_upload_full_vram();
    EXPECT_EQ(gl_presenter.forced, 0);
    EXPECT_EQ(mirror_pixel(), before);
    renderer_set_current(gl_renderer_get_ops(), RENDERER_KIND_OPENGL);
    renderer_upload_full_vram();
    EXPECT_EQ(gl_presenter.forced, 8);
    EXPECT_EQ(mirror_pixel(), 0x7C1F);
}

}  // namespace
}  // namespace gl_test

namespace gl_test {
namespace {

TEST(GlReadOuts, RingRecordsAreHandedOutWhileTheRingHoldsThem) {
    // Three more events than the ring holds, so the oldest are overwritten. Valid indexes then run
    // from n - GL_COH_RING to n - 1; the two refusals below lie just outside either end.
    for (int i = 0; i < GL_COH_RING + 3; ++i) gl_coh_log(GL_COH_DEBUG_READ, i & 1023, 0, 0, 0);
    const uint64_t n = gl_renderer_coh_count();
    unsigned char event[16] = {};
    EXPECT_EQ(gl_renderer_coh_get(n - GL_COH_RING - 1, event), 0) << "older than the last 65536";
    EXPECT_EQ(gl_renderer_coh_get(n, event), 0);
    ASSERT_EQ(gl_renderer_coh_get(n - 1, event), 1);
    GlCohEntry e;
    // The record comes out as plain bytes. Copying them into a GlCohEntry avoids reading the
    // struct through a buffer that may not be aligned for it.
    std::memcpy(&e, event, sizeof e);
    EXPECT_EQ(e.kind, GL_COH_DEBUG_READ);
    // The last i was GL_COH_RING + 2, and 65538 & 1023 is 2.
    EXPECT_EQ(e.x1, (GL_COH_RING + 2) & 1023);
    unsigned char probe[36];
    // An index equal to the count is one past the newest record, so it is refused here as well.
    EXPECT_EQ(gl_renderer_pres_get(gl_renderer_pres_count(), probe), 0);
}

}  // namespace
}  // namespace gl_test
