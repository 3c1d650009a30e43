// The settings functions. Without a render thread the sync seam only notes its reason
// and a queued setter runs its body at once, in order with the draws around it.
#include "renderer_gl/backend/gl_settings.h"

#include "renderer_gl/diag/gl_debug.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include <atomic>
#include <mutex>

#include "renderer_gl/backend/gl_backend.h"
#include "renderer_gl/backend/gl_paths.h"
#include "renderer_gl/enhance/gl_depth_rules.h"
#include "renderer_gl/enhance/gl_ssao.h"
#include "renderer_gl/present/gl_present.h"
#include "renderer_gl/present/gl_swap.h"
#include "renderer_gl/ddgi/ddgi_level.h"
#include "renderer_gl/ddgi_gl/ddgi_gl_level.h"
#include "renderer_gl/ddgi_gl/ddgi_grid.h"
#include "renderer_gl/ddgi_gl/ddgi_render.h"
#include "renderer_gl/present/gl_wide.h"
#include "renderer_gl/interp/interp_frame.h"
#include "renderer_gl/interp/interp_match.h"
#include "renderer_gl/interp/interp_thread.h"
#include "renderer_gl/thread/rth_custom.h"
#include "renderer_gl/thread/rth_wire.h"

// Holds the renderer's settings and the functions that change and report them. Many setters first
// pass gl_render_sync and leave the value alone when it refuses; the arena, mission, game mode,
// lighting and primitive source setters can instead be queued, and their body then runs on the
// render thread. Changes that make captured frames useless also reset the interpolation history,
// and some flush the waiting batches first so those are drawn under the old value. State shared
// with the presenter is read under interp_mutex. Each command body that runs is noted in a small
// ring of opcodes.
GlSettings gl_settings = [] {
    GlSettings s{};
    // Value initialisation zeroes everything, so a field not named below starts at 0 or off.
    s.ddgi_strength = s.ddgi_contact = 1.0f;
    s.ddgi_shadow_strength = 1.8f;
    s.ddgi_lamp_strength = 1.5f;
    s.ddgi_shadow_fill = 0.5f;
    s.ddgi_environment = 1;
    s.sprite_depth_read = 1;
    s.anisotropy = 1;
    s.gap_fill = 1;
    s.gap_width = 0.5f;
    s.wide_fast = 1;
    s.ssao_radius = 160.0f;
    s.ssao_strength = 0.8f;
    // With -1 as the start, the first real mission number counts as a change in
    // gl_renderer_set_ddgi_mission.
    s.mission = s.producer_mission = -1;
    s.arena_level = 1;
    s.arena_shape[1] = 1.0f;
    return s;
}();

