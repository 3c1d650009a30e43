// The draw lists at 2x with geometry correction and a wide target: the canonical draws
// of textured batches wait in a list of their draw area (the mirror draws at once), a
// fill that covers the area drops them undrawn, one that only touches it draws them
// first; VRAM read back by GP0 C0 stays the software renderer's throughout.
#include <epoxy/gl.h>

#include <vector>

#include "gl_wide_scene.h"
#include "gpu/renderer/renderer.h"
#include "gpu/soft/sw_renderer.h"
#include "renderer_gl/diag/gl_readouts.h"

namespace gl_test {
namespace {

int draws = 0;
PFNGLDRAWARRAYSPROC real_draw_arrays = nullptr;
void GLAPIENTRY counted_draw_arrays(GLenum mode, GLint first, GLsizei count) {
    ++draws;
    real_draw_arrays(mode, first, count);
}
// The glDrawArrays calls of `body`.
template <typename Body>
int draws_of(Body body) {
    // A first call of nothing puts the driver's entry in place of epoxy's resolver.
    glDrawArrays(GL_TRIANGLES, 0, 0);
    real_draw_arrays = epoxy_glDrawArrays;
    epoxy_glDrawArrays = counted_draw_arrays;
    draws = 0;
    body();
    epoxy_glDrawArrays = real_draw_arrays;
    return draws;
}

std::vector<int> lists_now() {
    int lists[5] = {-1, -1, -1, -1, -1};
    gl_renderer_diag(nullptr, lists, nullptr);
    return std::vector<int>(lists, lists + 5);
}

using GlDrawLists = GlWideScene;

TEST_F(GlDrawLists, CanonicalDrawsWaitInTheListOfTheirDrawArea) {
    const Picture p = draw_wide(
        [](const RendererOps* ops) {
            precise_rect(ops, kRedPage, 40, 60, 100, 120, 0, 63, 100);
            gp0({0xE2000000u | 1u | 1u << 10});  // a texture window: a new batch
            precise_rect(ops, kBluePage, 140, 60, 200, 120, 0, 63, 100);
            gp0({0xE2000000u});
            const std::vector<int> waiting = lists_now();
            if (ops == &sw_renderer_ops) return;
            EXPECT_EQ(waiting, (std::vector<int>{1, 0, 0, 1023, 511})) << "one list, over the draw area";
        },
        "deferred");
    EXPECT_EQ(hue(p.at(70, 90)), 'r');
    EXPECT_EQ(hue(p.at(170, 90)), 'b');
    EXPECT_EQ(lists_now()[0], 0) << "the read-back drew them";
}

TEST_F(GlDrawLists, ACoveringFillDropsTheWaitingDrawsAndATouchingOneDrawsThem) {
    int during[2] = {-1, -1};
    for (bool covering : {true, false}) {
        SCOPED_TRACE(covering ? "covering" : "touching");
        int& during_fill = during[covering];
        draw_wide(
            [&](const RendererOps* ops) {
                // The frame's draw area, set on the table (the GPU's own would end the
                // wide target).
                ops->set_draw_area(0, 0, 319, 239);
                precise_rect(ops, kRedPage, 40, 60, 100, 120, 0, 63, 100);
                gp0({0xE2000000u | 1u | 1u << 10});
                precise_rect(ops, kBluePage, 140, 60, 200, 120, 0, 63, 100);
                gp0({0xE2000000u});
                const std::vector<uint32_t> fill = {0x02000000u, xy(0, 0), xy(covering ? 320 : 32, 240)};
                if (ops == &sw_renderer_ops) return gp0(fill);
                // The second batch still waits in the batch: a fill draws it first.
                during_fill = draws_of([&] { gp0(fill); });
                EXPECT_EQ(lists_now()[0], 0);
            },
            "fill");
    }
    // Both fills draw the second batch's mirror passes; only the touching one draws the
    // two waiting canonical draws (the second batch's joined the list first).
    EXPECT_GT(during[1], 0);
    EXPECT_EQ(during[0], during[1] + 2);
}

TEST_F(GlDrawLists, AnUploadOverWhatAWaitingDrawSamplesLeavesItTheOldTexels) {
    const Picture p = draw_wide(
        [](const RendererOps* ops) {
            ops->set_draw_area(0, 0, 319, 239);
            precise_rect(ops, kRedPage, 40, 60, 100, 120, 0, 63, 100);
            gp0({0xE2000000u | 1u | 1u << 10});
            precise_rect(ops, kRedPage, 140, 60, 200, 120, 0, 63, 100);
            gp0({0xE2000000u});
            // The red page turns blue, outside the lists' area; then one more draw of it.
            upload(640, 0, 64, 64, std::vector<uint16_t>(64 * 64, kBlue));
            if (ops != &sw_renderer_ops) {
                EXPECT_EQ(lists_now()[0], 1) << "the draws still wait";
            }
            precise_rect(ops, kRedPage, 240, 60, 300, 120, 0, 63, 100);
        },
        "snapshot");
    // Read back by GP0 C0, VRAM equals the software renderer's (draw_wide): the first two
    // rectangles red in VRAM, the third blue.
    EXPECT_EQ(hue(p.at(270, 90)), 'b');
}

}  // namespace
}  // namespace gl_test
