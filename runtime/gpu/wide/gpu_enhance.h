/* The GPU's widescreen and view switches and queries: the widescreen setter, the view
 * scale, x stretch, horizon and pitch with the view tilt they derive, and the read-outs
 * for the host, the debug commands and the renderers. */
#ifndef MORVELANT_GPU_ENHANCE_H
#define MORVELANT_GPU_ENHANCE_H
#include "gpu/wide/ws_model.h"
#ifdef __cplusplus
extern "C" {
#endif

void gpu_set_widescreen_mode(int num, int den, int option_a, int option_b, int mode);
void gpu_set_geometry_correction(int on);
int gpu_geometry_correction(void);
int gpu_geometry_correction_enabled(void);
/* Polygons drawn with precise positions (a) and without (b) since the switch. */
void gpu_geometry_counters(uint64_t* a, uint64_t* b);
void gpu_count_geometry_polygon(int precise);
void gpu_set_perspective_texturing(int on);
int gpu_perspective_texturing_enabled(void);
/* Triangles sent with perspective w since the switch (saturating). */
uint32_t gpu_frame_polygon_count(void);
void gpu_count_perspective_triangle(void);
/* Precise projection runs while perspective texturing, the precise vertex cache,
 * precise nclip or projection correction is on. */
int gpu_precise_projection_wanted(void);
void gpu_update_gte_precision(void);
int gpu_projection_correction_active(void);
void gpu_set_facing_sprites(int on);
int gpu_facing_sprites_enabled(void);
/* The sky sprites' depth: period and step at least 0; returns the step. */
int gpu_set_sky_sprite_depth(int32_t base, int32_t period, int32_t step);
void gpu_sky_sprite_depth(int32_t* base, int32_t* period, int32_t* step);
/* The HUD side bounds of the sky sprites; 1 when left < right. */
int gpu_set_hud_side_bounds(int32_t left, int32_t right);
int gpu_hud_side_bounds(int32_t* left, int32_t* right);
/* The tile-map census geometry of the game description. */
typedef struct GpuTilemapGeometry {
    uint32_t records, buffers, count_address, stride_address;
    int32_t width, layers, record_stride, extra;
} GpuTilemapGeometry;
void gpu_set_tilemap_geometry(uint32_t records, uint32_t buffers, uint32_t count_address, uint32_t stride_address,
                              int32_t width, int32_t layers, int32_t record_stride, int32_t extra);
const GpuTilemapGeometry* gpu_tilemap_geometry(void);
/* The tile-map check: the tile pairs compared between the layers' on-screen buffers and
 * the game's map (0 while the game has no map), the unequal ones in *out_count. */
int gpu_tilemap_census(int* out_count);
void gpu_set_tilemap_fix(int on);
int gpu_tilemap_fix_enabled(void);
void gpu_set_x_stretch(int on);
int gpu_x_stretch_on(void);
double gpu_x_stretch(void);
double gpu_reset_x_stretch(void);
int gpu_set_view_scale(double s);
/* The view's horizontal scale for a wider or narrower field of view: the x stretch factor
 * and the view scale at once (non-finite or non-positive: 1). The reset puts the factor
 * back to 1 with the stretch off and leaves the view scale. */
void gpu_set_x_stretch_factor(double factor);
void gpu_reset_x_stretch_factor(void);
double gpu_view_scale(void);
double gpu_horizon_y(void);
int gpu_set_horizon_y(double y);
void gpu_set_view_pitch(double p);
double gpu_view_pitch(void);
void gpu_update_view_tilt(void);
int gpu_stretch_margin(int margin);
/* Restores pitch, horizon, view scale and stretch (called by gpu_reset). */
void gpu_reset_view_switches(void);

int gpu_frame_is_2d(void);
int gpu_widescreen_engaged(void);
int gpu_widescreen_off(void);
int gpu_widescreen_margin_active(void);
int gpu_native_wide_left(void);
int gpu_native_wide_width(void);
int gpu_nw_flat_backdrop(void);
void gpu_widescreen_status(WidescreenStatus* status);

/* The widescreen UI margin mode the backdrop code reads: -2 adaptive, other negative
 * values whole-row, positive values widen columns, 0 off. A plain setting: resets and
 * state loads keep it. */
void gpu_ws_set_margin_mode(int value);
int ws_backdrop_margin_mode(void);

#ifdef __cplusplus
}
#endif
#endif
