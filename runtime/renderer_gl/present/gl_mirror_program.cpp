// The wide targets' draw program and its depth-only variant: their uniforms, the swap
// into gl.draw for a mirror draw, and the variant's depth draws.
#include "renderer_gl/present/gl_mirror_program.h"

#include <stdio.h>

#include <utility>

#include "renderer_gl/backend/gl_game_data.h"
#include "renderer_gl/backend/gl_settings.h"
#include "renderer_gl/backend/gl_utils.h"
#include "renderer_gl/draw/gl_passes.h"
#include "renderer_gl/draw/gl_prim_meta.h"
#include "renderer_gl/enhance/gl_depth_passes.h"
#include "renderer_gl/enhance/gl_depth_rules.h"
#include "renderer_gl/enhance/gl_sky.h"
#include "renderer_gl/enhance/gl_sky_map.h"

namespace {

// One linked program with its uniform locations. Only d takes part in the swap with gl.draw; the
// other members stay in their record.
struct Program {
    GlProgramDraw d;
    GlMirrorUniforms x;
    GlSkyUniforms sky;
    uint32_t sky_changes = 0;  // the sky map's change counter last uploaded
};

// The mirror program while the plain one is gl.draw, and the other way round while a
// mirror draw runs.
Program mirror_program, variant;
// Kept apart from the records so that callers find the mirror's locations the same way during and
// outside a swap.
GlMirrorUniforms mirror_x;  // the mirror program's, wherever its record is

struct State {
    bool mirror = false;        // the visual uniforms were last set for the mirror
    bool swapped = false;       // gl.draw holds the mirror program
    bool hold_program = false;  // the mirror program is the held-sprite variant
    float hold = 0.0f;          // H, the hold value of the filler pass
    float pass = 0.0f;          // the visual pass value in force
} state;

void locate(Program& p) {
    gl_locate_draw_program(p.d);
    const GLuint program = p.d.program;
    // A uniform the linker dropped or the program lacks gives -1, which the glUniform calls
    // ignore; that lets the mirror program and the variant share this code.
    const auto at = [program](const char* name) { return glGetUniformLocation(program, name); };
    GlMirrorUniforms& x = p.x;
    x.pull = at("u_pull"), x.hold = at("u_hold"), x.mirror = at("u_mirror");
    x.fade = at("u_fade"), x.fade_at = at("u_fade_at"), x.fade_power = at("u_fade_power");
    x.fade_blocks = at("u_fade_blocks"), x.fade_block_count = at("u_fade_block_count");
    x.dissolve = at("u_dissolve"), x.clear = at("u_clear");
    x.water_tick = at("u_water_tick"), x.water_ready = at("u_water_ready"), x.water = at("u_water");
    x.sign_ready = at("u_sign_ready"), x.sign = at("u_sign"), x.panel = at("u_panel");
    x.scene_depth = at("u_scene_depth"), x.scene_depth_ms = at("u_scene_depth_ms");
    x.ground_samples = at("u_ground_samples"), x.ground_share = at("u_ground_share");
    x.ground_view = at("u_ground_view"), x.sample_at = at("u_sample_at");
    gl_locate_sky_uniforms(program, &p.sky);
    // One less than the current counter, so the first upload sees a change. Unsigned wrap-around
    // at 0 still gives a different value.
    p.sky_changes = gl_sky_map.changes - 1;
}

// Uniform values live in the program object, so the fixed sampler units and neutral defaults are
// set once after linking and survive later program switches.
void initial(const Program& p) {
    const GlProgramDraw& g = p.d;
    const GlMirrorUniforms& x = p.x;
    glUseProgram(g.program);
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
    glUniform1i(glGetUniformLocation(g.program, "u_sky_ext"), 14);
}

// Writes to the program currently in use, so g's program must be bound before the call.
void visual_into(const GlProgramDraw& g, bool mirror) {
    const GlViewTilt& v = gl_prim_meta_view();
    const float visual = mirror && gl.geometry_correction ? 1.0f : 0.0f;
    glUniform1f(g.visual, visual);
    glUniform4f(g.camera, (float)v.sin, (float)v.cos, (float)(gl.wide_display_x + v.centre_x),
                (float)(gl.offset_y + v.centre_y));
    gl_upload_visual_options(g.visual_options, visual > 0.5f, state.pass);
}

void fade_into(const GlMirrorUniforms& x, int semi_key) {
    const GlSettings& s = gl_settings;
    // Zero rows stand for no smooth fade, and also keep dissolves false below, since that needs at
    // least 2.
    const int rows = s.smooth_fade ? s.arena_mode : 0;
    glUniform4f(x.fade, s.arena_shape[0], s.arena_shape[1], (float)rows, s.arena_shape[2]);
    const GlViewTilt& v = gl_prim_meta_view();
    // Without a positive view centre the fade is centred on 160.
    glUniform4f(x.fade_at, (float)(gl.wide_display_x + v.centre_x), v.centre_x > 0.0 ? (float)v.centre_x : 160.0f,
                1.0f, s.uv_view ? 1.0f : 0.0f);
    glUniform1f(x.fade_power, (float)s.arena_level);
    glUniform2iv(x.fade_blocks, s.arena_list_count, s.arena_list);
    glUniform1i(x.fade_block_count, s.arena_list_count);
    // The dissolve starts 512 before the arena distance: 1536 starts it at 1024. Distances of 512
    // or less would put the start at or below zero and turn it off. Batches qualify with a
    // negative key, or with key 4 while mask checking is off.
    const bool dissolves = s.smooth_fade && (s.arena_enabled || gl.background_known) && rows >= 2 &&
                           s.arena_distance > 512.0f && !s.uv_view &&
                           (semi_key < 0 || (semi_key == 4 && !gl.mask_check));
    glUniform4f(x.dissolve, s.arena_distance - 512.0f, dissolves ? 1.0f : 0.0f, s.arena_enabled ? 1.0f : 0.0f,
                s.arena_distance);
    // At night w carries the share beyond 1.
    const float night = gl_sky_night_share();
    // The w component carries three cases: 0 for an unknown background, 1 for a known one without
    // night, and 1 plus the share at night, so a share of 0.25 gives 1.25.
    glUniform4f(x.clear, gl.background[0], gl.background[1], gl.background[2],
                gl.background_known ? (night > 0.0f ? 1.0f + night : 1.0f) : 0.0f);
    const GlGamePictures& pictures = gl_game_pictures_bind();
    glUniform1i(x.water_ready, pictures.water_ready);
    glUniform1i(x.sign_ready, pictures.sign_ready);
}

// The game's sky map as this frame's view sees it.
void sky_into(Program& p) {
    const GlViewTilt& v = gl_prim_meta_view();
    const float frame[4] = {(float)(gl.wide_display_x + v.centre_x), (float)(gl.offset_y + v.centre_y),
                            (float)v.focal_x, 0.0f};
    // The change counter is kept per program, because an upload into one program does not reach
    // the other.
    gl_upload_sky_uniforms(p.sky, &p.sky_changes, gl_sky_map, frame, 1.0f);
}

// The batch's own uniforms: placement, texture window, mask, filter, fades and sky.
void batch_into(Program& p, const GlTexturedKey& key) {
    const GlProgramDraw& g = p.d;
    glUseProgram(g.program);
    // Half a scaled pixel less a small bias: 0.5 - 0.015625 = 0.484375 at scale 1, and 0.125 -
    // 0.015625 = 0.109375 at scale 4.
    glUniform1f(g.shift, 0.5f / (float)gl.scale - 1.0f / 64.0f);
    glUniform1f(g.xoff, (float)GL_VRAM_W);
    glUniform1f(g.xhalf, (float)GL_VRAM_W);
    glUniform4i(g.twin, key.window[0], key.window[1], key.window[2], key.window[3]);
    glUniform1i(g.maskset, key.mask_set);
    glUniform1i(g.filter, key.filter);
    fade_into(p.x, key.semi);
    sky_into(p);
}

// The variant's program record wherever the swap put the mirror's.
const GlProgramDraw& mirror_record() { return state.swapped ? gl.draw : mirror_program.d; }

}  // namespace

