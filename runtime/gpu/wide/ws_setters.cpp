// The widescreen model's switches, from start-up, the host and the debug commands.
#include "gpu/wide/gpu_enhance.h"

#include <atomic>

#include "gpu/wide/ws_internal.h"
#include "gpu/wide/ws_model.h"

namespace {

// Read by the render thread's draws while the main thread sets it.
std::atomic<int> margin_mode{0};

int clamp_pixels(int px) { return px < 0 ? 0 : (px > 256 ? 256 : px); }

// A null pointer or negative count stores an empty set, and more than 16 values are cut to 16.
// Entries beyond the count keep their old contents, so readers must go by count. The address is
// stored even for an empty set.
void set_values(WsValueSet& set, uint32_t address, const uint32_t* values, int count) {
    if (count < 0 || !values) count = 0;
    if (count > 16) count = 16;
    set.count = count;
    for (int i = 0; i < count; ++i) set.values[i] = values[i];
    set.address = address;
}

}  // namespace

extern "C" {

// Relaxed order is enough because the value stands alone: no other data is published through it.
void gpu_ws_set_margin_mode(int value) { margin_mode.store(value, std::memory_order_relaxed); }
int ws_backdrop_margin_mode(void) { return margin_mode.load(std::memory_order_relaxed); }

// All negative values become -1, while 0 stays a real override value.
void ws_set_margin_override(int px) { ws_model.margin_override = px < 0 ? -1 : px; }
void ws_set_suppressed(int on) { ws_model.suppressed = on ? 1 : 0; }

void gpu_set_native_wide(int on, int variant) {
    ws_model.nw_on = on ? 1 : 0;
    ws_model.nw_variant = variant ? 1 : 0;
    // Called last, so that it works from the new switch and variant.
    ws_apply_wide_target();
}

void gpu_set_hud_scale(int percent) { ws_model.hud_scale = percent < 50 ? 50 : (percent > 100 ? 100 : percent); }
int gpu_hud_scale(void) { return ws_model.hud_scale; }
// Sets both the live value and the remembered setting; gpu_wide_sprites_from_setting copies the
// setting back over the live value.
void gpu_set_wide_sprites(int on) { ws_model.wide_sprites = ws_model.wide_sprites_setting = on ? 1 : 0; }
void gpu_wide_sprites_from_setting(void) { ws_model.wide_sprites = ws_model.wide_sprites_setting; }
void ws_set_frame_hint(int is_2d) { ws_model.frame_hint = is_2d ? 1 : 0; }
void gpu_set_projection_correction(int on) {
    ws_model.projection_correction = on ? 1 : 0;
    // Follows the store, so the update sees the new flag; ws_set_precise_nclip keeps the same
    // order.
    gpu_update_gte_precision();
}

void ws_set_precise_nclip(int on) {
    ws_model.precise_nclip = on ? 1 : 0;
    gpu_update_gte_precision();
}

int ws_precise_projection_wanted(void) { return gpu_precise_projection_wanted(); }

void ws_set_full_2d(int on) { ws_model.full_2d = on ? 1 : 0; }
// While on, the pre-walk never treats the ring as dense, so items are always grouped.
void ws_set_gte_game_mode(int on) { ws_model.gte_game_mode = on ? 1 : 0; }

void ws_set_gameplay_state(uint32_t address, const uint32_t* values, int count) {
    set_values(ws_model.gameplay, address, values, count);
}

void ws_set_split_native(int on) { ws_model.split_native = on ? 1 : 0; }

void ws_set_viewport_state(uint32_t address, const uint32_t* values, int count) {
    set_values(ws_model.viewport, address, values, count);
    // The pre-walk's anchoring takes a nonzero address to mean that a viewport state is set, so an
    // empty set must clear it. The gameplay set keeps its address.
    if (ws_model.viewport.count == 0) ws_model.viewport.address = 0;
}

void ws_set_guard(int pixels) { ws_model.guard = clamp_pixels(pixels); }
void ws_set_activation_guard(int pixels) { ws_model.activation_guard = clamp_pixels(pixels); }
int ws_guard_pixels(void) { return ws_model.guard; }
void ws_set_clear_reveal(int on) { ws_model.clear_reveal = on ? 1 : 0; }
int ws_clear_reveal(void) { return ws_model.clear_reveal; }
void ws_set_nw_backdrop(int on) { ws_model.nw_backdrop = on ? 1 : 0; }
void ws_set_nw_flat_backdrop(int on) { ws_model.nw_flat_backdrop = on ? 1 : 0; }
void ws_set_nw_phase_backdrop(int on) { ws_model.nw_phase_backdrop = on ? 1 : 0; }

void ws_set_nw_textured_edges(int on, int scale) {
    ws_model.nw_textured_edges = on ? 1 : 0;
    // Zero passes through as its own case; anything else is held between 100 and 400. So 50
    // becomes 100, 500 becomes 400 and 0 stays 0.
    ws_model.nw_textured_edge_scale = scale == 0 ? 0 : (scale < 100 ? 100 : (scale > 400 ? 400 : scale));
}

void ws_set_nw_hud_corners(int on) { ws_model.nw_hud_corners = on ? 1 : 0; }

void ws_set_nw_left_hud_range(uint32_t lo, uint32_t hi) {
    // Dropping the top three bits makes the mirrors of an address equal: 0x80012340 and 0xA0012340
    // both become 0x00012340.
    ws_model.nw_left_hud_lo = lo & 0x1FFFFFFFu;
    ws_model.nw_left_hud_hi = hi & 0x1FFFFFFFu;
}

void ws_set_hud_corner_override(int on) { ws_model.hud_corner_override = on ? 1 : 0; }
// Takes effect at the next grouping; anchors already in the ring stay as they are.
void ws_set_auto_ui_in_place(int on) { ws_model.auto_ui_in_place = on ? 1 : 0; }

}  // extern "C"
