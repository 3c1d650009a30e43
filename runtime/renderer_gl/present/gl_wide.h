/* The wide display targets: up to four pictures wider than VRAM, one per display start
 * x, that the draws reach as a second target while one is current. For renderer_gl
 * and its tests. */
#ifndef MORVELANT_RENDERER_GL_WIDE_H
#define MORVELANT_RENDERER_GL_WIDE_H
#include <epoxy/gl.h>
#include <stdint.h>

#define GL_WIDE_SLOTS 4

void gl_wide_set_width(int width, int margin);
void gl_wide_begin(int display_x);
void gl_wide_end(void);
void gl_wide_fill_rows(int display_x, int y, int h, uint16_t value);
/* The same with the frame's sky record (from gl_sky_query), drawn over the rows. */
struct GlSkyState;
void gl_wide_fill_rows_sky(int display_x, int y, int h, uint16_t value, const GlSkyState* sky);
void gl_wide_fill_bands(int display_x, int y, int h, uint16_t value, int flags);
int gl_wide_dump_full(uint32_t* out, int capacity, int* width_out, int* height_out, int display_x);
/* Rows y .. y + h - 1 (at scale, from row y x scale, at most to the bottom) of the wide
 * target of a display start as 0xFFRRGGBB at the caller's stride; the pixels written. */
int gl_wide_render_display(uint32_t* out, int stride, int display_x, int y, int h);
void gl_wide_targets_free(void);
/* Frame-capture copies (colour, depth and stencil of whole rows from the target of one
 * display start into another's, made when missing; or a rectangle inside one target,
 * colour only, VRAM x placed by the margin); nothing while a mask flag is set. */
void gl_wide_capture_copy_rows(int source_x, int source_y, int dest_x, int dest_y, int rows);
void gl_wide_capture_copy_rect(int start_x, int source_x, int source_y, int dest_x, int dest_y, int w, int h);
/* The framebuffer of a display start x, made in the first free slot; 0 when none. */
GLuint gl_wide_target_get(int display_x);
int gl_wide_slot_of(GLuint framebuffer);
/* The slot already serving a display start x, or -1. */
int gl_wide_slot_for_key(int display_x);
GLuint gl_wide_color_texture(int slot);
/* A slot's target and its multisampled surface (0 when none). */
GLuint gl_wide_framebuffer(int slot);
GLuint gl_wide_msaa_framebuffer(int slot);
/* Rows ready to be read: the fast copy, the multisample resolve and, with `depth_copy`
 * while depth effects are on, the crack-mark pass over them. */
int gl_wide_rows_ready(int slot, int display_x, int first, int count, int depth_copy);
/* Colour, depth and stencil of `count` whole rows from `first` of one framebuffer of the
 * wide size to `to_first` of another; false (framebuffer 0 bound) on an error or a lost
 * context, else both left bound. */
bool gl_wide_blit_rows(GLuint from, GLuint to, int first, int count, int to_first);
/* Bits of the 16-row bands that rows first .. first + count - 1 touch. */
uint32_t gl_wide_bands(int first, int count);
/* The rows a resolve of first .. first + count - 1 covers, clipped to 0..511. */
void gl_wide_clip_rows(int* first, int* count);

/* Multisampling: the requested count (0 or at least 2), the count in force (taken at
 * each frame start: the request within the driver's ceiling, 0 without geometry
 * correction), and the surfaces that stand in for the wide targets while drawn to. */
void gl_renderer_set_multisampling(int samples);
void gl_renderer_set_geometry_correction(int on);
int gl_msaa_samples(void);
void gl_msaa_frame_start(void);

/* The widescreen statistics of one frame for the widescreen debug commands: stretched
 * backdrop batches, mirror draws, and the wide target of the frame's end. */
typedef struct GlWideStats {
    uint64_t backdrop, drawn;
    int current, display_x, width, margin;
} GlWideStats;
/* Takes the frame that ends now as the latched one and starts counting the next. */
void gl_wide_stats_latch(void);
GlWideStats gl_wide_stats_latched(void);
GLuint gl_msaa_surface(GLuint target);
bool gl_msaa_resolve_rows(GLuint target, int first, int count);
bool gl_msaa_resolve_all(void);
void gl_msaa_free_all(void);
int gl_presenter_max_samples(void);

/* The wide target the next draws reach besides VRAM, or 0. */
GLuint gl_wide_draw_target(void);
/* Runs `draw` for every target the next draws reach, each bound with its viewport,
 * scissor and the placement uniforms of `program` (u_xoff, u_xhalf locations). */
void gl_for_each_draw_target(GLint xoff, GLint xhalf, void (*draw)(void* user), void* user);
/* The same with the mirror's draw apart: `mirror` runs with the wide target bound, its
 * pending depth bands cleared and, while a depth consumer is on, the depth test on
 * (function always, writes off). */
void gl_for_each_draw_target_split(GLint xoff, GLint xhalf, void (*canon)(void* user), void (*mirror)(void* user),
                                   void* user);

/* The depth halves of the wide targets. Depth-clear bands (bit n: rows 16n..16n+15 to
 * be cleared before the next drawing) live four slots to the settings record's 128
 * bits; reset bands mark where a layer pass may have left stencil bit 4. */
GLuint gl_wide_depth_texture(int slot);
/* The multisampled surface's depth texture; 0 without one (or with a renderbuffer). */
GLuint gl_wide_msaa_depth_texture(int slot);
void gl_wide_mark_depth_bands(int slot, int first, int count);
void gl_wide_clear_depth_bands(void);
bool gl_wide_reset_bits_in_draw_area(void);
void gl_wide_add_reset_bands(void);
/* The native-width area copied from the VRAM target under the widescreen fast path;
 * true when nothing needed it or the copy went through. */
bool gl_wide_fast_copy(int slot, int display_x);
/* True while a rectangle of x, w covers the displayed width of the current wide target. */
bool gl_wide_spans_display(int x, int w);

#endif
