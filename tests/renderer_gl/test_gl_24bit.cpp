// A 24-bit movie: the rectangles pending before the switch, the movie frames uploaded
// while the display shows 24-bit colour (kept out of the mirror, and kept in the CPU
// VRAM by a readback meanwhile) and the switch back leave the VRAM that the software
// renderer leaves.
#include "gl_fixture.h"
#include "gpu/display/gpu_display.h"
#include "gpu/renderer/renderer.h"
#include "renderer_gl/backend/gl_backend.h"
#include "renderer_gl/backend/gl_renderer.h"

namespace gl_test {
namespace {

constexpr uint16_t kMovie = 0x7C1F;

// The mirror's pixel at native (x, y) as 0xAABBGGRR.
uint32_t mirror_pixel(int x, int y) {
    uint32_t rgba = 0;
    glBindFramebuffer(GL_FRAMEBUFFER, gl.scaled_fbo);
    glReadPixels(x * gl.scale, y * gl.scale, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &rgba);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return rgba;
}

uint32_t as_mirror(uint16_t p) {
    return (uint32_t)((p & 31) << 3) | (uint32_t)(((p >> 5) & 31) << 3) << 8 | (uint32_t)(((p >> 10) & 31) << 3) << 16 |
           (p & 0x8000 ? 0xFF000000u : 0u);
}

TEST_F(GlTest, MovieIn24BitDisplayLeavesTheSoftwareVram) {
    bool checked_mirror = false;
    const auto steps = [&checked_mirror] {
        gpu_gp1_write(0x08000001u);  // 320 wide, 15-bit
        gp0({0x02204060u, xy(0, 0), xy(512, 256)});
        (void)renderer_vram_read(0, 0);                   // read back: the uploads below stay pending
        upload(600, 10, 16, 16, pattern(256, 21, true));  // pending at the switch
        upload(40, 300, 8, 4, pattern(32, 22, false));
        gpu_gp1_write(0x08000011u);  // 24-bit
        GpuDisplayInfo info{};
        gpu_display_info(&info);
        EXPECT_EQ(info.width, 320);
        EXPECT_EQ(info.visible_height, 240);
        upload(0, 0, 480, 240, std::vector<uint16_t>(480 * 240, kMovie));
        upload(0, 0, 480, 240, std::vector<uint16_t>(480 * 240, kMovie));
        if (renderer_current() == &gl_direct_ops) {
            gl_upload_pending_rects();
            for (int p : {0, 100, 239})
                EXPECT_NE(mirror_pixel(p * 2, p), as_mirror(kMovie)) << "movie in the mirror at " << p;
            checked_mirror = true;
        }
        // GL draws during the movie and something reads VRAM back: the frame survives.
        gp0({0x0200FF00u, xy(800, 300), xy(32, 8)});
        EXPECT_EQ(renderer_vram_read(10, 10), kMovie);
        gpu_gp1_write(0x08000001u);  // back to 15-bit
        upload(700, 20, 4, 4, pattern(16, 23, false));
        gp0({0x02FFFFFFu, xy(800, 400), xy(16, 16)});
    };
    const Vram want = run_on(&sw_renderer_ops, steps);
    const Vram got = run_on(gl_renderer_get_ops(), steps);
    EXPECT_TRUE(checked_mirror);
    EXPECT_EQ(vram_diff(want, got), "");
    EXPECT_EQ(want[0], kMovie);
}

}  // namespace
}  // namespace gl_test
