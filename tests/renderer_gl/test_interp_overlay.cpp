// Frame interpolation's overlay layer on the offscreen context: after a taken frame the
// host overlay is drawn into a layer of its own only when it asks to be captured so,
// the two layers alternate, a resize or an overlay that stops asking starts over, a
// missing copy program turns layers off, and the presenter's finish composites the
// current layer over its picture, premultiplied.
#include <epoxy/gl.h>

#include <memory>

#include "gl_fixture.h"
#include "overlay_menu.h"
#include "renderer_gl/interp/interp_frame.h"
#include "renderer_gl/interp/interp_overlay.h"
#include "renderer_gl/interp/interp_present.h"
#include "renderer_gl/interp/interp_slots.h"
#include "renderer_gl/present/gl_present.h"
#include "renderer_gl/present/gl_present_internal.h"

namespace gl_test {
namespace {

// Runs interp_frame_prepare and interp_present_finish on a 64 x 48 window and reads pixels back to
// see what reached each framebuffer. The tests steer the overlay through OverlayMenu's shared bits
// and draw counter, then look at interp_overlay (its layers, their size, the current one) and at
// interp_state.overlay_serial, which has to move when the layer to show changes. These are
// globals, so the fixture releases the layers after each test, and serials are compared with a
// value read beforehand, not with a fixed number.
constexpr int kW = 64, kH = 48;

struct Rgba {
    int r, g, b, a;
};
// Coordinates count from the bottom left, as GL does. Only the read binding is touched and set
// back to 0, so a check of the draw binding after this call still sees what the tested code left.
Rgba pixel_of(GLuint framebuffer, int x, int y) {
    uint8_t px[4] = {};
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    return {px[0], px[1], px[2], px[3]};
}
::testing::AssertionResult near(Rgba got, Rgba want) {
    // Two steps of 255 allow for rounding: half of 255 is 127.5 and may be stored as 127 or 128.
    if (abs(got.r - want.r) <= 2 && abs(got.g - want.g) <= 2 && abs(got.b - want.b) <= 2 && abs(got.a - want.a) <= 2)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << got.r << "," << got.g << "," << got.b << "," << got.a << " not "
                                         << want.r << "," << want.g << "," << want.b << "," << want.a;
}

class InterpOverlayLayer : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(presenter_on(kW, kH, 1));
        menu = std::make_unique<OverlayMenu>(0);
    }
    void TearDown() override {
        interp_overlay_release(1);
        interp_slots_release(1);
        menu.reset();
    }
    std::unique_ptr<OverlayMenu> menu;
    // With no current layer this gives 0, which GL takes as the window's own framebuffer, so a
    // test checks interp_overlay.current before reading pixels through it.
    static GLuint current_layer() {
        const InterpOverlay& o = interp_overlay;
        return o.current < 0 ? 0 : o.framebuffer[o.current];
    }
};

