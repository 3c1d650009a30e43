// The HUD text overlay on a fixture page drawn by the software renderer: the text mask,
// the overlay image at (512, 0), the inpainted rows, the patch quad after the picture
// parts, and the restores that give VRAM back.
#include <string.h>

#include <string>
#include <vector>

#include "gpu/gpu_save_state.h"
#include "gpu/meta/gpu_hud_overlay.h"
#include "ws_fixture.h"

namespace gpu_test {
namespace {

using Words = std::vector<uint32_t>;

// The sprites drawn, as "sprite x w texpage" lines; drawing goes on in software.
std::vector<std::string> sprites;
RendererOps logging_software() {
    RendererOps t = sw_renderer_ops;
    t.draw_sprite = [](int x, int y, int w, int h, int u, int v, int cx, int cy, int page, int flip) {
        sprites.push_back("sprite " + std::to_string(x) + " " + std::to_string(w) + " " + std::to_string(page));
        sw_renderer_ops.draw_sprite(x, y, w, h, u, v, cx, cy, page, flip);
    };
    t.draw_sprite_uv = [](int x, int y, int w, int h, int u0, int v0, int u1, int v1, int cx, int cy, int page,
                          int flip) {
        sprites.push_back("sprite " + std::to_string(x) + " " + std::to_string(w) + " " + std::to_string(page));
        sw_renderer_ops.draw_sprite_uv(x, y, w, h, u0, v0, u1, v1, cx, cy, page, flip);
    };
    return t;
}
const RendererOps kLogging = logging_software();

constexpr uint16_t kEarlier = 0x1234;  // what VRAM (512, 0) held before the overlay

// The fixture page (8-bit texels): a background of CLUT indices 16..23 by column, a text
// block at columns 179..265, rows 21..50 that arms the overlay, and one text texel at
// (79, 25) whose surroundings the checks work out by hand.
int texel(int row, int col) {
    if ((row >= 21 && row <= 50 && col >= 179 && col <= 265) || (row == 25 && col == 79)) return 1;
    return 16 + col % 8;
}

uint16_t vram_at(int x, int y) { return gpu_vram()[size_t(y) * 1024 + size_t(x)]; }

class HudOverlay : public Widescreen {
protected:
    void SetUp() override {
        Widescreen::SetUp();
        renderer_set_current(&kLogging, RENDERER_KIND_SOFTWARE);
        gpu_reset(1);
        for (uint32_t w : {0x08000001u, 0x03000000u}) gpu_gp1_write(w);
        wide(16, 9, 1);
        // The game draws into its buffer at y 256, away from the page and the overlay.
        write({0xE3000000u | 256u << 10, 0xE4000000u | 495u << 10 | 319u, 0xE5000000u | 256u << 11});
        for (int y = 0; y < HUD_TEXT_ROWS; ++y)
            for (int x = 0; x < HUD_TEXT_COLS; ++x) renderer_vram_write_pixel(HUD_OVERLAY_X + x, y, kEarlier);
        Words clut(256, 0);
        clut[0] = 0x0421;
        clut[1] = 0x001F;  // red: text
        for (int k = 16; k < 24; ++k) clut[size_t(k)] = uint16_t((k - 15) << 5);  // green: not text
        upload(0, 480, 256, 1, clut);
        upload_page();
        sprites.clear();
    }
    void TearDown() override {
        gpu_hud_overlay_forget();
        Widescreen::TearDown();
    }
    static void write(const Words& words) {
        gpu_set_packet_source(0xFFFFFFFFu);
        for (uint32_t w : words) gpu_gp0_write(w);
    }
    static void upload(int x, int y, int w, int h, const Words& pixels) {
        write({0xA0000000u, uint32_t(y) << 16 | uint32_t(x), uint32_t(h) << 16 | uint32_t(w)});
        for (size_t i = 0; i < pixels.size(); i += 2)
            write({pixels[i] | (i + 1 < pixels.size() ? pixels[i + 1] << 16 : 0u)});
    }
    static void upload_page() {
        Words page;
        for (int row = 0; row < HUD_PAGE_H; ++row)
            for (int col = 0; col < 2 * HUD_PAGE_W; col += 2) page.push_back(uint32_t(texel(row, col) | texel(row, col + 1) << 8));
        upload(HUD_PAGE_X, 0, HUD_PAGE_W, HUD_PAGE_H, page);
    }
    // A HUD picture part: 8-bit page 5 (part 1 at x 0) or 7 (part 2 at x 256), CLUT (0, 480).
    static void part(int n) {
        write({0xE1000000u | 1u << 7 | (n == 1 ? 5u : 7u), 0x64808080u, vertex(n == 1 ? 0 : 256, 0), 480u << 22,
               240u << 16 | (n == 1 ? 256u : 64u)});
    }
    static int overlay_quads() {
        int n = 0;
        for (const std::string& s : sprites) n += s.rfind(" 264") == s.size() - 4;
        return n;
    }
};

TEST_F(HudOverlay, MaskOverlayAndInpaintedRowsOfTheFixturePage) {
    ASSERT_TRUE(gpu_hud_overlay_state()->armed);
    ASSERT_TRUE(gpu_hud_overlay_state()->overlay_up);
    const uint8_t* mask = gpu_hud_overlay_mask();
    // Mask rows 8..12, columns 18..22: the text texel, its outline, the shadow below right.
    const uint8_t want[5][5] = {{3, 3, 3, 3, 3}, {3, 3, 3, 3, 3}, {3, 3, 1, 3, 3}, {3, 3, 3, 2, 3}, {3, 3, 3, 3, 3}};
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 5; ++c) EXPECT_EQ(mask[(8 + r) * HUD_TEXT_COLS + 18 + c], want[r][c]) << r << "," << c;
    EXPECT_EQ(mask[7 * HUD_TEXT_COLS + 20], 0);
    // The overlay: text and shadow in their CLUT colours, nothing elsewhere; in VRAM too.
    EXPECT_EQ(vram_at(HUD_OVERLAY_X + 20, 10), 0x001F);
    EXPECT_EQ(vram_at(HUD_OVERLAY_X + 21, 11), 0x0020);
    EXPECT_EQ(vram_at(HUD_OVERLAY_X + 19, 10), 0);
    EXPECT_EQ(gpu_hud_overlay_image()[10 * HUD_TEXT_COLS + 20], 0x001F);
    // Row 25, texels 76..83: each masked texel mirrored across the nearest mask edge.
    const uint16_t rows[4] = {0x1414, 0x1413, 0x1213, 0x1312};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(gpu_hud_overlay_rows()[10 * HUD_PAGE_W + 38 + i], rows[i]) << i;
        EXPECT_EQ(vram_at(HUD_PAGE_X + 38 + i, 25), rows[i]) << i;
    }
}

