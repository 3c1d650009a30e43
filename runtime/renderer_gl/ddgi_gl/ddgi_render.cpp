// The frame's probe lighting in its fixed order. The guest thread prepares a slot and
// queues its index (opcode 63); the render thread takes it once. Without the render
// thread the slot is prepared here, in place. The GL state it touches is put back.
#include "renderer_gl/ddgi_gl/ddgi_render.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <memory>

#include "platform/clock.h"
#include "renderer_gl/backend/gl_backend.h"
#include "renderer_gl/backend/gl_cap_cache.h"
#include "renderer_gl/backend/gl_settings.h"
#include "renderer_gl/backend/gl_utils.h"
#include "renderer_gl/ddgi/ddgi_capture_internal.h"
#include "renderer_gl/ddgi/ddgi_frame_bvh.h"
#include "renderer_gl/ddgi_gl/ddgi_air.h"
#include "renderer_gl/ddgi_gl/ddgi_environment.h"
#include "renderer_gl/ddgi_gl/ddgi_gl_common.h"
#include "renderer_gl/ddgi_gl/ddgi_gl_level.h"
#include "renderer_gl/ddgi_gl/ddgi_grid.h"
#include "renderer_gl/ddgi_gl/ddgi_lamp.h"
#include "renderer_gl/ddgi_gl/ddgi_sun.h"
#include "renderer_gl/enhance/gl_ssao.h"
#include "renderer_gl/thread/rth_custom.h"
#include "renderer_gl/thread/rth_internal.h"

namespace {

// Everything the passes carry from one frame to the next. The guest thread fills slots and hands
// over an index, while local serves frames drawn without the render thread. state is the frame
// being lit and kept is the copy handed out for in-between frames. blocked stays set from a failed
// start until ddgi_render_reset. The atomics are the slot counter and the call diagnostics.
struct Renderer {
    ddgi_frame_light slots[DDGI_FRAME_SLOTS] = {};
    std::atomic<uint32_t> counter{0};
    ddgi_frame_light local = {};
    ddgi_light_state state = {}, kept = {};
    std::unique_ptr<ddgi_frame_build> build;
    bool blocked = false;
    uint64_t lit = 0;
    std::atomic<uint64_t> renders{0}, updates{0};
    std::atomic<float> render_row{0.0f}, update_row{0.0f};
    DdgiSunTerms sun;
    bool sun_bound = false, sky_bound = false;
    GLuint timer = 0, air_timer = 0;
    DdgiAirParams air;
    bool air_on = false;
};
Renderer r;

// The GL state the passes change, as the frame left it.
struct SavedGl {
    // Texture bindings are held for units 0 to 7 and for the 2D target alone, so a pass that binds
    // a higher unit or another target has to clean up after itself.
    GLint draw_fbo, read_fbo, viewport[4], program, vao, active, textures[8];
    DdgiBlendFunc blend_func;
    GLint eq_rgb, eq_a;
    GLfloat blend_colour[4], clear_colour[4];
    GLboolean mask[4];
    int blend, scissor, depth, stencil;
};

// Has to run before the first GL change of the frame. restore expects a struct this has filled
// completely.
void save(SavedGl& s) {
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &s.draw_fbo);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &s.read_fbo);
    glGetIntegerv(GL_VIEWPORT, s.viewport);
    glGetIntegerv(GL_CURRENT_PROGRAM, &s.program);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &s.vao);
    // Read before the loop below, which moves the active unit while it asks for each binding.
    glGetIntegerv(GL_ACTIVE_TEXTURE, &s.active);
    for (int i = 0; i < 8; ++i) {
        glActiveTexture(GL_TEXTURE0 + (GLenum)i);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &s.textures[i]);
    }
    s.blend_func = ddgi_blend_func();
    glGetIntegerv(GL_BLEND_EQUATION_RGB, &s.eq_rgb);
    glGetIntegerv(GL_BLEND_EQUATION_ALPHA, &s.eq_a);
    glGetFloatv(GL_BLEND_COLOR, s.blend_colour);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, s.clear_colour);
    glGetBooleanv(GL_COLOR_WRITEMASK, s.mask);
    // The four switches are read and written through the capability cache, so that its record and
    // the real GL state stay in step.
    s.blend = gl_cap_is_enabled(GL_BLEND);
    s.scissor = gl_cap_is_enabled(GL_SCISSOR_TEST);
    s.depth = gl_cap_is_enabled(GL_DEPTH_TEST);
    s.stencil = gl_cap_is_enabled(GL_STENCIL_TEST);
}

