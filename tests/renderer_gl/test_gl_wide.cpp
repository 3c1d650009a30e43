// The wide display targets: the mirror draws leave the software renderer's wide
// buffer, four display starts at most, rows clipped to VRAM.
#include <functional>
#include <string>
#include <vector>

#include "gl_fixture.h"
#include "gl_textures.h"
#include "gpu/gpu.h"
#include "gpu/renderer/renderer.h"
#include "gpu/soft/sw_renderer.h"
#include "renderer_gl/backend/gl_backend.h"
#include "renderer_gl/present/gl_present.h"
#include "renderer_gl/backend/gl_settings.h"
#include "renderer_gl/backend/gl_renderer.h"
#include "renderer_gl/present/gl_wide.h"

namespace gl_test {
namespace {

// Draws the same wide frame with the GL and the software renderer, dumps both wide buffers and
// compares them pixel by pixel: at two scales, with four samples, and after a refused multisample
// surface. Drawing and dumping share one callback to run_on, and the pictures come out through
// captured variables. Scale, wide width and multisampling outlive a run, so the tests set them
// back. The last two tests check target slots and row clipping without drawing. The width is 320
// native columns plus a margin of 54 on both sides: 320 + 108 = 428.
constexpr int kWide = 428, kMargin = 54, kDisplayX = 0;

// A rectangle command carries no texture page, so the page is set first. The texture word holds u
// in its low byte, v in the next and the palette part of kClutWord above them.
void sprite15(int x, int y, int u, int v, int w, int h) {
    gp0({0xE1000000u | 0x108u, 0x65000000u, xy(x, y), (uint32_t)(v << 8 | u) | kClutWord, xy(w, h)});
}

// A widescreen frame: a full-width rectangle, sprites inside and across the edges and
// a narrow rectangle past the left edge.
void wide_frame(const RendererOps* ops) {
    // The texture goes in before the sprites that sample it, and the width and margin are set
    // before the target is opened.
    gp0(texture_words());
    ops->set_wide_width(kWide, kMargin);
    ops->begin_wide_target(kDisplayX);
    gp0({0x60102030u, xy(0, 0), xy(320, 240)});
    sprite15(20, 30, 0, 0, 64, 64);
    // Columns -40..9, so it crosses the native left edge; with the margin of 54 it starts at
    // column 14 of the wide picture. The next sprite covers 290..349 and crosses the right edge at
    // 320.
    sprite15(-40, 100, 7, 3, 50, 41);
    sprite15(290, 150, 1, 1, 60, 30);
    gp0({0x6000F800u, xy(-30, 200), xy(40, 10)});
    ops->end_wide_target();
}

std::vector<uint32_t> dump(const RendererOps* ops, int* w, int* h) {
    // Room for a scale of 8: 3424 x 4096 pixels. The dump returns how many it wrote, and the
    // resize cuts the vector to that, so that sizes can be compared.
    std::vector<uint32_t> out((size_t)kWide * 8 * 512 * 8);
    const int n = ops->wide_dump_full(out.data(), (int)out.size(), w, h, kDisplayX);
    out.resize((size_t)n);
    return out;
}

TEST_F(GlTest, WideTargetEqualsTheSoftwareWideBuffer) {
    // The mirror draws themselves: the fast path would bring the native part from VRAM,
    // uploaded rows included, which the software wide buffer never holds.
    gl_renderer_set_wide_fast(0);
    for (int scale : {1, 2}) {
        ASSERT_TRUE(gl_pipeline_at(scale));
        int gw = 0, gh = 0, sw_w = 0, sw_h = 0;
        std::vector<uint32_t> from_gl, from_sw;
        run_on(gl_renderer_get_ops(), [&] {
            wide_frame(gl_renderer_get_ops());
            from_gl = dump(gl_renderer_get_ops(), &gw, &gh);
        });
        run_on(&sw_renderer_ops, [&] {
            sw_renderer_set_scale(scale);
            wide_frame(&sw_renderer_ops);
            from_sw = dump(&sw_renderer_ops, &sw_w, &sw_h);
        });
        // Put back before the ASSERT lines, which leave the test at the first failure and would
        // skip a reset placed after them.
        sw_renderer_set_wide_width(0, 0);
        sw_renderer_set_scale(1);
        gl_direct_ops.set_wide_width(0, 0);
        ASSERT_EQ(gw, kWide * scale);
        // The wide target is as high as VRAM, not as the displayed picture: at 2x the dump is 856
        // x 1024.
        ASSERT_EQ(gh, 512 * scale);
        ASSERT_EQ(from_gl.size(), from_sw.size());
        int bad = 0;
        // The count rises at every mismatch, but only the first four are printed. The index splits
        // into column (remainder by width) and row (quotient).
        for (size_t i = 0; i < from_gl.size(); ++i)
            if (from_gl[i] != from_sw[i] && bad++ < 4)
                ADD_FAILURE() << scale << "x (" << i % (size_t)gw << ", " << i / (size_t)gw << "): gl " << std::hex
                              << from_gl[i] << " software " << from_sw[i];
        EXPECT_EQ(bad, 0) << scale << "x";
    }
    gl_renderer_set_wide_fast(1);
    ASSERT_TRUE(gl_pipeline_at(1));
}

// The wide frame of GL against the software renderer's at 1x, with `setup` before it;
// with `inside_only`, only pixels whose neighbours all agree in the software picture
// (multisampled edges cover their pixels in part).
void expect_wide_frame_matches(const std::function<void()>& setup, const char* what, bool inside_only = false) {
    int gw = 0, gh = 0, sw_w = 0, sw_h = 0;
    std::vector<uint32_t> from_gl, from_sw;
    // Only the GL run calls setup, so the software picture stays the plain reference whatever a
    // test switches on.
    run_on(gl_renderer_get_ops(), [&] {
        setup();
        wide_frame(gl_renderer_get_ops());
        from_gl = dump(gl_renderer_get_ops(), &gw, &gh);
    });
    run_on(&sw_renderer_ops, [&] {
        wide_frame(&sw_renderer_ops);
        from_sw = dump(&sw_renderer_ops, &sw_w, &sw_h);
    });
    sw_renderer_set_wide_width(0, 0);
    ASSERT_EQ(from_gl.size(), from_sw.size()) << what;
    size_t bad = 0, compared = 0;
    // True when the pixel and its eight neighbours have one colour in the software picture.
    // Outermost pixels lack neighbours and so never count as flat.
    const auto flat = [&](int x, int y) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int nx = x + dx, ny = y + dy;
                if (nx < 0 || ny < 0 || nx >= gw || ny >= gh) return false;  // an edge of the picture
                if (from_sw[(size_t)ny * gw + nx] != from_sw[(size_t)y * gw + x]) return false;
            }
        return true;
    };
    for (int y = 0; y < gh; ++y)
        for (int x = 0; x < gw; ++x) {
            if (inside_only && !flat(x, y)) continue;
            ++compared;
            const bool differs = from_gl[(size_t)y * gw + x] != from_sw[(size_t)y * gw + x];
            if (differs && bad < 3)
                ADD_FAILURE() << what << " (" << x << ", " << y << "): gl " << std::hex << from_gl[(size_t)y * gw + x]
                              << " software " << from_sw[(size_t)y * gw + x];
            bad += differs;
        }
    // Keeps the inside_only filter from passing the test by skipping nearly everything: of 428 x
    // 512 = 219136 pixels more than 109568 must have been compared.
    EXPECT_GT(compared, from_gl.size() / 2) << what;
    EXPECT_EQ(bad, 0u) << what;
}

