// The presenter's picture: one slot whole or two blended by the fraction.
#include "renderer_gl/interp/interp_draw.h"

#include "renderer_gl/enhance/gl_zones.h"
#include "renderer_gl/interp/interp_frame.h"
#include "renderer_gl/interp/interp_mesh_render.h"
#include "renderer_gl/interp/interp_slots.h"
#include "renderer_gl/interp/interp_verify.h"
#include "renderer_gl/present/gl_present_internal.h"

namespace {

void wait_copy(const InterpSlot& slot) {
    // fence_slot falls back to glFinish when it cannot make a fence, so a null fence leaves no
    // copy to wait for.
    if (slot.copy_fence) gl_zone_wait_fence(1, slot.copy_fence);
}

void bind_picture(int unit, GLuint texture, int linear) {
    // Leaves `unit` active, which the unbinding at the end of interp_draw_picture relies on.
    glActiveTexture(GL_TEXTURE0 + unit);
    glBindTexture(GL_TEXTURE_2D, texture);
    const GLint f = linear ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, f);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, f);
}

}  // namespace

// Settles the fraction first, then waits, binds and draws. Each case that rules out a blend raises
// the fraction to 1.0, so the returned value tells the caller what was really shown.
double interp_draw_picture(double fraction, int slot, int show_whole, uint64_t start_deadline, int x, int y,
                           int width, int height, GLuint vao) {
    const InterpState& s = interp_state;
    const InterpSlot& shown = interp_slots[slot];
    // With fewer than two captures `previous` may be stale. That does no harm, as the
    // history_count test below forces the fraction to 1.0 before the older picture is bound.
    const InterpSlot& older = interp_slots[s.previous];
    // A camera cut between the captures: a blend would show two views at once.
    if (fraction < 1.0 && (older.camera[1] != shown.camera[1] || older.camera[2] != shown.camera[2])) fraction = 1.0;
    // Mode 2 never mixes two pictures: it either returns from the mesh render or goes on with the
    // newest slot whole.
    if (s.mode == 2 && slot == s.newest) {
        if (!show_whole && !start_deadline && s.history_count >= 2) interp_endpoint_check(x, y, width, height);
        // An in-between is drawn again from the moving mesh; any failure shows the newest whole.
        if (s.history_count == 2 && !show_whole && fraction < 1.0 && (!start_deadline || interp_now() < start_deadline) &&
            interp_mesh_render(fraction, x, y, width, height))
            return fraction;
        fraction = 1.0;
    }
    if (show_whole || s.history_count < 2 || s.mode == 2 || older.color == 0) fraction = 1.0;
    // The older slot is waited for only when it will be sampled.
    if (fraction < 1.0) wait_copy(older);
    wait_copy(shown);
    const GLuint program = gl_presenter.blend;
    // Returns 1.0 here with nothing drawn.
    if (!program || !shown.color) return 1.0;
    if (fraction < 1.0) bind_picture(0, older.color, s.capture_linear);
    bind_picture(1, shown.color, shown.filter_linear);
    glViewport(x, y, width, height);
    glUseProgram(program);
    glUniform1i(glGetUniformLocation(program, "u_prev"), 0);
    glUniform1i(glGetUniformLocation(program, "u_curr"), 1);
    glUniform1f(glGetUniformLocation(program, "u_alpha"), (float)fraction);
    glUniform1i(glGetUniformLocation(program, "u_blend_mode"), s.mode);
    glUniform4f(glGetUniformLocation(program, "u_uv_rect"), 0.0f, 0.0f, 1.0f, 1.0f);
    glBindVertexArray(vao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    glUseProgram(0);
    // Unit 1 is still active from the last bind_picture, so it is cleared first; then unit 0 is
    // cleared and left active.
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, 0);
    return fraction;
}
