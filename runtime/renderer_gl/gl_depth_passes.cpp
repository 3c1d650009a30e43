// The mirror's depth passes of a flushed batch, the ordered store, and the draw
// program's mirror, fade and picture uniforms.
#include "renderer_gl/gl_depth_passes.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <utility>

#include "renderer_gl/gl_cap_cache.h"
#include "renderer_gl/gl_depth_rules.h"
#include "renderer_gl/gl_game_data.h"
#include "renderer_gl/gl_passes.h"
#include "renderer_gl/gl_paths.h"
#include "renderer_gl/gl_prim_meta.h"
#include "renderer_gl/gl_present_internal.h"
#include "renderer_gl/gl_settings.h"
#include "renderer_gl/gl_utils.h"
#include "renderer_gl/gl_wide.h"
#include "renderer_gl/gl_zones.h"

// Draws a batch into the wide target together with the depth and stencil work around its colour.
// gl_mirror_textured swaps the mirror program into gl.draw, runs the passes that gl_depth_batch
// asks for around the caller's colour callback, and swaps the program back. The textured passes
// share the stencil reference and hold value in state, and hand over with the depth function at
// ALWAYS, depth writes off and a full colour mask. Ordered triangles are collected by
// gl_ordered_append and replayed later by gl_ordered_draw.
GlDepthBatch gl_depth_batch;

namespace {

// Locations looked up in the mirror program by gl_mirror_program_adopt. One the program lacks
// stays -1, which glUniform ignores silently.
struct Extras {
    GLint pull = -1, hold = -1, mirror = -1, fade = -1, fade_at = -1, fade_power = -1, fade_blocks = -1,
          fade_block_count = -1, dissolve = -1, clear = -1, water_tick = -1, water_ready = -1, water = -1,
          sign_ready = -1, sign = -1, panel = -1, scene_depth = -1, scene_depth_ms = -1, ground_samples = -1,
          ground_share = -1, ground_view = -1, sample_at = -1;
} x;

struct PassState {
    // Nonzero while a layer pass is open with world depth on: 4 for layer 1, 12 for layer 2.
    int world_reference = 0;  // W
    float hold = 0.0f;        // H
    bool mirror = false;      // the visual uniforms were last set for the mirror
    bool swapped = false;     // gl.draw holds the mirror program
    bool hold_program = false;  // the mirror program is the held-sprite variant
    int positions_for = 0;      // the sample count u_sample_at was fetched for
} state;

// The mirror program while the plain one is gl.draw, and the other way round while a
// mirror draw runs: the passes address gl.draw either way.
GlProgramDraw mirror_program;

// The ordered store: 120-byte vertices with the layer of each triangle.
float ordered[GL_BATCH_VERTICES * GL_TEXTURED_FLOATS];
// One entry per triangle: vertex i belongs to entry i / 3.
int ordered_layer[GL_BATCH_VERTICES / 3];
int ordered_count = 0;

// Returns the mirror program while it is swapped in and the plain one otherwise.
const GlProgramDraw& d() { return gl.draw; }

void draw_batch(int count) { glDrawArrays(GL_TRIANGLES, 0, count); }

// -1 stands for an opaque batch: key value 4 becomes -1 when no triangle in the batch is
// semi-transparent.
int semi_of(const GlTexturedKey& key, bool any_semi) { return key.semi == 4 && !any_semi ? -1 : key.semi; }

void depth_pass_uniforms(int semi) {
    glUniform1i(d().semimode, semi < 0 ? 0 : semi);
    glUniform1i(d().semipass, semi < 0 ? 3 : 4);
}

// The last component selects the variant of a pass: 2 for crack lines, the hold value for fillers,
// -2, -3 and -4 for layer marks and 0 for normal drawing. It is forced to 0 unless the mirror
// uniforms and geometry correction are both on.
void set_pass_value(float p) {
    const GlProgramDraw& g = d();
    const GlViewTilt& v = gl_prim_meta_view();
    const float visual = state.mirror && gl.geometry_correction ? 1.0f : 0.0f;
    glUniform4f(g.visual_options, (float)v.focal_x, gl_settings.full_yaw ? 1.0f : 0.0f, 0.0f,
                visual > 0.5f ? p : 0.0f);
}

// The stencil-bit-4 depth reset: far depth where bit 4 is set (and the mask bit clear
// under check-mask), clearing bit 4 there.
void depth_reset(int count) {
    gl_cap_set(GL_BLEND, 0);
    gl_cap_set(GL_STENCIL_TEST, 1);
    glStencilMask(16);
    // The compare mask 17 adds bit 0 under check-mask. The reference 16 has that bit clear, so
    // masked pixels fail the test and keep their depth.
    glStencilFunc(GL_EQUAL, 16, gl.mask_check ? 17 : 16);
    glStencilOp(GL_KEEP, GL_KEEP, GL_ZERO);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glDepthFunc(GL_ALWAYS);
    glDepthMask(GL_TRUE);
    // A range of 1 to 1 sends every fragment to the far depth whatever its own z; the normal range
    // has to return before the next draw.
    glDepthRange(1.0, 1.0);
    draw_batch(count);
    glDepthRange(0.0, 1.0);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_FALSE);
    glStencilMask(1);
}

