// The geometry redraw of an in-between picture.
#include "renderer_gl/interp/interp_mesh_render.h"

#include <string.h>

#include <vector>

#include "renderer_gl/backend/gl_backend.h"
#include "renderer_gl/backend/gl_cap_cache.h"
#include "renderer_gl/backend/gl_settings.h"
#include "renderer_gl/backend/gl_utils.h"
#include "renderer_gl/draw/gl_passes.h"
#include "renderer_gl/enhance/gl_depth_copy.h"
#include "renderer_gl/enhance/gl_zones.h"
#include "renderer_gl/interp/interp_frame.h"
#include "renderer_gl/interp/interp_mesh_lerp.h"
#include "renderer_gl/interp/interp_present.h"
#include "renderer_gl/interp/interp_programs.h"
#include "renderer_gl/interp/interp_slots.h"
#include "renderer_gl/present/gl_shown.h"

// Redraws the newest mesh at a fraction between two captures and copies the result into the
// window. For each recorded draw, interp_mesh_draw_interpolate writes moved vertices into a shared
// scratch buffer and interp_mesh_replay_draw uploads and draws them. Departed faces are drawn once
// before the draw that reaches the first valid face and once after all draws, when the scene's
// depth is complete. The replay relies on the framebuffer, viewport, depth state and enabled
// scissor test that clear_target leaves behind, so the clear has to come first. The window is
// touched only after the offscreen picture has been resolved without error.
InterpGeometryTarget interp_geometry_target;
uint64_t interp_mesh_redraws = 0;

