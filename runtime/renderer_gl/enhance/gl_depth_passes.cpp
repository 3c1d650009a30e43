// The mirror's depth passes of a flushed batch, the ordered store, and the draw
// program's mirror, fade and picture uniforms.
#include "renderer_gl/enhance/gl_depth_passes.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <utility>

#include "renderer_gl/backend/gl_cap_cache.h"
#include "renderer_gl/enhance/gl_depth_rules.h"
#include "renderer_gl/backend/gl_game_data.h"
#include "renderer_gl/present/gl_mirror_program.h"
#include "renderer_gl/draw/gl_passes.h"
#include "renderer_gl/backend/gl_paths.h"
#include "renderer_gl/draw/gl_prim_meta.h"
#include "renderer_gl/present/gl_present_internal.h"
#include "renderer_gl/backend/gl_settings.h"
#include "renderer_gl/backend/gl_utils.h"
#include "renderer_gl/present/gl_wide.h"
#include "renderer_gl/enhance/gl_zones.h"

// Describes the batch being flushed. gl_draw_textured_batch and the mirror's passes read it, and
// gl_ordered_draw replaces it for the length of its own draw.
GlDepthBatch gl_depth_batch;

namespace {

struct PassState {
    // Zero outside a layer pass. Inside one it is 4, or 12 for layer 2, when world depth is on.
    int world_reference = 0;  // W
    int positions_for = 0;    // the sample count u_sample_at was fetched for
    // Uniform values belong to a program, so the positions have to be sent again when another one
    // is in use.
    GLuint positions_program = 0;  // and the program it was fetched into
} state;

// The ordered store: 120-byte vertices with the layer of each triangle.
float ordered[GL_BATCH_VERTICES * GL_TEXTURED_FLOATS];
// One entry per triangle, found at the vertex index divided by 3: vertices 6 to 8 belong to entry
// 2.
int ordered_layer[GL_BATCH_VERTICES / 3];
int ordered_count = 0;

const GlProgramDraw& d() { return gl.draw; }

void draw_batch(int count) { glDrawArrays(GL_TRIANGLES, 0, count); }

// The semi mode the batch really draws with, by the same rule as colour_passes: a shared batch
// without semi-transparent primitives counts as -1, opaque.
int semi_of(const GlTexturedKey& key, bool any_semi) { return key.semi == 4 && !any_semi ? -1 : key.semi; }

// Depth draws use pass 3 for an opaque batch and pass 4 for a semi-transparent one, apart from the
// colour passes 0 to 2.
void depth_pass_uniforms(int semi) {
    glUniform1i(d().semimode, semi < 0 ? 0 : semi);
    glUniform1i(d().semipass, semi < 0 ? 3 : 4);
}

const GlMirrorUniforms& x() { return gl_mirror_uniforms(); }

// A depth-only draw of the batch: with the variant when it exists, else the program
// bound, its colour writes off.
void depth_draw(int count, int semi, float pull = 0.0f) {
    // True means the variant has done the draw. Otherwise the bound program does it, and the pull
    // goes back to 0 so that it cannot shift the colour draws that follow.
    if (gl_draw_depth_variant(count, semi, pull, 0)) return;
    depth_pass_uniforms(semi);
    glUniform1f(x().pull, pull);
    gl_draw_indexed_or_arrays(gl.textured, count, !gl_depth_batch.ordered, 0);
    glUniform1f(x().pull, 0.0f);
}

// The stencil-bit-4 depth reset, with the variant when it exists.
void depth_reset(int count, int semi) {
    if (!gl_draw_depth_variant(count, semi, 0.0f, 1)) gl_depth_reset_draw(count);
}

}  // namespace

// Far depth where bit 4 is set (and the mask bit clear under check-mask), clearing bit
// 4 there.
void gl_depth_reset_draw(int count) {
    gl_cap_set(GL_BLEND, 0);
    gl_cap_set(GL_STENCIL_TEST, 1);
    glStencilMask(16);
    // A stencil value of 17 (bits 4 and 0) passes without check-mask, as 17 & 16 = 16, but fails
    // with it, as 17 & 17 = 17. Only bit 4 is writable, so GL_ZERO leaves the mask bit and the
    // layer bits alone.
    glStencilFunc(GL_EQUAL, 16, gl.mask_check ? 17 : 16);
    glStencilOp(GL_KEEP, GL_KEEP, GL_ZERO);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glDepthFunc(GL_ALWAYS);
    glDepthMask(GL_TRUE);
    // A depth range of 1 to 1 puts every fragment on the far plane whatever its own depth, and
    // GL_ALWAYS lets it replace nearer values. The normal range must return right after the draw.
    glDepthRange(1.0, 1.0);
    draw_batch(count);
    glDepthRange(0.0, 1.0);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_FALSE);
    glStencilMask(1);
}

