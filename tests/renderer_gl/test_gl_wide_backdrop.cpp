// Backdrops in the wide target: a primitive the GPU calls a backdrop is stretched over
// the wide picture from the native centre, by the wide width over the native one or by
// the override the backdrop settings give; VRAM keeps the software renderer's picture.
#include "gl_wide_scene.h"
#include "gpu/meta/gpu_meta.h"
#include "gpu/renderer/backdrop_settings.h"
#include "renderer_gl/backend/gl_renderer.h"
#include "renderer_gl/backend/gl_settings.h"

namespace gl_test {
namespace {

class GlWideBackdrop : public GlTest {
  protected:
    void SetUp() override {
        GlTest::SetUp();
        ASSERT_TRUE(gl_pipeline_at(kScale));
        // Under the fast path the native part would come from VRAM, unstretched.
        gl_renderer_set_wide_fast(0);
    }
    void TearDown() override {
        gpu_set_backdrop_debug_mode(0, 0, 0, 0);
        backdrop_settings_reset();
        gl_renderer_set_wide_fast(1);
        GlTest::TearDown();
    }
};

// A red sprite over native columns 300..319.
Picture sprite_at_the_right_edge(const char* what) {
    return draw_wide(
        [](const RendererOps*) {
            gp0({0xE1000000u | kRedPage});
            gp0({0x65000000u, xy(300, 40), 0, xy(20, 20)});
        },
        what);
}

TEST_F(GlWideBackdrop, ABackdropStretchesOverTheWidePicture) {
    Picture p = sprite_at_the_right_edge("plain");
    EXPECT_EQ(hue(p.at(310, 50)), 'r');
    EXPECT_EQ(hue(p.at(360, 50)), 'g');
    // Every textured primitive a backdrop: 300..320 goes to 347.25..374 (428 / 320 about
    // the centre column 160).
    gpu_set_backdrop_debug_mode(6, 0, 0, 0);
    p = sprite_at_the_right_edge("stretched");
    EXPECT_EQ(hue(p.at(310, 50)), 'g');
    EXPECT_EQ(hue(p.at(350, 50)), 'r');
    EXPECT_EQ(hue(p.at(372, 50)), 'r');
    // The override in hundredths: 1.5 takes 300..320 to 370..400, past the picture's edge.
    BackdropSettings b = backdrop_settings_now();
    b.pct = 150;
    backdrop_settings_store(&b);
    p = sprite_at_the_right_edge("override");
    EXPECT_EQ(hue(p.at(360, 50)), 'g');
    EXPECT_EQ(hue(p.at(372, 50)), 'r');
    // The margin switched off: no backdrop, no stretch.
    b.on = 0;
    backdrop_settings_store(&b);
    p = sprite_at_the_right_edge("margin off");
    EXPECT_EQ(hue(p.at(310, 50)), 'r');
    EXPECT_EQ(hue(p.at(360, 50)), 'g');
}

}  // namespace
}  // namespace gl_test
