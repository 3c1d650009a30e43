// The demo disc booted by our boot ROM draws its frames through either renderer; the GL
// back end leaves the software renderer's VRAM within the rasterisers' tolerance.
#include "../guest/demo/demo.h"
#include "boot_run.h"
#include "core/dispatch/run_loop.h"
#include "gl_fixture.h"
#include "gl_tolerance.h"
#include "gpu/gpu.h"
#include "gpu/renderer/renderer.h"
#include "renderer_gl/backend/gl_backend.h"
#include "renderer_gl/backend/gl_renderer.h"

namespace gl_test {
namespace {

constexpr uint16_t kDemoBackground = DEMO_BG_B >> 3 << 10 | DEMO_BG_G >> 3 << 5 | DEMO_BG_R >> 3;

Vram boot_demo(const RendererOps* ops) {
    renderer_set_current(ops, ops == &sw_renderer_ops ? RENDERER_KIND_SOFTWARE : RENDERER_KIND_OPENGL);
    const boot_test::BootRun run = boot_test::boot({boot_test::guest_file("demo.cue"), 0xFFFF, {}});
    EXPECT_EQ(run.state, uint32_t(SCHED_COMPLETED));
    gl_sync_cpu_vram();
    Vram vram(gpu_vram(), gpu_vram() + 1024 * 512);
    renderer_set_current(nullptr, RENDERER_KIND_SOFTWARE);
    return vram;
}

TEST_F(GlTest, TheDemoLeavesTheSoftwareRenderersVram) {
    const Vram sw = boot_demo(&sw_renderer_ops);
    const uint64_t drawn = gl.breaks[GL_BREAK_DRAWN];
    const Vram got = boot_demo(gl_renderer_get_ops());
    EXPECT_GT(gl.breaks[GL_BREAK_DRAWN], drawn) << "the textured quad reached GL";
    const ToleranceReport r = compare_within_tolerance(sw, got, kDemoBackground, false);
    EXPECT_GT(r.drawn, 1000);
    EXPECT_EQ(r.off_outline, 0) << r.first;
    EXPECT_EQ(r.colour_off, 0) << r.first;
}

}  // namespace
}  // namespace gl_test
