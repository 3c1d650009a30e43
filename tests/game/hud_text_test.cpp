// The HUD facts this game hands the GPU: the regions as the squash keeps them, the region
// marks by HUD type, and glyph marking on or off by the strokes switch.
#include <gtest/gtest.h>

#include "game/hud/hud_text.h"
#include "gpu/gpu_state.h"
#include "gpu/meta/gpu_meta.h"
#include "gpu/wide/hud_facts.h"

namespace {

namespace hud = vantorque::hud;

// A glyph cell of the HUD font on the glyph page, as the variable-sprite handler asks.
int glyph_hint() {
    gpu_state.texpage_x = 15;
    gpu_state.texpage_y = 1;
    return gpu_compute_hud_hint(8, 11, 108, 16, 512, 177, 0, 0);
}

TEST(HudText, TheRegistrationIsWhatTheGpuKeeps) {
    hud::register_hud(nullptr);
    const WsHudText* t = ws_hud_text();
    EXPECT_EQ(gpu_hud_base(), 128);
    EXPECT_TRUE(t->stroke_set && t->style_set);
    const int32_t stroke[4] = {512, 177, 512, 0}, style[6] = {960, 256, 108, 16, 160, 55};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(t->stroke[i], stroke[i]) << i;
    for (int i = 0; i < 6; ++i) EXPECT_EQ(t->style[i], style[i]) << i;
    EXPECT_EQ(t->font_x, 960);
    EXPECT_EQ(t->font_y, 0);
    EXPECT_EQ(glyph_hint() & (1 << 16), 1 << 16);
}

TEST(HudText, TheStrokesSwitchTurnsOnlyTheGlyphsOff) {
    struct Case {
        const char* value;
        bool strokes;
    } cases[] = {{nullptr, true}, {"1", true}, {"", true}, {"yes", true}, {"0", false}, {"0ff", false}};
    for (const Case& k : cases) {
        hud::register_hud(k.value);
        EXPECT_EQ(ws_hud_text()->stroke_set != 0, k.strokes) << (k.value ? k.value : "unset");
        EXPECT_EQ((glyph_hint() & (1 << 16)) != 0, k.strokes) << (k.value ? k.value : "unset");
        EXPECT_EQ(ws_hud_text()->font_x, 960);  // the layout page stays
    }
    hud::register_hud(nullptr);
}

TEST(HudText, OnlyTypesTwoAndThreeMarkARegion) {
    struct Case {
        uint32_t type, armed;
    } cases[] = {{2, 1}, {3, 2}, {0, 0}, {1, 0}, {4, 0}, {0x102, 0}, {255, 0}};
    for (const Case& k : cases) {
        hud::register_hud("0");  // regions work without strokes; registering clears the marks
        ASSERT_EQ(gpu_hud_boxes_armed(), 0u);
        hud::hud_text_region(k.type);
        EXPECT_EQ(gpu_hud_boxes_armed(), k.armed) << k.type;
    }
    hud::register_hud(nullptr);
}

TEST(HudText, AtMostFourRegionsAreTaken) {
    const int32_t rows[5][6] = {};
    EXPECT_EQ(gpu_set_hud_list(0x80071490u, 1, rows, 5), 4);
    EXPECT_EQ(gpu_set_hud_list(0x80071490u, 1, nullptr, 2), 0);
    hud::register_hud(nullptr);
}

}  // namespace