// Looks at float 19 of each triangle's first vertex; one value above 1.5 is enough.
bool has_outline_faces(int count) {
    for (int i = 0; i < count; i += 3)
        if (gl.textured[(size_t)i * GL_TEXTURED_FLOATS + 19] > 1.5f) return true;
    return false;
}

// Lines along the edges of precise faces, behind everything already drawn.
void crack_fill(int count, int semi) {
    if (!has_outline_faces(count)) return;
    set_pass_value(2.0f);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
    glDepthFunc(GL_LESS);
    // Without depth writes the lines cannot hide the faces that the following passes draw.
    glDepthMask(GL_FALSE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    const float width = (float)gl.scale * gl_settings.gap_width;
    // The width grows with the scale: scale 4 and a gap width of 0.5 give 2 pixels. Less than 1
    // becomes 1, and the driver's maximum caps the rest.
    glLineWidth(width >= 1.0f ? (width < gl_presenter.max_line_width ? width : gl_presenter.max_line_width) : 1.0f);
    gl_cap_set(GL_BLEND, 0);
    gl_stencil_mask_state(gl.mask_set, 0);
    glUniform1i(d().semimode, semi < 0 ? 0 : semi);
    glUniform1i(d().semipass, semi < 0 ? 0 : 4);
    draw_batch(count);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glLineWidth(1.0f);
    set_pass_value(0.0f);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glStencilMask(1);
    glDepthFunc(GL_ALWAYS);
}

void hold_pass_begin(float h) {
    // Kept in state so that a gl_set_visual_uniforms call during the pass sends the same value
    // instead of wiping it.
    state.hold = h;
    set_pass_value(h);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
    glDepthFunc(GL_LESS);
    // A value below 1 also writes depth, as the filler pass with 0.5 does.
    glDepthMask(h < 1.0f ? GL_TRUE : GL_FALSE);
}

void hold_pass_end() {
    state.hold = 0.0f;
    set_pass_value(0.0f);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glStencilMask(1);
    glDepthFunc(GL_ALWAYS);
    glDepthMask(GL_FALSE);
}

// Depth first, then colour where the fragment is the nearest (ordered batches) or no
// farther than what is there, pulled forward by the world-depth margin.
void depth_then_colour(int count, int semi, bool ordered_batch, void (*colour)(void*), void* user) {
    if (ordered_batch) {
        // Pushes the batch slightly away from the viewer. The offset stays on through the colour
        // pass, since GL_EQUAL needs exactly the depth that was written.
        gl_cap_set(GL_POLYGON_OFFSET_FILL, 1);
        glPolygonOffset(1.0f, 1.0f);
    }
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    gl_cap_set(GL_BLEND, 0);
    gl_world_depth_stencil_test();
    if (ordered_batch && state.world_reference) {
        if (gl_depth_batch.layer == 1) gl_wide_add_reset_bands();
        glStencilMask(24);
        // The comparison looks at bit value 4 alone, which both references contain. The write mask
        // 24 then decides what is stored: 28 sets 8 and 16, while 12 sets 8 and clears 16. The 16
        // is the mark that depth_reset looks for in a later batch.
        glStencilFunc(GL_EQUAL, gl_depth_batch.layer == 1 ? 28 : 12, 4);
        glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    }
    // With LESS the first of two equally deep ordered triangles keeps the pixel; LEQUAL lets the
    // later one take it.
    glDepthFunc(ordered_batch ? GL_LESS : GL_LEQUAL);
    glDepthMask(GL_TRUE);
    depth_pass_uniforms(semi);
    draw_batch(count);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_FALSE);
    if (ordered_batch) {
        // Any pull would change the depth and make the EQUAL test fail.
        glUniform1f(x.pull, 0.0f);
        glDepthFunc(GL_EQUAL);
    } else {
        // LEQUAL is still in force here, so the margin lets colour through that lies slightly
        // behind the stored depth.
        glUniform1f(x.pull, gl_depth.margin);
    }
    colour(user);
    glUniform1f(x.pull, 0.0f);
    glDepthFunc(GL_ALWAYS);
    if (ordered_batch) gl_cap_set(GL_POLYGON_OFFSET_FILL, 0);
}

