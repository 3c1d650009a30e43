// One hidden offscreen GL context for the whole test program (SDL's offscreen driver:
// Mesa llvmpipe over EGL, no X server), the GL back end's pipeline at a chosen scale,
// and GP0 streams run through the GPU with either renderer, read back by GP0 C0.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "gpu/renderer/renderer_ops.h"
#include "platform/sdl/sdl_gl.h"

namespace gl_test {

// A GP0 coordinate or size word.
inline uint32_t xy(int x, int y) { return (uint32_t)(y & 0xFFFF) << 16 | (uint32_t)(x & 0xFFFF); }

// True once the context exists and is current (made on first use).
bool gl_context_ready();
// Its hidden window and the context: they last as long as the test program.
extern platform_sdl_window* test_window;
extern platform_sdl_gl_context* test_context;
// The back end's pipeline built afresh at `scale`; false without a context.
bool gl_pipeline_at(int scale);

using Vram = std::vector<uint16_t>;

// Resets the GPU with `ops` current and the whole VRAM as draw area, runs `steps`, and
// reads the whole VRAM back through GP0 C0.
Vram run_on(const RendererOps* ops, const std::function<void()>& steps);
// The whole VRAM through GP0 C0, with whatever renderer is current.
Vram read_whole_vram();
void gp0(const std::vector<uint32_t>& words);
// Uploads w x h pixels through GP0 A0.
void upload(int x, int y, int w, int h, const std::vector<uint16_t>& pixels);
std::vector<uint16_t> pattern(size_t n, uint16_t seed, bool with_mask);

// The first few differing pixels as text, empty when the two are equal.
std::string vram_diff(const Vram& want, const Vram& got);

// A fresh hidden window of w x h with the presenter's context on it, the pipeline at
// `scale`; the captured start-up lines in `log` when asked.
bool presenter_on(int w, int h, int scale, std::string* log = nullptr);

// The render thread on the presenter's context of a fresh hidden window (the setting on,
// so that frame boundaries keep it), the proxy table current; off stops it again.
bool render_thread_on(int w = 64, int h = 64);
// The same on the presenter context that exists (the GPU reset with the direct table).
bool render_thread_begin();
void render_thread_off();
// As run_on, through the proxy table: after the GPU reset a frame boundary gives the
// frame to the render thread; the read-back syncs.
Vram run_on_render_thread(const std::function<void()>& steps);
// Each named stream through the direct table on a fresh presenter context, then through
// the render thread: the same VRAM after each.
struct NamedStream {
    std::string name;
    std::function<void()> steps;
};
void expect_alike_with_render_thread(const std::vector<NamedStream>& streams);

// A copy of `base` whose per-triangle metadata slots (class, depths, tags, precise xy)
// take only what a test sets inside a TestMetadata scope: the GPU sends empty metadata
// before every triangle it draws (no precise-geometry source runs in these tests), and
// the test stands in for that source.
const RendererOps* test_metadata_ops(const RendererOps* base);
struct TestMetadata {
    TestMetadata();
    ~TestMetadata();
};
// A raw textured rectangle of texture page `page` as two precise triangles through
// `ops` (a table of test_metadata_ops), 3D, at camera depth `left` on its left edge and
// `right` on its right; without depths when both are 0.
void precise_rect(const RendererOps* ops, uint32_t page, int x0, int y0, int x1, int y1, float left, float right);
// A mid-grey 64 x 64 texture page uploaded (its page word returned), the wide target of
// `wide` columns with `margin` each side begun and filled dark, for precise_rect to
// draw into before end_wide_target.
uint32_t begin_grey_wide_frame(const RendererOps* ops, int wide, int margin);

class GlTest : public ::testing::Test {
  protected:
    // The GL back end current over a cleared VRAM, at 1x.
    void SetUp() override {
        ASSERT_TRUE(gl_context_ready()) << "no offscreen GL context";
        ASSERT_TRUE(gl_pipeline_at(1));
        use_gl_renderer();
    }
    void TearDown() override;
    static void use_gl_renderer();
};

}  // namespace gl_test
