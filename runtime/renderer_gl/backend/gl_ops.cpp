// The direct OpenGL table: its setter slots (each also tells the software twin), the
// drawing slots, the CPU-facing VRAM slots, and the table choice.
#include <algorithm>

#include "gpu/renderer/renderer.h"
#include "gpu/soft/sw_renderer.h"
#include "renderer_gl/enhance/gl_sky_map.h"
#include "renderer_gl/backend/gl_backend.h"
#include "renderer_gl/backend/gl_cap_cache.h"
#include "renderer_gl/backend/gl_coherency.h"
#include "renderer_gl/backend/gl_neighbours.h"
#include "renderer_gl/draw/gl_passes.h"
#include "renderer_gl/backend/gl_paths.h"
#include "renderer_gl/present/gl_present_internal.h"
#include "renderer_gl/draw/gl_prim_meta.h"
#include "renderer_gl/backend/gl_renderer.h"
#include "renderer_gl/backend/gl_settings.h"
#include "renderer_gl/backend/gl_utils.h"
#include "renderer_gl/enhance/gl_sky.h"
#include "renderer_gl/present/gl_wide.h"

// Fills the renderer's operation table with functions working on the one shared state object, gl.
// The basic state setters store their value in gl and pass it to the software renderer, so that it
// can draw until gl.ready is set and can serve CPU reads afterwards. Drawing slots announce the
// command, then take the software or the GL path. Slots that hand pixels to the CPU first call
// gl_sync_cpu_vram, then let the software renderer read. gl_renderer_get_ops decides which table
// the caller gets.
GlBackend gl;

namespace {

int clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

void init(uint16_t* vram) {
    gl.vram = vram;
    sw_renderer_init(vram);
    // A new VRAM buffer (a reset clears it in place): the mirror takes it afresh.
    if (!gl.ready) return;
    // Draws already queued belong before the new contents, which are then queued as one rectangle
    // covering all of VRAM.
    gl_flush_batches();
    gl_note_cpu_upload_rect(0, 0, GL_VRAM_W - 1, GL_VRAM_H - 1);
}

// A live mirror changes scale in place; 9x and above ask for the most the driver allows.
void set_scale(int scale) {
    const int wanted = clamp(scale, 1, gl_renderer_max_scale());
    if (gl.ready)
        gl_set_live_scale(wanted);
    else
        gl.scale_requested = wanted;
    // The software renderer stays at native size whatever scale the mirror has.
    sw_renderer_set_scale(1);
}

// Reports the scale in force, which can differ from the last request, for instance after a failed
// allocation.
int scale() { return gl.scale; }

void set_texture_filter(int mode) {
    // Modes outside 0 to 3 fall back to 0 here, while the software renderer receives the number as
    // given.
    gl.texture_filter = mode >= 0 && mode <= 3 ? mode : 0;
    sw_renderer_set_texture_filter(mode);
}

int texture_filter() { return gl.texture_filter; }

void set_semi_transparency(int on, int mode) {
    gl.semi_on = on != 0;
    // Only the low two bits count, so mode 5 is stored as 1.
    gl.semi_mode = mode & 3;
    sw_renderer_set_semi_transparency(on, mode);
}

}  // namespace

// Stencil bit 0 from the alpha mask bit over the scaled target: the colour goes to the
// copy texture, and the mask-discard program marks the pixels whose mask bit is set.
bool gl_rebuild_mask_stencil() {
    const int w = GL_VRAM_W * gl.scale, h = GL_VRAM_H * gl.scale;
    // A scissor left on would clip both the blit and the clear, leaving stale bits outside it.
    gl_cap_set(GL_SCISSOR_TEST, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, gl.scaled_fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, gl.copy_fbo);
    // The shader cannot sample the texture attached to the framebuffer it draws to, so it reads
    // this copy instead.
    glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, gl.scaled_fbo);
    glViewport(0, 0, w, h);
    // The write mask also limits glClear, so only bit 0 is cleared and the other stencil bits keep
    // their values.
    glStencilMask(1);
    glClearStencil(0);
    glClear(GL_STENCIL_BUFFER_BIT);
    gl_cap_set(GL_BLEND, 0);
    gl_stencil_write_mask_bit(1);
    // Colour writes are off so that the pass changes the stencil alone; fragments the program
    // discards leave the cleared 0.
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glUseProgram(gl.mask_discard);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, gl.copy_tex);
    glUniform1i(gl.mask_discard_src, 0);
    // The draw reads no vertex attributes, but a core profile still needs a vertex array bound.
    glBindVertexArray(gl.vao_empty);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl_reset_draw_state();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return gl_check_error_context_lost();
}