namespace {

constexpr float kFar = 0.999999f, kNear = -0.999999f;
// Holds one draw's vertices at a time and only grows.
std::vector<float> scratch;

// Float offsets within one recorded vertex: the second copy of x and y, the depth order and the
// perspective weight. A weight of -1 means the layout has none.
struct Slots {
    int px, py, order, weight;
};
Slots slots_of(int textured) { return textured ? Slots{20, 21, 23, 22} : Slots{7, 8, 9, -1}; }

// Puts all three corners on one point, so the triangle covers no pixels while the draw's vertex
// count stays the same.
void collapse(MeshFace& f) {
    for (int j = 1; j < 3; ++j) f.x[j] = f.x[0], f.y[j] = f.y[0];
}

// One valid face moved to the fraction, written over its three vertices.
// `unknown`: the order of a corner without a positive depth.
void lerp_face(const DrawRecording& m, int k, float fraction, float* v, const Slots& s, float unknown) {
    const MeshFace& now = m.faces[k];
    MeshFace f;
    mesh_face_lerp(&m.previous_faces[k], &now, fraction, &f);
    // A winding that differs from the newest frame's would show the face's back, so it is
    // collapsed instead.
    bool degenerate = (mesh_face_area2(&f) > 0.0) != (mesh_face_area2(&now) > 0.0);
    // A tiny positive weight puts the corner almost in the eye's plane, where its projected place
    // runs far off. Exactly 0 is let through, as it stands for a corner without a weight.
    for (int j = 0; j < 3; ++j) degenerate = degenerate || (f.w[j] != 0.0f && f.w[j] > 0.0f && f.w[j] < 0.02f);
    if (degenerate) collapse(f);
    for (int j = 0; j < 3; ++j) {
        float* c = v + j * RECORD_VERTEX_FLOATS;
        c[0] = c[s.px] = f.x[j];
        c[1] = c[s.py] = f.y[j];
        // A negative recorded weight marks a corner that has none to replace.
        if (s.weight >= 0 && now.weight[j] >= 0.0f) c[s.weight] = f.weight[j];
        float d = now.depth[j];
        if (d > 0.0f) {
            // Depth follows the change in weight: depth 64 with weight 1 now and 1.5 at the
            // fraction becomes 96, an order of about 0.67. A missing weight counts as 1, and a
            // negative interpolated one leaves the depth as recorded.
            const float own = now.w[j] == 0.0f ? 1.0f : now.w[j];
            if (f.w[j] > 0.0f)
                d = d * f.w[j] / own;
            else if (f.w[j] == 0.0f)
                d = d / own;
        }
        c[s.order] = d > 0.0f ? interp_depth_order(d) : unknown;
    }
}

void clear_target(const DrawRecording& m, int scale, GLuint framebuffer) {
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glViewport(0, 0, m.scene_width * scale, 512 * scale);
    gl_cap_set(GL_BLEND, 0);
    gl_cap_set(GL_CULL_FACE, 0);
    // glClear obeys the colour, stencil and depth masks and the scissor, so each is set before the
    // clear; a mask left off by an earlier draw would keep old contents.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glStencilMask(0xFF);
    // The stencil starts out matching the clear colour's alpha, split at 0.5.
    glClearStencil(m.clear_colour[3] > 0.5f ? 1 : 0);
    glClearColor(m.clear_colour[0], m.clear_colour[1], m.clear_colour[2], m.clear_colour[3]);
    gl_cap_set(GL_DEPTH_TEST, 1);
    glDepthFunc(GL_ALWAYS);
    glDepthMask(GL_TRUE);
    glClearDepth(1.0);
    // Departed faces in front have their order scaled by 1.03, which can pass 1; clamping keeps
    // them from being clipped away.
    glEnable(GL_DEPTH_CLAMP);
    gl_cap_set(GL_SCISSOR_TEST, 1);
    glScissor(0, 0, m.scene_width * scale, m.height * scale);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

// Triangles go last to first when the first lies deeper, as the live draw orders them.
void pass(const DrawUniforms& u, int semipass, GLenum primitive, const float* vertices, int count) {
    glUniform1i(u.at[DRAW_U_SEMIPASS], semipass);
    if (primitive == GL_TRIANGLES)
        gl_draw_indexed_or_arrays(vertices, count, 1, 1);
    else
        glDrawArrays(primitive, 0, count);
}

// One recorded draw again, in the rows it drew, with its own blend and snapshot.
}  // namespace

void interp_mesh_replay_draw(const DrawRecording* mesh, const DrawRecord* draw, const float* vertices, int count,
                             int scale, float tick, float pass_value) {
    const DrawRecording& m = *mesh;
    const DrawRecord& d = *draw;
    const InterpPrograms& p = interp_programs;
    // After the shift to the capture's origin a band may start above row 0 or end below the
    // picture. A top of -8 with 240 rows in a 240-row picture leaves rows 0 to 232; a band wholly
    // outside draws nothing.
    const int top = d.band_top > 0 ? d.band_top : 0;
    const int bottom = d.band_top + d.band_rows < m.height ? d.band_top + d.band_rows : m.height;
    if (bottom <= top || count <= 0) return;
    glScissor(0, top * scale, m.scene_width * scale, (bottom - top) * scale);
    const GLuint program = d.textured ? p.geo_textured : p.geo_untextured;
    const DrawUniforms& u = d.textured ? p.textured : p.untextured;
    glUseProgram(program);
    glUniform1f(u.at[DRAW_U_SHIFT], 0.5f / (float)scale - 0.015625f);
    glUniform1f(u.at[DRAW_U_XHALF], 0.5f * (float)m.scene_width);
    glUniform1f(u.at[DRAW_U_VISUAL], 1.0f);
    glUniform4f(u.at[DRAW_U_VISUAL_OPTIONS], 0.0f, 0.0f, m.visual_option, pass_value);
    glBindVertexArray(p.stream_arrays[0][d.textured ? 1 : 0]);
    glBindBuffer(GL_ARRAY_BUFFER, p.stream_buffer[0]);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gl.index_buffer);
    // Respecifying the whole buffer for each draw gives it fresh storage, so vertices an earlier
    // draw may still be reading are not overwritten.
    glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)count * RECORD_VERTEX_FLOATS * sizeof(float), vertices, GL_STREAM_DRAW);
    const GLenum primitive = d.mode == 4 ? GL_TRIANGLES : GL_LINES;
    // Widened with the scale so that a line keeps its native thickness in the enlarged target.
    if (primitive == GL_LINES) glLineWidth((float)scale);
    gl_cap_set(GL_STENCIL_TEST, 0);
    if (!d.textured) {
        if (d.blend_mode < 0)
            gl_cap_set(GL_BLEND, 0);
        else
            gl_blend_for_mode(d.blend_mode);
        // Returns here because the uniforms set further down belong to the textured path.
        glDrawArrays(primitive, 0, count);
        return;
    }
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, d.snapshot >= 0 ? m.snapshots.texture[d.snapshot] : 0);
    glUniform4i(u.at[DRAW_U_TWIN], d.texture_state[0], d.texture_state[1], d.texture_state[2], d.texture_state[3]);
    glUniform1i(u.at[DRAW_U_MASKSET], d.set_mask);
    glUniform1i(u.at[DRAW_U_FILTER], d.filter_mode);
    if (p.water_tick >= 0) glUniform1f(p.water_tick, tick);
    if (d.blend_mode < 0) {
        glUniform1i(u.at[DRAW_U_SEMIMODE], 0);
        gl_cap_set(GL_BLEND, 0);
        pass(u, 0, primitive, vertices, count);
    } else if (d.blend_mode != 4) {
        // Opaque texels first, then the blended ones with the draw's mode.
        glUniform1i(u.at[DRAW_U_SEMIMODE], d.blend_mode);
        gl_cap_set(GL_BLEND, 0);
        // The same vertices go through twice because blending cannot be switched between texels
        // within one draw call; the semipass value tells the shader which texels to keep.
        pass(u, 1, primitive, vertices, count);
        gl_blend_for_mode(d.blend_mode);
        pass(u, 2, primitive, vertices, count);
    } else {
        glUniform1i(u.at[DRAW_U_SEMIMODE], 4);
        // Dual-source blending lets the shader supply the blend factor per texel, so a single pass
        // is enough for this mode.
        gl_blend_dual_source(0);
        pass(u, 0, primitive, vertices, count);
    }
}