TEST_F(HudOverlay, TheQuadFollowsTheSecondPartOnceAndADrawAreaBetweenPreventsIt) {
    write({0xE3000000u | 256u << 10});
    part(1);
    part(1);
    EXPECT_EQ(overlay_quads(), 0);
    part(2);
    ASSERT_EQ(sprites.size(), 4u);
    // The first counted part made the frame a squeezed 2D one: the quad spans 84..240.
    EXPECT_EQ(sprites[3], "sprite 84 156 264") << "right after part 2";
    EXPECT_EQ(overlay_quads(), 1);
    sprites.clear();
    write({0xE3000000u | 256u << 10});
    part(1);
    write({0xE3000000u | 256u << 10});
    part(2);
    EXPECT_EQ(overlay_quads(), 0);
}

TEST_F(HudOverlay, AGameUploadIntoTheOverlayAreaSurvives) {
    upload(HUD_OVERLAY_X + 8, 5, 2, 1, {0x7001, 0x7002});
    EXPECT_EQ(vram_at(HUD_OVERLAY_X + 8, 5), 0x7001);
    EXPECT_EQ(vram_at(HUD_OVERLAY_X + 9, 5), 0x7002);
    EXPECT_EQ(vram_at(HUD_OVERLAY_X + 20, 10), kEarlier) << "the overlay went back";
    EXPECT_FALSE(gpu_hud_overlay_state()->overlay_up);
}

TEST_F(HudOverlay, ARestoreKeepsWhatWasWrittenSince) {
    renderer_vram_write_pixel(HUD_OVERLAY_X + 20, 10, 0x5555);
    renderer_vram_write_pixel(HUD_PAGE_X + 38, 25, 0x0606);
    gpu_hud_text_overlay_restore();
    EXPECT_EQ(vram_at(HUD_OVERLAY_X + 20, 10), 0x5555);
    EXPECT_EQ(vram_at(HUD_OVERLAY_X + 21, 11), kEarlier);
    EXPECT_EQ(vram_at(HUD_PAGE_X + 38, 25), 0x0606);
    EXPECT_EQ(vram_at(HUD_PAGE_X + 39, 25), texel(25, 78) | texel(25, 79) << 8);
}

TEST_F(HudOverlay, AStateSavedWhileItIsUpHoldsTheGamesPixels) {
    std::vector<uint8_t> state(gpu_state_size());
    ASSERT_TRUE(gpu_save_state(state.data(), uint32_t(state.size())));
    EXPECT_EQ(vram_at(HUD_OVERLAY_X + 20, 10), kEarlier);
    EXPECT_EQ(vram_at(HUD_PAGE_X + 39, 25), texel(25, 78) | texel(25, 79) << 8);
    EXPECT_FALSE(gpu_hud_overlay_state()->overlay_up);
    EXPECT_TRUE(gpu_hud_overlay_state()->armed) << "a save keeps it armed";
}

TEST_F(HudOverlay, ADrawAreaOverThePageDisarmsIt) {
    write({0xE3000000u, 0xE4000000u | 239u << 10 | 319u});  // (0, 0)-(319, 239): left of the page
    EXPECT_TRUE(gpu_hud_overlay_state()->armed);
    write({0xE4000000u | 239u << 10 | 400u});
    EXPECT_FALSE(gpu_hud_overlay_state()->armed);
    EXPECT_EQ(vram_at(HUD_OVERLAY_X + 20, 10), kEarlier);
}

}  // namespace
}  // namespace gpu_test
