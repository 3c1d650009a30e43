// Forty frames as the program makes them (a whole-VRAM upload, drawing, sometimes a
// guest read mid-frame, one 24-bit frame, a present into a hidden window, the frame
// boundary): with the render thread, the VRAM after every frame and every picture
// presented are those of the run without it, and two such runs are alike.
#include <epoxy/gl.h>

#include <vector>

#include "gl_fixture.h"
#include "gl_textures.h"
#include "gpu/display/gpu_display.h"
#include "gpu/gpu.h"
#include "gpu/renderer/renderer.h"
#include "renderer_gl/backend/gl_renderer.h"
#include "renderer_gl/present/gl_present.h"
#include "renderer_gl/thread/render_thread.h"

namespace gl_test {
namespace {

// Plays one fixed sequence of frames through run_frames in either mode and compares the resulting
// FrameRuns. Each frame is built from its number alone, so a difference between runs comes from
// the mode, not the input. VRAM is copied on the calling thread, while pictures arrive through the
// capture callback on whichever thread presents. The two meet in the run that recording points to,
// which is set before the first present and cleared before run_frames returns.
constexpr int kWindowW = 160, kWindowH = 120, kFrames = 40, k24BitFrame = 20;

struct FrameRun {
    std::vector<Vram> vram;
    std::vector<std::vector<uint32_t>> pictures;
};
// Null outside run_frames, and capture then records nothing.
FrameRun* recording = nullptr;

// Before each swap, on the thread that presents: what the window is about to show.
void capture(int stage) {
    if (stage != 2 || !recording) return;
    GLint bound = 0;
    // The renderer's read binding is put back after the window is read, so that capturing does not
    // change what later reads use.
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &bound);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    std::vector<uint32_t> pixels((size_t)kWindowW * kWindowH);
    glReadPixels(0, 0, kWindowW, kWindowH, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, (GLuint)bound);
    recording->pictures.push_back(std::move(pixels));
}

void frame_drawing(int f) {
    // The upload before each call overwrites all of VRAM, the texture included, so it is sent
    // again.
    gp0(texture_words());
    gp0({0x02000000u | (uint32_t)(f * 0x060504), xy(0, 0), xy(320, 64)});
    for (int i = 0; i < 40; ++i) {
        // The remainders keep every shape inside 320 by 240: x is at most 279 and y at most 199,
        // so a triangle reaches (309, 227).
        const int x = (f * 7 + i * 13) % 280, y = (f * 3 + i * 11) % 200;
        gp0({0x30000000u | (uint32_t)(i * 0x050301), xy(x, y), 0x00FF00FFu, xy(x + 30, y + 5), 0x0000FFFFu,
             xy(x + 4, y + 28)});
        gp0({0xE1000008u, 0x64808080u, xy(x + 8, y + 8), kClutWord | (uint32_t)(i % 32), xy(16, 16)});
    }
    gp0({0xE1000020u, 0x2A406080u, xy(40, 40), xy(120, 40), xy(40, 120), xy(120, 120)});
    gp0({0x40FFFFFFu, xy(f, 0), xy(319 - f, 239)});
    // Copies the corner just drawn to a place outside the shown area; it has to come last to pick
    // up the drawing.
    gp0({0x80000000u, xy(0, 0), xy(640, 256), xy(64, 64)});
}

FrameRun run_frames(bool threaded) {
    FrameRun run;
    EXPECT_TRUE(presenter_on(kWindowW, kWindowH, 1));
    gl_renderer_register();
    renderer_set_current(gl_renderer_get_ops(), RENDERER_KIND_OPENGL);
    gpu_reset(1);
    gpu_gp1_write(0x08000001u);  // 320 wide, 15-bit
    if (threaded) {
        EXPECT_TRUE(render_thread_begin());
    }
    const GlHostCallbacks callbacks = {nullptr, nullptr, nullptr, capture, nullptr};
    gl_renderer_set_host_callbacks(&callbacks);
    recording = &run;
    for (int f = 0; f < kFrames; ++f) {
        if (f == k24BitFrame) gpu_gp1_write(0x08000011u);
        if (f == k24BitFrame + 1) gpu_gp1_write(0x08000001u);
        gp0({0xE3000000u, 0xE4000000u | 511u << 10 | 1023u, 0xE5000000u});
        upload(0, 0, 1024, 512, pattern(1024 * 512, (uint16_t)f, f % 2 == 0));
        frame_drawing(f);
        if (f % 5 == 2) {
            gp0({0xC0000000u, xy(100, 100), xy(16, 16)});
            // 16 * 16 pixels at two to a word are 128 reads, which finish the transfer before more
            // drawing is sent.
            for (int i = 0; i < 128; ++i) gpu_read_data();
            frame_drawing(f + 100);
        }
        if (f == k24BitFrame)
            gl_renderer_present_blank();
        else
            gl_renderer_present_display(0, 0, 320, 240, 0, 0);
        run.vram.push_back(read_whole_vram());
        if (threaded) render_thread_frame_boundary();
    }
    recording = nullptr;
    gl_renderer_set_host_callbacks(nullptr);
    render_thread_off();
    return run;
}

void expect_alike(const FrameRun& want, const FrameRun& got, const char* what) {
    ASSERT_EQ(got.vram.size(), want.vram.size()) << what;
    for (size_t f = 0; f < want.vram.size(); ++f) EXPECT_EQ(vram_diff(want.vram[f], got.vram[f]), "") << what << ", frame " << f;
    ASSERT_EQ(got.pictures.size(), want.pictures.size()) << what;
    // Compared inside EXPECT_TRUE, so a mismatch names the picture instead of printing pixel
    // values.
    for (size_t f = 0; f < want.pictures.size(); ++f) EXPECT_TRUE(want.pictures[f] == got.pictures[f]) << what << ", picture " << f;
}

TEST(RenderThreadFrames, FortyFramesGiveTheVramAndPicturesOfTheDirectRun) {
    const FrameRun direct = run_frames(false);
    // Keeps the comparisons from passing on empty lists; the blank 24-bit frame counts as a
    // picture too.
    EXPECT_EQ(direct.pictures.size(), (size_t)kFrames);
    expect_alike(direct, run_frames(true), "first threaded run");
    expect_alike(direct, run_frames(true), "second threaded run");
}

}  // namespace
}  // namespace gl_test
