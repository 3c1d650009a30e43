/* The widescreen model's one record, shared by the model, the switches and the hooks. */
#ifndef MORVELANT_WS_INTERNAL_H
#define MORVELANT_WS_INTERNAL_H
#include <stdint.h>

struct WsValueSet {
    uint32_t address = 0;
    uint32_t values[16] = {};
    int count = 0;
};

struct WsModel {
    int mode = 0, num = 4, den = 3, sq_num = 1, sq_den = 1;
    int option_a = 0, option_b = 0;
    int guard = 0, activation_guard = 0, margin_override = -1, suppressed = 0;
    int full_2d = 0, gte_game_mode = 0, precise_nclip = 0, projection_correction = 0;
    WsValueSet gameplay, viewport;
    int nw_on = 0, nw_variant = 0, split_native = 0;
    int nw_backdrop = 0, nw_flat_backdrop = 0, nw_phase_backdrop = 0, nw_textured_edges = 0,
        nw_textured_edge_scale = 0, nw_hud_corners = 0, hud_corner_override = 0;
    uint32_t nw_left_hud_lo = 0, nw_left_hud_hi = 0;
    int clear_reveal = 0, wide_sprites = 0, wide_sprites_setting = 0, hud_scale = 100, auto_ui = 0, auto_ui_in_place = 0, hud_squash = 0;
    int frame_hint = -1;  // -1: none given
    // frame counter and markers
    uint32_t frame = 0;
    uint32_t mark512 = 0, mark512_pair = 0, mark48 = 0, mark48_pair = 0, mark_gte = 0, mark_tag = 0,
             mark_3d = 0, mark_ovh = 0;
    uint64_t gte_total = 0;
    uint32_t gte_frame = 0, gte_count = 0, gte_prev_verts = 0;
    // split view
    int age_left = 255, age_right = 255, marked_left = 0, marked_right = 0;
    int tracked_w = 0, tracked_h = 0;
    // 2D decision: the 3D latch and the per-frame movie answer
    int latch = 0;
    uint32_t latch_time = 0, last_eval_frame = 0;
    int movie_frame_valid = 0, movie_answer = 0;
    uint32_t movie_frame = 0;
    // the backdrop's veto of a 3D frame and how often it began
    int backdrop_veto = 0;
    uint32_t bg2d_generations = 0;
};

extern WsModel ws_model;

// The mode-2 geometry of the current display, worked out from one display lookup: the
// native-wide split (native, its base and extra) or the plain width and its extra.
struct WsGeometry {
    int native;
    int base, extra;  // extra: the split's, else the mode-2 extra of the plain width
    int plain;        // the display width, 320 when unknown
};
WsGeometry ws_geometry();

// Test helper: forget the once-read environment switches.
void ws_forget_switches();
// The terrain-angle counters into a status record (the hooks fill the rest).
struct WidescreenStatus;
void ws_angle_counters(WidescreenStatus* st);
// The x-stretch margin of the enhancement switches.
extern "C" int gpu_stretch_margin(int margin);

#endif