// A held batch reads the depth under its sprites instead of testing against it when
// the driver lets a fragment read the target's depth and the batch writes plain colour.
bool hold_reads_depth(const GlTexturedKey& key, int semi) {
    const int slot = gl.wide_current;
    if (!gl_settings.sprite_depth_read || !gl_capabilities()->texture_barrier || !state.hold_program ||
        !gl_wide_depth_texture(slot) || key.mask_set || gl.mask_check || state.hold > 0.0f ||
        (semi >= 0 && semi != 4))
        return false;
    // Without multisampling the single-sample texture will do and the answer is true. With it, a
    // missing multisample texture means false, and a present one also needs shading per sample and
    // a sample mask.
    if (!gl_msaa_samples() || !gl_wide_msaa_depth_texture(slot)) return gl_msaa_samples() == 0;
    return gl_settings.sample_shading && gl_capabilities()->sample_mask;
}

void hold_depth_bind() {
    const int slot = gl.wide_current, samples = gl_wide_msaa_depth_texture(slot) ? gl_msaa_samples() : 1;
    // Sample positions are uploaded once for each change of sample count. The array always carries
    // eight, and those beyond the count stay at the pixel centre, 0.5.
    if (samples > 1 && samples != state.positions_for) {
        float at[16];
        for (int i = 0; i < 8; ++i) {
            at[2 * i] = at[2 * i + 1] = 0.5f;
            if (i < samples) glGetMultisamplefv(GL_SAMPLE_POSITION, (GLuint)i, &at[2 * i]);
        }
        glUniform4fv(x.sample_at, 4, at);
        state.positions_for = samples;
    }
    // Without a barrier the shader could read depth from before the latest draws into the same
    // texture. The value 2 selects the NV entry point.
    if (gl_capabilities()->texture_barrier == 2)
        glTextureBarrierNV();
    else
        glTextureBarrier();
    // Units 6 and 7 match the samplers that gl_mirror_program_adopt assigned.
    glActiveTexture(samples > 1 ? GL_TEXTURE7 : GL_TEXTURE6);
    if (samples > 1)
        glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, gl_wide_msaa_depth_texture(slot));
    else
        glBindTexture(GL_TEXTURE_2D, gl_wide_depth_texture(slot));
    glActiveTexture(GL_TEXTURE0);
    const GlViewTilt& v = gl_prim_meta_view();
    glUniform1i(x.ground_samples, samples);
    glUniform1f(x.ground_share, gl_depth.hold_share);
    glUniform4f(x.ground_view, (float)(gl.offset_y + v.centre_y), (float)gl.scale, (float)v.focal_y, 0.0f);
    // The shader compares depth itself, and writing the texture it reads from would be a feedback
    // loop.
    glDepthFunc(GL_ALWAYS);
    glDepthMask(GL_FALSE);
}

