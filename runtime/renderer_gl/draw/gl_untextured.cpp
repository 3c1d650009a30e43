// Untextured triangles and lines on the scaled VRAM target, batched by primitive, semi
// mode and set-mask.
#include <string.h>

#include "gpu/renderer/backdrop_settings.h"
#include "renderer_gl/backend/gl_backend.h"
#include "renderer_gl/backend/gl_cap_cache.h"
#include "renderer_gl/backend/gl_coherency.h"
#include "renderer_gl/enhance/gl_depth_passes.h"
#include "renderer_gl/enhance/gl_depth_rules.h"
#include "renderer_gl/interp/interp_records.h"
#include "renderer_gl/draw/gl_draw_lists.h"
#include "renderer_gl/draw/gl_prim_meta.h"
#include "renderer_gl/draw/gl_passes.h"
#include "renderer_gl/backend/gl_paths.h"
#include "renderer_gl/backend/gl_renderer.h"
#include "renderer_gl/backend/gl_settings.h"
#include "renderer_gl/draw/gl_split.h"
#include "renderer_gl/present/gl_wide.h"

namespace {

// One vertex: a_pos, a_col (5-bit channels << 3, alpha the set-mask flag),
// a_visual_flags, a_visual_pos (the mirror position), a_camz.
struct Vert {
    // The colour is already scaled to 0..1 here. The set-mask flag is no member: put_vertex takes
    // it from gl.mask_set when the vertex is queued.
    float x, y, rgb[3], mx, my, camz;
};

// Fills floats 0 to 9 of one vertex. The order is that of the attributes listed above and has to
// match what the vertex array reads.
void put_vertex(float* v, const Vert& c, float flags) {
    v[0] = c.x;
    v[1] = c.y;
    for (int k = 0; k < 3; ++k) v[2 + k] = c.rgb[k];
    v[5] = gl.mask_set ? 1.0f : 0.0f;
    v[6] = flags;
    v[7] = c.mx;
    v[8] = c.my;
    v[9] = c.camz;
}

// Red sits in the low five bits, then green, then blue. A full channel of 31 becomes 248, or 248 /
// 255 = 0.973, and not 1.0, because the low three bits stay empty as in a 5-bit colour shifted up.
Vert corner(int x, int y, uint16_t c, float mx, float my, float camz) {
    return Vert{(float)x, (float)y,
                {(float)((c & 31) << 3) / 255.0f, (float)(((c >> 5) & 31) << 3) / 255.0f,
                 (float)(((c >> 10) & 31) << 3) / 255.0f},
                mx, my, camz};
}

// A triangle's vertices as the view's yaw parts it: the corners, emptied in the mirror
// when a fan draws it there, and the fan's with interpolated colours and depths.
int split_vertices(const GlMirrorData& m, const Vert* c, Vert* out, uint64_t* tags) {
    // The caller's out and tags arrays need room for 12 entries, the same bound as sv.
    const GlSplit split = gl_split_triangle(m, false);
    GlSplitVertex sv[12];
    const int n = gl_split_vertices(split, gl.wide_current >= 0, sv);
    // The corner colours laid out flat, three channels per corner, as gl_split_attributes takes
    // them.
    const float rgb[9] = {c[0].rgb[0], c[0].rgb[1], c[0].rgb[2], c[1].rgb[0], c[1].rgb[1],
                          c[1].rgb[2], c[2].rgb[0], c[2].rgb[1], c[2].rgb[2]};
    const GlYaw yaw = gl_current_yaw();
    for (int k = 0; k < n; ++k) {
        const GlSplitVertex& s = sv[k];
        Vert& v = out[k];
        tags[k] = gl_split_tag(s, m.tags);
        // When gl_split_place has settled the vertex from the corners, nothing is left to
        // interpolate.
        if (gl_split_place(s, c, v)) continue;
        gl_split_attributes(rgb, 3, 3, nullptr, s.b, v.rgb);
        // The depth is interpolated from m.camz, not from c[].camz: the corners' values have
        // already been scaled for the yaw, and using them would scale twice.
        v.camz = gl_yaw_scale_depth(yaw, s.mx, gl_split_depth(m.camz, s.b), 1);
    }
    return n;
}

// Target, blend, stencil and program of a canonical untextured draw.
void begin_draw(int semi, const float* vertices, int count) {
    // The waiting lists hold canonical draws of earlier batches. They go out first, or they would
    // land on top of this one.
    gl_deferred_lists_flush();
    gl_bind_vram_target(1);
    gl_blend_for_semi(semi);
    gl_stencil_mask_state(gl.mask_set, 0);
    glUseProgram(gl.untextured.program);
    glUniform1f(gl.untextured.visual, 0.0f);
    glBindVertexArray(gl.vao_untextured);
    glBindBuffer(GL_ARRAY_BUFFER, gl.vbo_untextured);
    glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)count * GL_UNTEXTURED_FLOATS * sizeof(float), vertices, GL_STREAM_DRAW);
}

struct Arrays {
    GLenum primitive;
    int count;
};

void draw_arrays(void* user) {
    const Arrays* a = (const Arrays*)user;
    glDrawArrays(a->primitive, 0, a->count);
}

// The begin and end calls run even when the ablation setting 2 leaves the draw itself out, so the
// uniforms and the depth mask come back the same either way.
void draw_mirror(void* user) {
    gl_mirror_untextured_begin(gl.batch_semi);
    if (gl_settings.ws_ablate != 2) draw_arrays(user);
    gl_mirror_untextured_end();
}

