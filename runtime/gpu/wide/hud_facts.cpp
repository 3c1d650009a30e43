// The HUD facts kept where the HUD squash reads them.
#include "gpu/wide/hud_facts.h"

#include "gpu/meta/gpu_meta.h"

namespace {
constexpr int kMaxRegions = 4;
int32_t hud_base = 0;
}  // namespace

extern "C" {

int gpu_set_hud_list(uint32_t word_address, int mode, const int32_t (*regions)[6], int count) {
    if (!regions || count < 0) count = 0;
    if (count > kMaxRegions) count = kMaxRegions;
    WsHudBox boxes[kMaxRegions];
    for (int i = 0; i < count; ++i)
        boxes[i] = {regions[i][0], regions[i][1], regions[i][2], regions[i][3], regions[i][4], regions[i][5]};
    ws_clear_hud_text();
    // The mode is the owner window: how many words past the identifying pointer the list's
    // nodes may lie.
    return ws_set_hud_boxes(word_address, mode < 0 ? 0u : uint32_t(mode), boxes, count);
}

void gpu_set_hud_base(int32_t value) { hud_base = value < 0 ? 0 : value; }
int32_t gpu_hud_base(void) { return hud_base; }

// Texture pages are numbered here; the squash keeps their VRAM place.
void gpu_set_hud_font(int32_t palette_x, int32_t palette_y, int32_t page_x, int32_t page_y) {
    ws_set_hud_text_stroke(palette_x, palette_y, page_x * 64, page_y * 256);
}

void gpu_set_hud_glyph_area(int32_t page_x, int32_t page_y, int32_t u, int32_t width, int32_t v, int32_t height) {
    ws_set_hud_text_stroke_style(page_x * 64, page_y * 256, u, v, width, height);
}

void gpu_set_hud_text_page(int32_t page_x, int32_t page_y) { ws_set_hud_font_page(page_x * 64, page_y * 256); }

void gpu_mark_hud_region(int index) { gpu_arm_hud_box(index); }

}  // extern "C"