TEST_F(InterpOverlayLayer, AnOverlayIsCapturedOnlyWhenItAsksForALayerOfItsOwn) {
    // Together the cases say that a layer needs 0x10 and 0x20 both set and 0x08 clear, while 0x40
    // makes no difference; a window of zero width gets none whatever the bits.
    struct Case {
        const char* name;
        uint32_t bits;
        int width;
        bool layer;
    } cases[] = {
        {"a layer asked for", 0x30, kW, true},
        {"the crosshair's layer", 0x70, kW, true},
        {"drawn into the picture only", 0x10, kW, false},
        {"presented by the game's own path", 0x38, kW, false},
        {"not drawing at all", 0x20, kW, false},
        {"no window", 0x30, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts without a layer. One left over from the case before would be dropped by
        // a case that captures nothing, and that drop alone raises the serial.
        interp_overlay_release(1);
        OverlayMenu::bits() = c.bits;
        OverlayMenu::draws() = 0;
        const uint64_t serial = interp_state.overlay_serial;
        interp_frame_prepare(c.width, kH);
        EXPECT_EQ(interp_overlay.current >= 0, c.layer);
        EXPECT_EQ(OverlayMenu::draws(), c.layer ? 1 : 0);
        EXPECT_EQ(interp_state.overlay_serial > serial, c.layer) << "a new layer forces a present";
        if (!c.layer) continue;
        const GLuint layer = current_layer();
        EXPECT_TRUE(near(pixel_of(layer, 10, 10), {255, 0, 0, 255}));
        // The layer holds premultiplied colour: red at half alpha is stored as 128 in both red and
        // alpha, not as 255 with alpha 128.
        EXPECT_TRUE(near(pixel_of(layer, 34, 10), {128, 0, 0, 128}));
        EXPECT_TRUE(near(pixel_of(layer, 20, 30), {0, 0, 0, 0})) << "cleared where the overlay leaves it";
        GLint bound = -1;
        // GL_FRAMEBUFFER_BINDING reports the draw binding, which pixel_of does not change, so this
        // is the state interp_frame_prepare left behind.
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
        EXPECT_EQ(bound, 0) << "the window is bound again";
    }
}

TEST_F(InterpOverlayLayer, LayersAlternateAndAResizeOrADroppedOverlayStartsOver) {
    OverlayMenu::bits() = 0x30;
    const uint64_t serial = interp_state.overlay_serial;
    interp_frame_prepare(kW, kH);
    const GLuint first = interp_overlay.texture[0];
    EXPECT_EQ(interp_overlay.current, 0);
    EXPECT_GT(interp_state.overlay_serial, serial);
    const uint64_t after_first = interp_state.overlay_serial;
    interp_frame_prepare(kW, kH);
    EXPECT_EQ(interp_overlay.current, 1) << "drawn while the other one may still be shown";
    EXPECT_EQ(interp_overlay.texture[0], first) << "the same size keeps its layers";
    EXPECT_EQ(interp_state.overlay_serial, after_first + 1) << "each new layer forces a present";
    // Halving the width from 64 to 32 makes both the size and the alternation start anew, so the
    // current layer goes from 1 back to 0.
    interp_frame_prepare(kW / 2, kH);
    EXPECT_EQ(interp_overlay.width, kW / 2);
    EXPECT_EQ(interp_overlay.current, 0);
    GLint width = 0;
    glBindTexture(GL_TEXTURE_2D, interp_overlay.texture[0]);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(width, kW / 2) << "layers of the new window size";
    const uint64_t before_drop = interp_state.overlay_serial;
    // Clearing 0x20 leaves an overlay that is drawn but not captured. The drop must count as a
    // change, or the last layer would stay on screen; the second call finds none current and
    // leaves the serial alone.
    OverlayMenu::bits() = 0x10;
    interp_frame_prepare(kW / 2, kH);
    EXPECT_EQ(interp_overlay.current, -1) << "an overlay no longer captured is not shown";
    EXPECT_EQ(interp_state.overlay_serial, before_drop + 1);
    interp_frame_prepare(kW / 2, kH);
    EXPECT_EQ(interp_state.overlay_serial, before_drop + 1) << "nothing to drop twice";
}

TEST_F(InterpOverlayLayer, WithoutTheCopyProgramLayersStop) {
    OverlayMenu::bits() = 0x30;
    // gl_presenter is shared by the tests, so the program's name is kept and put back at the end;
    // the checks in between are EXPECTs, which do not return early.
    const GLuint copy = gl_presenter.copy;
    gl_presenter.copy = 0;
    interp_frame_prepare(kW, kH);
    EXPECT_EQ(interp_overlay.current, 0) << "the call that finds it missing still captures";
    EXPECT_EQ(interp_overlay.disabled, 1);
    interp_frame_prepare(kW, kH);
    EXPECT_EQ(interp_overlay.current, -1);
    EXPECT_EQ(OverlayMenu::draws(), 1);
    gl_presenter.copy = copy;
}

TEST_F(InterpOverlayLayer, ThePresentersFinishCompositesTheLayerOverItsPicture) {
    // No presenter thread runs here, so the test makes the vertex array that the presenter's
    // drawing binds.
    glGenVertexArrays(1, &interp_presenter_gl.vao);
    ASSERT_TRUE(interp_slot_ensure_target(0, 4, 4, 0));
    auto picture = [] {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        // glClear obeys the scissor test, so one left enabled would leave part of the old picture
        // standing.
        glDisable(GL_SCISSOR_TEST);
        glViewport(0, 0, kW, kH);
        glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        interp_present_finish(0, 0, kW, kH);
        glFinish();
    };
    picture();
    EXPECT_TRUE(near(pixel_of(0, 10, 10), {0, 0, 255, 255})) << "no layer: the picture alone";
    OverlayMenu::bits() = 0x30;
    interp_frame_prepare(kW, kH);
    ASSERT_EQ(interp_overlay.current, 0);
    EXPECT_TRUE(near(pixel_of(current_layer(), 10, 10), {255, 0, 0, 255}));
    picture();
    EXPECT_TRUE(near(pixel_of(0, 10, 10), {255, 0, 0, 255}));
    // Premultiplied over: red 128 + 0, blue 255 x (1 - 128/255) = 127, alpha 128 + 127 = 255.
    EXPECT_TRUE(near(pixel_of(0, 34, 10), {128, 0, 127, 255})) << "half the overlay over half the picture";
    EXPECT_TRUE(near(pixel_of(0, 20, 30), {0, 0, 255, 255}));
    EXPECT_FALSE(glIsEnabled(GL_BLEND)) << "blending off again";
    glDeleteVertexArrays(1, &interp_presenter_gl.vao);
    if (interp_presenter_gl.fence) glDeleteSync(interp_presenter_gl.fence);
    // Clearing the struct keeps a later test from using the deleted vertex array or fence.
    interp_presenter_gl = InterpPresenterGl{};
}

}  // namespace
}  // namespace gl_test
