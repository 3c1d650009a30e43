// Untextured triangles and lines on the scaled VRAM target, batched by primitive, semi
// mode and set-mask.
#include <string.h>

#include "renderer_gl/gl_backend.h"
#include "renderer_gl/gl_cap_cache.h"
#include "renderer_gl/gl_coherency.h"
#include "renderer_gl/gl_depth_passes.h"
#include "renderer_gl/gl_depth_rules.h"
#include "renderer_gl/gl_prim_meta.h"
#include "renderer_gl/gl_passes.h"
#include "renderer_gl/gl_paths.h"
#include "renderer_gl/gl_renderer.h"
#include "renderer_gl/gl_settings.h"
#include "renderer_gl/gl_wide.h"

namespace {

// One vertex: a_pos, a_col (5-bit channels << 3, alpha the set-mask flag),
// a_visual_flags, a_visual_pos (the mirror position), a_camz.
void put_vertex(float* v, int x, int y, uint16_t c, float flags, float mx, float my, float camz) {
    // Each 5-bit channel is shifted up and divided by 255, so a full channel of 31 becomes 248 /
    // 255, about 0.973, and never reaches 1.0.
    v[0] = (float)x;
    v[1] = (float)y;
    v[2] = (float)((c & 31) << 3) / 255.0f;
    v[3] = (float)(((c >> 5) & 31) << 3) / 255.0f;
    v[4] = (float)(((c >> 10) & 31) << 3) / 255.0f;
    v[5] = gl.mask_set ? 1.0f : 0.0f;
    v[6] = flags;
    v[7] = mx;
    v[8] = my;
    v[9] = camz;
}

// Target, blend, stencil and program of a canonical untextured draw.
void begin_draw(int semi, const float* vertices, int count) {
    gl_bind_vram_target(1);
    gl_blend_for_semi(semi);
    gl_stencil_mask_state(gl.mask_set, 0);
    glUseProgram(gl.untextured.program);
    glUniform1f(gl.untextured.visual, 0.0f);
    glBindVertexArray(gl.vao_untextured);
    glBindBuffer(GL_ARRAY_BUFFER, gl.vbo_untextured);
    // The whole buffer store is replaced on each flush, so the batch starts at offset 0 and the
    // draw callbacks can start at vertex 0. `count` is in vertices; GL_UNTEXTURED_FLOATS turns it
    // into floats.
    glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)count * GL_UNTEXTURED_FLOATS * sizeof(float), vertices, GL_STREAM_DRAW);
}

// What the draw callbacks get through their `user` pointer. It lives on the stack of
// draw_everywhere, so the pointer must not be kept past that call.
struct Arrays {
    GLenum primitive;
    int count;
};

void draw_arrays(void* user) {
    const Arrays* a = (const Arrays*)user;
    glDrawArrays(a->primitive, 0, a->count);
}

// Reads gl.batch_semi rather than taking a parameter. This holds because gl_draw_untextured stores
// the new semi mode only after the old batch is flushed.
void draw_mirror(void* user) {
    gl_mirror_untextured_begin(gl.batch_semi);
    // The value 2 skips only the draw; begin and end still run as a pair.
    if (gl_settings.ws_ablate != 2) draw_arrays(user);
    gl_mirror_untextured_end();
}

// The arrays drawn into every target the draws reach.
void draw_everywhere(GLenum primitive, int count) {
    Arrays a{primitive, count};
    // A nonzero target choice is kept. Zero is narrowed to 1 for this batch alone, when no
    // backdrop is on and the batch passes the native-area test, then put back for later draws.
    const int targets = gl.draw_targets;
    if (!targets && !gl_depth.backdrop_on && gl_untextured_in_native_area(count)) gl.draw_targets = 1;
    gl_for_each_draw_target_split(gl.untextured.xoff, gl.untextured.xhalf, draw_arrays, draw_mirror, &a);
    gl.draw_targets = targets;
}

}  // namespace

// The count is cleared before drawing, so a nested flush would return at once instead of drawing
// the same vertices twice.
void gl_flush_untextured_batch(void) {
    if (!gl.batch_count) return;
    const int count = gl.batch_count;
    gl.batch_count = 0;
    begin_draw(gl.batch_semi, gl.batch, count);
    // A line one VRAM pixel wide covers gl.scale pixels on the scaled target.
    if (gl.batch_primitive == GL_LINES) glLineWidth((float)gl.scale);
    draw_everywhere(gl.batch_primitive, count);
    gl_reset_draw_state();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void gl_draw_untextured(GLenum primitive, const int* xs, const int* ys, const uint16_t* colours, int count, int semi) {
    if (!gl.ready || count != (primitive == GL_TRIANGLES ? 3 : 2)) return;
    float mx[3], my[3], camz[3] = {0, 0, 0}, flags = 0.0f;
    // Mirror positions start as the plain ones, so lines and uncorrected triangles carry the same
    // position twice.
    for (int i = 0; i < count; ++i) mx[i] = (float)xs[i], my[i] = (float)ys[i];
    if (primitive == GL_TRIANGLES) {
        const GlMirrorData m = gl_resolve_mirror(xs, ys);
        const bool corrected = m.flags & GL_META_CORRECTED;
        const GlYaw yaw = gl_current_yaw();
        flags = corrected ? 1.0f : 0.0f;
        for (int i = 0; i < 3; ++i) {
            if (corrected) mx[i] = m.x[i], my[i] = m.y[i];
            // The depth takes mx[i] after any correction, so this must follow the line above.
            camz[i] = gl_yaw_scale_depth(yaw, mx[i], m.camz[i], corrected);
        }
    } else {
        gl_prim_meta_drop_geometry();
    }
    // Textured primitives still waiting were submitted earlier and must reach the target before
    // this one.
    gl_flush_textured_batches();
    gl_upload_pending_rects();
    gl_note_gpu_draw_bounds(xs, ys, count, 0);
    // The batch draws with one primitive and semi mode, so a change flushes it before the fields
    // below are overwritten. A batch filled to exactly GL_BATCH_VERTICES still fits.
    if (gl.batch_count && (primitive != gl.batch_primitive || semi != gl.batch_semi ||
                           gl.mask_set != gl.batch_mask_set || gl.batch_count + count > GL_BATCH_VERTICES))
        gl_flush_untextured_batch();
    gl.batch_primitive = primitive;
    gl.batch_semi = semi;
    gl.batch_mask_set = gl.mask_set;
    for (int i = 0; i < count; ++i)
        put_vertex(&gl.batch[(size_t)(gl.batch_count + i) * GL_UNTEXTURED_FLOATS], xs[i], ys[i], colours[i], flags,
                   mx[i], my[i], camz[i]);
    gl.batch_count += count;
}

void gl_draw_flat_tri3(int x0, int y0, uint16_t c0, int x1, int y1, uint16_t c1, int x2, int y2, uint16_t c2,
                       int semi) {
    const int xs[3] = {x0, x1, x2}, ys[3] = {y0, y1, y2};
    const uint16_t cs[3] = {c0, c1, c2};
    gl_draw_untextured(GL_TRIANGLES, xs, ys, cs, 3, semi);
}