// Clears both units whichever was used, so that the depth texture is not left bound while later
// passes write to it.
void hold_depth_unbind() {
    for (GLenum unit : {GL_TEXTURE6, GL_TEXTURE7}) {
        glActiveTexture(unit);
        glBindTexture(GL_TEXTURE_2D, 0);
        glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, 0);
    }
    glActiveTexture(GL_TEXTURE0);
    glUniform1i(x.ground_samples, 0);
    glUniform1f(x.hold, 0.0f);
    glDepthFunc(GL_ALWAYS);
}

// Binds the mirror program with the batch's uniforms; the caller set those of the
// plain program.
void mirror_program_in(const GlTexturedKey& key) {
    // With no mirror program the plain one stays in gl.draw, and mirror_program_out does nothing
    // because swapped is still false.
    if (!mirror_program.program) return;
    std::swap(gl.draw, mirror_program);
    state.swapped = true;
    const GlProgramDraw& g = gl.draw;
    glUseProgram(g.program);
    // At scale 4 this is 0.125 - 0.015625 = 0.109375.
    glUniform1f(g.shift, 0.5f / (float)gl.scale - 1.0f / 64.0f);
    glUniform1f(g.xoff, (float)GL_VRAM_W);
    glUniform1f(g.xhalf, (float)GL_VRAM_W);
    // Uniform values belong to one program, so what the caller set on the plain one has to be sent
    // again here.
    glUniform4i(g.twin, key.window[0], key.window[1], key.window[2], key.window[3]);
    glUniform1i(g.maskset, key.mask_set);
    glUniform1i(g.filter, key.filter);
    gl_upload_fade_uniforms(key.semi);
}

void mirror_program_out() {
    if (!state.swapped) return;
    std::swap(gl.draw, mirror_program);
    state.swapped = false;
    glUseProgram(gl.draw.program);
}

void backdrop_stretch(GLint xscale, GLint xcenter) {
    float factor = 1.0f, centre = 0.0f;
    gl_backdrop_stretch(&factor, &centre);
    glUniform1f(xscale, factor);
    glUniform1f(xcenter, centre);
}

}  // namespace

void gl_mirror_program_adopt(GLuint program) {
    mirror_program = GlProgramDraw{};
    mirror_program.program = program;
    // The sample positions were stored in the old program, so the next hold_depth_bind must upload
    // them again.
    state.positions_for = 0;
    if (!program) {
        fputs("morvelant: GL wide-target draw program did not build; the plain one draws there\n", stderr);
        return;
    }
    gl_locate_draw_program(mirror_program);
    const auto at = [program](const char* name) { return glGetUniformLocation(program, name); };
    x.pull = at("u_pull"), x.hold = at("u_hold"), x.mirror = at("u_mirror");
    x.fade = at("u_fade"), x.fade_at = at("u_fade_at"), x.fade_power = at("u_fade_power");
    x.fade_blocks = at("u_fade_blocks"), x.fade_block_count = at("u_fade_block_count");
    x.dissolve = at("u_dissolve"), x.clear = at("u_clear");
    x.water_tick = at("u_water_tick"), x.water_ready = at("u_water_ready"), x.water = at("u_water");
    x.sign_ready = at("u_sign_ready"), x.sign = at("u_sign"), x.panel = at("u_panel");
    x.scene_depth = at("u_scene_depth"), x.scene_depth_ms = at("u_scene_depth_ms");
    x.ground_samples = at("u_ground_samples"), x.ground_share = at("u_ground_share");
    x.ground_view = at("u_ground_view"), x.sample_at = at("u_sample_at");
    // The presence of u_ground_samples tells the variant that can read the depth under held
    // sprites.
    state.hold_program = x.ground_samples >= 0;
    // glUniform writes to the program in use, so it is bound for these constant samplers and
    // neutral values and unbound at the end.
    glUseProgram(program);
    const GlProgramDraw& g = mirror_program;
    glUniform1i(g.vram, 0);
    glUniform1f(g.xscale, 1.0f);
    glUniform1f(g.xcenter, 0.0f);
    glUniform1f(x.pull, 0.0f);
    glUniform1f(x.hold, 0.0f);
    glUniform1f(x.mirror, 1.0f);
    glUniform1f(x.water_tick, 0.0f);
    glUniform1i(x.scene_depth, 6);
    glUniform1i(x.scene_depth_ms, 7);
    glUniform1i(x.ground_samples, 0);
    glUniform1i(x.water, 13);
    glUniform1i(x.sign, 12);
    glUniform1i(x.panel, 15);
    glUseProgram(0);
}

