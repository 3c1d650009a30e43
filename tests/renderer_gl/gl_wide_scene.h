// Scenes drawn into a wide target at 2x with geometry correction, by the GL renderer and
// by the software one: solid test pages, precise triangles and rectangles through the
// metadata slots, and the wide picture read back while both VRAMs must agree.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "gl_fixture.h"
#include "gpu/renderer/renderer_ops.h"

namespace gl_test {

constexpr int kWide = 428, kMargin = 54, kScale = 2;
constexpr uint16_t kRed = 0x001F, kBlue = 0x7C00, kGreen = 0x03E0;
// Solid 64 x 64 pages: red at 640, blue at 704; at 768 red with its right half cut out;
// at 832 red and blue columns.
constexpr uint32_t kRedPage = 10 | 2u << 7, kBluePage = 11 | 2u << 7, kCutPage = 12 | 2u << 7,
                   kStripePage = 13 | 2u << 7;

using Steps = std::function<void(const RendererOps*)>;

struct Picture {
    std::vector<uint32_t> px;
    int w = 0, h = 0;
    // The target pixel at the centre of native pixel (x, y)'s lower right quarter.
    uint32_t at(int x, int y) const { return px[(size_t)(y * kScale + 1) * w + (x + kMargin) * kScale + 1]; }
    uint32_t target(int tx, int ty) const { return px[(size_t)ty * w + tx]; }
};

// The GL pipeline at kScale with geometry correction, which the tear-down turns off.
class GlWideScene : public GlTest {
  protected:
    void SetUp() override;
    void TearDown() override;
};

// 'r', 'g', 'b' by the strongest channel of 0xAARRGGBB, '-' for black.
char hue(uint32_t c);
void wide_textures();
inline uint32_t uv(int u, int v) { return (uint32_t)(v << 8 | u); }

// The GL renderer's filter; the software reference keeps VRAM unfiltered (its own filter
// draws into VRAM, which the GL renderer never does).
void filter(const RendererOps* ops, int mode);

// A slot of the table, when the renderer has it (the software one keeps no metadata).
template <class Slot, class... Args>
void slot(Slot f, Args... args) {
    if (f) f(args...);
}

// A raw textured triangle with precise corners (16.16 of the given ones), a class and
// three camera depths (none when null); `clut` is the CLUT word of 4- and 8-bit pages.
void precise_triangle(const RendererOps* ops, uint32_t page, const float* x, const float* y, const int* u,
                      const int* v, int prim_class, const float* depths, uint32_t clut = 0);
// An axis-aligned precise rectangle of texels u0..u1, 0..63 as two triangles.
void precise_rect(const RendererOps* ops, uint32_t page, float x0, float y0, float x1, float y1, int u0, int u1,
                  float depth, int prim_class = 1, uint32_t clut = 0);

// The wide targets at kWide and kMargin, the one of `display_x` filled with `colour15`
// over rows 0..239.
void fill_wide_target(const RendererOps* ops, int display_x, uint16_t colour15);

// `steps` over a frame-sized green fill, drawn by the GL renderer at 2x with geometry
// correction into a wide target and by the software renderer; both VRAMs must agree.
Picture draw_wide(const Steps& steps, const char* what);

}  // namespace gl_test