namespace {

// Looks at the first vertex of each triangle only, so the count has to be a multiple of three.
bool has_outline_faces(int count) {
    for (int i = 0; i < count; i += 3)
        if (gl.textured[(size_t)i * GL_TEXTURED_FLOATS + 19] > 1.5f) return true;
    return false;
}

// Lines along the edges of precise faces, behind everything already drawn.
void crack_fill(int count, int semi) {
    if (!has_outline_faces(count)) return;
    gl_set_pass_value(2.0f);
    // Alpha is masked off, so the lines change the colour but leave the target's alpha as it was.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_FALSE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    const float width = (float)gl.scale * gl_settings.gap_width;
    glLineWidth(width >= 1.0f ? (width < gl_presenter.max_line_width ? width : gl_presenter.max_line_width) : 1.0f);
    if (semi < 0)
        gl_blend_or_fade(gl_fading());
    else
        gl_cap_set(GL_BLEND, 0);
    gl_stencil_mask_state(gl.mask_set, 0);
    glUniform1i(d().semimode, semi < 0 ? 0 : semi);
    glUniform1i(d().semipass, semi < 0 ? 0 : 4);
    draw_batch(count);
    // Polygon mode is global GL state: left at GL_LINE, the following fills would come out as
    // outlines.
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glLineWidth(1.0f);
    gl_set_pass_value(0.0f);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glStencilMask(1);
    glDepthFunc(GL_ALWAYS);
}

// Wraps a colour step that draws only in front of the stored depth and leaves alpha alone. Below 1
// the pass also writes depth, as the filler pass does with 0.5. Must be paired with hold_pass_end.
void hold_pass_begin(float h) {
    gl_set_hold_value(h);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
    glDepthFunc(GL_LESS);
    glDepthMask(h < 1.0f ? GL_TRUE : GL_FALSE);
}

void hold_pass_end() {
    gl_set_hold_value(0.0f);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glStencilMask(1);
    glDepthFunc(GL_ALWAYS);
    glDepthMask(GL_FALSE);
}

// Depth first, then colour where the fragment is the nearest (ordered batches) or no
// farther than what is there, pulled forward by the world-depth margin.
void depth_then_colour(int count, int semi, bool ordered_batch, void (*colour)(void*), void* user) {
    if (ordered_batch) {
        // A positive offset pushes the ordered triangles slightly back, so that under GL_LESS they
        // lose to a surface at equal depth. It stays on through the colour step, or GL_EQUAL there
        // would not find the depths just written.
        gl_cap_set(GL_POLYGON_OFFSET_FILL, 1);
        glPolygonOffset(1.0f, 1.0f);
    }
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    gl_cap_set(GL_BLEND, 0);
    gl_world_depth_stencil_test();
    if (ordered_batch && state.world_reference) {
        // The test compares bit 2 alone, while the write mask 24 lets through bits 3 and 4. Layer
        // 1 therefore stores 28 & 24 = 24, setting both bits, and other layers 12 & 24 = 8,
        // setting bit 3 only. Bit 4 is what the depth reset later looks for, and the reset bands
        // are noted along with it.
        if (gl_depth_batch.layer == 1) gl_wide_add_reset_bands();
        glStencilMask(24);
        glStencilFunc(GL_EQUAL, gl_depth_batch.layer == 1 ? 28 : 12, 4);
        glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    }
    glDepthFunc(ordered_batch ? GL_LESS : GL_LEQUAL);
    glDepthMask(GL_TRUE);
    depth_draw(count, semi);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_FALSE);
    // Ordered colour must hit exactly the depth laid down before, so it gets no pull. Other
    // batches keep GL_LEQUAL and are pulled forward by the margin.
    if (ordered_batch) {
        glUniform1f(x().pull, 0.0f);
        glDepthFunc(GL_EQUAL);
    } else {
        glUniform1f(x().pull, gl_depth.margin);
    }
    colour(user);
    glUniform1f(x().pull, 0.0f);
    glDepthFunc(GL_ALWAYS);
    if (ordered_batch) gl_cap_set(GL_POLYGON_OFFSET_FILL, 0);
}

