// The frame-capture copies of the wide targets through the renderer table: whole rows
// from one display start's target into another's (made when missing), a rectangle
// within one target (overlapping itself), and neither while a mask flag is set.
#include <vector>

#include "gl_wide_scene.h"
#include "gpu/renderer/renderer.h"
#include "renderer_gl/backend/gl_renderer.h"
#include "renderer_gl/present/gl_wide.h"

namespace gl_test {
namespace {

// The wide picture of a display start: 'r', 'g', 'b' or '-' at native (x, y).
struct Wide {
    std::vector<uint32_t> px;
    int w = 0, h = 0;
    char at(int x, int y) const { return hue(px[(size_t)y * w + (size_t)(x + kMargin)]); }
};
Wide dump(const RendererOps* ops, int display_x) {
    Wide d;
    d.px.resize((size_t)kWide * 512);
    ops->wide_dump_full(d.px.data(), (int)d.px.size(), &d.w, &d.h, display_x);
    return d;
}

class GlCaptureCopies : public GlTest {
  protected:
    void TearDown() override {
        gl_direct_ops.set_wide_width(0, 0);
        GlTest::TearDown();
    }
};

TEST_F(GlCaptureCopies, RowsGoToAnotherTargetAndRectanglesMoveInsideOne) {
    for (int mask : {0, 1}) {
        SCOPED_TRACE(mask ? "mask bit set" : "no mask");
        const RendererOps* ops = gl_renderer_get_ops();
        run_on(ops, [&] {
            fill_wide_target(ops, 0, kRed);
            fill_wide_target(ops, 512, kGreen);
            // A blue band in the left margin of display start 0, rows 10..19.
            ops->begin_wide_target(0);
            ops->wide_fill_bands(0, 10, 10, kBlue, 1);
            ops->end_wide_target();
            gp0({0xE6000000u | (uint32_t)mask});
            renderer_capture_copy_rows(0, 100, 512, 50, 20);
            // The band moves 5 rows down and 4 columns right, over itself.
            renderer_capture_copy_rect(0, -kMargin, 10, -kMargin + 4, 15, 20, 10);
            gp0({0xE6000000u});
            const Wide other = dump(ops, 512), first = dump(ops, 0);
            const char copied = mask ? 'g' : 'r';
            // In the margin: the native width shows VRAM under the fast path.
            EXPECT_EQ(other.at(-20, 60), copied);
            EXPECT_EQ(other.at(-20, 49), 'g');
            EXPECT_EQ(other.at(-20, 70), 'g');
            EXPECT_EQ(first.at(-kMargin + 2, 12), 'b');
            EXPECT_EQ(first.at(-kMargin + 10, 22), mask ? 'r' : 'b') << "the moved band";
            EXPECT_EQ(first.at(-kMargin + 2, 22), 'r') << "left of it the fill";
        });
    }
}

}  // namespace
}  // namespace gl_test
