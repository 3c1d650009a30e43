// Probe lighting through the render thread: a wide frame of a wall facing the eye, lit
// by the sun of a level's fit, shows the same picture when the guest thread queues its
// pose to the render thread as when the presenter lights it inline.
#include <stdlib.h>

#include <cstring>
#include <vector>

#include "ddgi_fixture.h"
#include "ddgi_level_fixture.h"
#include "gl_fixture.h"
#include "gpu/gpu.h"
#include "gpu/renderer/renderer.h"
#include "renderer_gl/backend/gl_renderer.h"
#include "renderer_gl/backend/gl_settings.h"
#include "renderer_gl/ddgi_gl/ddgi_gl_level.h"
#include "renderer_gl/ddgi_gl/ddgi_render.h"
#include "renderer_gl/present/gl_present.h"
#include "renderer_gl/present/gl_wide.h"
#include "renderer_gl/thread/render_thread.h"

namespace gl_test {
namespace {

constexpr int kWide = 428, kMargin = 54, kWindowW = 856, kWindowH = 480;

std::vector<uint32_t>* recording = nullptr;

// Before the swap, on the thread that presents: what the window is about to show.
void capture(int stage) {
    if (stage != 2 || !recording) return;
    GLint bound = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &bound);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    recording->assign((size_t)kWindowW * kWindowH, 0);
    glReadPixels(0, 0, kWindowW, kWindowH, GL_RGBA, GL_UNSIGNED_BYTE, recording->data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, (GLuint)bound);
}

// A grey wall at depth 300 over the middle of the wide target.
void wall(const RendererOps* ops) {
    const uint32_t grey = begin_grey_wide_frame(ops, kWide, kMargin);
    precise_rect(ops, grey, 60, 40, 260, 200, 300.0f, 300.0f);
    ops->end_wide_target();
}

class DdgiLampsOnRenderThread : public ddgi_test::DdgiCapture {
protected:
    void TearDown() override {
        gl_renderer_set_host_callbacks(nullptr);
        recording = nullptr;
        render_thread_off();
        gl_renderer_set_ddgi_shadows(0);
        gl_renderer_set_ddgi_sun(0);
        gl_renderer_set_ddgi_environment(1);
        gl_renderer_set_geometry_correction(0);
        gl_direct_ops.set_wide_width(0, 0);
        ddgi_level_forget();
        ddgi_render_reset();
        DdgiCapture::TearDown();
    }

    // The wall presented with shadows and the sun on or off, inline or threaded; the
    // window's picture (empty when something on the way failed).
    std::vector<uint32_t> presented(bool lit, bool threaded) {
        std::vector<uint32_t> shown;
        if (!presenter_on(kWindowW, kWindowH, 2)) return shown;
        gl_renderer_register();
        ddgi_render_reset();
        gl_renderer_set_ddgi_environment(0);
        gl_renderer_set_geometry_correction(1);
        gl_renderer_set_ddgi_shadows(lit);
        gl_renderer_set_ddgi_sun(lit);
        // A level far to the side, whose fit has a sun low behind the eye: the wall
        // faces it, out of the level's shadow.
        std::vector<ddgi_face> level(1);
        const float corners[3][3] = {{50000, 0, 0}, {50100, 0, 0}, {50000, 0, 100}};
        std::memcpy(level[0].world, corners, sizeof corners);
        if (!ddgi_gl_test::submit_and_upload(level, 0)) return shown;
        DdgiGlLevel& l = ddgi_gl_level;
        l.fit = ddgi_fit{};
        l.fit.sun_strength = 0.6f;
        l.fit.sun_direction[2] = -1;
        l.have_fit = l.fit_sun = true;
        if (threaded) {
            if (!render_thread_begin()) return shown;
        } else {
            renderer_set_current(gl_renderer_get_ops(), RENDERER_KIND_OPENGL);
            gpu_reset(1);
        }
        // The GPU's own empty metadata gives way to the wall's.
        const RendererOps* ops = test_metadata_ops(renderer_current());
        renderer_set_current(ops, RENDERER_KIND_OPENGL);
        gp0({0xE3000000u, 0xE4000000u | 511u << 10 | 1023u, 0xE5000000u});
        plain_triangle(ddgi_test::new_pose());
        wall(ops);
        const GlHostCallbacks callbacks = {nullptr, nullptr, nullptr, capture, nullptr};
        gl_renderer_set_host_callbacks(&callbacks);
        recording = &shown;
        gl_renderer_present_wide_or_display(0, 0, 240, 0, 320, 240, 0, 0);
        if (threaded) render_thread_sync("read");
        recording = nullptr;
        gl_renderer_set_host_callbacks(nullptr);
        render_thread_off();
        return shown;
    }
};

// The window pixel over native pixel (x, y) of a bottom-up read.
int red_at(const std::vector<uint32_t>& shown, int x, int y) {
    return (int)(shown[(size_t)(kWindowH - 2 - 2 * y) * kWindowW + 2 * (x + kMargin) + 1] & 255);
}

TEST_F(DdgiLampsOnRenderThread, TheLitPictureIsTheSameAsInline) {
    const std::vector<uint32_t> plain = presented(false, false);
    const std::vector<uint32_t> inline_lit = presented(true, false);
    const std::vector<uint32_t> threaded_lit = presented(true, true);
    ASSERT_EQ(plain.size(), (size_t)kWindowW * kWindowH);
    ASSERT_EQ(inline_lit.size(), plain.size());
    ASSERT_EQ(threaded_lit.size(), plain.size());
    EXPECT_GT(red_at(inline_lit, 160, 120), red_at(plain, 160, 120) + 10) << "the sun lights the wall";
    EXPECT_EQ(red_at(inline_lit, 300, 220), red_at(plain, 300, 220)) << "the fill around it";
    size_t differ = 0;
    for (size_t i = 0; i < plain.size(); ++i) differ += inline_lit[i] != threaded_lit[i];
    EXPECT_EQ(differ, 0u) << "pixels that differ through the render thread";
}

}  // namespace
}  // namespace gl_test