// A held batch reads the depth under its sprites instead of testing against it when
// the driver lets a fragment read the target's depth and the batch writes plain colour.
bool hold_reads_depth(const GlTexturedKey& key, int semi) {
    const int slot = gl.wide_current;
    // Reading a depth texture that is still attached needs a texture barrier. Batches that set or
    // check the mask, run inside a hold pass or use a single semi mode from 0 to 3 keep the
    // ordinary depth test.
    if (!gl_settings.sprite_depth_read || !gl_capabilities()->texture_barrier || !gl_mirror_program_holds() ||
        !gl_wide_depth_texture(slot) || key.mask_set || gl.mask_check || gl_hold_value() > 0.0f ||
        (semi >= 0 && semi != 4))
        return false;
    // Without multisampling the answer is yes. With 4 samples but no multisampled depth texture it
    // is no, and with one it takes sample shading and a sample mask as well.
    if (!gl_msaa_samples() || !gl_wide_msaa_depth_texture(slot)) return gl_msaa_samples() == 0;
    return gl_settings.sample_shading && gl_capabilities()->sample_mask;
}

void hold_depth_bind() {
    const int slot = gl.wide_current, samples = gl_wide_msaa_depth_texture(slot) ? gl_msaa_samples() : 1;
    // The sample positions are fetched again only when the sample count or the program has
    // changed.
    if (samples > 1 && (samples != state.positions_for || gl.draw.program != state.positions_program)) {
        float at[16];
        for (int i = 0; i < 8; ++i) {
            // Eight x, y pairs fill four vec4 uniforms. With 4 samples the first four pairs are
            // real positions and the rest stay at the pixel centre, 0.5.
            at[2 * i] = at[2 * i + 1] = 0.5f;
            if (i < samples) glGetMultisamplefv(GL_SAMPLE_POSITION, (GLuint)i, &at[2 * i]);
        }
        glUniform4fv(x().sample_at, 4, at);
        state.positions_for = samples;
        state.positions_program = gl.draw.program;
    }
    // Makes the depth written by earlier draws visible to the texture reads that follow.
    if (gl_capabilities()->texture_barrier == 2)
        glTextureBarrierNV();
    else
        glTextureBarrier();
    // Plain and multisampled depth use separate units, because samplers of different types may not
    // share one in a draw.
    glActiveTexture(samples > 1 ? GL_TEXTURE7 : GL_TEXTURE6);
    if (samples > 1)
        glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, gl_wide_msaa_depth_texture(slot));
    else
        glBindTexture(GL_TEXTURE_2D, gl_wide_depth_texture(slot));
    glActiveTexture(GL_TEXTURE0);
    const GlViewTilt& v = gl_prim_meta_view();
    glUniform1i(x().ground_samples, samples);
    glUniform1f(x().ground_share, gl_depth.hold_share);
    glUniform4f(x().ground_view, (float)(gl.offset_y + v.centre_y), (float)gl.scale, (float)v.focal_y, 0.0f);
    // The fragment does the comparison itself, so the fixed test lets everything through; depth
    // writes stay off because the same texture is being read.
    glDepthFunc(GL_ALWAYS);
    glDepthMask(GL_FALSE);
}

// Clears both texture targets on both units, so the depth texture is no longer bound for sampling
// when a later pass writes it. Unit 0 becomes active again, as other code here binds its textures
// there.
void hold_depth_unbind() {
    for (GLenum unit : {GL_TEXTURE6, GL_TEXTURE7}) {
        glActiveTexture(unit);
        glBindTexture(GL_TEXTURE_2D, 0);
        glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, 0);
    }
    glActiveTexture(GL_TEXTURE0);
    glUniform1i(x().ground_samples, 0);
    glUniform1f(x().hold, 0.0f);
    glDepthFunc(GL_ALWAYS);
}

}  // namespace

int gl_world_depth_reference(void) { return state.world_reference; }

