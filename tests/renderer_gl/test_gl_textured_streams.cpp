// Textured GP0 streams: the GL back end leaves the same VRAM as the software renderer at
// 1x, the same VRAM again at 2x and 4x, and a scaled target equal to the software
// renderer's scaled copy.
#include <functional>
#include <string>

#include "gl_fixture.h"
#include "gl_textures.h"
#include "gpu/gpu.h"
#include "gpu/renderer/renderer.h"
#include "gpu/soft/sw_internal.h"
#include "gpu/soft/sw_renderer.h"
#include "renderer_gl/backend/gl_backend.h"
#include "renderer_gl/backend/gl_renderer.h"

namespace gl_test {
namespace {

// Draws sprites that cover texture depth, modulation, flipping, windowing, blending and masking,
// and compares the pixels two renderers leave. Each case is a closure of GP0 words, so the
// identical stream can be replayed on the software renderer, on GL at several scales and through
// the render thread. A common prologue paints a background and uploads the textures before the
// case's own steps. The scale test additionally reads the GL colour target back and packs it to 16
// bits, the format of the software renderer's scaled buffer.
constexpr uint32_t kPage4 = 0x08, kPage8 = 0x88, kPage15 = 0x108;

uint32_t uv(int u, int v) { return kClutWord | (uint32_t)(v & 255) << 8 | (uint32_t)(u & 255); }

// A textured rectangle of GP0 0x64 (variable size) with the flags of `command`
// (bit 0 raw, bit 1 semi-transparent) in draw mode `page` (with its semi mode).
void sprite(uint32_t page, uint32_t command, uint32_t rgb, int x, int y, int u, int v, int w, int h) {
    // The draw mode word goes first because the rectangle takes its page, depth and blend mode
    // from it. In page 0x88 the low bits 8 select x 8 * 64 = 512 and bit 7 selects 8-bit texels; a
    // blend mode goes in bits 5 and 6. Command 0x02 turns 0x64 into 0x66, a modulated
    // semi-transparent rectangle.
    gp0({0xE1000000u | page, (0x64000000u | command << 24) | rgb, xy(x, y), uv(u, v), xy(w, h)});
}

void background() { gp0({0x02304050u, xy(0, 0), xy(1024, 512)}); }

struct TexturedCase {
    // It also becomes the GoogleTest parameter name, so it must be unique and hold only letters,
    // digits and underscores.
    const char* name;
    std::function<void()> steps;
};

const TexturedCase kCases[] = {
    {"SpritesInEachDepthRaw",
     [] {
         sprite(kPage4, 0x01, 0, 10, 10, 0, 0, 200, 40);
         sprite(kPage8, 0x01, 0, 10, 60, 3, 5, 120, 50);
         sprite(kPage15, 0x01, 0, 10, 120, 7, 2, 60, 60);
     }},
    {"SpritesModulated",
     [] {
         // A channel of 0x80 leaves a texel as it is, 0xFF nearly doubles it up to the clamp, and
         // 0x40 halves it. The variations below make channels differ: 0x404040 & 0xFF80FF is
         // 0x400040, which removes green, and 0x808080 ^ 0x300000 is 0xB08080, which raises blue.
         const uint32_t colours[3] = {0x808080, 0xFFFFFF, 0x404040};
         for (int i = 0; i < 3; ++i) {
             sprite(kPage4, 0, colours[i], 10 + 70 * i, 200, 4, 8, 64, 30);
             sprite(kPage8, 0, colours[i] & 0xFF80FF, 10 + 70 * i, 240, 9, 1, 64, 30);
             sprite(kPage15, 0, colours[i] ^ 0x300000, 10 + 70 * i, 280, 1, 3, 60, 30);
         }
     }},
    {"FixedSizeRectangles",
     [] {
         // These commands carry their size in bits 3 and 4 of the opcode (0x7D is 16x16, 0x75 is
         // 8x8, 0x6D is 1x1), so no size word follows as it does in `sprite`.
         gp0({0xE1000000u | kPage4, 0x7D000000u, xy(300, 10), uv(16, 16)});
         gp0({0xE1000000u | kPage8, 0x75000000u, xy(330, 10), uv(40, 3)});
         gp0({0xE1000000u | kPage15, 0x6D808080u, xy(350, 10), uv(5, 5)});
     }},
    {"TextureWindowMaskOneOffsetOne",
     [] {
         // The fields are mask x, mask y, offset x and offset y in units of 8 texels. With all
         // four at 1, bit 3 of both coordinates is forced on: u 3 reads texel 11, and u 11 reads
         // 11 as well.
         gp0({0xE2000000u | 1u | 1u << 5 | 1u << 10 | 1u << 15});
         sprite(kPage4, 0x01, 0, 400, 10, 0, 0, 64, 64);
         sprite(kPage15, 0, 0x808080, 480, 10, 3, 3, 40, 40);
         gp0({0xE2000000u});
     }},
    {"FlippedAndCrossing256",
     [] {
         // Bit 12 mirrors the rectangle horizontally and bit 13 vertically, so its texture
         // coordinates count down from the start given; `3u << 12` does both.
         gp0({0xE1000000u | kPage8 | 1u << 12});
         gp0({0x65000000u, xy(600, 10), uv(30, 4), xy(25, 20)});
         gp0({0xE1000000u | kPage15 | 1u << 13});
         gp0({0x65000000u, xy(640, 10), uv(4, 40), xy(30, 25)});
         gp0({0xE1000000u | kPage15 | 3u << 12});
         gp0({0x64808080u, xy(680, 10), uv(20, 20), xy(16, 16)});
         // `sprite` rewrites the draw mode without the flip bits. From u 250 the first 6 columns
         // read 250..255 and the other 14 wrap round to 0..13; the next sprite does the same with
         // v.
         sprite(kPage4, 0x01, 0, 600, 60, 250, 0, 20, 10);
         sprite(kPage15, 0x01, 0, 640, 60, 0, 250, 10, 20);
     }},
    {"SemiModesWithAndWithoutMaskTexels",
     [] {
         // Command 0x02 is modulated and 0x03 raw, both semi-transparent. Only texels with bit 15
         // set blend while the rest are drawn opaque, so a single sprite can need both kinds of
         // pixel.
         for (uint32_t m = 0; m < 4; ++m) {
             sprite(kPage15 | m << 5, 0x02, 0x808080, 10 + 80 * (int)m, 340, 0, 0, 64, 40);
             sprite(kPage4 | m << 5, 0x03, 0, 10 + 80 * (int)m, 390, 0, 8, 64, 40);
             sprite(kPage8 | m << 5, 0x02, 0xC0FF40, 10 + 80 * (int)m, 440, 0, 16, 64, 40);
         }
     }},
    {"StackedSemiTransparentSprites",
     [] {
         // Six sprites of one mode over one another (three of mode 0, whose fourth
         // average the 8-bit target could not keep), modulated and raw.
         for (uint32_t m = 0; m < 4; ++m) {
             for (int layer = 0; layer < (m == 0 ? 3 : 6); ++layer) {
                 // No channel overflows into its neighbour: the last layer, 5, gives 0x405060 + 5
                 // * 0x201810 = 0xE0C8B0.
                 const uint32_t rgb = 0x405060u + 0x201810u * (uint32_t)layer;
                 sprite(kPage15 | m << 5, layer % 3 == 2 ? 0x03 : 0x02, rgb, 500 + 80 * (int)m + 3 * layer,
                        300 + 2 * layer, 2 * layer, layer, 48, 30);
             }
         }
     }},
    {"CheckMaskAndSetMask",
     [] {
         // Bit 0 of this word sets the mask bit on pixels written and bit 1 protects pixels that
         // already have it. This sprite therefore lays down a protected patch, which the two
         // overlapping sprites after it must leave alone.
         gp0({0xE6000001u});
         sprite(kPage4, 0x01, 0, 700, 100, 0, 0, 40, 40);
         gp0({0xE6000002u});
         sprite(kPage15, 0x01, 0, 690, 90, 8, 8, 60, 60);
         sprite(kPage15 | 1u << 5, 0x02, 0x808080, 720, 120, 3, 9, 60, 60);
         // With both bits on, the first sprite protects its own pixels, so the second, shifted by
         // 10, may only write where the first left none.
         gp0({0xE6000003u});
         sprite(kPage8, 0x00, 0x808080, 700, 180, 5, 5, 50, 50);
         sprite(kPage8, 0x01, 0, 710, 190, 1, 2, 50, 50);
         // With checking off, the last sprite also blends over pixels that were protected before.
         gp0({0xE6000000u});
         sprite(kPage8 | 2u << 5, 0x03, 0, 700, 170, 6, 6, 50, 50);
     }},
    {"ClutFilledJustBeforeA4BitSprite",
     [] {
         sprite(kPage4, 0x01, 0, 800, 300, 0, 0, 64, 32);
         // The fill turns all 16 palette entries red (0xF8 >> 3 is 31) between two otherwise equal
         // sprites. The first must keep the old colours and the second must see the new ones, so
         // neither a late draw nor a stale palette goes unnoticed.
         gp0({0x020000F8u, xy(kClutX, kClutY), xy(16, 1)});
         sprite(kPage4, 0x01, 0, 800, 340, 0, 0, 64, 32);
     }},
};

void run_case(const TexturedCase& c) {
    background();
    // Uploading on each run gives every case the same texture words, even after one that
    // overwrites its own palette.
    gp0(texture_words());
    c.steps();
}

class GlTexturedStreams : public GlTest, public ::testing::WithParamInterface<TexturedCase> {};

TEST_P(GlTexturedStreams, EqualsTheSoftwareRendererAt1x) {
    const auto steps = [] { run_case(GetParam()); };
    const Vram want = run_on(&sw_renderer_ops, steps);
    // Sampled after the software run and just before the GL run, so that a GL run that drew no
    // textured batch cannot pass on matching VRAM alone.
    const uint64_t drawn = gl.breaks[GL_BREAK_DRAWN];
    const Vram got = run_on(gl_renderer_get_ops(), steps);
    EXPECT_GT(gl.breaks[GL_BREAK_DRAWN], drawn) << "no textured batch reached GL";
    EXPECT_EQ(vram_diff(want, got), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, GlTexturedStreams, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The scaled target as 16-bit pixels (channel >> 3, alpha as the mask bit).
std::vector<uint16_t> scaled_target() {
    const int w = 1024 * gl.scale, h = 512 * gl.scale;
    std::vector<uint8_t> rgba((size_t)w * h * 4);
    glBindFramebuffer(GL_FRAMEBUFFER, gl.scaled_fbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // The rows are not flipped: the target is compared row for row with the software buffer, so
    // its first row is the top of VRAM.
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    std::vector<uint16_t> out((size_t)w * h);
    for (size_t i = 0; i < out.size(); ++i) {
        const uint8_t* p = &rgba[i * 4];
        // For example, the bytes 255, 0, 0, 255 pack to 0x801F: red 31 with the mask bit set.
        out[i] = (uint16_t)(p[0] >> 3 | (p[1] >> 3) << 5 | (p[2] >> 3) << 10 | (p[3] >= 128 ? 0x8000 : 0));
    }
    return out;
}

// Each case on its own at 2x and 4x: the same VRAM as at 1x, and the software
// renderer's scaled copy.
TEST_F(GlTest, TexturedStreamsAtHigherScales) {
    for (int scale : {2, 4}) {
        for (const TexturedCase& c : kCases) {
            const auto steps = [&c] { run_case(c); };
            ASSERT_TRUE(gl_pipeline_at(1));
            const Vram at1 = run_on(gl_renderer_get_ops(), steps);
            ASSERT_TRUE(gl_pipeline_at(scale));
            EXPECT_EQ(vram_diff(at1, run_on(gl_renderer_get_ops(), steps)), "") << c.name << " at " << scale;
            // Read straight after the GL run at this scale, while the target still holds this
            // case's picture.
            const std::vector<uint16_t> target = scaled_target();
            run_on(&sw_renderer_ops, [&] {
                sw_renderer_set_scale(scale);
                steps();
            });
            // The copy below takes `target.size()` pixels from the software buffer, 2048 x 1024 at
            // 2x, so a scale that did not take effect must stop the test before it reads too far.
            ASSERT_EQ(sw.scale, scale);
            // Copied before the scale returns to 1, because the buffer belongs to the current
            // scale.
            const std::vector<uint16_t> soft(sw.scaled, sw.scaled + target.size());
            sw_renderer_set_scale(1);
            EXPECT_EQ(vram_diff(soft, target), "") << c.name << " at " << scale;
        }
    }
    ASSERT_TRUE(gl_pipeline_at(1));
}

// Each case through the render thread leaves the VRAM of the direct run.
TEST(GlTexturedStreamsThreaded, GiveTheVramOfTheDirectRun) {
    std::vector<NamedStream> streams;
    // `c` refers to an element of the static table, so the captured reference stays valid after
    // the loop.
    for (const TexturedCase& c : kCases) streams.push_back({c.name, [&c] { run_case(c); }});
    expect_alike_with_render_thread(streams);
}

}  // namespace
}  // namespace gl_test
