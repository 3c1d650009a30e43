/* The software renderer: draws straight into the GPU's VRAM, into a scaled copy of it
 * at an internal scale above 1, and into up to four side-extended wide buffers. Its
 * table is sw_renderer_ops (gpu/renderer.h). */
#ifndef MORVELANT_GPU_SW_RENDERER_H
#define MORVELANT_GPU_SW_RENDERER_H
#include <stdint.h>
#ifdef __cplusplus
extern "C" {
#endif

/* Offers the software renderer as plain C calls, where setters store state that later drawing
   calls read, so a setting must be made before the primitive it is meant for. The VRAM pointer
   given at init is kept, not copied, and has to stay valid while the renderer uses it. Pixels are
   5:5:5 with red in the low bits and bit 15 as the mask bit. */
void sw_renderer_init(uint16_t* vram);
/* Points the renderer at another VRAM buffer and changes nothing else. */
void sw_renderer_set_vram(uint16_t* vram);
/* Accepts 1 to 8 and clamps the rest. Pointers obtained earlier from sw_renderer_scaled_vram
   become invalid, since the old copy is freed. */
void sw_renderer_set_scale(int scale);
/* The scale in effect, which is 1 if the scaled copy could not be allocated. */
int sw_renderer_scale(void);
void sw_renderer_set_texture_filter(int mode);
/* Returns 0 or 1, whatever non-zero mode was set. */
int sw_renderer_texture_filter(void);
void sw_renderer_set_semi_transparency(int on, int mode);
void sw_renderer_set_mask(int set_bit, int check_bit);
void sw_renderer_set_texture_window(uint32_t word);
void sw_renderer_set_color(int r, int g, int b, int raw);
/* Vertex positions in native pixels with 16 fraction bits, used for the next triangle on the
   scaled and wide targets only. At scale 2, 0x18000 (1.5) lands on 3. */
void sw_renderer_set_precise_xy(int on, int x0, int y0, int x1, int y1, int x2, int y2);
void sw_renderer_fill_rect(int x, int y, int w, int h, uint16_t color);
/* Works row by row from the top, honouring the mask settings. */
void sw_renderer_copy_rect(int sx, int sy, int dx, int dy, int w, int h);
void sw_renderer_draw_flat_triangle(int x0, int y0, int x1, int y1, int x2, int y2, uint16_t color);
void sw_renderer_draw_shaded_triangle(int x0, int y0, uint16_t c0, int x1, int y1, uint16_t c1,
                                      int x2, int y2, uint16_t c2);
/* Vertices on one line draw nothing. The colour comes from sw_renderer_set_color. */
void sw_renderer_draw_textured_triangle(int x0, int y0, int u0, int v0, int x1, int y1, int u1,
                                        int v1, int x2, int y2, int u2, int v2, int clut_x,
                                        int clut_y, int texpage);
/* Vertex colours hold red in the lowest byte, then green, then blue. They and the raw argument
   replace the values from sw_renderer_set_color. */
void sw_renderer_draw_shaded_textured_triangle(int x0, int y0, int u0, int v0, uint32_t c0, int x1,
                                               int y1, int u1, int v1, uint32_t c1, int x2, int y2,
                                               int u2, int v2, uint32_t c2, int clut_x, int clut_y,
                                               int texpage, int raw);
void sw_renderer_draw_rect(int x, int y, int w, int h, uint16_t color);
void sw_renderer_draw_sprite(int x, int y, int w, int h, int u, int v, int clut_x, int clut_y, int texpage, int flip);
void sw_renderer_draw_sprite_uv(int x, int y, int w, int h, int u0, int v0, int u1, int v1, int clut_x, int clut_y,
                                int texpage, int flip);
void sw_renderer_draw_line(int x0, int y0, int x1, int y1, uint16_t color);
void sw_renderer_draw_shaded_line(int x0, int y0, uint16_t c0, int x1, int y1, uint16_t c1);
int sw_renderer_render_display(uint32_t* out, int stride, int x, int y, int w, int h);
/* The output must have room for w * scale by h * scale pixels; the stride is in bytes. Returns the
   number of pixels written. */
int sw_renderer_render_display_hires(uint32_t* out, int stride, int x, int y, int w, int h);
void sw_renderer_vram_write_pixel(int x, int y, uint16_t value);
uint16_t sw_renderer_vram_read(int x, int y);
void sw_renderer_vram_upload(int x, int y, int w, int h, const uint16_t* src);
void sw_renderer_vram_transfer_out(int x, int y, int w, int h, uint16_t* dst);
void sw_renderer_set_draw_area(int x1, int y1, int x2, int y2);
/* Null pointers are skipped; the values are the clamped ones. */
void sw_renderer_get_draw_area(int* x1, int* y1, int* x2, int* y2);
void sw_renderer_set_draw_offset(int x, int y);
void sw_renderer_set_wide_width(int width, int margin);
void sw_renderer_set_wide_source(int on, int shift, int left_clip, int right_clip);
void sw_renderer_begin_wide_target(int display_x);
void sw_renderer_end_wide_target(void);
void sw_renderer_wide_fill_rows(int display_x, int y, int h, uint16_t value);
void sw_renderer_wide_fill_bands(int display_x, int y, int h, uint16_t value, int flags);
int sw_renderer_render_wide_display(uint32_t* out, int stride, int display_x, int y, int h);
int sw_renderer_wide_dump_full(uint32_t* out, int capacity, int* width_out, int* height_out,
                               int display_x);
void sw_renderer_wide_copy(int a, int b, int c, int d, int e, int f, int g, int h, int i, int j,
                           int k, int l);

/* The scaled copy (null at scale 1) and the wide buffer of a display start x (null when
 * none), for inspection. */
const uint16_t* sw_renderer_scaled_vram(void);
const uint16_t* sw_renderer_wide_buffer(int display_x);

/* 0xFF000000 | R8 << 16 | G8 << 8 | B8 of a 5:5:5 pixel. */
uint32_t sw_pixel_argb(uint16_t pixel);

#ifdef __cplusplus
}
#endif
#endif
