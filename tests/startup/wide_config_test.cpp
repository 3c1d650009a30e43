// The game description's widescreen values start-up hands to the GPU beside the site
// lists: the sprite tags' anchor, the HUD squash, proportional UI sizes (the sprite
// widening) and the background layers' census geometry.
#include <gtest/gtest.h>

#include <tuple>

#include "config/game/game_config.h"
#include "gpu/gpu_state.h"
#include "gpu/meta/gpu_meta.h"
#include "gpu/meta/gpu_prims.h"
#include "gpu/wide/gpu_enhance.h"
#include "gpu/wide/ws_model.h"
#include "gpu/wide/ws_squash.h"
#include "host/startup/startup_state.h"

namespace {

uint32_t anchor_word(uint32_t) { return 0x0005; }

// The value a tagged sprite of the packet at `address` records, or -1.
int32_t tagged_value(uint32_t address) {
    cpu_state ctx{};
    ctx.read32 = anchor_word;
    ctx.r[4] = address;
    gpu_record_tagged_sprite(&ctx, 0, 0, 0);
    gpu_state.cmd_packet_address = address + 4;
    int32_t value = -1;
    return gpu_packet_cache_value(&value) ? value : -1;
}

TEST(WideConfig, SpriteTagsHudSquashSpriteWideningAndLayersReachTheGpu) {
    gpu_set_widescreen_mode(21, 9, 0, 0, 1);
    game_config none;
    ws_configure_from_game(&none);
    EXPECT_EQ(ws_hud_squash(), 0);
    EXPECT_EQ(ws_sprite_scale(), 1.0);
    EXPECT_EQ(tagged_value(0x80031000u), -1) << "sprite tags are off without an anchor";
    const GpuTilemapGeometry& defaults = *gpu_tilemap_geometry();
    EXPECT_EQ(defaults.records, 0x800971F8u) << "the table's defaults";
    EXPECT_EQ(defaults.width, 64);

    game_config g;
    g.sprite_anchor_addr = 0x800A0000u;
    g.hud_sprt_squash = true;
    g.auto_ui_size_proportional = true;
    g.bg2d_layer_base = 0x80050000u;
    g.bg2d_ring_base = 0x80060000u;
    g.bg2d_map_size_addr = 0x80070000u;
    g.bg2d_layer_stride_addr = 0x80070004u;
    g.bg2d_ring_cols = 32;
    g.bg2d_layer_count = 2;
    g.bg2d_layer_struct_stride = 96;
    g.bg2d_packet_cap = 500;
    ws_configure_from_game(&g);
    EXPECT_EQ(ws_hud_squash(), 1);
    EXPECT_LT(ws_sprite_scale(), 1.0) << "21:9 narrows sprites by the root of 4/3 over the squash";
    EXPECT_EQ(tagged_value(0x80031000u), 5);
    const GpuTilemapGeometry& t = *gpu_tilemap_geometry();
    EXPECT_EQ(std::make_tuple(t.records, t.buffers, t.count_address, t.stride_address, t.width, t.layers,
                              t.record_stride, t.extra),
              std::make_tuple(0x80050000u, 0x80060000u, 0x80070000u, 0x80070004u, 32, 2, 96, 500));

    ws_configure_from_game(&none);
    gpu_set_widescreen_mode(4, 3, 0, 0, 0);
    gpu_state.cmd_packet_address = 0xFFFFFFFFu;
}

}  // namespace