void restore(const SavedGl& s) {
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, (GLuint)s.draw_fbo);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, (GLuint)s.read_fbo);
    glViewport(s.viewport[0], s.viewport[1], s.viewport[2], s.viewport[3]);
    glUseProgram((GLuint)s.program);
    glBindVertexArray((GLuint)s.vao);
    for (int i = 0; i < 8; ++i) {
        glActiveTexture(GL_TEXTURE0 + (GLenum)i);
        glBindTexture(GL_TEXTURE_2D, (GLuint)s.textures[i]);
    }
    // Comes after the loop, which would otherwise leave unit 7 active.
    glActiveTexture((GLenum)s.active);
    ddgi_set_blend_func(s.blend_func);
    glBlendEquationSeparate((GLenum)s.eq_rgb, (GLenum)s.eq_a);
    glBlendColor(s.blend_colour[0], s.blend_colour[1], s.blend_colour[2], s.blend_colour[3]);
    glClearColor(s.clear_colour[0], s.clear_colour[1], s.clear_colour[2], s.clear_colour[3]);
    glColorMask(s.mask[0], s.mask[1], s.mask[2], s.mask[3]);
    gl_cap_set(GL_BLEND, s.blend);
    gl_cap_set(GL_SCISSOR_TEST, s.scissor);
    gl_cap_set(GL_DEPTH_TEST, s.depth);
    gl_cap_set(GL_STENCIL_TEST, s.stencil);
}

// Clearing the lamp and shadow switches before the sync matters: the sync reads them, lifts the
// forced capture, asks for a grid reset and drops the sun. blocked then keeps both entry points
// out even when a setter turns a switch on again.
void switch_off() {
    printf("morvelant: GL probe lighting could not start, switched off\n");
    r.blocked = true;
    gl_settings.ddgi = gl_settings.ddgi_lamps = gl_settings.ddgi_shadows = gl_settings.ddgi_sun = 0;
    ddgi_lamp_input.lamps = ddgi_lamp_input.shadows = false;
    ddgi_sync_capture_flags();
    gl_update_ssao_mode();
}

// Among the frame's faces of some size, how many face the camera.
void winding(const ddgi_frame_light& slot, const float camera[3], int* toward, int* sized) {
    *toward = *sized = 0;
    // The cross product of two edges gives the face's normal, and its dot product with the line to
    // the camera tells the side. With corners (0,0,0), (1,0,0), (0,1,0) the normal is (0,0,1), so
    // a camera at z = 5 counts as toward and one at z = -5 does not.
    for (int i = 0; i < slot.count; ++i) {
        const ddgi_face& f = slot.triangles[i];
        double e1[3], e2[3], to[3];
        for (int a = 0; a < 3; ++a) {
            e1[a] = f.world[1][a] - f.world[0][a];
            e2[a] = f.world[2][a] - f.world[0][a];
            to[a] = camera[a] - f.world[0][a];
        }
        const double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
        const double len = sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        // The length is twice the face's area. Slivers and collapsed faces have no dependable
        // normal and are left out of both counts, which also keeps the division below away from
        // zero.
        if (len < 0.001) continue;
        ++*sized;
        if ((n[0] * to[0] + n[1] * to[1] + n[2] * to[2]) / len > 0) ++*toward;
    }
}

