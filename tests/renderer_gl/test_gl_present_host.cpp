// The presenter beside the host: the menu draws into a present past the capability
// cache (its own GL state reaches GL and is forgotten afterwards), the wide-or-display
// present is true only when it showed the wide picture, and the wide target's rows read
// back through the renderer table as the wide screenshot takes them. Drawn into a layer,
// the menu leaves the window bound.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "gl_wide_scene.h"
#include "gpu/renderer/renderer.h"
#include "host/menu/menu_provider.h"
#include "renderer_gl/backend/gl_cap_cache.h"
#include "renderer_gl/backend/gl_renderer.h"
#include "renderer_gl/backend/gl_utils.h"
#include "renderer_gl/present/gl_present.h"
#include "renderer_gl/present/gl_wide.h"
#include "renderer_gl/thread/render_thread.h"

namespace gl_test {
namespace {

int blend_disables = 0;
PFNGLDISABLEPROC real_disable = nullptr;
void GLAPIENTRY counted_disable(GLenum cap) {
    if (cap == GL_BLEND) ++blend_disables;
    real_disable(cap);
}
// Counts the glDisable(GL_BLEND) calls `body` makes.
template <typename Body>
int blend_disables_of(Body body) {
    real_disable = epoxy_glDisable;
    epoxy_glDisable = counted_disable;
    blend_disables = 0;
    body();
    epoxy_glDisable = real_disable;
    return blend_disables;
}

// A settings menu that wants to draw, and switches blending off twice when it does.
bool menu_wants = false;
int menu_frames = 0, menu_disables = 0;
int menu_poll(uint64_t) { return menu_wants ? 0x10 : 0; }
void menu_render(uint64_t, int, int) {
    ++menu_frames;
    menu_disables += blend_disables_of([] {
        gl_cap_set(GL_BLEND, 0);
        gl_cap_set(GL_BLEND, 0);
    });
}
void route_render(int width, int height) { host_menu_route_render(width, height); }

TEST(GlPresentHost, TheMenuDrawsPastTheCapabilityCache) {
    ASSERT_TRUE(presenter_on(64, 64, 1));
    static const MenuProviderRegistration menu = {1, sizeof(MenuProviderRegistration), 0, nullptr, nullptr,
                                                  nullptr, menu_poll, menu_render};
    static const int registered = host_menu_provider_register(&menu);
    ASSERT_EQ(registered, 1);
    host_menu_attach(nullptr, HOST_MENU_MODE_OPENGL);
    // The program's wiring: the presenter's render entry is the host's render hook.
    const GlHostCallbacks host = {nullptr, host_render_hook, nullptr, nullptr, nullptr};
    gl_renderer_set_host_callbacks(&host);
    host_render_hook_set(route_render);
    menu_wants = true;
    menu_frames = menu_disables = 0;
    gl_renderer_present_blank();
    EXPECT_EQ(menu_frames, 1);
    // The present had switched blending off already: through the cache neither switch
    // of the menu would have reached GL.
    EXPECT_EQ(menu_disables, 2);
    // Afterwards the cache knows nothing of blending: the next switch reaches GL.
    EXPECT_EQ(blend_disables_of([] { gl_cap_set(GL_BLEND, 0); }), 1);
    EXPECT_EQ(blend_disables_of([] { gl_cap_set(GL_BLEND, 0); }), 0) << "and is cached again";
    // Drawn into a layer of its own, it leaves the window bound with its whole viewport
    // for what follows.
    GLuint layer_tex = 0, layer = 0;
    layer_tex = gl_create_texture(GL_RGBA8, 8, 8, GL_RGBA, GL_UNSIGNED_BYTE);
    ASSERT_TRUE(gl_fbo_attach_color(&layer, layer_tex, 0));
    for (bool wants : {true, false}) {
        SCOPED_TRACE(wants);
        menu_wants = wants;
        menu_frames = 0;
        glBindFramebuffer(GL_FRAMEBUFFER, layer);
        glViewport(0, 0, 8, 8);
        gl_draw_host_ui(64, 64);
        GLint bound = -1, viewport[4] = {};
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
        glGetIntegerv(GL_VIEWPORT, viewport);
        EXPECT_EQ(menu_frames, wants ? 1 : 0);
        EXPECT_EQ(bound, wants ? 0 : (GLint)layer);
        EXPECT_EQ(viewport[2], wants ? 64 : 8);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &layer);
    glDeleteTextures(1, &layer_tex);
    menu_wants = false;
    gl_renderer_present_blank();
    EXPECT_EQ(menu_frames, 0) << "a menu that does not want to draw is not asked";
    host_render_hook_set(nullptr);
    gl_renderer_set_host_callbacks(nullptr);
    host_menu_detach();
}

// A frame drawn into the wide target of display start 0: a blue rectangle over a red
// fill of the wide rows.
void wide_frame(const RendererOps* ops) {
    fill_wide_target(ops, 0, kRed);
    ops->begin_wide_target(0);
    gp0({0x60FF0000u, xy(16, 16), xy(64, 32)});
    ops->end_wide_target();
}

TEST(GlPresentHost, WideOrDisplayIsTrueOnlyForTheWidePicture) {
    ASSERT_TRUE(presenter_on(kWide, 240, 1));
    gl_renderer_register();
    const RendererOps* ops = gl_renderer_get_ops();
    run_on(ops, [&] {
        wide_frame(ops);
        EXPECT_EQ(gl_renderer_present_wide_or_display(0, 0, 240, 0, 320, 240, 0, 0), 1);
        EXPECT_EQ(gl_renderer_present_wide_or_display(512, 0, 240, 0, 320, 240, 0, 512), 0)
            << "no wide target for that display start: the display rectangle";
    });
    // Queued, the present is not known to be wide when the call returns.
    ASSERT_TRUE(render_thread_begin());
    run_on_render_thread([&] {
        wide_frame(renderer_current());
        EXPECT_EQ(gl_renderer_present_wide_or_display(0, 0, 240, 0, 320, 240, 0, 0), 0);
    });
    render_thread_off();
    gl_direct_ops.set_wide_width(0, 0);
}

TEST(GlPresentHost, TheWideRowsReadBackAsTheWideDumpHasThem) {
    for (int scale : {1, 2}) {
        SCOPED_TRACE(scale);
        ASSERT_TRUE(presenter_on(64, 64, scale));
        const RendererOps* ops = gl_renderer_get_ops();
        const int w = kWide * scale, rows = 40 * scale;
        std::vector<uint32_t> shown((size_t)w * rows + 1, 0x12345678u), whole((size_t)w * 512 * scale);
        int dump_w = 0, dump_h = 0;
        int written = 0, dumped = 0;
        run_on(ops, [&] {
            wide_frame(ops);
            // Rows 20..59 through the table's forwarder, as the wide screenshot asks.
            written = renderer_render_wide_display(shown.data(), w * 4, 0, 20, 40);
            dumped = ops->wide_dump_full(whole.data(), (int)whole.size(), &dump_w, &dump_h, 0);
            EXPECT_EQ(renderer_render_wide_display(shown.data(), w * 4, 512, 20, 40), 0) << "no such target";
        });
        ASSERT_EQ(written, w * rows);
        ASSERT_EQ(dumped, w * 512 * scale);
        EXPECT_EQ(shown.back(), 0x12345678u) << "nothing past the rows asked for";
        // Both in VRAM row order at scale, the read-back from row 20.
        int differing = 0;
        for (int i = 0; i < rows; ++i)
            for (int x = 0; x < w; ++x) {
                const uint32_t got = shown[(size_t)i * w + x], want = whole[(size_t)(20 * scale + i) * w + x];
                differing += (got >> 24) != 0xFF || hue(got) != hue(want);
            }
        EXPECT_EQ(differing, 0);
        // The rectangle sits at native (16..79, 16..47): rows 20..47 of the read-back show
        // it; the margin keeps the wide fill, the native width what VRAM holds.
        const auto at = [&](int x, int row) { return hue(shown[(size_t)((row - 20) * scale) * w + (kMargin + x) * scale]); };
        EXPECT_EQ(at(40, 30), 'b');
        EXPECT_EQ(at(-20, 30), 'r');
        EXPECT_EQ(at(100, 30), '-');
        EXPECT_EQ(at(40, 55), '-');
        // A dump into a buffer of 30 rows and a half holds the first 30.
        std::vector<uint32_t> part((size_t)w * 30 + w / 2);
        run_on(ops, [&] {
            wide_frame(ops);
            EXPECT_EQ(ops->wide_dump_full(part.data(), (int)part.size(), &dump_w, &dump_h, 0), w * 30);
        });
        EXPECT_EQ(dump_h, 30);
        EXPECT_TRUE(std::equal(part.begin(), part.begin() + (ptrdiff_t)w * 30, whole.begin()));
        gl_direct_ops.set_wide_width(0, 0);
    }
}

TEST(GlPresentHost, TheHostUiDrawsIntoThePresentByItsPollBits) {
    const struct {
        uint32_t bits;
        int draws;
    } cases[] = {
        {0x00, 0}, {0x08, 0},  {0x10, 1}, {0x30, 1},  {0x50, 1},
        {0x70, 0}, {0x78, 1},  // the game's own present path takes the overlay too
        {0x170, 0},            // 0x100 is no poll bit
    };
    for (const auto& c : cases) EXPECT_EQ(gl_host_ui_draws(c.bits), c.draws) << std::hex << c.bits;
}

}  // namespace
}  // namespace gl_test
