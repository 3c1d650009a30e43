// The mirror's passes at 2x with geometry correction: the render arena dissolves far
// geometry into what lies behind it (the fade blend), and the depth pass draws a batch
// whose far end comes first last triangle first. VRAM read back by GP0 C0 stays the
// software renderer's.
#include <vector>

#include "gl_wide_scene.h"
#include "renderer_gl/backend/gl_backend.h"
#include "renderer_gl/backend/gl_renderer.h"
#include "renderer_gl/backend/gl_settings.h"

namespace gl_test {
namespace {

class GlMirrorPasses : public GlWideScene {
  protected:
    void TearDown() override {
        gl_renderer_set_smooth_fade(0);
        gl_renderer_set_arena_enabled(0);
        gl_renderer_set_arena_distance(0.0f);
        gl_renderer_set_arena_level(1);
        gl_renderer_set_arena_shape(0, 0.0f, 1.0f, 0.0f);
        gl_renderer_set_arena_list(nullptr, 0);
        gl_renderer_set_world_depth(0);
        GlWideScene::TearDown();
    }
};

// A 4-bit page at 640 of texel 1 everywhere, whose CLUT rows 480..483 give red.
constexpr uint32_t kFourBitPage = 10, kFadeClut = 480u << 6;
void fade_page() {
    upload(640, 0, 16, 64, std::vector<uint16_t>(16 * 64, 0x1111));
    std::vector<uint16_t> clut(16 * 4, 0);
    for (int row = 0; row < 4; ++row) clut[(size_t)row * 16 + 1] = kRed;
    upload(0, 480, 16, 4, clut);
}

TEST_F(GlMirrorPasses, TheArenaDissolvesFarGeometryIntoWhatIsBehind) {
    gl_renderer_set_smooth_fade(1);
    gl_renderer_set_arena_enabled(1);
    gl_renderer_set_arena_distance(600.0f);
    gl_renderer_set_arena_level(2);
    // Four fade rows from the CLUT's own, each 1000 deep.
    gl_renderer_set_arena_shape(4, 0.0f, 1000.0f, 0.0f);
    const int32_t block[2] = {0, 480};
    gl_renderer_set_arena_list(block, 1);
    const Picture p = draw_wide(
        [](const RendererOps* ops) {
            fade_page();
            precise_rect(ops, kFourBitPage, 40, 60, 100, 120, 0, 63, 50, 1, kFadeClut);
            precise_rect(ops, kFourBitPage, 140, 60, 200, 120, 0, 63, 2000, 1, kFadeClut);
        },
        "arena");
    EXPECT_EQ(hue(p.at(70, 90)), 'r') << "near: its colour";
    // Far beyond the arena's distance the face is all background: the fill shows through
    // (without the fade blend it went black).
    EXPECT_EQ(hue(p.at(170, 90)), 'g');
}

// The glDrawElements calls made while `body` runs: count and first index.
struct ElementsCall {
    int count;
    uintptr_t first;
};
std::vector<ElementsCall> element_calls;
PFNGLDRAWELEMENTSPROC real_draw_elements = nullptr;
void GLAPIENTRY recorded_draw_elements(GLenum mode, GLsizei count, GLenum type, const void* at) {
    element_calls.push_back({count, (uintptr_t)at / sizeof(uint16_t)});
    real_draw_elements(mode, count, type, at);
}

TEST_F(GlMirrorPasses, TheDepthPassDrawsAFarFirstBatchLastTriangleFirst) {
    gl_renderer_set_world_depth(1);
    for (bool far_first : {true, false}) {
        SCOPED_TRACE(far_first ? "far first" : "near first");
        element_calls.clear();
        // A first call of nothing puts the driver's entry in place of epoxy's resolver.
        glDrawElements(GL_TRIANGLES, 0, GL_UNSIGNED_SHORT, nullptr);
        real_draw_elements = epoxy_glDrawElements;
        epoxy_glDrawElements = recorded_draw_elements;
        const Picture p = draw_wide(
            [&](const RendererOps* ops) {
                precise_rect(ops, kRedPage, 40, 40, 240, 200, 0, 63, far_first ? 300 : 100);
                precise_rect(ops, kRedPage, 40, 40, 240, 200, 0, 63, far_first ? 100 : 300);
            },
            "world depth");
        epoxy_glDrawElements = real_draw_elements;
        EXPECT_EQ(hue(p.at(60, 50)), 'r');
        if (far_first) {
            ASSERT_FALSE(element_calls.empty());
            for (const ElementsCall& c : element_calls) {
                EXPECT_EQ(c.count, 12);
                EXPECT_EQ(c.first, (uintptr_t)GL_BATCH_VERTICES - 12) << "the last twelve indices: triangle 4 first";
            }
        } else {
            EXPECT_TRUE(element_calls.empty());
        }
    }
}

// The UV view with smooth fade shows a semi-transparent texel itself, unblended; the
// plain picture subtracts it (mode 2) from what lies under it.
TEST(GlUvView, SemiTransparentTexelsAreShownUnblended) {
    ASSERT_TRUE(gl_context_ready());
    ASSERT_TRUE(gl_pipeline_at(1));
    for (int view : {0, 1}) {
        SCOPED_TRACE(view);
        gl_renderer_set_smooth_fade(view);
        gl_renderer_set_uv_view(view);
        // A red texel with its semi-transparency bit, as a raw mode-2 sprite over white.
        const Vram v = run_on(gl_renderer_get_ops(), [] {
            upload(640, 0, 16, 16, std::vector<uint16_t>(16 * 16, 0x8000u | kRed));
            gp0({0x02FFFFFFu, xy(0, 0), xy(64, 32)});
            gp0({0xE1000000u | kRedPage | 2u << 5, 0x67000000u, xy(8, 8), 0, xy(16, 16)});
        });
        EXPECT_EQ(v[(size_t)16 * 1024 + 16] & 0x7FFF, view ? kRed : (uint16_t)(0x7FFF & ~kRed));
    }
    gl_renderer_set_smooth_fade(0);
    gl_renderer_set_uv_view(0);
}

}  // namespace
}  // namespace gl_test