const GlMirrorUniforms& gl_mirror_uniforms(void) { return mirror_x; }

void gl_upload_visual_options(GLint location, bool visual, float pass) {
    const GlViewTilt& v = gl_prim_meta_view();
    // Tint and pass value are forced to 0 for an uncorrected draw, so callers may pass the current
    // pass value regardless.
    glUniform4f(location, (float)v.focal_x, gl_settings.full_yaw ? 1.0f : 0.0f,
                visual && gl_settings.coverage_tint ? 0.55f : 0.0f, visual ? pass : 0.0f);
}

void gl_mirror_program_adopt(GLuint program, GLuint depth_variant) {
    // The records are reset without deleting the programs they name, so an earlier pair has to go
    // through gl_mirror_program_release first.
    mirror_program = Program{};
    variant = Program{};
    mirror_x = GlMirrorUniforms{};
    if (!program) {
        // Ownership of both programs passes to this function; a variant without its mirror program
        // would not be used, so it is deleted here.
        if (depth_variant) gl_delete_program(depth_variant);
        fputs("morvelant: GL wide-target draw program did not build; the plain one draws there\n", stderr);
        return;
    }
    mirror_program.d.program = program;
    locate(mirror_program);
    mirror_x = mirror_program.x;
    // The held-sprite variant is recognised by its ground sample uniform, whose location is -1 in
    // a program without it.
    state.hold_program = mirror_x.ground_samples >= 0;
    initial(mirror_program);
    if (depth_variant) {
        variant.d.program = depth_variant;
        locate(variant);
        initial(variant);
    }
    glUseProgram(0);
}