namespace {

// The order is flush, bring the stencil up to date, then change the state. The stencil work is
// needed only when the check goes from off to on.
void set_mask(int set_bit, int check_bit) {
    // Batched primitives take the mask check in force when they are drawn.
    if ((check_bit != 0) != (gl.mask_check != 0)) gl_flush_batches();
    if (check_bit && !gl.mask_check) {
        // Waiting CPU writes bring mask bits of their own, so they go in before any draw tests the
        // stencil, and while gl.mask_check is still 0.
        gl_upload_pending_rects();
        // A stencil still in step is kept, so switching the check off and on again does not by
        // itself cost a rebuild.
        if (gl.ready && !gl.stencil_in_step) {
            ++gl.stencil_rebuilds;
            gl.stencil_in_step = gl_rebuild_mask_stencil();
        }
    }
    gl.mask_set = set_bit != 0;
    gl.mask_check = check_bit != 0;
    sw_renderer_set_mask(set_bit, check_bit);
}

// Four 5-bit fields from the low end: mask x, mask y, offset x, offset y. The word 0x20443 gives
// 3, 2, 1 and 4.
void set_texture_window(uint32_t word) {
    gl.window_mask_x = (int)(word & 0x1F);
    gl.window_mask_y = (int)((word >> 5) & 0x1F);
    gl.window_offset_x = (int)((word >> 10) & 0x1F);
    gl.window_offset_y = (int)((word >> 15) & 0x1F);
    sw_renderer_set_texture_window(word);
}

void set_color(int r, int g, int b, int raw) {
    gl.color_r = r;
    gl.color_g = g;
    gl.color_b = b;
    gl.color_raw = raw != 0;
    sw_renderer_set_color(r, g, b, raw);
}

void fill_rect(int x, int y, int w, int h, uint16_t colour) {
    if (gl.ready)
        gl_fill_rect(x, y, w, h, colour);
    else
        sw_renderer_fill_rect(x, y, w, h, colour);
}

void copy_rect(int sx, int sy, int dx, int dy, int w, int h) {
    if (gl.ready)
        gl_copy_rect(sx, sy, dx, dy, w, h);
    else
        sw_renderer_copy_rect(sx, sy, dx, dy, w, h);
}

// A flat triangle is a shaded one with the same colour at all three corners. The command is
// announced before the ready test, so the software path is counted in too.
void draw_flat_triangle(int x0, int y0, int x1, int y1, int x2, int y2, uint16_t c) {
    gl_command_run(GL_OP_DRAW);
    if (!gl.ready) return sw_renderer_draw_flat_triangle(x0, y0, x1, y1, x2, y2, c);
    gl_draw_flat_tri3(x0, y0, c, x1, y1, c, x2, y2, c, gl_semi_arg());
}

void draw_shaded_triangle(int x0, int y0, uint16_t c0, int x1, int y1, uint16_t c1, int x2, int y2, uint16_t c2) {
    gl_command_run(GL_OP_DRAW);
    if (!gl.ready) return sw_renderer_draw_shaded_triangle(x0, y0, c0, x1, y1, c1, x2, y2, c2);
    gl_draw_flat_tri3(x0, y0, c0, x1, y1, c1, x2, y2, c2, gl_semi_arg());
}

// Split along the diagonal from top right to bottom left. With x 10, y 20, w 4, h 2 the triangles
// are (10,20) (14,20) (10,22) and (14,20) (10,22) (14,22).
void flat_rect(int x, int y, int w, int h, uint16_t c, int semi) {
    gl_draw_flat_tri3(x, y, c, x + w, y, c, x, y + h, c, semi);
    gl_draw_flat_tri3(x + w, y, c, x, y + h, c, x + w, y + h, c, semi);
}

void draw_rect(int x, int y, int w, int h, uint16_t c) {
    gl_command_run(GL_OP_DRAW);
    if (!gl.ready) return sw_renderer_draw_rect(x, y, w, h, c);
    // Runs ahead of the size test, so even an empty rectangle drops the geometry data.
    gl_prim_meta_drop_geometry();
    if (w <= 0 || h <= 0) return;
    const int semi = gl_semi_arg();
    if (!gl_wide_spans_display(x, w)) return flat_rect(x, y, w, h, c, semi);
    // Across the whole wide picture: VRAM takes the rectangle, the wide target its rows.
    gl_flush_batches();
    // Value 1 draws to VRAM alone, 2 to the wide target alone, and 0 restores the usual routing.
    // Each change sits between flushes, because a queued primitive would otherwise be drawn under
    // the wrong setting.
    gl.draw_targets = 1;
    flat_rect(x, y, w, h, c, semi);
    gl_flush_batches();
    gl.draw_targets = 2;
    // With the display at 320, a margin of 53 and a shift of 8, the rectangle starts at 259 and
    // runs for the full wide width.
    const int left = gl.wide_display_x - gl.wide_margin - gl.wide_shift;
    flat_rect(left, y, gl.wide_width, h, c, semi);
    gl_flush_batches();
    gl.draw_targets = 0;
}

void draw_line(int x0, int y0, int x1, int y1, uint16_t c) {
    gl_command_run(GL_OP_DRAW);
    if (!gl.ready) return sw_renderer_draw_line(x0, y0, x1, y1, c);
    const int xs[2] = {x0, x1}, ys[2] = {y0, y1};
    const uint16_t cs[2] = {c, c};
    gl_draw_untextured(GL_LINES, xs, ys, cs, 2, gl_semi_arg());
}

void draw_shaded_line(int x0, int y0, uint16_t c0, int x1, int y1, uint16_t c1) {
    gl_command_run(GL_OP_DRAW);
    if (!gl.ready) return sw_renderer_draw_shaded_line(x0, y0, c0, x1, y1, c1);
    const int xs[2] = {x0, x1}, ys[2] = {y0, y1};
    const uint16_t cs[2] = {c0, c1};
    gl_draw_untextured(GL_LINES, xs, ys, cs, 2, gl_semi_arg());
}

// The lowest byte is the first component, so 0xFF80 gives about 0.502, 1.0 and 0.0. Bits above 23
// are ignored.
void colours_of(uint32_t c, float* out) {
    for (int i = 0; i < 3; ++i) out[i] = (float)((c >> (8 * i)) & 0xFF) / 255.0f;
}

void draw_textured_triangle(int x0, int y0, int u0, int v0, int x1, int y1, int u1, int v1, int x2, int y2, int u2,
                            int v2, int clut_x, int clut_y, int texpage) {
    gl_command_run(GL_OP_DRAW);
    if (!gl.ready)
        return sw_renderer_draw_textured_triangle(x0, y0, u0, v0, x1, y1, u1, v1, x2, y2, u2, v2, clut_x, clut_y,
                                                  texpage);
    const int xs[3] = {x0, x1, x2}, ys[3] = {y0, y1, y2}, us[3] = {u0, u1, u2}, vs[3] = {v0, v1, v2};
    // The components are joined by plain shifts, so each must lie in 0 to 255 or it would spill
    // into its neighbour.
    const uint32_t c = (uint32_t)gl.color_r | (uint32_t)gl.color_g << 8 | (uint32_t)gl.color_b << 16;
    float colours[9];
    for (int i = 0; i < 3; ++i) colours_of(c, &colours[3 * i]);
    gl_draw_textured_triangle(xs, ys, us, vs, colours, (uint32_t)texpage, clut_x, clut_y, gl.color_raw,
                              gl_semi_arg(), nullptr);
}

// Colours and the raw flag come from the arguments; the values stored by set_color play no part in
// the GL path.
void draw_shaded_textured_triangle(int x0, int y0, int u0, int v0, uint32_t c0, int x1, int y1, int u1, int v1,
                                   uint32_t c1, int x2, int y2, int u2, int v2, uint32_t c2, int clut_x, int clut_y,
                                   int texpage, int raw) {
    gl_command_run(GL_OP_DRAW);
    if (!gl.ready)
        return sw_renderer_draw_shaded_textured_triangle(x0, y0, u0, v0, c0, x1, y1, u1, v1, c1, x2, y2, u2, v2, c2,
                                                         clut_x, clut_y, texpage, raw);
    const int xs[3] = {x0, x1, x2}, ys[3] = {y0, y1, y2}, us[3] = {u0, u1, u2}, vs[3] = {v0, v1, v2};
    float colours[9];
    colours_of(c0, &colours[0]);
    colours_of(c1, &colours[3]);
    colours_of(c2, &colours[6]);
    gl_draw_textured_triangle(xs, ys, us, vs, colours, (uint32_t)texpage, clut_x, clut_y, raw, gl_semi_arg(),
                              nullptr);
}

void draw_sprite(int x, int y, int w, int h, int u, int v, int clut_x, int clut_y, int texpage, int flip) {
    gl_command_run(GL_OP_DRAW);
    if (!gl.ready) return sw_renderer_draw_sprite(x, y, w, h, u, v, clut_x, clut_y, texpage, flip);
    // One texel per pixel, with the far edge exclusive: u 32 and w 16 end at 48.
    gl_draw_textured_rect(x, y, w, h, u, v, u + w, v + h, clut_x, clut_y, (uint32_t)texpage, gl_semi_arg(), flip);
}

void draw_sprite_uv(int x, int y, int w, int h, int u0, int v0, int u1, int v1, int clut_x, int clut_y, int texpage,
                    int flip) {
    gl_command_run(GL_OP_DRAW);
    if (!gl.ready) return sw_renderer_draw_sprite_uv(x, y, w, h, u0, v0, u1, v1, clut_x, clut_y, texpage, flip);
    // Both texture corners come from the caller, so the sprite may be stretched or shrunk.
    gl_draw_textured_rect(x, y, w, h, u0, v0, u1, v1, clut_x, clut_y, (uint32_t)texpage, gl_semi_arg(), flip);
}

int render_display(uint32_t* out, int stride, int x, int y, int w, int h) {
    // Without the readback the software renderer would show VRAM as it was before the latest GL
    // drawing. The call returns at once when the mirror is not ahead.
    gl_sync_cpu_vram();
    return sw_renderer_render_display(out, stride, x, y, w, h);
}

int render_display_hires(uint32_t* out, int stride, int x, int y, int w, int h) {
    gl_sync_cpu_vram();
    return sw_renderer_render_display_hires(out, stride, x, y, w, h);
}

uint16_t vram_read(int x, int y) {
    gl_sync_cpu_vram();
    return sw_renderer_vram_read(x, y);
}

void vram_transfer_out(int x, int y, int w, int h, uint16_t* dst) {
    gl_sync_cpu_vram();
    sw_renderer_vram_transfer_out(x, y, w, h, dst);
}

void set_draw_area(int x1, int y1, int x2, int y2) {
    // Queued primitives were issued under the old area, so they are drawn before it changes. The
    // offset setter flushes for the same reason.
    gl_flush_batches();
    gl.area_x1 = x1;
    gl.area_y1 = y1;
    gl.area_x2 = x2;
    gl.area_y2 = y2;
    sw_renderer_set_draw_area(x1, y1, x2, y2);
}

void set_draw_offset(int x, int y) {
    gl_flush_batches();
    gl.offset_x = x;
    gl.offset_y = y;
    sw_renderer_set_draw_offset(x, y);
}

// The wide slots: the software twin's until the mirror exists, then the wide targets.
void set_wide_width(int width, int margin) {
    if (!gl.ready) return sw_renderer_set_wide_width(width, margin);
    gl_wide_set_width(width, margin);
}
void begin_wide_target(int display_x) {
    if (!gl.ready) return sw_renderer_begin_wide_target(display_x);
    gl_wide_begin(display_x);
}
void end_wide_target() {
    if (!gl.ready) return sw_renderer_end_wide_target();
    gl_wide_end();
}
void wide_fill_rows(int display_x, int y, int h, uint16_t value) {
    if (!gl.ready) return sw_renderer_wide_fill_rows(display_x, y, h, value);
    // The game layer answers the sky of the fill's colour word, height and row.
    GlSkyState sky;
    // A fresh GlSkyState starts with word -1, meaning no sky, and it is handed on whether or not
    // the query fills it.
    gl_sky_query(&sky, value, h, y);
    gl_wide_fill_rows_sky(display_x, y, h, value, &sky);
}
void wide_fill_bands(int display_x, int y, int h, uint16_t value, int flags) {
    if (!gl.ready) return sw_renderer_wide_fill_bands(display_x, y, h, value, flags);
    gl_wide_fill_bands(display_x, y, h, value, flags);
}
void set_wide_source(int on, int shift, int left_clip, int right_clip) {
    if (!gl.ready) return sw_renderer_set_wide_source(on, shift, left_clip, right_clip);
    gl_flush_batches();
    // Switching the source off also zeroes its numbers, so that an old shift cannot move the left
    // edge computed in draw_rect.
    if (!on) shift = left_clip = right_clip = 0;
    gl.wide_source_on = on != 0;
    gl.wide_shift = shift;
    gl.wide_left_clip = left_clip;
    gl.wide_right_clip = right_clip;
}
void wide_copy(int a, int b, int c, int d, int e, int f, int g, int h, int i, int j, int k, int l) {
    if (!gl.ready) sw_renderer_wide_copy(a, b, c, d, e, f, g, h, i, j, k, l);
}
int render_wide_display(uint32_t* out, int stride, int display_x, int y, int h) {
    if (!gl.ready) return sw_renderer_render_wide_display(out, stride, display_x, y, h);
    return gl_wide_render_display(out, stride, display_x, y, h);
}
int wide_dump_full(uint32_t* out, int capacity, int* width_out, int* height_out, int display_x) {
    if (!gl.ready) return sw_renderer_wide_dump_full(out, capacity, width_out, height_out, display_x);
    return gl_wide_dump_full(out, capacity, width_out, height_out, display_x);
}

}  // namespace

