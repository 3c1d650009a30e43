// The crack-mark program and the pass over a wide target's depth that runs it.
#include "renderer_gl/enhance/gl_depth_copy.h"

#include "renderer_gl/backend/gl_backend.h"
#include "renderer_gl/backend/gl_cap_cache.h"
#include "renderer_gl/backend/gl_settings.h"
#include "renderer_gl/backend/gl_shaders.h"
#include "renderer_gl/backend/gl_utils.h"

namespace {

// Program 0 means not built, which gl_crack_mark_ready and the pass itself test. A location of -1
// is ignored by glUniform calls, so a uniform the linker removed does no harm.
struct CrackMark {
    GLuint program = 0;
    GLint depth = -1, clear = -1, reach = -1, rows = -1;
} crack;

}  // namespace

// Reuses the record when the size is unchanged and otherwise frees and rebuilds it. A rebuild
// leaves framebuffer 0 bound while a reuse leaves the binding alone, so callers must bind what
// they need afterwards.
bool gl_depth_copy_target_prepare(GlDepthCopyTarget* record, int width, int height) {
    GlDepthCopyTarget& r = *record;
    if (r.framebuffer && r.width == width && r.height == height) return true;
    gl_depth_copy_target_free(&r);
    r.depth = gl_create_depth_stencil_texture(width, height);
    glGenFramebuffers(1, &r.framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, r.framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, r.depth, 0);
    // There is no colour attachment, so the colour draw and read buffers are switched off; some
    // drivers would otherwise call the framebuffer incomplete.
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete) {
        gl_depth_copy_target_free(&r);
        return false;
    }
    // The size is stored only on success, so a failed attempt never matches the reuse test above.
    r.width = width;
    r.height = height;
    return true;
}

// The marks lie five units apart below the far plane, where a blit through floats may
// move a depth by a unit or two: an exact copy of the texels goes first when the driver
// has one.
void gl_depth_copy_rows(GLuint source, const GlDepthCopyTarget* record, int first, int end) {
    const GlDepthCopyTarget& r = *record;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
    GLint type = GL_NONE, name = 0;
    glGetFramebufferAttachmentParameteriv(GL_READ_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT,
                                          GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
    // An attachment of neither kind leaves name at 0, which sends the copy to the blit below.
    if (type == GL_TEXTURE || type == GL_RENDERBUFFER)
        glGetFramebufferAttachmentParameteriv(GL_READ_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT,
                                              GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &name);
    // Copies whole texels at the same place in both images: rows 100 to 340 mean y = 100 and a
    // height of 240.
    if (gl_capabilities()->copy_image && name) {
        glCopyImageSubData((GLuint)name, type == GL_TEXTURE ? GL_TEXTURE_2D : GL_RENDERBUFFER, 0, 0, first, 0, r.depth,
                           GL_TEXTURE_2D, 0, 0, first, 0, r.width, end - first, 1);
        return;
    }
    // The scissor would clip the blit to its rectangle and leave stale rows in the copy.
    gl_cap_set(GL_SCISSOR_TEST, 0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, r.framebuffer);
    glBlitFramebuffer(0, first, r.width, end, 0, first, r.width, end, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
}

GLuint gl_create_depth_stencil_texture(int width, int height) {
    return gl_create_texture(GL_DEPTH24_STENCIL8, width, height, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8);
}

// Frees any earlier program first, so it can be called again. If the link fails, the program stays
// 0 and the pass does nothing.
bool gl_crack_mark_build(GLuint fullscreen_vertex) {
    gl_crack_mark_release();
    crack.program = gl_link_program(fullscreen_vertex, gl_shader_crack_mark_frag, 0);
    if (!crack.program) return false;
    crack.depth = glGetUniformLocation(crack.program, "u_depth");
    crack.clear = glGetUniformLocation(crack.program, "u_clear");
    crack.reach = glGetUniformLocation(crack.program, "u_reach");
    crack.rows = glGetUniformLocation(crack.program, "u_rows");
    return true;
}

bool gl_crack_mark_ready(void) { return crack.program != 0; }

// Resets the locations along with the program, so a second call finds nothing to delete.
void gl_crack_mark_release(void) {
    if (crack.program) gl_delete_program(crack.program);
    crack = CrackMark{};
}

// Accepts null and an empty record. The reset zeroes both names and the size, so the next prepare
// builds anew.
void gl_depth_copy_target_free(GlDepthCopyTarget* record) {
    if (!record) return;
    if (record->framebuffer) gl_delete_framebuffers(1, &record->framebuffer);
    if (record->depth) gl_delete_textures(1, &record->depth);
    *record = GlDepthCopyTarget{};
}

// Draws one full-screen triangle that reads depth and repaints colour in the given rows. It leaves
// the scissor, blend, depth and stencil tests off and program, vertex array and framebuffer at 0,
// so callers must set up their own state afterwards.
void gl_depth_copy_target_update(GlDepthCopyTarget* record, GLuint vertex_array, GLuint source, GLuint depth_texture,
                                 int width, int height, int first, int end, int reach, const float* colour) {
    if (!crack.program || !gl.geometry_correction || !gl_settings.gap_fill || width <= 0 || height <= 0 ||
        first >= end)
        return;
    GLuint depth = depth_texture;
    if (depth) {
        // The target reads its own depth: it is no attachment while the pass draws.
        glBindFramebuffer(GL_FRAMEBUFFER, source);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
    } else {
        // Preparing and copying both change the framebuffer bindings, hence the new bind of the
        // source below.
        if (!record || !gl_depth_copy_target_prepare(record, width, height)) return;
        gl_depth_copy_rows(source, record, first, end);
        depth = record->depth;
        glBindFramebuffer(GL_FRAMEBUFFER, source);
    }
    glViewport(0, 0, width, height);
    gl_cap_set(GL_SCISSOR_TEST, 1);
    // The viewport spans the whole target to keep the triangle's coordinates those of the full
    // picture; the scissor alone confines the writes to the rows.
    glScissor(0, first, width, end - first);
    gl_cap_set(GL_BLEND, 0);
    gl_cap_set(GL_DEPTH_TEST, 0);
    gl_cap_set(GL_STENCIL_TEST, 0);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glUseProgram(crack.program);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, depth);
    glUniform1i(crack.depth, 0);
    glUniform4f(crack.clear, colour[0], colour[1], colour[2], colour[3]);
    // One and a half times the scale, rounded up: 1 gives 2, 3 gives 5, 4 gives 6.
    glUniform1i(crack.reach, (reach * 3 + 1) / 2);
    glUniform2i(crack.rows, first, end);
    glBindVertexArray(vertex_array);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    // The texture leaves the sampler before it is attached again, so it is never both read and
    // drawn to.
    glBindTexture(GL_TEXTURE_2D, 0);
    if (depth_texture)
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, depth_texture, 0);
    gl_cap_set(GL_SCISSOR_TEST, 0);
    glBindVertexArray(0);
    glUseProgram(0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}
