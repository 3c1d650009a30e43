// The rectangle flip of GP0 0xE1 (bit 12 in x, bit 13 in y): every sprite command of
// every texture depth, drawn by the software renderer, leaves VRAM as the same texture
// mirrored by hand; the flip survives the save section.
#include <string.h>

#include <string>
#include <tuple>
#include <vector>

#include "gpu/gpu_save_state.h"
#include "gpu/soft/sw_renderer.h"
#include "gpu_machine.h"
#include "sw_fixture.h"

namespace gpu_test {
namespace {

// The texture page at VRAM x 320 (page 5), row 0; the CLUT at (0, 480).
constexpr int kPage = 5, kPageX = 320, kClutY = 480;
constexpr int kDestX = 600, kDestY = 300;

uint16_t clut_colour(int index) { return (uint16_t)(0x1000 + index); }

// Texel (u, v) of the page: a CLUT index for 4 and 8 bits, else a colour; never 0.
int logical_texel(int depth, int u, int v) {
    switch (depth) {
    case 0: return (u * 7 + v * 3) & 0xF;
    case 1: return (u * 13 + v * 29 + 1) & 0xFF;
    default: return (u * 37 + v * 101) % 0x7FFE + 1;
    }
}

uint16_t texel_colour(int depth, int u, int v) {
    const int t = logical_texel(depth, u & 0xFF, v & 0xFF);
    return depth == 2 ? (uint16_t)t : clut_colour(t);
}

// Packs the whole 256 x 256 page and the CLUT into a VRAM image.
void build_page(int depth, uint16_t* vram) {
    for (int i = 0; i < 256; ++i) vram[kClutY * 1024 + i] = clut_colour(i);
    const int per_word = depth == 0 ? 4 : (depth == 1 ? 2 : 1);
    const int bits = 16 / per_word;
    for (int v = 0; v < 256; ++v) {
        for (int u = 0; u < 256; ++u) {
            uint16_t& word = vram[v * 1024 + kPageX + u / per_word];
            if (u % per_word == 0) word = 0;
            word |= (uint16_t)(logical_texel(depth, u, v) << (bits * (u % per_word)));
        }
    }
}

struct Shape {
    const char* name;
    uint32_t opcode;  // raw texture: the texels land unmodulated
    int w, h;
};

const Shape kShapes[] = {
    {"variable", 0x65, 13, 7},
    {"dot", 0x6D, 1, 1},
    {"8x8", 0x75, 8, 8},
    {"16x16", 0x7D, 16, 16},
};

const char* const kDepthNames[] = {"4bit", "8bit", "15bit"};
const char* const kFlipNames[] = {"", "x", "y", "xy"};

// The sprite's texels start at (5, 3), so flipped axes wrap past 0 to 255.
constexpr int kU = 5, kV = 3;

std::vector<uint32_t> sprite_words(const Shape& s) {
    std::vector<uint32_t> w = {s.opcode << 24 | 0x808080u, xy(kDestX, kDestY),
                               (uint32_t)kClutY << 6 << 16 | (uint32_t)kV << 8 | (uint32_t)kU};
    if ((s.opcode & 0x18) == 0) w.push_back(xy(s.w, s.h));
    return w;
}

uint32_t draw_mode(int depth, int flip) {
    return 0xE1000000u | (uint32_t)kPage | (uint32_t)depth << 7 | (uint32_t)flip << 12;
}

// VRAM as it was plus the sprite drawn by hand: pixel (k, i) shows texel
// (u -/+ k, v -/+ i) by the flip.
std::vector<uint16_t> mirrored_by_hand(const std::vector<uint16_t>& before, int depth, int flip, int w, int h) {
    std::vector<uint16_t> out = before;
    for (int i = 0; i < h; ++i)
        for (int k = 0; k < w; ++k)
            out[(size_t)(kDestY + i) * 1024 + (size_t)(kDestX + k)] =
                texel_colour(depth, (flip & 1) ? kU - k : kU + k, (flip & 2) ? kV - i : kV + i);
    return out;
}

std::string first_difference(const std::vector<uint16_t>& got, const std::vector<uint16_t>& want) {
    for (size_t i = 0; i < got.size(); ++i)
        if (got[i] != want[i])
            return "at " + std::to_string(i % 1024) + "," + std::to_string(i / 1024) + ": " + std::to_string(got[i]) +
                   " instead of " + std::to_string(want[i]);
    return "";
}

std::vector<uint16_t> vram_copy() { return std::vector<uint16_t>(gpu_vram(), gpu_vram() + 1024 * 512); }

using FlipParam = std::tuple<int, int, Shape>;  // depth, flip, shape

class FlippedSprite : public GpuMachine, public ::testing::WithParamInterface<FlipParam> {};

TEST_P(FlippedSprite, EqualsTheTextureMirroredByHand) {
    const auto& [depth, flip, shape] = GetParam();
    build_page(depth, gpu_vram());
    gp0({draw_mode(depth, flip)});
    const std::vector<uint16_t> before = vram_copy();
    gp0(sprite_words(shape));
    EXPECT_EQ(first_difference(vram_copy(), mirrored_by_hand(before, depth, flip, shape.w, shape.h)), "");
}

std::string flip_case_name(const ::testing::TestParamInfo<FlipParam>& info) {
    const int depth = std::get<0>(info.param), flip = std::get<1>(info.param);
    return std::string(kDepthNames[depth]) + "_flip_" + kFlipNames[flip] + "_" + std::get<2>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(Commands, FlippedSprite,
                         ::testing::Combine(::testing::Values(0, 1, 2), ::testing::Values(1, 2, 3),
                                            ::testing::ValuesIn(kShapes)),
                         flip_case_name);

TEST_F(GpuMachine, FlipSurvivesTheSaveSectionAndOlderSectionsLoadUnflipped) {
    build_page(2, gpu_vram());
    gp0({draw_mode(2, 3)});
    std::vector<uint8_t> section(GPU_STATE_SECTION_SIZE);
    ASSERT_TRUE(gpu_save_state(section.data(), (uint32_t)section.size()));
    const Shape& shape = kShapes[0];

    struct Load {
        const char* what;
        uint32_t size;
        int flip;
    };
    for (const Load& l :
         {Load{"whole section", GPU_STATE_SECTION_SIZE, 3}, Load{"section without its tail", GPU_STATE_BASE_SIZE, 0}}) {
        SCOPED_TRACE(l.what);
        gpu_reset(0);
        ASSERT_TRUE(gpu_load_state(section.data(), l.size));
        EXPECT_EQ(gpu_state.tex_depth, 2);
        const std::vector<uint16_t> before = vram_copy();
        gp0(sprite_words(shape));
        EXPECT_EQ(first_difference(vram_copy(), mirrored_by_hand(before, 2, l.flip, shape.w, shape.h)), "");
    }
}

// With filtering, a flipped sprite samples the mirror image: the same pixels as the
// unflipped sprite over a texture mirrored by hand, at scale 1 and in the scaled copy.
TEST_F(SwRenderer, FilteredFlippedSpriteIsTheMirrorOfTheUnflippedOne) {
    for (int scale : {1, 2}) {
        SCOPED_TRACE(scale);
        restart(scale, 1);
        sw_renderer_set_color(128, 128, 128, 1);
        // 15-bit texels at page 5; the mirrored copy at page 6 (VRAM x 384), texel
        // (20 - u, 20 - v) of the first at (u, v) for u, v in 0..20.
        for (int v = 0; v <= 20; ++v)
            for (int u = 0; u <= 20; ++u) {
                const uint16_t c = (uint16_t)(1 + u * 3 + v * 97);
                at(kPageX + u, v) = c;
                at(384 + (20 - u), 20 - v) = c;
            }
        const int page = kPage | 2 << 7, mirror_page = 6 | 2 << 7;
        const int both = RENDERER_FLIP_X | RENDERER_FLIP_Y;
        // Texels from (15, 14) backwards; the stretched pair at half a texel a pixel.
        sw_renderer_draw_sprite(0, 100, 9, 6, 15, 14, 0, 0, page, both);
        sw_renderer_draw_sprite(0, 200, 9, 6, 20 - 15, 20 - 14, 0, 0, mirror_page, 0);
        sw_renderer_draw_sprite_uv(100, 100, 8, 4, 15, 14, 15 + 4, 14 + 2, 0, 0, page, both);
        sw_renderer_draw_sprite_uv(100, 200, 8, 4, 5, 6, 5 + 4, 6 + 2, 0, 0, mirror_page, 0);
        const uint16_t* image = scale == 1 ? vram.data() : sw_renderer_scaled_vram();
        ASSERT_NE(image, nullptr);
        const auto pixel = [&](int x, int y, int k, int i) {
            return image[(size_t)(y * scale + i) * (size_t)(1024 * scale) + (size_t)(x * scale + k)];
        };
        struct Block {
            int x, w, h;
        };
        int drawn = 0, expected = 0;
        for (const Block& b : {Block{0, 9, 6}, Block{100, 8, 4}}) {
            expected += b.w * b.h * scale * scale;
            for (int i = 0; i < b.h * scale; ++i) {
                for (int k = 0; k < b.w * scale; ++k) {
                    ASSERT_EQ(pixel(b.x, 100, k, i), pixel(b.x, 200, k, i)) << b.x << ": " << k << "," << i;
                    drawn += pixel(b.x, 100, k, i) != 0;
                }
            }
        }
        EXPECT_EQ(drawn, expected);
    }
}

}  // namespace
}  // namespace gpu_test