namespace {

// Keeps the caller's pointer, not a copy, so a reason has to be a string that stays alive, such as
// a literal.
const char* sync_reason = "";
// A ring of the last 256 opcodes, indexed by the running count modulo 256. Each is cut to its low
// eight bits.
uint8_t executed[256];
uint64_t executed_count = 0;

// What the last set-interpolation call worked the target out to.
double asked_target = 0.0;

// A change that makes the captured history meaningless.
void interp_reset() {
    interp_frame_reset_locked();
    // Counts the resets, whichever setter asked for them.
    ++gl_settings.interp_resets;
}

// Returns the value in force afterwards: the clamped one, or the old one when the sync is refused.
float store_clamped(float* field, const char* reason, float v, float hi) {
    if (!gl_render_sync(reason)) return *field;
    return *field = v < 0.0f ? 0.0f : v > hi ? hi : v;
}

// Once probe lighting could not start, its switches stay off.
void ddgi_switch(int* flag, const char* reason, int on) {
    if (!gl_render_sync(reason)) return;
    *flag = on && !ddgi_lighting_blocked();
    // Runs after the store, so that it works from the new flag; a refused sync skips both
    // follow-up calls.
    ddgi_sync_capture_flags();
    gl_update_ssao_mode();
}

// The result tells whether the flag was stored, not whether it changed. Callers use it to decide
// on follow-up work.
bool set_flag(int* flag, const char* reason, int on) {
    if (!gl_render_sync(reason)) return false;
    *flag = on != 0;
    return true;
}

// The depth effects are idle unless one of them is on.
bool depth_effects_idle() { return !gl_depth_consumer_on(); }

// The last queued suspend request of each requester: 0 none, 1 off, 2 on. The queue
// form skips a request equal to the last one queued; the direct form on this thread
// forgets it (the render thread running the command leaves it alone).
std::atomic<int> suspend_marker[2];

// `which` is 0 for the general requester and 1 for the menu; each has its own opcode, marker and
// suspend source, so one ending its request does not end the other's.
void request_suspend(int which, int on) {
    const int opcode = which ? GL_OP_SUSPEND_INTERP_MENU : GL_OP_SUSPEND_INTERP;
    const int caller = render_thread_caller();
    if (caller == RTH_REFUSE) return;
    if (caller == RTH_QUEUE) {
        const int want = on ? 2 : 1;
        // Two "on" requests in a row queue one command: the second finds the marker at 2 already.
        if (suspend_marker[which].load() == want) return;
        suspend_marker[which].store(want);
        const int32_t word = on;
        // When the push fails, control falls through and the request is carried out directly
        // below.
        if (render_thread_push((uint16_t)opcode, 0, &word, 4)) return;
    }
    // A direct change bypasses the queue, so an old marker could make the next queued request look
    // like a repeat. On the render thread the marker may already describe a newer request and must
    // stay.
    if (!render_thread_is_current()) suspend_marker[which].store(0);
    // No opcode is noted when the source already has the wanted state.
    if (interp_suspend_source(which) == (on != 0)) return;
    gl_command_run(opcode);
    interp_set_suspend_source(which, on);
}

// A queued setting's gate: true when it went to the render thread (or was refused);
// else its body runs here, noted as run.
template <typename... A>
bool queued(int opcode, A... a) {
    // True means the caller must return without touching the setting. The arguments have to be in
    // the order in which the command's body takes them.
    if (rth::setter_queued((uint16_t)opcode, a...)) return true;
    gl_command_run(opcode);
    return false;
}

}  // namespace