namespace {

void copy_to_window(const DrawRecording& m, int x, int y, int width, int height, int linear) {
    const InterpPrograms& p = interp_programs;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    gl_cap_set(GL_SCISSOR_TEST, 0);
    gl_cap_set(GL_DEPTH_TEST, 0);
    gl_cap_set(GL_BLEND, 0);
    glViewport(x, y, width, height);
    glUseProgram(p.geo_copy);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, interp_geometry_target.color);
    const GLint filter = linear ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    // Half a texel in from each edge of the rows drawn.
    const float w = (float)m.scene_width;
    // The target is 512 native rows tall but only m.height of them are drawn. For 240 rows the
    // lower edge is 239.5 / 512, which stops linear filtering from mixing in the undrawn row
    // below.
    glUniform4f(p.copy_uv_rect, 0.5f / w, 0.5f / 512.0f, 1.0f - 0.5f / w, ((float)m.height - 0.5f) / 512.0f);
    glBindVertexArray(interp_presenter_gl.vao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glUseProgram(0);
}

void note_stats(const DrawRecording& m) {
    const MeshSolveStats& s = m.stats;
    const int stats[7] = {m.face_count, s.camera_samples, s.camera_inliers, s.carried, s.held, s.conflicting,
                          s.departed};
    gl_shown_set_mesh_stats(stats);
}

// Leaves the window's framebuffer bound, as callers expect after a failure.
void restore() {
    glBindVertexArray(0);
    glUseProgram(0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    gl_cap_set(GL_SCISSOR_TEST, 0);
    gl_cap_set(GL_DEPTH_TEST, 0);
    gl_cap_set(GL_BLEND, 0);
}

}  // namespace

void interp_mesh_draw_interpolate(const DrawRecording* mesh, const DrawRecord* draw, float fraction, int first_valid,
                                  int last_valid, float* out, int positions_only) {
    (void)positions_only;
    const DrawRecording& m = *mesh;
    const DrawRecord& d = *draw;
    const Slots s = slots_of(d.textured);
    // With world depth the scene's depth holds until its last valid face: what is drawn
    // before that is ordered behind it, not over it.
    const bool world = gl_settings.world_depth != 0;
    // Decides the order of triangles without a valid face. With valid faces from 10 to 50, an
    // invalid face 30 goes to the far end under world depth and to the near end without it.
    const int behind_until = world ? last_valid : first_valid;
    // Working on a copy leaves the recording unchanged, so one mesh can serve several fractions,
    // and slots not rewritten below keep their recorded values.
    memcpy(out, m.vertices + (size_t)d.first_vertex * RECORD_VERTEX_FLOATS,
           (size_t)d.vertex_count * RECORD_VERTEX_FLOATS * sizeof(float));
    if (d.mode != 4) {
        const float order = d.first_face >= behind_until ? kFar : kNear;
        for (int i = 0; i < d.vertex_count; ++i) out[(size_t)i * RECORD_VERTEX_FLOATS + s.order] = order;
        return;
    }
    // Faces are numbered by triangle from first_face, so the vertex at offset 6 opens face
    // first_face + 2. Leftover vertices short of a triangle keep their recorded order.
    for (int t = 0; t + 3 <= d.vertex_count; t += 3) {
        const int k = d.first_face + t / 3;
        float* v = out + (size_t)t * RECORD_VERTEX_FLOATS;
        if (k < m.face_count && m.faces[k].valid) {
            lerp_face(m, k, fraction, v, s, world ? kFar : kNear);
            continue;
        }
        const float order = k < behind_until ? kFar : kNear;
        for (int j = 0; j < 3; ++j) v[j * RECORD_VERTEX_FLOATS + s.order] = order;
    }
}

bool interp_mesh_render(double fraction, int x, int y, int width, int height) {
    const InterpPrograms& p = interp_programs;
    const DrawRecording& m = interp_records.newest_mesh;
    const DrawRecording& previous = interp_records.previous_mesh;
    // Declines before any GL call, so the caller's state is untouched when there is nothing to
    // move.
    if (!m.active || m.moving_triangles <= 0 || !p.geo_textured || !p.stream_count) return false;
    const int scale = m.scale > 0 ? m.scale : 1;
    if (!interp_mesh_targets_ensure(m.scene_width, m.height, scale)) return false;
    int first_valid = -1, last_valid = -1;
    for (int k = 0; k < m.face_count; ++k)
        if (m.faces[k].valid) {
            // Both stay -1 when no face is valid, and the departed faces are then skipped
            // altogether.
            if (first_valid < 0) first_valid = k;
            last_valid = k;
        }
    const InterpSlot& newest = interp_slots[interp_state.newest];
    // The wait comes before this redraw issues any drawing of its own.
    if (newest.copy_fence) gl_zone_wait_fence(1, newest.copy_fence);
    gl_zone_begin(1, 19);
    // Drains errors raised earlier, which the checks below would otherwise blame on this redraw.
    while (glGetError() != GL_NO_ERROR) {
    }
    const GLuint drawn = interp_mesh_draw_framebuffer(m.height);
    clear_target(m, scale, drawn);
    gl_zone_end(1);
    gl_zone_begin(1, 20);
    note_stats(m);
    // An inactive previous mesh gives a tick of 0, whatever key it still holds.
    const float tick = interp_water_tick(previous.active, previous.animation_key, m.animation_key, fraction);
    bool ok = true, behind = false;
    for (int i = 0; i < m.draw_count && ok; ++i) {
        const DrawRecord& d = m.draws[i];
        // The faces that left go behind everything from the first valid face on.
        if (!behind && d.mode == 4 && first_valid >= 0 && first_valid < d.first_face + d.vertex_count / 3) {
            // Drawn before the current draw so that this one and all later ones cover the departed
            // faces; the flag keeps it to one time per picture.
            interp_mesh_departed(fraction, 0);
            behind = true;
        }
        const size_t need = (size_t)d.vertex_count * RECORD_VERTEX_FLOATS;
        if (scratch.size() < need) {
            try {
                // The extra half saves reallocating for each slightly larger draw. A failed
                // allocation becomes a false return, so no exception leaves this function.
                scratch.resize(need + need / 2);
            } catch (...) {
                ok = false;
                break;
            }
        }
        interp_mesh_draw_interpolate(&m, &d, (float)fraction, first_valid, last_valid, scratch.data(), 0);
        interp_mesh_replay_draw(&m, &d, scratch.data(), d.vertex_count, scale, tick, 0.0f);
    }
    // Compares against the depth of the finished scene, so it cannot move into the loop.
    if (behind) interp_mesh_departed(fraction, 1);
    gl_zone_end(1);
    gl_cap_set(GL_DEPTH_TEST, 0);
    // A failed check skips the resolve, and the window has not been drawn to yet, so the caller
    // can still show another picture.
    if (ok) ok = gl_check_error_context_lost() != 0 && interp_mesh_resolve(drawn, m.height);
    if (!ok) {
        restore();
        return false;
    }
    copy_to_window(m, x, y, width, height, newest.filter_linear);
    ++interp_mesh_redraws;
    return gl_check_error_context_lost() != 0;
}