// Diagnostics on stderr. Fit values print as 0 while the level has no fit, so a zero there does
// not prove a dark level.
void log_line(const ddgi_frame_light& slot) {
    const ddgi_light_state& s = r.state;
    int toward = 0, sized = 0;
    winding(slot, s.camera, &toward, &sized);
    const DdgiGlLevel& l = ddgi_gl_level;
    const bool live = gl_settings.ddgi_lamps && gl_settings.ddgi && ddgi_grid_live();
    fprintf(stderr,
            "ddgi light: update %u, %d of %d drawn faces wind toward the eye, fit lamps %d ambient %.4f sun %.4f, %d "
            "lamps, probes %s, camera %.0f %.0f %.0f\n",
            ddgi_grid.counter, toward, sized, l.have_fit ? l.fit.lamp_count : 0, l.have_fit ? l.fit.ambient : 0.0,
            l.have_fit ? l.fit.sun_strength : 0.0, s.scene.lamp_count, live ? "live" : "dark", s.camera[0],
            s.camera[1], s.camera[2]);
}

// What the lamp pass and composite of this frame light with.
void fill_lamp_input() {
    // Runs after light_frame, and also on frames without a new pose. In that second case the
    // state, sun and air are those of the last lit frame, while strengths and switches are today's
    // settings, so a changed slider shows at once.
    const GlSettings& g = gl_settings;
    DdgiLampInput& in = ddgi_lamp_input;
    in.state = r.state;
    in.lamps = g.ddgi_lamps;
    in.shadows = g.ddgi_shadows;
    in.probes = g.ddgi_lamps && g.ddgi && ddgi_grid_live();
    in.shadow_strength = g.ddgi_shadow_strength;
    in.contact = g.ddgi_contact;
    in.lamp_strength = g.ddgi_lamp_strength;
    in.shadow_fill = g.ddgi_shadow_fill;
    in.probe_strength = g.ddgi_strength;
    in.lamp_view = ddgi_environment().lamp_view;
    const DdgiGlLevel& l = ddgi_gl_level;
    // A current index below 0 means no level is uploaded. It must not index the arrays, and
    // texture 0 stands for "none".
    in.level_nodes = l.current >= 0 ? l.nodes[l.current] : 0;
    in.level_faces = l.current >= 0 ? l.faces[l.current] : 0;
    // Uses the buffer light_frame filled for this state; the other one holds an older frame's
    // hierarchy.
    in.frame_nodes = ddgi_grid.frame_nodes[r.state.bvh_buffer];
    in.frame_faces = ddgi_grid.frame_faces[r.state.bvh_buffer];
    in.vram = gl.native_vram_tex;
    in.irradiance = ddgi_grid.irradiance_tex;
    in.distance = ddgi_grid.distance_tex;
    in.probe_state = ddgi_grid.state_tex;
    for (int a = 0; a < 3; ++a) in.grid_corner[a] = (float)ddgi_grid.corner[a];
    // The handle alone tells whether there is a map. The rows are copied either way and mean
    // nothing while it is 0.
    in.sun_map = r.sun_bound ? ddgi_sun_map.depth : 0;
    std::copy(ddgi_sun_map.rows, ddgi_sun_map.rows + 12, in.sun_rows);
    const float sun[4] = {r.sun.direction[0], r.sun.direction[1], r.sun.direction[2], r.sun.strength};
    std::copy(sun, sun + 4, in.sun);
    const float look[3] = {r.sun.light, r.sun.shade, r.sun.spread};
    std::copy(look, look + 3, in.sun_look);
    std::copy(r.sun.colour, r.sun.colour + 4, in.sun_colour);
    in.sky_map = r.sky_bound ? ddgi_sun_map.sky_depth : 0;
    // Without a volume this frame both textures and the density go to zero, while the box and the
    // flags are still passed on.
    in.air_light = r.air_on ? ddgi_air.light[ddgi_air.current] : 0;
    in.air_shots = r.air_on ? ddgi_air.shots[ddgi_air.current] : 0;
    const float box[4] = {ddgi_air.corner[0], ddgi_air.corner[1], ddgi_air.corner[2], kDdgiAirCell};
    std::copy(box, box + 4, in.air_box);
    in.air_density = r.air_on ? r.air.density : 0.0f;
    in.air_sun = r.air.sun;
    in.air_open = r.air.open;
    in.air_view = r.air.view;
    in.air_ends = r.air.ends;
    std::copy(ddgi_sun_map.sky_rows, ddgi_sun_map.sky_rows + 60, in.sky_rows);
}

