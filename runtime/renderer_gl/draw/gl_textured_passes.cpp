// Drawing a textured batch into the scaled VRAM target: the draw program's binding and
// the semi-transparency and mask passes.
#include <stdio.h>

#include "renderer_gl/backend/gl_backend.h"
#include "renderer_gl/backend/gl_cap_cache.h"
#include "renderer_gl/backend/gl_paths.h"
#include "renderer_gl/backend/gl_settings.h"
#include "renderer_gl/backend/gl_utils.h"
#include "renderer_gl/draw/gl_draw_lists.h"
#include "renderer_gl/draw/gl_passes.h"
#include "renderer_gl/enhance/gl_depth_passes.h"
#include "renderer_gl/enhance/gl_depth_rules.h"
#include "renderer_gl/interp/interp_records.h"
#include "renderer_gl/present/gl_wide.h"

namespace {

// Sets up the canonical target, the draw program and the batch's key ahead of the passes. It has
// to run before upload, whose glBufferData fills whichever array buffer is bound here.
// gl_draw_textured_batch calls it a second time when a list upload fails, so that the passes start
// from this state again.
void bind_textured_program(const GlTexturedKey& key) {
    gl_bind_vram_target(1);
    const GlProgramDraw& d = gl.draw;
    glUseProgram(d.program);
    glUniform1f(d.visual, 0.0f);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, gl.native_vram_tex);
    glUniform1i(d.vram, 0);
    glUniform4i(d.twin, key.window[0], key.window[1], key.window[2], key.window[3]);
    glUniform1i(d.maskset, key.mask_set);
    glUniform1i(d.filter, key.filter);
    glBindVertexArray(gl.vao_textured);
    glBindBuffer(GL_ARRAY_BUFFER, gl.vbo_textured);
}

// Draws the whole batch once. colour_passes uses pass 0 for a single combined draw, and passes 1
// and 2 where the blend or stencil state has to change between the two parts of a batch.
void pass(int semipass, int count) {
    glUniform1i(gl.draw.semipass, semipass);
    glDrawArrays(GL_TRIANGLES, 0, count);
}

// `any_semi` is false when the shared batch holds only opaque primitives: it draws
// as an opaque batch, sparing the blend the same picture.
void colour_passes(const GlTexturedKey& key, bool any_semi, int count) {
    // A shared batch (mode 4) with no semi-transparent primitive becomes -1 and takes the opaque
    // branch; a batch of mode 2 stays 2 whatever any_semi says.
    const int semi = key.semi == 4 && !any_semi ? -1 : key.semi;
    const bool fade = gl_fading();
    if (semi < 0) {
        glUniform1i(gl.draw.semimode, 0);
        gl_blend_or_fade(fade);
        // With no mask bit to set or check, the stencil test can go off altogether, unless a hold
        // pass or a world-depth reference is in force.
        if (key.mask_set || gl.mask_check)
            gl_stencil_mask_state(key.mask_set, 0);
        else if (gl_hold_value() <= 0.0f && !gl_world_depth_reference())
            gl_cap_set(GL_STENCIL_TEST, 0);
        else
            gl_stencil_mask_state(key.mask_set, 1);
        pass(0, count);
        if (gl.mask_check) {
            // Bit 0 goes to 1 under the mask-bit texels that passed the check.
            glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
            gl_stencil_mask_state(1, 0);
            pass(2, count);
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        }
        if (!key.mask_set && !gl.mask_check) gl.stencil_in_step = false;
        return;
    }
    // Modes 0 to 3, and mode 4 under check-mask, need two draws: pass 1 unblended with the batch's
    // own set-mask value, then pass 2 blended with the stencil value forced to 1, since its texels
    // carry the mask bit.
    if (semi != 4 || gl.mask_check) {
        glUniform1i(gl.draw.semimode, semi);
        if (fade)
            gl_blend_dual_source(0);
        else
            gl_cap_set(GL_BLEND, 0);
        gl_stencil_mask_state(key.mask_set, 0);
        pass(1, count);
        // The UV view shows the texels themselves, unblended.
        if (fade)
            gl_blend_dual_source(semi == 2);
        else if (gl_settings.uv_view && gl_settings.smooth_fade)
            gl_cap_set(GL_BLEND, 0);
        else
            gl_blend_for_mode(semi);
        gl_stencil_mask_state(1, 0);
        pass(2, count);
        return;
    }
    // A shared batch without check-mask needs one draw only: with dual-source blending each
    // fragment supplies its own blend factor, so opaque and semi-transparent texels can follow
    // each other without a state change.
    glUniform1i(gl.draw.semimode, 4);
    gl_blend_dual_source(0);
    if (key.mask_set || gl_world_depth_reference())
        gl_stencil_mask_state(1, !key.mask_set);
    else
        gl_cap_set(GL_STENCIL_TEST, 0);
    pass(0, count);
    // During a hold pass (value above 0) the flag is left as it was.
    if (!key.mask_set && gl_hold_value() <= 0.0f) gl.stencil_in_step = false;
}