// The arrays drawn into every target the draws reach.
void draw_everywhere(GLenum primitive, int count) {
    Arrays a{primitive, count};
    const int targets = gl.draw_targets;
    // If nothing has narrowed the targets, the backdrop setting is off and the whole batch lies in
    // the native area, the canonical target alone is drawn. The old value returns after the draw.
    if (!targets && !backdrop_settings_now().on && gl_untextured_in_native_area(count)) gl.draw_targets = 1;
    gl_for_each_draw_target_split(gl.untextured.xoff, gl.untextured.xhalf, draw_arrays, draw_mirror, &a);
    gl.draw_targets = targets;
}

}  // namespace

// Draws what gl_draw_untextured has gathered, recording it for interpolation first. The batch's
// own primitive and semi mode are used, since the caller may already be preparing a primitive of
// another kind.
void gl_flush_untextured_batch(void) {
    if (!gl.batch_count) return;
    const int count = gl.batch_count;
    gl.batch_count = 0;
    interp_frame_record_draw(gl.batch, gl.batch_tags, nullptr, count, 0, gl.batch_primitive == GL_TRIANGLES ? 4 : 1,
                             gl.batch_semi, gl.batch_mask_set, 0, nullptr, 0, 0);
    begin_draw(gl.batch_semi, gl.batch, count);
    // A line one console pixel wide covers gl.scale target pixels: at scale 4 it is drawn 4 wide.
    if (gl.batch_primitive == GL_LINES) glLineWidth((float)gl.scale);
    draw_everywhere(gl.batch_primitive, count);
    gl_reset_draw_state();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Mode 3 adds the console's quarter of each channel, cut to whole steps: with the low
// two bits gone the blend's 0.25 lands on a step, so stacked layers add what the
// console adds.
namespace {
// For example 31 becomes 28: as 28 << 3 = 224, a quarter is 56, exactly 7 steps of 8, where 248
// would give 62, between two steps. Bit 15 is kept.
uint16_t quarter_steps(uint16_t c) { return (uint16_t)(c & ~((3u << 10) | (3u << 5) | 3u)); }
}  // namespace

// Queues one triangle or line for gl_flush_untextured_batch. A count that does not fit the
// primitive, three for triangles and two otherwise, is dropped without a message, as is everything
// before gl.ready is set.
void gl_draw_untextured(GLenum primitive, const int* xs, const int* ys, const uint16_t* given, int count, int semi) {
    if (!gl.ready || count != (primitive == GL_TRIANGLES ? 3 : 2)) return;
    uint16_t colours[3];
    for (int i = 0; i < count; ++i) colours[i] = semi == 3 ? quarter_steps(given[i]) : given[i];
    // A triangle may grow to as many as 12 vertices when the yaw splits it; c keeps its three
    // corners.
    Vert c[3], verts[12];
    uint64_t tags[12] = {};
    float flags = 0.0f;
    int n = count;
    if (primitive == GL_TRIANGLES) {
        const GlMirrorData m = gl_resolve_mirror(xs, ys);
        const int corrected = m.flags & GL_META_CORRECTED;
        const GlYaw yaw = gl_current_yaw();
        flags = corrected ? 1.0f : 0.0f;
        for (int i = 0; i < 3; ++i) {
            // Without corrected geometry the mirror position is the console's own integer
            // position.
            const float mx = corrected ? m.x[i] : (float)xs[i], my = corrected ? m.y[i] : (float)ys[i];
            c[i] = corner(xs[i], ys[i], colours[i], mx, my, gl_yaw_scale_depth(yaw, mx, m.camz[i], corrected));
        }
        n = split_vertices(m, c, verts, tags);
    } else {
        // A line has no corrected geometry: it keeps its console position in the mirror, with
        // depth 0 and flags 0.
        gl_prim_meta_drop_geometry();
        for (int i = 0; i < count; ++i)
            verts[i] = corner(xs[i], ys[i], colours[i], (float)xs[i], (float)ys[i], 0.0f);
    }
    // Textured primitives and rectangles queued earlier must reach the target before this one,
    // because later draws cover earlier ones.
    gl_flush_textured_batches();
    gl_upload_pending_rects();
    gl_note_gpu_draw_bounds(xs, ys, count, 0);
    // All vertices of a batch share one primitive, semi mode and set-mask value. The check counts
    // all n vertices, so a split triangle is never spread over two batches.
    if (gl.batch_count && (primitive != gl.batch_primitive || semi != gl.batch_semi ||
                           gl.mask_set != gl.batch_mask_set || gl.batch_count + n > GL_BATCH_VERTICES))
        gl_flush_untextured_batch();
    // Stored after the flush, which still needs the previous batch's values.
    gl.batch_primitive = primitive;
    gl.batch_semi = semi;
    gl.batch_mask_set = gl.mask_set;
    for (int i = 0; i < n; ++i)
        put_vertex(&gl.batch[(size_t)(gl.batch_count + i) * GL_UNTEXTURED_FLOATS], verts[i], flags);
    // Tags run parallel to the vertices, one each; those of a line stay zero.
    memcpy(&gl.batch_tags[gl.batch_count], tags, (size_t)n * sizeof *tags);
    gl.batch_count += n;
}

void gl_draw_flat_tri3(int x0, int y0, uint16_t c0, int x1, int y1, uint16_t c1, int x2, int y2, uint16_t c2,
                       int semi) {
    const int xs[3] = {x0, x1, x2}, ys[3] = {y0, y1, y2};
    const uint16_t cs[3] = {c0, c1, c2};
    gl_draw_untextured(GL_TRIANGLES, xs, ys, cs, 3, semi);
}