// Lights one prepared slot. The order is fixed by what each step reads: camera, hierarchy, level,
// lamps, sun, air, then probes. It changes GL state freely, so the caller wraps it in save and
// restore.
void light_frame(const ddgi_frame_light& slot) {
    const GlSettings& g = gl_settings;
    ddgi_light_state& s = r.state;
    ddgi_plain_draw_state();
    // Two hierarchy buffers take turns: the first lit frame uses 0, the next 1, then 0 again. The
    // old index has to be read here, because the next line wipes the state.
    const int buffer = s.valid ? s.bvh_buffer ^ 1 : 0;
    s = ddgi_light_state{};
    s.valid = 1;
    s.bvh_buffer = buffer;
    s.map_set = -1;
    ddgi_light_camera(&slot, &s);
    // Built on first use and then kept, so later frames work in the same object.
    if (!r.build) r.build = std::make_unique<ddgi_frame_build>();
    ddgi_frame_bvh(slot.triangles, slot.count, s.camera, r.build.get());
    ddgi_frame_bvh_upload(r.build.get(), buffer);
    // A slot without a built scene leaves the empty one from the reset above, not the last frame's
    // lamps.
    if (slot.scene_built) s.scene = slot.scene;
    // Must precede all reads of the current buffer, generation, fit and face count below. l is a
    // reference, so it shows what the upload left.
    ddgi_level_upload();
    const DdgiGlLevel& l = ddgi_gl_level;
    s.level_buffer = l.current;
    s.level_generation = l.generation;
    // The fitted lamps are chosen first and the sprite lamps are added to them, so these two calls
    // cannot change places.
    ddgi_select_fitted_lamps(l.have_fit ? &l.fit : nullptr, ddgi_gl_level.fades, &s);
    if (g.ddgi_lamps) ddgi_append_sprite_lamps(&s);
    // The mission gives no light description yet: the sun comes from the fit alone.
    const DdgiMissionLight mission;
    // Shadows and sun must both be on. With shadows off the terms come back with the sun off, and
    // no map is bound for the frame.
    r.sun = ddgi_sun_terms(mission, ddgi_environment().sun_light, ddgi_environment().sun_shade,
                           g.ddgi_shadows && g.ddgi_sun, l.have_fit ? &l.fit : nullptr, l.fit_sun, l.current >= 0);
    // Without a level the face texture passed is 0, and the update then returns false before it
    // draws.
    r.sun_bound = ddgi_sun_map_update(r.sun, l.current >= 0 ? l.faces[l.current] : 0, l.face_count, l.generation,
                                      l.root.min, l.root.max, gl.native_vram_tex);
    // Indexing with l.current is allowed here because sun_bound can be true only when the level's
    // face texture was not 0, which rules out a negative index. The sky maps therefore also depend
    // on the sun map.
    r.sky_bound = r.sun_bound && ddgi_sky_maps_update(l.faces[l.current], l.face_count, l.generation, l.root.min,
                                                     l.root.max, gl.native_vram_tex);
    std::copy(r.sun.direction, r.sun.direction + 3, s.sun_direction);
    s.sun_strength = r.sun.strength;
    std::copy(r.sun.colour, r.sun.colour + 4, s.sun_colour);
    s.sun_light = r.sun.light;
    s.sun_shade = r.sun.shade;
    s.sun_spread = r.sun.spread;
    // 0 names the bound sun map and -1 says there is none; the lamp input's handle follows the
    // same flag.
    s.map_set = r.sun_bound ? 0 : -1;
    r.air = ddgi_air_params(g.ddgi_air);
    const bool level = l.current >= 0;
    const DdgiAirInput air{&s, g.ddgi_lamps != 0, g.ddgi_shadows != 0, g.ddgi_lamp_strength, g.mission,
                           ddgi_grid.frame_nodes[buffer], ddgi_grid.frame_faces[buffer],
                           level ? l.nodes[l.current] : 0u, level ? l.faces[l.current] : 0u, gl.native_vram_tex};
    const bool timed = ddgi_timer_begin(&r.air_timer);
    // Taken before the volume is made, so the log test below does not depend on whether the call
    // advances the counter.
    const uint32_t volumes = ddgi_air.frames;
    r.air_on = ddgi_air_volume(&air, r.air);
    if (timed) {
        const double ms = ddgi_timer_end(r.air_timer);
        // Logs once in 60 volumes, at counts 30, 90, 150 and so on, and not when no volume was
        // made.
        if (r.air_on && volumes % 60 == 30) fprintf(stderr, "ddgi air: GPU %.3f ms a volume\n", ms);
    }
    // Copied once lamps, sun and air are settled and before the probe update gets its pointer to
    // the state.
    r.kept = s;
    // Probes need the lamps as well as their own switch. fill_lamp_input and
    // ddgi_sync_capture_flags use the same pair, and the three must agree.
    if (g.ddgi_lamps && g.ddgi) {
        const DdgiGridInput in{&s, true, g.ddgi_lamp_strength, level ? l.nodes[l.current] : 0u,
                               level ? l.faces[l.current] : 0u, gl.native_vram_tex};
        const uint32_t before = ddgi_grid.counter;
        const bool timed = ddgi_timer_begin(&r.timer);
        ddgi_probe_update(&in, (double)platform_monotonic_ns() / 1e9);
        if (timed) {
            const double ms = ddgi_timer_end(r.timer);
            // The probe call may leave the counter where it was. Comparing it with the earlier
            // value keeps such a call from printing the same update's line twice.
            if (ddgi_grid.counter != before && ddgi_grid.counter % 60 == 31)
                fprintf(stderr, "ddgi light: GPU %.3f ms an update\n", ms);
        }
    }
}