// Carries the arguments of colour_passes through the void pointer of the target callbacks. It
// lives on the stack of gl_draw_textured_batch, so the callbacks must not keep the pointer.
struct Passes {
    GlTexturedKey key;
    bool any_semi;
    int count;
};

// Draws the canonical target directly, and is also handed to gl_mirror_textured as its colour
// step, which may run it twice for a batch with fillers.
void colour_passes_of(void* user) {
    const Passes* p = (const Passes*)user;
    colour_passes(p->key, p->any_semi, p->count);
}

void mirror_passes_of(void* user) {
    const Passes* p = (const Passes*)user;
    gl_mirror_textured(p->key, p->any_semi, p->count, colour_passes_of, user);
}

// Sends the vertices to the bound array buffer and reports false if any GL error came up. Errors
// left from earlier calls would count against it, so the caller drains them first. The loop stops
// on a lost context, where waiting for an error-free answer might never end.
bool upload(int count) {
    glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)count * GL_TEXTURED_FLOATS * sizeof(float), gl.textured,
                 GL_STREAM_DRAW);
    bool ok = true;
    while (!gl_check_error_context_lost()) {
        ok = false;
        if (gl_context_lost()) break;
    }
    return ok;
}

}  // namespace

void gl_draw_textured_batch(void) {
    if (!gl.textured_count) return;
    const int count = gl.textured_count;
    const GlTexturedKey key = gl.textured_key;
    const bool any_semi = gl.textured_semi;
    // The count is cleared before the first early return, so a batch is drawn or dropped but never
    // queued twice. The vertices stay in gl.textured, where the upload and the mirror's passes
    // still read them.
    gl.textured_count = 0;
    ++gl.breaks[GL_BREAK_DRAWN];
    if (gl_context_lost()) return;
    // A shared batch without semi-transparent primitives is opaque; the ordered store's
    // draw repeats triangles recorded as their batch was.
    if (!gl_depth_batch.ordered)
        interp_frame_record_draw(gl.textured, gl.textured_tags, nullptr, count, 1, 4,
                                 key.semi == 4 && !any_semi ? -1 : key.semi, key.mask_set, key.filter, key.window,
                                 key.backdrop, 0);
    gl_cap_set(GL_DEPTH_CLAMP, 1);
    // Its canonical draw waits in a list, or the lists go first.
    const int list = gl_depth_batch.ordered ? -1 : gl_deferred_list_pick(count, key);
    if (list < 0) gl_deferred_lists_flush();
    gl_drain_errors();
    if (gl_context_lost()) return;
    bind_textured_program(key);
    // One retry follows a failed upload. After a second failure the batch is dropped, with a
    // message unless the context is lost.
    if (!upload(count)) {
        if (gl_context_lost()) return gl_reset_draw_state();
        if (!upload(count)) {
            if (!gl_context_lost()) fputs("morvelant: textured batch upload failed after retry\n", stderr);
            return gl_reset_draw_state();
        }
    }
    Passes passes{key, any_semi, count};
    // Under the widescreen fast path the native-width part comes from VRAM at present.
    const int targets = gl.draw_targets;
    if (!targets && !key.backdrop && gl_batch_in_native_area(count)) gl.draw_targets = 1;
    if (list >= 0 && gl_deferred_list_upload(list, count)) {
        // The canonical draw now waits in the list, so only the mirror's draw is left to do here.
        gl_deferred_list_record(list, count, key);
        gl.draw_targets = 2;
    } else if (list >= 0) {
        bind_textured_program(key);
    }
    gl_for_each_draw_target_split(gl.draw.xoff, gl.draw.xhalf, colour_passes_of, mirror_passes_of, &passes);
    // The narrowing of the targets holds for this batch only.
    gl.draw_targets = targets;
    gl_reset_draw_state();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// The pending batch must go first: gl_ordered_draw borrows gl.textured for its own vertices and
// gives up while gl.textured_count is not zero.
void gl_flush_textured_batches(void) {
    gl_draw_textured_batch();
    if (gl_ordered_count()) gl_ordered_draw();
}
