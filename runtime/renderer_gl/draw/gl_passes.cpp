// Blends, stencil states and target binding shared by the fill, copy, upload and
// untextured paths.
#include "renderer_gl/draw/gl_passes.h"

#include <math.h>
#include <stdint.h>

#include "renderer_gl/backend/gl_backend.h"
#include "renderer_gl/backend/gl_cap_cache.h"
#include "renderer_gl/backend/gl_settings.h"
#include "renderer_gl/enhance/gl_sky.h"

// Sets the GL state that drawing passes share: blending, the mask bit in stencil bit 0, the
// scissor box and the scaled target. The helpers leave their state in force for the draws that
// follow, and gl_reset_draw_state ends such a run. Every blend set here stores the source alpha
// unchanged, so only colour is mixed.
void gl_blend_for_mode(int mode) {
    gl_cap_set(GL_BLEND, 1);
    switch (mode & 3) {
    case 0:
        // Half of each side: source 200 over 100 gives 150.
        glBlendColor(0.5f, 0.5f, 0.5f, 0.5f);
        glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
        glBlendFuncSeparate(GL_CONSTANT_ALPHA, GL_CONSTANT_ALPHA, GL_ONE, GL_ZERO);
        break;
    case 1:
        glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
        glBlendFuncSeparate(GL_ONE, GL_ONE, GL_ONE, GL_ZERO);
        break;
    case 2:
        // Destination minus source: 50 drawn over 200 leaves 150.
        glBlendEquationSeparate(GL_FUNC_REVERSE_SUBTRACT, GL_FUNC_ADD);
        glBlendFuncSeparate(GL_ONE, GL_ONE, GL_ONE, GL_ZERO);
        break;
    default:
        // A quarter of the source is added: 200 over 100 gives 150.
        glBlendColor(0.25f, 0.25f, 0.25f, 0.25f);
        glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
        glBlendFuncSeparate(GL_CONSTANT_ALPHA, GL_ONE, GL_ONE, GL_ZERO);
        break;
    }
}

void gl_blend_for_semi(int semi) {
    if (semi < 0)
        gl_cap_set(GL_BLEND, 0);
    else
        gl_blend_for_mode(semi);
}

// The second fragment output's alpha scales the destination, so each fragment picks its own mix:
// source 0.4 over 0.8 with factor 0.5 gives 0.8, and factor 0 is opaque.
void gl_blend_dual_source(int subtract) {
    gl_cap_set(GL_BLEND, 1);
    glBlendEquationSeparate(subtract ? GL_FUNC_REVERSE_SUBTRACT : GL_FUNC_ADD, GL_FUNC_ADD);
    glBlendFuncSeparate(GL_ONE, GL_SRC1_ALPHA, GL_ONE, GL_ZERO);
}

int gl_fading(void) {
    const GlSettings& s = gl_settings;
    return s.smooth_fade && !s.uv_view && gl_sky_night_share() > 0.0f && gl.background_known;
}

void gl_blend_or_fade(int fade) {
    const GlSettings& s = gl_settings;
    if (fade || (s.arena_enabled && s.arena_level > 1 && s.arena_distance > 512.0f && !s.uv_view))
        gl_blend_dual_source(0);
    else
        gl_cap_set(GL_BLEND, 0);
}

void gl_draw_indexed_or_arrays(const float* vertices, int count, int indexed, int signed_depths) {
    // Reversal needs at least two whole triangles and no more vertices than the index buffer
    // serves, or the offset below would go negative.
    if (indexed && gl.index_buffer && count >= 6 && count <= GL_BATCH_VERTICES && count % 3 == 0) {
        const auto depth = [&](int first) {
            float sum = 0.0f;
            for (int k = 0; k < 3; ++k) {
                const float z = vertices[(size_t)(first + k) * GL_TEXTURED_FLOATS + 23];
                sum += signed_depths ? z : fabsf(z);
            }
            return sum;
        };
        // Only the first and last triangles are compared; the batch is reversed as a whole, not
        // sorted, so the end with the smaller depth sum is drawn first.
        if (depth(0) > depth(count - 3)) {
            // The index buffer's last `count` entries visit the triangles last to first.
            const uintptr_t at = (uintptr_t)(GL_BATCH_VERTICES - count) * sizeof(uint16_t);
            glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_SHORT, (const void*)at);
            return;
        }
    }
    glDrawArrays(GL_TRIANGLES, 0, count);
}

void gl_stencil_mask_state(int write_value, int no_write) {
    // No world-depth marks and no held sprites yet: the reference W is 0.
    if (no_write) {
        if (!gl.mask_check) {
            gl_cap_set(GL_STENCIL_TEST, 0);
            return;
        }
        gl_cap_set(GL_STENCIL_TEST, 1);
        glStencilMask(0);
        glStencilFunc(GL_EQUAL, 0, 1);
        glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
        return;
    }
    gl_cap_set(GL_STENCIL_TEST, 1);
    glStencilMask(1);
    if (gl.mask_check) {
        glStencilFunc(GL_EQUAL, 0, 1);
        // Only pixels whose bit is 0 pass, so inverting sets it to 1. GL_REPLACE would store the
        // reference, which is 0 here.
        glStencilOp(GL_KEEP, GL_KEEP, write_value ? GL_INVERT : GL_KEEP);
    } else {
        // Without the check every fragment passes and the reference itself becomes the new bit.
        glStencilFunc(GL_ALWAYS, write_value ? 1 : 0, 1);
        glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    }
}

// Ignores gl.mask_check, unlike gl_stencil_mask_state.
void gl_stencil_write_mask_bit(int value) {
    gl_cap_set(GL_STENCIL_TEST, 1);
    glStencilMask(1);
    glStencilFunc(GL_ALWAYS, value ? 1 : 0, 1);
    glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
}

void gl_scissor_scaled(int x, int y, int w, int h) {
    const int s = gl.scale;
    // glScissor rejects negative sizes; an inverted area such as x1 10, x2 5 arrives as width -4
    // and becomes an empty box.
    glScissor(x * s, y * s, (w > 0 ? w : 0) * s, (h > 0 ? h : 0) * s);
}

void gl_bind_vram_target(int scissored) {
    glBindFramebuffer(GL_FRAMEBUFFER, gl.scaled_fbo);
    glViewport(0, 0, GL_VRAM_W * gl.scale, GL_VRAM_H * gl.scale);
    gl_cap_set(GL_SCISSOR_TEST, 1);
    // Otherwise the test is on with the previous box, so the caller must set its own before
    // drawing.
    if (scissored) gl_scissor_scaled(gl.area_x1, gl.area_y1, gl.area_x2 - gl.area_x1 + 1, gl.area_y2 - gl.area_y1 + 1);
}

// Framebuffer, viewport and depth state are left as they are.
void gl_reset_draw_state(void) {
    gl_cap_set(GL_BLEND, 0);
    gl_cap_set(GL_STENCIL_TEST, 0);
    gl_cap_set(GL_SCISSOR_TEST, 0);
    glBindVertexArray(0);
    glUseProgram(0);
}