void gl_mirror_program_release(void) {
    // Swapping back comes first: while swapped, mirror_program holds the plain program, and that
    // would be deleted instead.
    mirror_program_out();
    if (mirror_program.program) glDeleteProgram(mirror_program.program);
    mirror_program = GlProgramDraw{};
}

void gl_set_visual_uniforms(bool mirror) {
    const GlProgramDraw& g = d();
    const GlViewTilt& v = gl_prim_meta_view();
    const float visual = mirror && gl.geometry_correction ? 1.0f : 0.0f;
    // Remembered for set_pass_value, which sends pass values only after a mirror call.
    state.mirror = mirror;
    glUniform1f(g.visual, visual);
    glUniform4f(g.camera, (float)v.sin, (float)v.cos, (float)(gl.wide_display_x + v.centre_x),
                (float)(gl.offset_y + v.centre_y));
    glUniform4f(g.visual_options, (float)v.focal_x, gl_settings.full_yaw ? 1.0f : 0.0f, 0.0f,
                visual > 0.5f ? state.hold : 0.0f);
}

void gl_upload_fade_uniforms(int semi_key) {
    const GlSettings& s = gl_settings;
    // Zero rows when smooth fading is off, which also rules out the dissolve below.
    const int rows = s.smooth_fade ? s.arena_mode : 0;
    glUniform4f(x.fade, s.arena_shape[0], s.arena_shape[1], (float)rows, s.arena_shape[2]);
    const GlViewTilt& v = gl_prim_meta_view();
    glUniform4f(x.fade_at, (float)(gl.wide_display_x + v.centre_x), v.centre_x > 0.0 ? (float)v.centre_x : 160.0f,
                1.0f, s.uv_view ? 1.0f : 0.0f);
    glUniform1f(x.fade_power, (float)s.arena_level);
    glUniform2iv(x.fade_blocks, s.arena_list_count, s.arena_list);
    glUniform1i(x.fade_block_count, s.arena_list_count);
    // Needs a known background or the arena switch, at least two rows and a distance above 512, so
    // that its start stays positive. The batch must be opaque, or have key 4 without check-mask.
    const bool dissolves = s.smooth_fade && (s.arena_enabled || gl.background_known) && rows >= 2 &&
                           s.arena_distance > 512.0f && !s.uv_view &&
                           (semi_key < 0 || (semi_key == 4 && !gl.mask_check));
    // First and last components lie 512 apart: a distance of 2048 gives 1536 and 2048. The second
    // switches the effect.
    glUniform4f(x.dissolve, s.arena_distance - 512.0f, dissolves ? 1.0f : 0.0f, s.arena_enabled ? 1.0f : 0.0f,
                s.arena_distance);
    glUniform4f(x.clear, gl.background[0], gl.background[1], gl.background[2], gl.background_known ? 1.0f : 0.0f);
    const GlGamePictures& pictures = gl_game_pictures_bind();
    glUniform1i(x.water_ready, pictures.water_ready);
    glUniform1i(x.sign_ready, pictures.sign_ready);
}

int gl_world_depth_reference(void) { return state.world_reference; }
float gl_hold_value(void) { return state.hold; }