extern "C" {

// The count never wraps to the ring size; only the slot does, which lets a reader tell old entries
// from overwritten ones.
void gl_command_run(int opcode) { executed[executed_count++ % 256] = (uint8_t)opcode; }

// Call this before changing a setting and give up on 0. The reason is remembered just for a sync
// that was granted; null is kept as an empty string.
int gl_render_sync(const char* reason) {
    if (!render_thread_sync_checked(reason)) return 0;
    sync_reason = reason ? reason : "";
    return 1;
}
const char* gl_render_last_sync_reason(void) { return sync_reason; }
uint64_t gl_executed_opcode_count(void) { return executed_count; }
// Opcodes are numbered from 0 since the start. With 300 run, 44 to 299 can still be read, since
// 300 - 44 = 256; number 43 has been overwritten and gives -1, as does 300, which has not run yet.
int gl_executed_opcode(uint64_t i) { return i < executed_count && executed_count - i <= 256 ? executed[i % 256] : -1; }

void gl_renderer_set_ddgi(int on) { ddgi_switch(&gl_settings.ddgi, "gl_renderer_set_ddgi", on); }
void gl_renderer_set_ddgi_lamps(int on) { ddgi_switch(&gl_settings.ddgi_lamps, "gl_renderer_set_ddgi_lamps", on); }
void gl_renderer_set_ddgi_shadows(int on) {
    ddgi_switch(&gl_settings.ddgi_shadows, "gl_renderer_set_ddgi_shadows", on);
}
void gl_renderer_set_ddgi_sun(int on) { ddgi_switch(&gl_settings.ddgi_sun, "gl_renderer_set_ddgi_sun", on); }
// Air and environment are plain flags: they are stored even while probe lighting is blocked, and
// they do not refresh the capture flags.
void gl_renderer_set_ddgi_air(int on) { set_flag(&gl_settings.ddgi_air, "gl_renderer_set_ddgi_air", on); }
void gl_renderer_set_ddgi_environment(int on) {
    set_flag(&gl_settings.ddgi_environment, "gl_renderer_set_ddgi_environment", on);
}
// The caller gets back what was stored: 3 gives 2, and -1 gives 0. The other strengths work alike
// with their own upper limits.
float gl_renderer_set_ddgi_strength(float v) {
    return store_clamped(&gl_settings.ddgi_strength, "gl_renderer_set_ddgi_strength", v, 2.0f);
}
float gl_renderer_set_ddgi_contact(float v) {
    return store_clamped(&gl_settings.ddgi_contact, "gl_renderer_set_ddgi_contact", v, 2.0f);
}
float gl_renderer_set_ddgi_lamp_strength(float v) {
    return store_clamped(&gl_settings.ddgi_lamp_strength, "gl_renderer_set_ddgi_lamp_strength", v, 4.0f);
}
float gl_renderer_set_ddgi_shadow_strength(float v) {
    return store_clamped(&gl_settings.ddgi_shadow_strength, "gl_renderer_set_ddgi_shadow_strength", v, 4.0f);
}
float gl_renderer_set_ddgi_shadow_fill(float v) {
    return store_clamped(&gl_settings.ddgi_shadow_fill, "gl_renderer_set_ddgi_shadow_fill", v, 1.0f);
}

void gl_renderer_set_debug_messages(int on) {
    // The debug output is switched only when the flag was really stored, so the two stay in
    // agreement.
    if (set_flag(&gl_settings.debug_messages, "gl_renderer_set_debug_messages", on)) gl_renderer_set_debug_output(on);
}

void gl_renderer_set_full_yaw(int on) {
    if (!gl_render_sync("gl_renderer_set_full_yaw")) return;
    // Triangles already batched were submitted under the old value and are drawn before it
    // changes. Without a pipeline there is nothing to draw.
    if (gl.ready) gl_flush_batches();
    // Both sides are reduced to true or false, so passing 5 while the setting is 1 is no change
    // and keeps the history.
    if ((on != 0) != (gl_settings.full_yaw != 0)) interp_reset();
    gl_settings.full_yaw = on != 0;
}

void gl_renderer_set_gap_fill(int on) {
    if (!gl_render_sync("gl_renderer_set_gap_fill")) return;
    if (gl.ready) gl_flush_batches();
    // The width comes from the depth rules at the moment of the call. Calling again with the same
    // switch can therefore still change the width, and that resets the history too.
    const float width = on ? gl_depth.crack_fill[1] : 0.0f;
    if ((on != 0) != (gl_settings.gap_fill != 0) || width != gl_settings.gap_width) interp_reset();
    // Asked before the flag is stored, so it sees the state from before this call. When no depth
    // effect was on, every bit of both band words is set.
    if (on && depth_effects_idle()) gl_settings.depth_bands[0] = gl_settings.depth_bands[1] = ~0ull;
    gl_settings.gap_fill = on != 0;
    gl_settings.gap_width = width;
}

void gl_renderer_set_world_depth(int on) {
    if (!gl_render_sync("gl_renderer_set_world_depth")) return;
    if (gl.ready) gl_flush_batches();
    if ((on != 0) != (gl_settings.world_depth != 0)) interp_reset();
    // The same order as for gap fill: the idle test has to come before the store.
    if (on && depth_effects_idle()) gl_settings.depth_bands[0] = gl_settings.depth_bands[1] = ~0ull;
    gl_settings.world_depth = on != 0;
}

void gl_renderer_set_mesh_view(int on) { set_flag(&gl_settings.mesh_view, "gl_renderer_set_mesh_view", on); }
void gl_renderer_set_sample_shading(int on) {
    set_flag(&gl_settings.sample_shading, "gl_renderer_set_sample_shading", on);
}
void gl_renderer_set_smooth_fade(int on) { set_flag(&gl_settings.smooth_fade, "gl_renderer_set_smooth_fade", on); }
void gl_renderer_set_sprite_depth_read(int on) {
    // Printed for each stored "off", even if it was off before, and not when the sync was refused.
    if (set_flag(&gl_settings.sprite_depth_read, "gl_renderer_set_sprite_depth_read", on) && !on)
        printf("morvelant: a held sprite keeps the depth test: sprite_depth_read is off\n");
}
void gl_renderer_set_ssao(int on) {
    set_flag(&gl_settings.ssao, "gl_renderer_set_ssao", on);
    gl_update_ssao_mode();
}
void gl_renderer_set_ssao_shape(float radius, float strength) {
    if (!gl_render_sync("gl_renderer_set_ssao_shape")) return;
    // Out-of-range values leave their field alone, which allows changing one of them: (0, 0.5)
    // keeps the radius and sets the strength. A strength of 0 is accepted, a radius of 0 is not.
    if (radius > 0.0f) gl_settings.ssao_radius = radius;
    if (strength >= 0.0f) gl_settings.ssao_strength = strength;
}
void gl_renderer_set_ssao_view(unsigned view) {
    if (!gl_render_sync("gl_renderer_set_ssao_view")) return;
    // Views 1 to 4 exist; any other number, 5 for example, selects 0.
    gl_settings.ssao_view = view >= 1 && view <= 4 ? (int)view : 0;
    gl_update_ssao_mode();
}
void gl_renderer_set_uv_view(int on) {
    set_flag(&gl_settings.uv_view, "gl_renderer_set_uv_view", on);
    gl_update_ssao_mode();
}
void gl_renderer_set_texture_lod(int on, int anisotropy) {
    if (!gl_render_sync("gl_renderer_set_texture_lod")) return;
    gl_settings.texture_lod = on != 0;
    // Kept within 1 to 16: 0 becomes 1 and 32 becomes 16.
    gl_settings.anisotropy = anisotropy <= 0 ? 1 : anisotropy > 16 ? 16 : anisotropy;
}
void gl_renderer_set_wide_fast(int on) { set_flag(&gl_settings.wide_fast, "gl_renderer_set_wide_fast", on); }
void gl_renderer_set_ws_ablate(unsigned mode) {
    if (!gl_render_sync("gl_renderer_set_ws_ablate")) return;
    // Resets the history on every granted call, even when the mode stays the same.
    interp_reset();
    // Modes 0 to 3 are kept; anything higher falls back to 0.
    gl_settings.ws_ablate = mode < 4 ? mode : 0;
}
void gl_renderer_set_zbuffer_oracle(int on) {
    set_flag(&gl_settings.zbuffer_oracle, "gl_renderer_set_zbuffer_oracle", on);
}

// Interpolation runs on the presenter thread, started on the first enable; the geometry
// method needs its own programs there as well as geometry correction.
void gl_renderer_set_interpolation(int on, double host_hz, double target_hz, int kind) {
    if (!gl_render_sync("gl_renderer_set_interpolation")) return;
    // Any negative rate becomes exactly -1, the mark for uncapped that the tests below compare
    // against.
    double target = target_hz < 0.0 ? -1.0 : target_hz;
    // Rates under 30 fall back to the display's: 24 asked on a 60 Hz display gives 60. The negated
    // comparison also catches NaN, which `target < 30.0` would let through.
    if (target != -1.0 && !(target >= 30.0)) target = host_hz;
    // Recorded before the checks, so gl_interp_asked_target reports it even if interpolation does
    // not start.
    asked_target = target;
    const int mode = kind == 2 ? 2 : kind == 1 ? 1 : 0;
    // The target is tested again because the display rate itself may be under 30: asking for 10 on
    // a 24 Hz display gives 24, and interpolation stays off.
    bool run = on && (mode != 2 || gl.geometry_correction) && (target == -1.0 || target >= 30.0) &&
               gl_renderer_has_context();
    // The presenter is started only when the earlier conditions hold. Geometry mode further needs
    // it to report ready with exactly 1.
    run = run && interp_presenter_start(gl_settings.debug_messages) && (mode != 2 || interp_presenter_ready() == 1);
    if (run) interp_match_start();  // matching stays inline when it cannot start
    // Called with `run` false as well, which is how a disable or a failed start reaches the
    // interpolation state.
    interp_frame_configure(run, mode, target, host_hz);
    if (gl_renderer_has_context()) gl_presenter_set_swap_interval(GL_PRESENTER_GAME, gl_swap_requested_interval());
    static const char* const names[] = {"linear", "motion-adaptive", "geometry inter-frame"};
    if (!run)
        printf("morvelant: GL frame interpolation disabled (host %.1f Hz)\n", host_hz);
    else if (target < 0.0)
        printf("morvelant: GL frame interpolation enabled: uncapped target on %.1f Hz display (%s)\n", host_hz,
               names[mode]);
    else
        printf("morvelant: GL frame interpolation enabled: %.1f FPS target on %.1f Hz display (%s)\n", target,
               host_hz, names[mode]);
    fflush(stdout);
}

int gl_renderer_set_arena_enabled(int on) {
    // The result is the requested state. When the command was queued, the setting itself may not
    // have changed yet.
    if (queued(GL_OP_ARENA_ENABLED, on)) return on != 0;
    return gl_settings.arena_enabled = on != 0;
}
void gl_renderer_set_arena_distance(float distance) {
    if (queued(GL_OP_ARENA_DISTANCE, distance)) return;
    gl_settings.arena_distance = distance;
}
void gl_renderer_set_arena_shape(int mode, float a, float b, float c) {
    if (queued(GL_OP_ARENA_SHAPE, mode, a, b, c)) return;
    gl_settings.arena_shape[0] = a;
    gl_settings.arena_mode = mode;
    // A zero or negative `b` is stored as 1, the same value the defaults use.
    gl_settings.arena_shape[1] = b <= 0.0f ? 1.0f : b;
    gl_settings.arena_shape[2] = c;
}
void gl_renderer_set_arena_level(int level) {
    if (queued(GL_OP_ARENA_LEVEL, level)) return;
    // Levels run from 1 to 3: 0 becomes 1, and 9 becomes 3.
    gl_settings.arena_level = level <= 0 ? 1 : level > 3 ? 3 : level;
}
void gl_renderer_set_arena_list(const int32_t* pairs, int count) {
    // The list has its own queue call, as it passes a pointer and a count and not the plain values
    // that `queued` takes.
    if (rth_queue_arena_list(pairs, count)) return;
    gl_command_run(GL_OP_ARENA_LIST);
    // Null or a negative count empties the list. A count of 70 is cut to 64 pairs, so the loop
    // copies 128 integers.
    count = !pairs || count < 0 ? 0 : count > 64 ? 64 : count;
    for (int i = 0; i < count * 2; ++i) gl_settings.arena_list[i] = pairs[i];
    // Entries past the count keep their old contents, so readers must go by the count.
    gl_settings.arena_list_count = count;
}
void gl_renderer_set_arena_pair(float a, float b) {
    if (queued(GL_OP_ARENA_PAIR, a, b)) return;
    gl_settings.arena_pair[0] = a;
    gl_settings.arena_pair[1] = b;
}
void gl_renderer_suspend_interpolation(int on) { request_suspend(0, on); }
void gl_renderer_suspend_interpolation_menu(int on) { request_suspend(1, on); }
void gl_renderer_set_ddgi_mission(int mission) {
    // The caller's side keeps its own copy, updated at once, while gl_settings.mission follows
    // when the command runs. The render thread leaves this copy alone, since a newer mission may
    // already be set there.
    if (!render_thread_is_current()) gl_settings.producer_mission = mission;
    if (queued(GL_OP_DDGI_MISSION, mission)) return;
    // Setting the same mission again must not throw away the level and the probe grid.
    if (mission == gl_settings.mission) return;
    {
        // Held just for the store, since other threads may read the mission under this mutex; it
        // is released before the level calls.
        std::lock_guard<std::mutex> hold(interp_mutex);
        gl_settings.mission = mission;
    }
    ddgi_level_mission_changed();
    ddgi_level_forget();
    ddgi_grid_request_reset();
    // The line is printed whenever the variable exists, even if it is empty.
    const char* v = getenv("PSX_DDGI");
    if (v) printf("morvelant: DDGI mission %d\n", mission);
    gl_update_ssao_mode();
}
void gl_renderer_set_game_mode(int mode, int value) {
    // Follows the same split as the mission: the caller's copy now, the mode and value when the
    // command runs.
    if (!render_thread_is_current()) gl_settings.producer_game_mode = mode;
    if (queued(GL_OP_GAME_MODE, mode, value)) return;
    gl_settings.game_mode = mode;
    gl_settings.game_value = value;
}
void gl_renderer_set_lighting_values(int a, int b, int c, int d) {
    if (queued(GL_OP_LIGHTING_VALUES, a, b, c, d)) return;
    gl_settings.lighting[0] = a, gl_settings.lighting[1] = b, gl_settings.lighting[2] = c, gl_settings.lighting[3] = d;
}
void gl_renderer_set_prim_source(const int32_t* three) {
    if (rth_queue_prim_source(three)) return;
    gl_command_run(GL_OP_PRIM_SOURCE);
    // Null means no source: the present flag drops and the three values go back to 0, so none of
    // the old ones stay behind.
    gl_settings.prim_source_present = three != nullptr;
    for (int i = 0; i < 3; ++i) gl_settings.prim_source[i] = three ? three[i] : 0;
}

// Stores directly, with neither a render sync nor a queued command.
void gl_renderer_set_gpu_timing(int on) { gl_settings.gpu_timing = on != 0; }

void gl_renderer_set_ddgi_sun_hint(int mode, float azimuth, float elevation) {
    float* s = gl_settings.sun;
    if (mode < 1) {
        s[0] = s[1] = s[2] = 0.0f;
        // The fourth value tells the cases apart: 0 for mode 0, -1 for a negative mode, and 1 when
        // a direction follows. The direction is zero in the first two.
        s[3] = mode == 0 ? 0.0f : -1.0f;
        ddgi_level_set_sun_hint(s);
        return;
    }
    // The angles arrive in degrees; the factor is pi / 180.
    const float az = azimuth * 0.017453292f, el = elevation * 0.017453292f;
    // Gives a unit vector with y pointing down for a positive elevation. Azimuth 0 and elevation 0
    // give (0, 0, 1), azimuth 90 gives (1, 0, 0), and elevation 90 gives (0, -1, 0), up to
    // rounding.
    s[0] = cosf(el) * sinf(az);
    s[1] = -sinf(el);
    s[2] = cosf(el) * cosf(az);
    s[3] = 1.0f;
    ddgi_level_set_sun_hint(s);
}

int gl_renderer_get_ddgi(void) { return gl_settings.ddgi; }
int gl_renderer_get_ddgi_lamps(void) { return gl_settings.ddgi_lamps; }
int gl_renderer_get_ddgi_shadows(void) { return gl_settings.ddgi_shadows; }
int gl_renderer_get_ddgi_sun(void) { return gl_settings.ddgi_sun; }
int gl_renderer_get_ddgi_air(void) { return gl_settings.ddgi_air; }
int gl_renderer_get_debug_messages(void) { return gl_settings.debug_messages; }
int gl_renderer_get_swap_interval(void) { return gl_swap_requested_interval(); }
int gl_renderer_get_wide_fast(void) { return gl_settings.wide_fast; }
unsigned gl_renderer_get_ws_ablate(void) { return gl_settings.ws_ablate; }
int gl_renderer_get_sample_shading(void) { return gl_settings.sample_shading; }
int gl_renderer_get_smooth_fade(void) { return gl_settings.smooth_fade; }
int gl_renderer_get_ssao(void) { return gl_settings.ssao; }
int gl_renderer_get_texture_lod(void) { return gl_settings.texture_lod; }
int gl_renderer_get_anisotropy(void) { return gl_settings.anisotropy; }
int gl_renderer_debug_output_on(void) { return gl_debug_output_installed(); }
float gl_renderer_get_ssao_radius(void) { return gl_settings.ssao_radius; }
float gl_renderer_get_ssao_strength(void) { return gl_settings.ssao_strength; }
int gl_renderer_interp_capture_off(void) { return 0; }
// Mode 2 is the geometry method. Both fields are read under one lock, so they belong to the same
// configuration.
int gl_renderer_geometry_interp_on(void) {
    std::lock_guard<std::mutex> hold(interp_mutex);
    return interp_state.enabled && interp_state.mode == 2;
}

// Any of the pointers may be null. One lock covers all the reads, so the values fit together; the
// target is reported as 0 while interpolation is disabled.
void gl_renderer_get_interp_status(int* enabled, int* suspended, int* history, double* host_hz, double* target_hz,
                                   uint64_t* count) {
    std::lock_guard<std::mutex> hold(interp_mutex);
    const InterpState& s = interp_state;
    if (enabled) *enabled = s.enabled;
    if (suspended) *suspended = s.suspended;
    if (history) *history = s.history_count;
    if (host_hz) *host_hz = s.display_hz;
    if (target_hz) *target_hz = s.enabled ? s.target_rate : 0.0;
    if (count) *count = (uint64_t)s.presents;
}

uint64_t gl_renderer_get_interp_count(void) {
    std::lock_guard<std::mutex> hold(interp_mutex);
    return interp_state.presents;
}

// The rate after the fallbacks: -1 for uncapped, and 0 until interpolation is first set.
double gl_interp_asked_target(void) { return asked_target; }

}  // extern "C"