TEST_F(GlTest, FourSamplesDrawTheWideTarget) {
    gl_renderer_set_geometry_correction(1);
    gl_renderer_set_multisampling(4);
    expect_wide_frame_matches([] {}, "4 samples", true);
    // Without this the match could also come from a frame that had fallen back to no
    // multisampling.
    EXPECT_EQ(gl_msaa_samples(), 4);
    gl_direct_ops.set_wide_width(0, 0);
    gl_renderer_set_multisampling(0);
    gl_renderer_set_geometry_correction(0);
    gl_msaa_frame_start();
    EXPECT_EQ(gl_msaa_samples(), 0);
}

TEST_F(GlTest, ARefusedSurfaceSwitchesMultisamplingOff) {
    gl_renderer_set_geometry_correction(1);
    gl_renderer_set_multisampling(4);
    testing::internal::CaptureStdout();
    // The fault is set inside the GL run, just before the frame. inside_only stays off: with
    // multisampling dropped, edge pixels must match as well.
    expect_wide_frame_matches([] { gl_present_inject_fault(GL_FAULT_MSAA_SURFACE); }, "refused surface");
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("morvelant: GL multisampling has no surface at 4 samples, switched off\n"), std::string::npos)
        << log;
    EXPECT_EQ(gl_msaa_samples(), 0);
    gl_direct_ops.set_wide_width(0, 0);
    gl_renderer_set_geometry_correction(0);
}

TEST_F(GlTest, AFifthDisplayStartGetsNoWideTarget) {
    gl_direct_ops.set_wide_width(kWide, kMargin);
    for (int x : {0, 320, 640, 960}) EXPECT_NE(gl_wide_target_get(x), 0u) << x;
    EXPECT_EQ(gl_wide_target_get(100), 0u);
    // Asking again for a known start returns its existing target. Slots follow the order of the
    // first requests, so 640, the third, has slot 2.
    EXPECT_EQ(gl_wide_slot_of(gl_wide_target_get(640)), 2);
    EXPECT_EQ(gl_wide_slot_of(0), -1);
    gl_direct_ops.set_wide_width(0, 0);
    // A width of 0 drops the targets, so even the first start no longer has a slot.
    EXPECT_EQ(gl_wide_slot_for_key(0), -1);
}

TEST(GlWideRows, RowsClipToVram) {
    struct Case {
        int first, count, want_first, want_count;
    } cases[] = {{500, 31, 500, 12}, {-8, 16, 0, 8}, {10, 0, 10, 0}};
    for (const Case& c : cases) {
        int first = c.first, count = c.count;
        gl_wide_clip_rows(&first, &count);
        EXPECT_EQ(first, c.want_first) << c.first;
        EXPECT_EQ(count, c.want_count) << c.first;
    }
    // The mask has one bit for a band of 16 rows, 32 bands for 512 rows. Rows -8..11 are clipped
    // to 0..11 and touch band 0 only; rows 500..511 lie in band 500 / 16 = 31.
    EXPECT_EQ(gl_wide_bands(0, 16), 1u);
    EXPECT_EQ(gl_wide_bands(-8, 20), 1u);
    EXPECT_EQ(gl_wide_bands(500, 12), 1u << 31);
}

}  // namespace
}  // namespace gl_test