void gl_world_depth_stencil_test(void) {
    // Outside a layer there are no marks to test, so the stencil test goes off altogether.
    if (!state.world_reference) return gl_cap_set(GL_STENCIL_TEST, 0);
    gl_cap_set(GL_STENCIL_TEST, 1);
    glStencilMask(0);
    // Passes where the layer pass set bit value 4. The zero write mask above keeps the marks
    // intact.
    glStencilFunc(GL_EQUAL, 4, 4);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
}

void gl_layer_pass(int count, int semi, int begin, int layer) {
    if (begin) {
        set_pass_value(layer == 2 ? -4.0f : -2.0f);
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        gl_cap_set(GL_BLEND, 0);
        gl_cap_set(GL_STENCIL_TEST, 1);
        // Writes bit value 4 alone, so the mask bit and the reset mark at 16 survive.
        glStencilMask(4);
        glStencilFunc(GL_ALWAYS, 4, 4);
        glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
        // The marking draws must not leave depth, or the batch's own depth pass would then test
        // against itself.
        glDepthMask(GL_FALSE);
        glDepthFunc(GL_LESS);
        depth_pass_uniforms(semi);
        draw_batch(count);
        // Layer 2 marks in two draws, the second with the depth test turned round and its own pass
        // value.
        if (layer == 2) {
            set_pass_value(-3.0f);
            glDepthFunc(GL_GREATER);
            draw_batch(count);
        }
        state.world_reference = gl_settings.world_depth ? (layer == 2 ? 12 : 4) : 0;
    } else {
        gl_cap_set(GL_STENCIL_TEST, 1);
        // glClear obeys the stencil write mask, so this removes 4 and 8 and keeps 16 for a later
        // depth_reset.
        glStencilMask(12);
        glClearStencil(0);
        glClear(GL_STENCIL_BUFFER_BIT);
        state.world_reference = 0;
    }
    set_pass_value(0.0f);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glStencilMask(1);
    glDepthFunc(GL_ALWAYS);
}

// Expects the plain program to be in use with its uniforms set. The colour callback issues the
// colour draw and may run twice, once for fillers and once for the batch. Without a depth consumer
// the layer, reset, crack, filler and closing depth passes are all skipped.
void gl_mirror_textured(const GlTexturedKey& key, bool any_semi, int count, void (*colour)(void*), void* user) {
    const bool consumer = gl_depth_consumer_on();
    const GlDepthBatch f = gl_depth_batch;
    const int semi = semi_of(key, any_semi);
    const unsigned ablate = gl_settings.ws_ablate;
    // Has to precede the uniform calls below, because they address whatever gl.draw holds.
    mirror_program_in(key);
    gl_set_visual_uniforms(true);
    backdrop_stretch(d().xscale, d().xcenter);
    // A layered batch marks its pixels first; a batch outside a layer instead clears reset marks
    // left in its draw area.
    if (f.layer > 0 && consumer) {
        gl_layer_pass(count, semi, 1, f.layer);
    } else if (consumer && gl_wide_reset_bits_in_draw_area()) {
        depth_reset(count);
    }
    if (ablate != 2) {
        if (consumer && gl_settings.gap_width > 0.0f) {
            gl_zone_begin(0, 14);
            crack_fill(count, semi);
            gl_zone_end(0);
        }
        if (consumer && f.fillers) {
            hold_pass_begin(0.5f);
            colour(user);
            hold_pass_end();
        }
        // One of four ways draws the colour. A held batch reads depth in the shader if it can and
        // otherwise tests against it without writing, world and ordered batches lay depth first,
        // and the rest draw plainly. Ordered takes precedence over hold.
        if (f.hold && !f.ordered && hold_reads_depth(key, semi)) {
            hold_depth_bind();
            colour(user);
            hold_depth_unbind();
        } else if (f.hold && !f.ordered) {
            glDepthFunc(GL_LEQUAL);
            glDepthMask(GL_FALSE);
            glUniform1f(x.hold, gl_depth.hold_share);
            colour(user);
            glUniform1f(x.hold, 0.0f);
            glDepthFunc(GL_ALWAYS);
        } else if (consumer && (f.ordered || f.world)) {
            depth_then_colour(count, semi, f.ordered, colour, user);
        } else {
            colour(user);
        }
    }
    // Ordered batches are left out because depth_then_colour has already stored their depth.
    if (consumer && !f.ordered && ablate != 2) {
        // The depth the batch leaves, for the passes and effects that read it.
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        gl_cap_set(GL_BLEND, 0);
        gl_world_depth_stencil_test();
        glDepthMask(GL_TRUE);
        // Held and world batches keep the nearer depth; for others the latest batch wins,
        // following draw order.
        glDepthFunc(f.hold || f.world ? GL_LEQUAL : GL_ALWAYS);
        depth_pass_uniforms(semi);
        draw_batch(count);
        glDepthFunc(GL_ALWAYS);
        glDepthMask(GL_FALSE);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    }
    if (f.layer > 0 && consumer) gl_layer_pass(count, semi, 0, f.layer);
    // Neutral values go back before the swap. When no mirror program exists these passes used the
    // plain one, and a leftover stretch would affect its next batch.
    glUniform1f(d().xscale, 1.0f);
    glUniform1f(d().xcenter, 0.0f);
    gl_set_visual_uniforms(false);
    mirror_program_out();
}