// Limits later draws to the pixels gl_layer_pass marked with bit 2, without changing the stencil.
// Outside a layer pass there is no limit and the test is off.
void gl_world_depth_stencil_test(void) {
    if (!state.world_reference) return gl_cap_set(GL_STENCIL_TEST, 0);
    gl_cap_set(GL_STENCIL_TEST, 1);
    glStencilMask(0);
    glStencilFunc(GL_EQUAL, 4, 4);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
}

// Called in pairs around the mirror's passes of a layered batch. The first call sets bit 2 where
// the batch passes the depth test, without touching depth or colour; the second wipes the marks.
// Both calls leave depth at GL_ALWAYS and the stencil mask at 1.
void gl_layer_pass(int count, int semi, int begin, int layer) {
    if (begin) {
        gl_set_pass_value(layer == 2 ? -4.0f : -2.0f);
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        gl_cap_set(GL_BLEND, 0);
        gl_cap_set(GL_STENCIL_TEST, 1);
        glStencilMask(4);
        glStencilFunc(GL_ALWAYS, 4, 4);
        glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
        glDepthMask(GL_FALSE);
        glDepthFunc(GL_LESS);
        depth_draw(count, semi);
        // Layer 2 marks with a second draw under the opposite comparison and another pass value;
        // its marks add to those of the first.
        if (layer == 2) {
            gl_set_pass_value(-3.0f);
            glDepthFunc(GL_GREATER);
            depth_draw(count, semi);
        }
        state.world_reference = gl_settings.world_depth ? (layer == 2 ? 12 : 4) : 0;
    } else {
        gl_cap_set(GL_STENCIL_TEST, 1);
        // glClear obeys the stencil mask, so only bits 2 and 3 are wiped. The mask bit (0) and the
        // reset bit (4) survive for later batches.
        glStencilMask(12);
        glClearStencil(0);
        glClear(GL_STENCIL_BUFFER_BIT);
        state.world_reference = 0;
    }
    gl_set_pass_value(0.0f);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glStencilMask(1);
    glDepthFunc(GL_ALWAYS);
}

// Draws one batch into the mirror. The order is: stencil marks or a pending depth reset, crack
// lines, fillers, the colour step in one of its four forms, the batch's own depth, then removal of
// the marks. The depth-related steps apart from the hold are skipped when nothing consumes depth.
void gl_mirror_textured(const GlTexturedKey& key, bool any_semi, int count, void (*colour)(void*), void* user) {
    const bool consumer = gl_depth_consumer_on();
    const GlDepthBatch f = gl_depth_batch;
    const int semi = semi_of(key, any_semi);
    const unsigned ablate = gl_settings.ws_ablate;
    gl_mirror_program_in(key);
    gl_set_visual_uniforms(true);
    gl_mirror_backdrop_stretch(key.backdrop);
    if (f.layer > 0 && consumer) {
        gl_layer_pass(count, semi, 1, f.layer);
    } else if (consumer && gl_wide_reset_bits_in_draw_area()) {
        depth_reset(count, semi);
    }
    if (ablate != 2) {
        if (consumer && gl_settings.gap_width > 0.0f) {
            gl_zone_begin(0, 14);
            crack_fill(count, semi);
            gl_zone_end(0);
        }
        // Fillers draw the whole batch an extra time, in front of the stored depth only, before
        // the normal colour step goes over it.
        if (consumer && f.fillers) {
            hold_pass_begin(0.5f);
            colour(user);
            hold_pass_end();
        }
        // A held batch either reads the depth in the shader or, where that is not possible, tests
        // against it with GL_LEQUAL and the hold share as a uniform. Neither writes depth during
        // the colour step.
        if (f.hold && !f.ordered && hold_reads_depth(key, semi)) {
            hold_depth_bind();
            colour(user);
            hold_depth_unbind();
        } else if (f.hold && !f.ordered) {
            glDepthFunc(GL_LEQUAL);
            glDepthMask(GL_FALSE);
            glUniform1f(x().hold, gl_depth.hold_share);
            colour(user);
            glUniform1f(x().hold, 0.0f);
            glDepthFunc(GL_ALWAYS);
        } else if (consumer && (f.ordered || f.world)) {
            depth_then_colour(count, semi, f.ordered, colour, user);
        } else {
            colour(user);
        }
    }
    // Ordered batches are left out. Their depth was already written by depth_then_colour.
    if (consumer && !f.ordered && ablate != 2) {
        // The depth the batch leaves, for the passes and effects that read it.
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        gl_cap_set(GL_BLEND, 0);
        gl_world_depth_stencil_test();
        glDepthMask(GL_TRUE);
        // An ordinary batch replaces the stored depth, as its colour covers what was drawn before;
        // held and world batches only ever bring it nearer.
        glDepthFunc(f.hold || f.world ? GL_LEQUAL : GL_ALWAYS);
        depth_draw(count, semi);
        glDepthFunc(GL_ALWAYS);
        glDepthMask(GL_FALSE);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    }
    // The marks go last, since the colour and depth steps above still test bit 2.
    if (f.layer > 0 && consumer) gl_layer_pass(count, semi, 0, f.layer);
    glUniform1f(d().xscale, 1.0f);
    glUniform1f(d().xcenter, 0.0f);
    gl_set_visual_uniforms(false);
    gl_mirror_program_out();
}

