// HUD squash and HUD scale as the GP0 sprite and rectangle handlers apply them: drawn by
// the software renderer and measured in VRAM, and a text run's exact call.
#include <string>
#include <vector>

#include "case_name.h"
#include "core/bus/mem.h"
#include "gpu/meta/gpu_meta.h"
#include "gpu/wide/ws_model.h"
#include "gpu/wide/ws_squash.h"
#include "ws_fixture.h"

namespace gpu_test {
namespace {

using Words = std::vector<uint32_t>;
constexpr int kTexturePage = 640;

// The extent of the pixels drawn on row y left of the texture page (first x, width;
// width 0 for none).
struct Span {
    int x, w;
};
Span drawn_span(int y) {
    int first = -1, last = -1;
    for (int x = 0; x < kTexturePage; ++x)
        if (gpu_vram()[size_t(y) * 1024 + size_t(x)] & 0x7FFF) {
            if (first < 0) first = x;
            last = x;
        }
    return first < 0 ? Span{0, 0} : Span{first, last - first + 1};
}
int drawn_height(int x) {
    int n = 0;
    for (int y = 0; y < 512; ++y) n += (gpu_vram()[size_t(y) * 1024 + size_t(x)] & 0x7FFF) != 0;
    return n;
}

class HudSquash : public Widescreen {
protected:
    void SetUp() override {
        Widescreen::SetUp();
        renderer_set_current(nullptr, RENDERER_KIND_SOFTWARE);
        gpu_reset(1);
        for (uint32_t w : {0x08000001u, 0x03000000u}) gpu_gp1_write(w);
        // A white 15-bit texture page at VRAM x 640, drawn by sprites from it.
        for (int v = 0; v < 256; ++v)
            for (int u = 0; u < 64; ++u) renderer_vram_write_pixel(640 + u, v, 0x7FFF);
        write({0xE3000000u, 0xE4000000u | 239u << 10 | 319u, 0xE1000000u | 2u << 7 | 10u});
        ws_set_hud_squash(1);
        gpu_set_hud_scale(100);
    }
    void TearDown() override {
        ws_set_hud_squash(0);
        gpu_set_hud_scale(100);
        Widescreen::TearDown();
    }
    static void write(const Words& words) {
        gpu_set_packet_source(0xFFFFFFFFu);
        for (uint32_t w : words) gpu_gp0_write(w);
    }
    // A raw variable sprite of w x h at (x, y).
    static void sprite(int x, int y, int w, int h) {
        write({0x65000000u, vertex(x, y), 0, uint32_t(h) << 16 | uint32_t(w)});
    }
};

struct SquashCase {
    const char* name;
    int num, den, mode, scale;
    int x, y, w, h;
    int want_x, want_y, want_w, want_h;
};
GPU_TEST_PRINTS_NAME(SquashCase)

class SquashTable : public HudSquash, public ::testing::WithParamInterface<SquashCase> {};

TEST_P(SquashTable, SpriteLandsWhereItsAnchorKeepsIt) {
    const SquashCase& c = GetParam();
    wide(c.num, c.den, c.mode);
    gpu_set_hud_scale(c.scale);
    sprite(c.x, c.y, c.w, c.h);
    const Span s = drawn_span(c.want_y);
    EXPECT_EQ(s.x, c.want_x);
    EXPECT_EQ(s.w, c.want_w);
    EXPECT_EQ(drawn_height(c.want_x), c.want_h);
    EXPECT_EQ(drawn_span(c.want_y - 1).w, 0) << "nothing above";
}

// 16:9 in squash mode squeezes 2D elements by 3/4 about their third's edge or the centre.
const SquashCase kSquashCases[] = {
    {"icon at the left edge keeps it", 16, 9, 1, 100, 8, 100, 40, 40, 6, 100, 30, 40},
    {"icon at the right edge keeps it", 16, 9, 1, 100, 272, 100, 40, 40, 284, 100, 30, 40},
    {"icon in the middle squeezes about the centre", 16, 9, 1, 100, 140, 100, 40, 40, 145, 100, 30, 40},
    {"HUD scale 50 halves toward the top left corner", 16, 9, 1, 50, 8, 8, 40, 40, 3, 4, 15, 20},
    {"at 4:3 nothing moves", 4, 3, 1, 100, 8, 100, 40, 40, 8, 100, 40, 40},
    {"mode 2 does not squash", 16, 9, 2, 100, 8, 100, 40, 40, 8, 100, 40, 40},
};
INSTANTIATE_TEST_SUITE_P(Cases, SquashTable, ::testing::ValuesIn(kSquashCases), case_name<SquashCase>);

TEST_F(HudSquash, FullScreenRectangleIsUntouched) {
    wide(16, 9, 1);
    write({0x60FFFFFFu, vertex(0, 0), 240u << 16 | 320u});
    const Span s = drawn_span(120);
    EXPECT_EQ(s.x, 0);
    EXPECT_EQ(s.w, 320);
}

// A text run inside the owner's list window: squeezed about the list's text anchor, and
// one that ends a pixel short of the right edge ends flush with it, without a fraction.
TEST_F(HudSquash, TextRunFlushWithTheRightEdgeStaysFlush) {
    renderer_set_current(recording_ops_with_metadata(), RENDERER_KIND_OPENGL);
    wide(16, 9, 1);
    constexpr uint32_t kOwnerPointer = 0x80030000u, kOwner = 0x80031000u;
    *(uint32_t*)(mem_ram() + (kOwnerPointer & 0x1FFFFF)) = kOwner;
    const WsHudBox box{0, 0, 1, 1, 0, 0};
    ws_set_hud_boxes(kOwnerPointer, 64, &box, 1);
    ws_set_hud_font_page(640, 0);
    gpu_dma_list_finish();              // the owner becomes known
    gpu_dma_list_node(kOwner - 16, 0);  // a node of its list
    ASSERT_TRUE(gpu_dma_list_inside_owner());
    recorded_calls().clear();
    sprite(199, 100, 120, 11);
    std::vector<std::string> tail(recorded_calls().end() - 2, recorded_calls().end());
    // Anchor 317: the left edge moves to 228, the right reaches 320.
    EXPECT_EQ(tail[0].rfind("set_object_tilt 50 0", 0), 0u) << tail[0];
    EXPECT_EQ(tail[1].rfind("draw_sprite_uv 228 100 92 11 0 0 120 11", 0), 0u) << tail[1];
    ws_set_hud_boxes(0, 0, nullptr, 0);
    ws_set_hud_font_page(0, 0);
}

}  // namespace
}  // namespace gpu_test
