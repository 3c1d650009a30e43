// Blends, stencil states and target binding shared by the fill, copy, upload and
// untextured paths.
#include "renderer_gl/draw/gl_passes.h"

#include "renderer_gl/backend/gl_backend.h"
#include "renderer_gl/backend/gl_cap_cache.h"

void gl_blend_for_mode(int mode) {
    gl_cap_set(GL_BLEND, 1);
    switch (mode & 3) {
    case 0:
        glBlendColor(0.5f, 0.5f, 0.5f, 0.5f);
        glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
        glBlendFuncSeparate(GL_CONSTANT_ALPHA, GL_CONSTANT_ALPHA, GL_ONE, GL_ZERO);
        break;
    case 1:
        glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
        glBlendFuncSeparate(GL_ONE, GL_ONE, GL_ONE, GL_ZERO);
        break;
    case 2:
        glBlendEquationSeparate(GL_FUNC_REVERSE_SUBTRACT, GL_FUNC_ADD);
        glBlendFuncSeparate(GL_ONE, GL_ONE, GL_ONE, GL_ZERO);
        break;
    default:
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
        glStencilOp(GL_KEEP, GL_KEEP, write_value ? GL_INVERT : GL_KEEP);
    } else {
        glStencilFunc(GL_ALWAYS, write_value ? 1 : 0, 1);
        glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    }
}

void gl_stencil_write_mask_bit(int value) {
    gl_cap_set(GL_STENCIL_TEST, 1);
    glStencilMask(1);
    glStencilFunc(GL_ALWAYS, value ? 1 : 0, 1);
    glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
}

void gl_scissor_scaled(int x, int y, int w, int h) {
    const int s = gl.scale;
    glScissor(x * s, y * s, (w > 0 ? w : 0) * s, (h > 0 ? h : 0) * s);
}

void gl_bind_vram_target(int scissored) {
    glBindFramebuffer(GL_FRAMEBUFFER, gl.scaled_fbo);
    glViewport(0, 0, GL_VRAM_W * gl.scale, GL_VRAM_H * gl.scale);
    gl_cap_set(GL_SCISSOR_TEST, 1);
    if (scissored) gl_scissor_scaled(gl.area_x1, gl.area_y1, gl.area_x2 - gl.area_x1 + 1, gl.area_y2 - gl.area_y1 + 1);
}

void gl_reset_draw_state(void) {
    gl_cap_set(GL_BLEND, 0);
    gl_cap_set(GL_STENCIL_TEST, 0);
    gl_cap_set(GL_SCISSOR_TEST, 0);
    glBindVertexArray(0);
    glUseProgram(0);
}