// With the passes off the sun of the last lit frame is no one's: neither the state kept
// for in-between frames nor the lamp input may carry it into a later frame. The maps
// stay; the setters may run without the context.
void drop_sun(void) {
    r.sun = DdgiSunTerms{};
    r.sun_bound = r.sky_bound = false;
    // Both copies are cleared, since kept is handed out through ddgi_kept_state even when no new
    // frame is lit.
    for (ddgi_light_state* s : {&r.state, &r.kept}) {
        std::fill(s->sun_direction, s->sun_direction + 3, 0.0f);
        std::fill(s->sun_colour, s->sun_colour + 4, 0.0f);
        s->sun_strength = s->sun_light = s->sun_shade = s->sun_spread = 0.0f;
        s->map_set = -1;
        std::fill(s->detail, s->detail + 2, ddgi_detail_use{});
    }
    DdgiLampInput& in = ddgi_lamp_input;
    in.sun_map = in.sky_map = 0;
    std::fill(in.sun, in.sun + 4, 0.0f);
    std::fill(in.sun_colour, in.sun_colour + 4, 0.0f);
}

}  // namespace

extern "C" {

// Guest thread side. The call is counted before the switches are looked at, so the diagnostics
// tell "not called" from "called while off".
void ddgi_frame_update(float centre_row) {
    r.updates.fetch_add(1);
    r.update_row.store(centre_row);
    if (!(gl_settings.ddgi_lamps || gl_settings.ddgi_shadows) || r.blocked) return;
    // The slots form a ring: with 3 slots, a counter of 7 would pick slot 1. A slot is written
    // again after DDGI_FRAME_SLOTS successful preparations, and nothing here waits for the reader.
    const uint32_t index = r.counter.load() % DDGI_FRAME_SLOTS;
    // A failed preparation leaves the counter alone, so the next call fills the same slot and no
    // index is queued for it.
    if (!ddgi_prepare_frame_light(&r.slots[index], (int)centre_row, 1)) return;
    r.counter.fetch_add(1);
    // Queued last, after the slot is filled, so that the index does not get ahead of its data.
    render_thread_push_words(RTH_OP_DDGI_POSE, &index, 1);
}

// Render side, with three ways out: switched off, where the lamp input is disabled; no new pose,
// where it is refreshed from the last state; and a pose, where the frame is lit between save and
// restore.
void ddgi_render(float centre_row) {
    r.renders.fetch_add(1);
    r.render_row.store(centre_row);
    const bool on_thread = gl_on_render_thread();
    // Taken even when lighting is off, so a pose queued earlier does not wait for the switch to
    // come back.
    const int delivered = on_thread ? rth_ddgi_take_pose() : -1;
    // Comes before the switches are tested, so that settings it changes count in this very frame.
    ddgi_apply_environment();
    const GlSettings& g = gl_settings;
    if (!(g.ddgi_shadows || g.ddgi_lamps) || r.blocked || !gl.ready) {
        ddgi_lamp_input.lamps = ddgi_lamp_input.shadows = false;
        return;
    }
    // The index is checked against the ring's size; -1 and anything out of range count as no pose.
    const ddgi_frame_light* slot = delivered >= 0 && delivered < DDGI_FRAME_SLOTS ? &r.slots[delivered] : nullptr;
    if (!on_thread && ddgi_prepare_frame_light(&r.local, (int)centre_row, 0)) slot = &r.local;
    if (!slot) {
        fill_lamp_input();
        return;
    }
    SavedGl saved;
    save(saved);
    // Creation sits between save and restore because it may touch GL state, and so the failing
    // path has to restore too.
    if (!ddgi_grid_create()) {
        switch_off();
        restore(saved);
        return;
    }
    light_frame(*slot);
    fill_lamp_input();
    // The variable is tested first, so lit advances only while it is set. The line then appears on
    // the 31st lit frame and on every 60th after that.
    if (getenv("PSX_DDGI") && r.lit++ % 60 == 30) log_line(*slot);
    glFlush();
    restore(saved);
}

// Called by setters that may hold no GL context. The grid reset is therefore a request, and
// drop_sun touches plain memory alone.
void ddgi_sync_capture_flags(void) {
    const GlSettings& g = gl_settings;
    ddgi_set_capture_forced(g.ddgi_shadows || g.ddgi_lamps);
    ddgi_set_shadows_wanted(g.ddgi_shadows);
    ddgi_forget_prepared_pose();
    if (!g.ddgi_lamps || !g.ddgi) ddgi_grid_request_reset();
    if (!g.ddgi_lamps && !g.ddgi_shadows) drop_sun();
}

}  // extern "C"

