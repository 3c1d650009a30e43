// The renderer table: the software instance's slots, selection, forwarders of empty
// slots, and the notice and band rules.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "gpu/renderer/renderer.h"

namespace {

// Checks how calls through the renderer table behave for the software table and for a fake OpenGL
// one, and pins the pure helpers for texel ranges, clip boxes, band pieces and the timing list. A
// selection sets the current table and its kind, and the renderer_ calls then go through that
// table. The table, its kind, the OpenGL provider and the draw area are global, so tests that
// depend on them set them first, and tests that change the provider or draw area put them back at
// the end.
TEST(RendererTable, SoftwareInstanceFillsItsSlotsOnly) {
    // Slots that only the OpenGL tables fill, and those no table fills.
    std::set<int> empty;
    for (int s = 9; s <= 25; ++s) empty.insert(s);
    for (int s : {27, 28, 55, 56, 59, 60, 61, 62}) empty.insert(s);
    // The table is read as an array of pointers. The + 1 skips the name, so slot numbers follow
    // declaration order, and a member inserted in the middle shifts the numbers listed above.
    const auto* slots = reinterpret_cast<void* const*>(&sw_renderer_ops) + 1;
    // Compares both ways: a slot that gains a function fails just as one that loses it.
    for (int s = 0; s < RENDERER_SLOT_COUNT; ++s)
        EXPECT_EQ(slots[s] == nullptr, empty.count(s) == 1) << "slot " << s;
    EXPECT_STREQ(sw_renderer_ops.name, "software");
}

TEST(RendererTable, SelectionFallsBackToSoftware) {
    const struct {
        int kind;
        const char* line;
    } cases[] = {
        {2,
         "morvelant: renderer = vulkan requested but unavailable — falling back to "
         "software\n"},
        {7, ""},
        {0, ""},
    };
    for (const auto& c : cases) {
        // The notice is printed during the selection, so capture starts before it. Reading the
        // text ends the capture, hence a new one each round.
        testing::internal::CaptureStdout();
        gpu_select_renderer(c.kind);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line);
        // The kind reported is the one in effect, not the one asked for.
        EXPECT_EQ(gpu_renderer_kind(), RENDERER_KIND_SOFTWARE);
        EXPECT_EQ(renderer_current(), &sw_renderer_ops);
    }
}

// A copy of the software table, so the slots not replaced here still work. The 77 shows that a
// call reached this table.
const RendererOps kFakeGl = [] {
    RendererOps t = sw_renderer_ops;
    t.name = "fake";
    t.set_draw_band = [](int, int, int) {};
    t.wide_dump_full = [](uint32_t*, int, int*, int*, int) { return 77; };
    return t;
}();

TEST(RendererTable, OpenGlSelectionTakesTheProvidersTable) {
    renderer_set_gl_provider([] { return &kFakeGl; });
    testing::internal::CaptureStdout();
    gpu_select_renderer(RENDERER_KIND_OPENGL);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "morvelant: renderer = opengl (fake)\n");
    EXPECT_EQ(gpu_renderer_kind(), RENDERER_KIND_OPENGL);
    EXPECT_TRUE(renderer_has_draw_band());
    EXPECT_EQ(renderer_wide_dump_full(nullptr, 0, nullptr, nullptr, 0), 77);
    // Without these two resets later tests would go on using the fake table.
    renderer_set_gl_provider(nullptr);
    renderer_set_current(nullptr, RENDERER_KIND_SOFTWARE);
}

TEST(RendererTable, SoftwareTableAnswersForOpenGlOnlySlots) {
    renderer_set_current(nullptr, RENDERER_KIND_SOFTWARE);
    EXPECT_FALSE(renderer_has_draw_band());
    EXPECT_TRUE(renderer_has_wide_display());
    renderer_set_draw_band(1, 2, 0);  // empty slots do nothing
    renderer_set_sky_period(500, 1);
    renderer_set_sprite_depth(3.0f);
    renderer_set_object_transform_8(nullptr);
}

TEST(RendererTable, SpriteTexelRangePerAxis) {
    // The end is exclusive in the direction of travel: 16 to 32 samples 16..31, and 32 down to 16
    // samples 32..17. A range that crosses 256 takes the whole page, while 300..309 lies in one
    // span and wraps to 44..53.
    const struct {
        int s, e, lo, hi;
    } cases[] = {
        {16, 32, 16, 31},                        // u = 16, w = 16
        {250, 260, 0, 255},                      // crosses 256
        {32, 16, 17, 32},                        // end below the start
        {5, 5, 5, 5},       {300, 310, 44, 53},  // in the next page span
    };
    for (const auto& c : cases) {
        int lo = -1, hi = -1;
        renderer_uv_axis_range(c.s, c.e, &lo, &hi);
        EXPECT_EQ(lo, c.lo) << c.s << ".." << c.e;
        EXPECT_EQ(hi, c.hi) << c.s << ".." << c.e;
    }
}

