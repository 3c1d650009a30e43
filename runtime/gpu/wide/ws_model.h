/* The widescreen model: mode and aspect, the frame's margin, the display geometry the
 * site hooks work in, native-wide, split view, game mode and the 2D-frame decision. */
#ifndef MORVELANT_WS_MODEL_H
#define MORVELANT_WS_MODEL_H
#include <stdint.h>
#ifdef __cplusplus
extern "C" {
#endif

typedef struct WsViewRecord {
    int32_t view_anchor, view_left, view_right, view_shift, view_padding[2];
} WsViewRecord;

typedef struct WidescreenStatus {
    int32_t configured, active, game_mode, present_native_43, x_margin, activation_margin;
    int32_t squash_den, squash_num, mode, nw_extra;
    int32_t view_anchor, view_left, view_right, view_shift, view_padding[2];
    uint64_t cur_frame;
    uint32_t bg2d_generations, last_tag_frame, last_3d_frame, gte_verts, last_world3d_frame,
        ovh_prims, last_ovh_frame;
    struct {
        int32_t configured, in_place, dense, ot_rank;
        uint64_t candidates, transforms;
    } auto_ui;
    struct {
        uint64_t calls, identity_43, vanilla_keep, visible_keep, guard_keep, hysteresis_keep,
            outside_reject, queue_reject;
        uint32_t queue_highwater[3];
    } aspect_cone;
    struct {
        uint64_t calls, identity_43;
        int32_t max_vanilla, max_widened;
    } terrain_angle;
    struct {
        int32_t veto;
        uint32_t eval_frame, rects;
        int32_t full, short_, x[2], reveal;
        uint32_t canon_pct, left_pct, right_pct, last_short;
        uint64_t evaluations, short_frames;
    } backdrop;
} WidescreenStatus;

int ws_margin(void);
int ws_activation_margin(void);
int ws_display_width(void);
int ws_half_width(void);
int ws_display_x(void);
int ws_wide_extra(void);
int ws_wide_extra_if_wide(void);
int ws_native_wide_extra(void);
int ws_wide_width(void);
int ws_native_wide_on(void);
/* The native-wide switch itself (ws_native_wide_on also needs mode 2 and a 3D frame). */
int ws_native_wide_enabled(void);
/* 1 when native-wide geometry is in force; base width and extra when given. */
int ws_native_wide_geometry(int* base, int* extra);
/* 1 with the VRAM x of the native-wide source when native-wide geometry is in force. */
int ws_native_wide_source_x(int* x);
/* A fill at VRAM (x, y), h rows high, of `colour`: the wide buffer of its display start
 * (or of the native-wide source) takes those rows edge to edge. */
void ws_wide_fill(int x, int y, int h, uint16_t colour);
int ws_draw_area_on_display(int* x);
void ws_view_record(WsViewRecord* record);
int ws_frame_is_2d(int from_capture);
/* Around one draw primitive: the display geometry holds from its dispatch on, the
 * frame's 2D answer once its handler runs (the hooks before it may change the answer),
 * so each is worked out once for it. */
void ws_primitive_begin(void);
void ws_primitive_draw(void);
void ws_primitive_end(void);
int ws_game_mode(int from_capture);
int ws_frustum_mode(void);
int ws_force_2d(void);
int ws_split_view_active(void);
double ws_sprite_scale(void);
void ws_note_gte_vertices(int count);
/* The GTE's frame predicates: the 2D decision and the active margin, worked out once a
 * frame (and again after a configuration change); forget drops the frame's answers. */
int ws_gte_frame_is_2d(void);
int ws_gte_margin_active(void);
void ws_gte_answers_forget(void);
/* The same as the GTE's vertex note (RTPS 1, RTPT 3). */
void ws_note_gte_count(uint32_t count);
void ws_reset_frame_markers(void);
void ws_note_draw_area(void);
/* Once per vblank: the frame counter and the split-view ages move on. */
void ws_end_frame(void);
uint32_t ws_frame(void);
void ws_apply_wide_target(void);
/* Clears the wide buffer of every recent display start. */
void ws_wide_fill_all(void);

/* Mode, aspect and the squash ratio (num', den'). */
int ws_mode(void);
void ws_aspect(int* num, int* den);
void ws_squash_ratio(int* num, int* den);

/* Setters. */
void ws_set_margin_override(int px);
void ws_set_suppressed(int on);
void ws_reset_scene(void);
void gpu_set_native_wide(int on, int variant);
void gpu_set_hud_scale(int percent);
int gpu_hud_scale(void);
/* The setting of sprite widening (in force from the call); a session starts from it. */
void gpu_set_wide_sprites(int on);
void gpu_wide_sprites_from_setting(void);
void ws_set_frame_hint(int is_2d);
void gpu_set_projection_correction(int on);
void ws_set_precise_nclip(int on);
int ws_precise_projection_wanted(void);
void ws_set_full_2d(int on);
void ws_set_gte_game_mode(int on);
void ws_set_gameplay_state(uint32_t address, const uint32_t* values, int count);
void ws_set_split_native(int on);
void ws_set_viewport_state(uint32_t address, const uint32_t* values, int count);
void ws_set_guard(int pixels);
void ws_set_activation_guard(int pixels);
int ws_guard_pixels(void);
void ws_set_clear_reveal(int on);
int ws_clear_reveal(void);
void ws_set_nw_backdrop(int on);
void ws_set_nw_flat_backdrop(int on);
void ws_set_nw_phase_backdrop(int on);
void ws_set_nw_textured_edges(int on, int scale);
void ws_set_nw_hud_corners(int on);
void ws_set_nw_left_hud_range(uint32_t lo, uint32_t hi);
void ws_set_hud_corner_override(int on);
void ws_set_auto_ui(int on);
void ws_set_auto_ui_in_place(int on);

/* The movie probe of the 2D decision (default: a colour decode within n hundredths of a
 * second); a test may stand in for it. */
typedef int (*ws_movie_probe_fn)(uint32_t hundredths);
void ws_set_movie_probe(ws_movie_probe_fn fn);

#ifdef __cplusplus
}
#endif
#endif
