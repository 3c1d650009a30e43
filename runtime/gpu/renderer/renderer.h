/* The current renderer table, renderer selection and the per-slot forwarders (shims)
 * through which the GPU reaches the table. The shims skip empty slots and add the
 * texture-replacement notices that go with VRAM writes and textured draws. */
#ifndef MORVELANT_GPU_RENDERER_H
#define MORVELANT_GPU_RENDERER_H
#include <stdint.h>
#include "gpu/renderer/renderer_ops.h"
#ifdef __cplusplus
extern "C" {
#endif

enum { RENDERER_KIND_SOFTWARE = 0, RENDERER_KIND_OPENGL = 1, RENDERER_KIND_VULKAN = 2 };

/* The software instance ("software"). */
extern const RendererOps sw_renderer_ops;

/* The OpenGL module registers how to reach its table (direct or proxy); until it does,
 * asking for the OpenGL renderer falls back to software. */
typedef const RendererOps* (*renderer_table_provider)(void);
void renderer_set_gl_provider(renderer_table_provider provider);

void gpu_select_renderer(int kind);
int gpu_renderer_kind(void);
void gpu_refresh_renderer(void);
const RendererOps* renderer_current(void);
/* Makes a table current with its kind; the table must outlive its use (tests, hosts). */
void renderer_set_current(const RendererOps* ops, int kind);

/* Texture replacement first, then slot 0, then the cached notice state clears. */
void renderer_init(uint16_t* vram);

/* Forwarders, one per slot. Slots 0-8 and 29-48 are filled in every instance. */
void renderer_set_scale(int scale);
int renderer_scale(void);
void renderer_set_texture_filter(int mode);
int renderer_texture_filter(void);
void renderer_set_semi_transparency(int on, int mode);
void renderer_set_mask(int set_bit, int check_bit);
void renderer_set_texture_window(uint32_t word);
void renderer_set_color(int r, int g, int b, int raw);
void renderer_set_geometry_correction(int on);
void renderer_set_prim_class(int prim_class);
void renderer_set_draw_band(int lo, int hi, int flag);
void renderer_set_sky_map(int rows, int columns, uint32_t steps, int angle, int height,
                          const void* cells, int flag);
void renderer_set_sky_texture(int width, int height, int horizon_row, const void* pixels);
void renderer_set_sprite_depth(float tag);
void renderer_set_sky_period(int ms, int mode);
void renderer_set_vertex_depths(int kind, float d0, float d1, float d2);
void renderer_set_vertex_aux(float a0, float a1, float a2);
void renderer_set_vertex_tags(uint64_t t0, uint64_t t1, uint64_t t2);
void renderer_set_object_plane(float value, float a, float b, float c, float d);
void renderer_set_object_scale(float a, float b);
void renderer_set_object_transform(const float* ten_values, int kind);
/* Eight values widened to ten (the last two 0), kind 0; null forwards nothing. */
void renderer_set_object_transform_8(const float* eight_values);
void renderer_set_object_pose(const float* eight_values);
void renderer_set_object_tilt(float a, float b);
void renderer_set_vertex_positions(const float* nine_values);
void renderer_set_view_tilt(double angle, double period, double centre_x, double centre_y,
                            double focal_x, double focal_y);
void renderer_set_precise_xy(int on, int x0, int y0, int x1, int y1, int x2, int y2);
void renderer_set_perspective_w(int on, float w0, float w1, float w2);
void renderer_set_dither(int on);
void renderer_fill_rect(int x, int y, int w, int h, uint16_t color);
void renderer_copy_rect(int sx, int sy, int dx, int dy, int w, int h);
void renderer_draw_flat_triangle(int x0, int y0, int x1, int y1, int x2, int y2, uint16_t color);
void renderer_draw_shaded_triangle(int x0, int y0, uint16_t c0, int x1, int y1, uint16_t c1, int x2,
                                   int y2, uint16_t c2);
void renderer_draw_textured_triangle(int x0, int y0, int u0, int v0, int x1, int y1, int u1, int v1,
                                     int x2, int y2, int u2, int v2, int clut_x, int clut_y,
                                     int texpage);
void renderer_draw_shaded_textured_triangle(int x0, int y0, int u0, int v0, uint32_t c0, int x1,
                                            int y1, int u1, int v1, uint32_t c1, int x2, int y2,
                                            int u2, int v2, uint32_t c2, int clut_x, int clut_y,
                                            int texpage, int raw);
void renderer_draw_rect(int x, int y, int w, int h, uint16_t color);
void renderer_draw_sprite(int x, int y, int w, int h, int u, int v, int clut_x, int clut_y, int texpage, int flip);
void renderer_draw_sprite_uv(int x, int y, int w, int h, int u0, int v0, int u1, int v1, int clut_x, int clut_y,
                             int texpage, int flip);
void renderer_draw_line(int x0, int y0, int x1, int y1, uint16_t color);
void renderer_draw_shaded_line(int x0, int y0, uint16_t c0, int x1, int y1, uint16_t c1);
int renderer_render_display(uint32_t* out, int stride, int x, int y, int w, int h);
int renderer_render_display_hires(uint32_t* out, int stride, int x, int y, int w, int h);
void renderer_vram_write_pixel(int x, int y, uint16_t value);
uint16_t renderer_vram_read(int x, int y);
void renderer_vram_upload(int x, int y, int w, int h, const uint16_t* src);
void renderer_vram_transfer_out(int x, int y, int w, int h, uint16_t* dst);
void renderer_set_draw_area(int x1, int y1, int x2, int y2);
void renderer_get_draw_area(int* x1, int* y1, int* x2, int* y2);
void renderer_set_draw_offset(int x, int y);
void renderer_set_wide_width(int width, int margin);
void renderer_set_wide_source(int on, int shift, int left_clip, int right_clip);
void renderer_begin_wide_target(int display_x);
void renderer_end_wide_target(void);
void renderer_wide_fill_rows(int display_x, int y, int h, uint16_t value);
void renderer_wide_fill_bands(int display_x, int y, int h, uint16_t value, int flags);
void renderer_capture_copy_rows(int sx, int sy, int dx, int dy, int h);
void renderer_capture_copy_rect(int origin, int sx, int sy, int dx, int dy, int w, int h);
int renderer_render_wide_display(uint32_t* out, int stride, int display_x, int y, int h);
int renderer_wide_dump_full(uint32_t* out, int capacity, int* width_out, int* height_out,
                            int display_x);
void renderer_set_vertex_pairs(int a0, int b0, int a1, int b1, int a2, int b2);
void renderer_note_vram_write(int kind, int x, int y, int w, int h, int sx, int sy);
void renderer_set_transfer_active(int on);
int renderer_has_wide_display(void);
int renderer_has_draw_band(void);

/* CPU-to-VRAM transfers: begin (slot 62 on, rectangle noticed as written) and end
 * (slot 44, upload noticed, slot 62 off). */
void renderer_vram_transfer_begin(int x, int y, int w, int h);
void renderer_vram_upload_end(int x, int y, int w, int h, const uint16_t* src);

/* Notice helpers. The box of a drawn primitive clipped to the draw area (inclusive
 * bounds); 0 when it is empty. */
int renderer_clip_box(int x1, int y1, int x2, int y2, int out[4]);
void renderer_note_drawn_box(int x1, int y1, int x2, int y2);
/* One axis of a sprite's texel range from start s to end e: the range written to
 * lo/hi, 0..255 when it crosses a 256 boundary. */
void renderer_uv_axis_range(int s, int e, int* lo, int* hi);
/* The far end of a sprite's texel range from start s toward e, mirrored about s when
 * the axis is flipped. */
static inline int renderer_flip_end(int s, int e, int flipped) { return flipped ? 2 * s - e : e; }
/* A triangle's texel rectangle {u min, v min, u max, v max}; `perspective` uses the
 * raw minimum and maximum. */
void renderer_triangle_uv_rect(const int xs[3], const int ys[3], const int us[3], const int vs[3],
                               int perspective, int out[4]);

/* Draw-band pieces of a textured polygon. */
typedef struct GpuBandPiece {
    int32_t lo, hi, kind;
} GpuBandPiece;
#define GPU_BAND_MINUS_INF ((int32_t)0xFFF00000)
#define GPU_BAND_PLUS_INF 0x100000
int gpu_polygon_band_pieces(const int32_t xs[3], const int32_t sub_xs[3], int sub_flag,
                            GpuBandPiece out[3]);
/* The piece rule itself, for a packet band lo..hi and the current draw state. */
int gpu_band_pieces_for(int32_t band_lo, int32_t band_hi, int32_t offset_x, int32_t area_x1,
                        int32_t area_x2, const int32_t xs[3], const int32_t sub_xs[3], int sub_flag,
                        int perspective, GpuBandPiece out[3]);

/* The empty Vulkan frame-timing list: "[]" when it fits. */
int vk_perf_list_json(char* buffer, int size, int count);

#ifdef __cplusplus
}
#endif
#endif