void gl_mirror_program_release(void) {
    // The swap is undone first. Otherwise the record deleted below would be the plain program's,
    // while gl.draw kept the mirror's.
    gl_mirror_program_out();
    for (Program* p : {&mirror_program, &variant}) {
        if (p->d.program) gl_delete_program(p->d.program);
        *p = Program{};
    }
    mirror_x = GlMirrorUniforms{};
}

bool gl_mirror_program_holds(void) { return state.hold_program; }
bool gl_depth_variant_ready(void) { return variant.d.program != 0; }

// Needs a matching gl_mirror_program_out: a second call in between would swap the plain program
// back into gl.draw.
void gl_mirror_program_in(const GlTexturedKey& key) {
    if (!mirror_program.d.program) return;
    // The variant is loaded before the mirror program because batch_into leaves its program bound,
    // and the mirror's must be the one left current.
    if (variant.d.program) batch_into(variant, key);
    std::swap(gl.draw, mirror_program.d);
    state.swapped = true;
    // After the swap mirror_program.d holds the plain record, so a temporary joins the mirror's
    // record, now in gl.draw, with its other uniforms.
    Program current{gl.draw, mirror_x, mirror_program.sky, mirror_program.sky_changes};
    batch_into(current, key);
    // The temporary's counter is copied back; otherwise the sky map would count as changed again
    // at the next batch.
    mirror_program.sky_changes = current.sky_changes;
}

void gl_mirror_program_out(void) {
    if (!state.swapped) return;
    std::swap(gl.draw, mirror_program.d);
    state.swapped = false;
    // Once the names are forgotten the context may not be current, so the records are swapped back
    // without a GL call.
    if (!gl_names_forgotten()) glUseProgram(gl.draw.program);
}

void gl_set_visual_uniforms(bool mirror) {
    state.mirror = mirror;
    // Every new batch starts from the hold value; a special pass sets its own with
    // gl_set_pass_value afterwards.
    state.pass = state.hold;
    visual_into(gl.draw, mirror);
    // Outside a swap the variant is not drawn with, so it is updated only during one. The program
    // of gl.draw is bound again for the caller.
    if (state.swapped && variant.d.program) {
        glUseProgram(variant.d.program);
        visual_into(variant.d, mirror);
        glUseProgram(gl.draw.program);
    }
}

void gl_set_pass_value(float p) {
    state.pass = p;
    // Only the program in gl.draw is updated here. The variant picks up state.pass when
    // gl_draw_depth_variant uploads its options, which avoids two program switches per pass.
    gl_upload_visual_options(gl.draw.visual_options, state.mirror && gl.geometry_correction, p);
}

void gl_upload_fade_uniforms(int semi_key) { fade_into(mirror_x, semi_key); }

void gl_mirror_backdrop_stretch(int mode) {
    float factor = 1.0f, centre = 0.0f;
    gl_backdrop_stretch(mode, &factor, &centre);
    glUniform1f(gl.draw.xscale, factor);
    glUniform1f(gl.draw.xcenter, centre);
    // The variant must place its vertices exactly like the mirror program, or its depth would miss
    // the pixels the colour draw covers.
    if (state.swapped && variant.d.program) {
        glUseProgram(variant.d.program);
        glUniform1f(variant.d.xscale, factor);
        glUniform1f(variant.d.xcenter, centre);
        glUseProgram(gl.draw.program);
    }
}

float gl_hold_value(void) { return state.hold; }

void gl_set_hold_value(float h) {
    // Stored as well as uploaded, so that gl_set_visual_uniforms can return to it for later
    // batches.
    state.hold = h;
    gl_set_pass_value(h);
}

bool gl_draw_depth_variant(int count, int semi, float pull, int reset) {
    // False also comes back outside a mirror draw and while the z-buffer oracle setting is on, not
    // just for a missing variant.
    if (!state.swapped || !variant.d.program || gl_settings.zbuffer_oracle) return false;
    const GlProgramDraw& g = variant.d;
    glUseProgram(g.program);
    gl_upload_visual_options(g.visual_options, state.mirror && gl.geometry_correction, state.pass);
    // An opaque draw uses blend mode 0 with pass 3, a semi-transparent one its own mode with pass
    // 4: semi 2 gives mode 2, pass 4.
    glUniform1i(g.semimode, semi < 0 ? 0 : semi);
    glUniform1i(g.semipass, semi < 0 ? 3 : 4);
    glUniform1f(variant.x.pull, pull);
    if (reset)
        gl_depth_reset_draw(count);
    else
        gl_draw_indexed_or_arrays(gl.textured, count, !gl_depth_batch.ordered, 0);
    // The passes go on addressing gl.draw's locations, so its program has to be current again
    // before returning.
    glUseProgram(mirror_record().program);
    return true;
}