// There is no separate mirror program here: the shared untextured one is altered, so
// gl_mirror_untextured_end must follow. Opaque primitives write depth when something consumes it,
// semi-transparent ones do not.
void gl_mirror_untextured_begin(int semi) {
    const GlProgramUntextured& u = gl.untextured;
    const GlViewTilt& v = gl_prim_meta_view();
    glUniform1f(u.visual, gl.geometry_correction ? 1.0f : 0.0f);
    glUniform4f(u.camera, (float)v.sin, (float)v.cos, (float)(gl.wide_display_x + v.centre_x),
                (float)(gl.offset_y + v.centre_y));
    glUniform4f(u.visual_options, (float)v.focal_x, gl_settings.full_yaw ? 1.0f : 0.0f, 0.0f, 0.0f);
    backdrop_stretch(u.xscale, u.xcenter);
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
    // An append that does not fit is dropped whole, never cut. Counts are expected in multiples of
    // three to stay in step with ordered_layer.
    if (ordered_count + count > GL_BATCH_VERTICES) return;
    memcpy(&ordered[(size_t)ordered_count * GL_TEXTURED_FLOATS], vertices,
           (size_t)count * GL_TEXTURED_FLOATS * sizeof(float));
    for (int i = 0; i < count; i += 3) ordered_layer[(ordered_count + i) / 3] = layer;
    ordered_count += count;
}

int gl_ordered_count(void) { return ordered_count; }

void gl_ordered_draw(void) {
    const int total = ordered_count;
    // Emptied before the early returns, so triangles that cannot be drawn now are discarded and
    // not carried over.
    ordered_count = 0;
    // A batch still waiting in gl.textured would be overwritten by the copy below.
    if (!total || gl_settings.zbuffer_oracle || gl.textured_count) return;
    int n = 0;
    for (int i = 0; i < total; i += 3) {
        // Packs layer 1 triangles together: stored layers 1, 2, 1 leave 6 vertices.
        if (ordered_layer[i / 3] != 1) continue;
        memcpy(&gl.textured[(size_t)n * GL_TEXTURED_FLOATS], &ordered[(size_t)i * GL_TEXTURED_FLOATS],
               3 * GL_TEXTURED_FLOATS * sizeof(float));
        n += 3;
    }
    if (!n) return;
    const GlDepthBatch kept = gl_depth_batch;
    const int targets = gl.draw_targets;
    gl_depth_batch = GlDepthBatch{};
    // Ordered with layer 1 makes gl_mirror_textured wrap a layer pass around depth_then_colour.
    gl_depth_batch.ordered = true;
    gl_depth_batch.layer = 1;
    gl.textured_count = n;
    gl.draw_targets = 2;
    gl_draw_textured_batch();
    // The batch description and target choice return to the caller's values, so the replay does
    // not leak into the next batch.
    gl.draw_targets = targets;
    gl_depth_batch = kept;
}