TEST(RendererTable, TriangleTexelRectangleDropsTheUnsampledEdge) {
    // u grows with x, v with y: the far texel of each axis is never sampled.
    const int xs[3] = {0, 16, 0}, ys[3] = {0, 0, 16}, us[3] = {0, 16, 0}, vs[3] = {0, 0, 16};
    // Order is low u, low v, high u, high v.
    int rect[4];
    renderer_triangle_uv_rect(xs, ys, us, vs, 0, rect);
    EXPECT_EQ(std::vector<int>(rect, rect + 4), (std::vector<int>{0, 0, 15, 15}));
    renderer_triangle_uv_rect(xs, ys, us, vs, 1, rect);
    EXPECT_EQ(std::vector<int>(rect, rect + 4), (std::vector<int>{0, 0, 16, 16}));
    // Mirrored in u: the low edge is the unsampled one.
    const int mirrored[3] = {16, 0, 16};
    renderer_triangle_uv_rect(xs, ys, mirrored, vs, 0, rect);
    EXPECT_EQ(std::vector<int>(rect, rect + 4), (std::vector<int>{1, 0, 16, 15}));
}

TEST(RendererTable, DrawnBoxIsClippedToTheDrawArea) {
    renderer_set_current(nullptr, RENDERER_KIND_SOFTWARE);
    renderer_set_draw_area(100, 50, 300, 200);
    int box[4];
    ASSERT_TRUE(renderer_clip_box(100, 50, 140, 90, box));
    EXPECT_EQ(std::vector<int>(box, box + 4), (std::vector<int>{100, 50, 140, 90}));
    ASSERT_TRUE(renderer_clip_box(0, 0, 120, 500, box));
    EXPECT_EQ(std::vector<int>(box, box + 4), (std::vector<int>{100, 50, 120, 200}));
    // This box ends one pixel short of the area on both axes, so nothing is left to draw.
    EXPECT_FALSE(renderer_clip_box(0, 0, 99, 49, box));
    renderer_set_draw_area(0, 0, 1023, 511);
}

TEST(RendererTable, BandPieces) {
    GpuBandPiece p[3];
    const int32_t wide_xs[3] = {-20, 340, 100}, sub[3] = {0, 0, 0};
    // The pieces share their edges, 0 and 320, and so cover the whole x axis without a gap.
    ASSERT_EQ(gpu_band_pieces_for(0, 320, 0, 0, 319, wide_xs, sub, 0, 0, p), 3);
    EXPECT_EQ(p[0].lo, GPU_BAND_MINUS_INF);
    EXPECT_EQ(p[0].hi, 0);
    EXPECT_EQ(p[0].kind, 3);
    EXPECT_EQ(p[1].lo, 0);
    EXPECT_EQ(p[1].hi, 320);
    EXPECT_EQ(p[1].kind, 0);
    EXPECT_EQ(p[2].lo, 320);
    EXPECT_EQ(p[2].hi, GPU_BAND_PLUS_INF);
    EXPECT_EQ(p[2].kind, 3);
    // Reaching out on one side only gives the outside pieces kind 2.
    const int32_t left_xs[3] = {-20, 100, 200};
    ASSERT_EQ(gpu_band_pieces_for(0, 320, 0, 0, 319, left_xs, sub, 0, 0, p), 3);
    EXPECT_EQ(p[0].kind, 2);
    // Inside with sub-pixel positions: unsplit.
    const int32_t inside_xs[3] = {10, 300, 150};
    const int32_t inside_sub[3] = {10 << 16, 300 << 16, 150 << 16};
    EXPECT_EQ(gpu_band_pieces_for(0, 320, 0, 0, 319, inside_xs, inside_sub, 1, 0, p), 0);
    // An empty band, and this build's polygons, are never split.
    EXPECT_EQ(gpu_band_pieces_for(10, 5, 0, 0, 319, inside_xs, inside_sub, 0, 0, p), 0);
    EXPECT_EQ(gpu_polygon_band_pieces(inside_xs, inside_sub, 1, p), 0);
}

TEST(RendererTable, VulkanTimingListIsEmpty) {
    char buf[8] = "xxxxxxx";
    // "[]" needs three bytes with its terminator. A size of 3 just fits and returns the length 2,
    // a size of 2 returns 0.
    EXPECT_EQ(vk_perf_list_json(buf, 3, 5), 2);
    EXPECT_STREQ(buf, "[]");
    EXPECT_EQ(vk_perf_list_json(buf, 2, 5), 0);
}

}  // namespace