// Switches the untextured program to the mirror's view. gl_mirror_untextured_end must follow, or
// the next canonical draw would keep these uniforms.
void gl_mirror_untextured_begin(int semi) {
    const GlProgramUntextured& u = gl.untextured;
    const GlViewTilt& v = gl_prim_meta_view();
    glUniform1f(u.visual, gl.geometry_correction ? 1.0f : 0.0f);
    glUniform4f(u.camera, (float)v.sin, (float)v.cos, (float)(gl.wide_display_x + v.centre_x),
                (float)(gl.offset_y + v.centre_y));
    gl_upload_visual_options(u.visual_options, gl.geometry_correction, 0.0f);
    glUniform1f(u.xscale, 1.0f);
    glUniform1f(u.xcenter, 0.0f);
    // Only opaque primitives leave depth behind; semi-transparent ones let what lies behind them
    // keep its own.
    if (gl_depth_consumer_on()) glDepthMask(semi < 0 ? GL_TRUE : GL_FALSE);
}

void gl_mirror_untextured_end(void) {
    const GlProgramUntextured& u = gl.untextured;
    glDepthMask(GL_FALSE);
    glUniform1f(u.xscale, 1.0f);
    glUniform1f(u.xcenter, 0.0f);
    glUniform1f(u.visual, 0.0f);
}

void gl_ordered_append(const float* vertices, int count, int layer) {
    // An addition that would not fit is left out whole, so the store never holds part of a batch.
    if (ordered_count + count > GL_BATCH_VERTICES) return;
    memcpy(&ordered[(size_t)ordered_count * GL_TEXTURED_FLOATS], vertices,
           (size_t)count * GL_TEXTURED_FLOATS * sizeof(float));
    // With 6 vertices already stored, the triangle at i = 3 goes to entry (6 + 3) / 3 = 3. This
    // holds as long as triangles are appended whole.
    for (int i = 0; i < count; i += 3) ordered_layer[(ordered_count + i) / 3] = layer;
    ordered_count += count;
}

int gl_ordered_count(void) { return ordered_count; }

// Sends the stored layer 1 triangles through gl_draw_textured_batch as one more batch, in the
// order they were appended. Triangles of other layers are discarded with the rest of the store.
void gl_ordered_draw(void) {
    const int total = ordered_count;
    // Emptied before the checks, so a draw that is turned down also clears the store.
    ordered_count = 0;
    if (!total || gl_settings.zbuffer_oracle || gl.textured_count) return;
    int n = 0;
    for (int i = 0; i < total; i += 3) {
        if (ordered_layer[i / 3] != 1) continue;
        // Packs the chosen triangles at the start of gl.textured, which is free to use because its
        // count was just found to be zero.
        memcpy(&gl.textured[(size_t)n * GL_TEXTURED_FLOATS], &ordered[(size_t)i * GL_TEXTURED_FLOATS],
               3 * GL_TEXTURED_FLOATS * sizeof(float));
        n += 3;
    }
    if (!n) return;
    const GlDepthBatch kept = gl_depth_batch;
    const int targets = gl.draw_targets;
    gl_depth_batch = GlDepthBatch{};
    gl_depth_batch.ordered = true;
    gl_depth_batch.layer = 1;
    gl.textured_count = n;
    // The triangles already had their canonical draw with their own batch, so this one goes to the
    // mirror only.
    gl.draw_targets = 2;
    gl_draw_textured_batch();
    gl.draw_targets = targets;
    // Puts back the description of the batch that was current before, as the targets were just
    // above.
    gl_depth_batch = kept;
}