extern "C" {

// C++ requires designated initialisers in the order the members are declared, so a new slot goes
// where RendererOps has it. Null entries have no implementation here, and a caller must test them
// before calling. The draw area is read from the software renderer, which set_draw_area keeps up
// to date.
constexpr RendererOps gl_direct_ops = {
    .name = "opengl",
    .init = init,
    .set_scale = set_scale,
    .scale = scale,
    .set_texture_filter = set_texture_filter,
    .texture_filter = texture_filter,
    .set_semi_transparency = set_semi_transparency,
    .set_mask = set_mask,
    .set_texture_window = set_texture_window,
    .set_color = set_color,
    .set_geometry_correction = gl_slot_set_geometry_correction,
    .set_prim_class = gl_slot_set_prim_class,
    .set_draw_band = gl_slot_set_draw_band,
    .set_sky_map = gl_set_sky_map,
    .set_sky_texture = gl_set_sky_texture,
    .set_sprite_depth = gl_slot_set_sprite_depth,
    .set_sky_period = gl_set_sky_period,
    .set_vertex_depths = gl_slot_set_vertex_depths,
    .set_vertex_aux = gl_slot_set_vertex_aux,
    .set_vertex_tags = gl_slot_set_vertex_tags,
    .set_object_plane = gl_slot_set_object_plane,
    .set_object_scale = gl_slot_set_object_scale,
    .set_object_transform = gl_slot_set_object_transform,
    .set_object_pose = gl_slot_set_object_pose,
    .set_object_tilt = gl_slot_set_object_tilt,
    .set_vertex_positions = gl_slot_set_vertex_positions,
    .set_view_tilt = gl_slot_set_view_tilt,
    .set_precise_xy = gl_slot_set_precise_xy,
    .set_perspective_w = gl_slot_set_perspective_w,
    .set_dither = nullptr,
    .fill_rect = fill_rect,
    .copy_rect = copy_rect,
    .draw_flat_triangle = draw_flat_triangle,
    .draw_shaded_triangle = draw_shaded_triangle,
    .draw_textured_triangle = draw_textured_triangle,
    .draw_shaded_textured_triangle = draw_shaded_textured_triangle,
    .draw_rect = draw_rect,
    .draw_sprite = draw_sprite,
    .draw_sprite_uv = draw_sprite_uv,
    .draw_line = draw_line,
    .draw_shaded_line = draw_shaded_line,
    .render_display = render_display,
    .render_display_hires = render_display_hires,
    .vram_write_pixel = gl_vram_write_pixel,
    .vram_read = vram_read,
    .vram_upload = gl_vram_upload,
    .vram_transfer_out = vram_transfer_out,
    .set_draw_area = set_draw_area,
    .get_draw_area = sw_renderer_get_draw_area,
    .set_draw_offset = set_draw_offset,
    .set_wide_width = set_wide_width,
    .set_wide_source = set_wide_source,
    .begin_wide_target = begin_wide_target,
    .end_wide_target = end_wide_target,
    .wide_fill_rows = wide_fill_rows,
    .wide_fill_bands = wide_fill_bands,
    .capture_copy_rows = gl_wide_capture_copy_rows,
    .capture_copy_rect = gl_wide_capture_copy_rect,
    .render_wide_display = render_wide_display,
    .wide_dump_full = wide_dump_full,
    .set_vertex_pairs = gl_slot_set_vertex_pairs,
    .reserved_60 = nullptr,
    .note_vram_write = nullptr,
    .set_transfer_active = nullptr,
    .wide_copy = wide_copy,
};

// Chosen afresh on each call. The fallback test comes first, so after a failed context the
// software table wins even if the render thread is active.
const RendererOps* gl_renderer_get_ops(void) {
    // After a failed context the software table draws.
    if (gl_presenter.fell_back) return &sw_renderer_ops;
    return render_thread_active() ? &gl_thread_ops : &gl_direct_ops;
}

// Registers the function rather than a table, so the choice is made when the renderer asks.
void gl_renderer_register(void) { renderer_set_gl_provider(gl_renderer_get_ops); }

int ddgi_submit_level(const void* faces, int count) { return ddgi_level_submit(faces, count, 0); }

// Shares one submit path with ddgi_submit_level and differs only in the final flag, here 1.
int ddgi_submit_level_materials(const void* faces, int count) { return ddgi_level_submit(faces, count, 1); }

}  // extern "C"