bool ddgi_lighting_blocked(void) { return r.blocked; }

// Points into the shared state, so the contents change with the next lit frame; copy what must
// last.
const ddgi_light_state* ddgi_kept_state(void) { return &r.kept; }

// Each value is atomic by itself, not the set: a count and its row can stem from neighbouring
// calls.
void ddgi_render_calls(uint64_t* renders, float* render_row, uint64_t* updates, float* update_row) {
    *renders = r.renders.load();
    *render_row = r.render_row.load();
    *updates = r.updates.load();
    *update_row = r.update_row.load();
}

// Needs the context that owns the objects. blocked is left as it is, so releasing does not lift a
// switch-off.
void ddgi_gl_release(void) {
    ddgi_lamp_release(0);
    ddgi_lamp_release(1);
    ddgi_grid_release();
    ddgi_sun_release();
    ddgi_air_release();
    ddgi_level_new_context();
    for (GLuint* q : {&r.timer, &r.air_timer})
        if (*q) gl_delete_queries(1, q);
    // Zeroed so that a second release finds nothing to delete.
    r.timer = r.air_timer = 0;
    r.state = r.kept = ddgi_light_state{};
    ddgi_lamp_input = DdgiLampInput{};
}

// Resets flags and settings without freeing anything; ddgi_gl_release does that.
void ddgi_render_reset(void) {
    r.blocked = false;
    r.lit = 0;
    ddgi_environment_reset();
    ddgi_air_reset();
}
