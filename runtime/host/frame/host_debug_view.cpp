// What the debug commands read of the host: the movie-skip settings, the turbo-loads
// switch with its frame count, the load transitions, the menu host, the netplay link,
// the present and GL rings, the OpenGL renderer's VRAM framebuffer, and the display and
// dynamic-resolution services.
#include "core/report/picture_events.h"
#include "core/report/present_timing.h"
#include "debug/machine/debug_host_view.h"
#include "debug/pictures/frame_trace.h"
#include "debug/pictures/picture_view.h"
#include "devices/input/host_pads.h"
#include "gpu/renderer/renderer.h"
#include "host/audio/audio_output.h"
#include "host/audio/host_audio.h"
#include "host/frame/front_end_state.h"
#include "host/frame/gl_presenter.h"
#include "host/frame/host_frame.h"
#include "host/frame/host_pacing.h"
#include "host/frame/host_present.h"
#include "host/dynres/dynres_feed.h"
#include "host/host_services.h"
#include "host/netplay/netplay_config.h"
#include "host/picture/present_shot.h"
#include "host/queries/host_fragments.h"
#include "host/queries/host_rings.h"
#include "host/queries/host_video_queries.h"
#include "platform/sdl/sdl_window.h"
#include "renderer_gl/backend/gl_coherency.h"
#include "renderer_gl/diag/gl_diag.h"
#include "renderer_gl/diag/gl_readouts.h"
#include "renderer_gl/present/gl_present.h"
#include "renderer_gl/thread/render_thread.h"
#include "state/savestate.h"

namespace {

// The two flags pass through int locals because the query reports them as int; the other three
// values go straight into the record.
void fmv_config(debug_detail::HostFmvConfig* out) {
    int auto_skip = 0, no_xa_hold = 0;
    host_fmv_skip_config(&auto_skip, &no_xa_hold, &out->total_table, &out->movie_id, &out->config_path);
    out->auto_skip = auto_skip;
    out->no_xa_hold = no_xa_hold;
}

// Copies one recorded change of the busy, disc-active and accelerating triple. The frame code
// keeps them in a ring of 512, so write 512 takes the place of write 0. On false, out is left as
// it was.
bool load_edge(uint64_t seq, debug_detail::HostLoadEdge* out) {
    load_transition t;
    // The reader fills the struct as raw bytes, so load_transition must keep the layout the ring
    // stores.
    if (!load_transition_read(seq, reinterpret_cast<uint8_t*>(&t))) return false;
    *out = debug_detail::HostLoadEdge{t.frame, t.ms, t.activity, t.drive_busy, t.disc_active, t.accelerating};
    return true;
}

// The record is built by position: the literal 0 fills a field that the ring has no value for, and
// a field moved in either struct has to be matched here.
bool present_read(uint64_t seq, debug_detail::HostPresentRecord* out) {
    present_record r;
    if (!present_ring_read(seq, reinterpret_cast<uint8_t*>(&r))) return false;
    *out = debug_detail::HostPresentRecord{r.frame, r.display_width, r.picture_height, r.presented_width,
                                           r.native_margin2, r.kind, 0, r.frame_2d, r.wide_frame,
                                           r.frames_since_wide_mark, r.wide_counters[0], r.wide_counters[1],
                                           r.recent_capture};
    return true;
}

// The OpenGL presenter's 36-byte probe record as it hands it out.
struct gl_probe {
    // The fields take 8 + 4 + 2 + 16 + 4 = 34 bytes; two bytes of tail padding, from the 4-byte
    // alignment of uint32_t, make 36.
    uint32_t frame, ms;
    uint8_t kind, r, g, b;
    uint16_t error;
    int16_t source[4], viewport[4];
    uint8_t vr, vg, vb, read;
};
// Catches a change of size only. Two swapped fields of equal size still pass, so the order has to
// be kept by hand.
static_assert(sizeof(gl_probe) == 36, "the presenter's probe record");

bool gl_present_read(uint64_t seq, debug_detail::GlPresentRecord* out) {
    gl_probe p;
    // The presenter writes its record straight into p, which is why the size is asserted above.
    if (!gl_renderer_pres_get(seq, &p)) return false;
    *out = debug_detail::GlPresentRecord{};
    out->frame = p.frame, out->host_ms = p.ms, out->kind = p.kind;
    out->back[0] = p.r, out->back[1] = p.g, out->back[2] = p.b;
    out->gl_error = p.error;
    // The src and dst arrays take the probe's two groups of four numbers; out->source on the next
    // line is separate data, from vr, vg and vb.
    for (int i = 0; i < 4; ++i) out->src[i] = p.source[i], out->dst[i] = p.viewport[i];
    out->source[0] = p.vr, out->source[1] = p.vg, out->source[2] = p.vb, out->source_probed = p.read;
    return true;
}

// False leaves out untouched; the four coordinates are regrouped into the record's nested array.
bool gl_coh_read(uint64_t seq, debug_detail::GlCohRecord* out) {
    GlCohEntry e;
    if (!gl_renderer_coh_get(seq, &e)) return false;
    *out = debug_detail::GlCohRecord{e.frame, e.kind, {e.x1, e.y1, e.x2, e.y2}};
    return true;
}

// False means that no render thread is active, and out then keeps its old contents.
bool render_thread_status(debug_detail::RenderThreadStatus* out) {
    if (!render_thread_active()) return false;
    RenderThreadStats s{};
    render_thread_get_stats(&s);
    out->frames_in_flight_limit = s.frames_in_flight_limit;
    // This and last_sync come from calls of their own, not from the snapshot in s, so they need
    // not match its counters exactly while the thread runs.
    out->frames_in_flight = render_thread_frames_in_flight();
    out->frames_submitted = s.frames_submitted;
    out->frames_completed = s.frames_completed;
    out->records = s.records_committed;
    out->syncs = s.syncs;
    out->ring_full_waits = s.ring_full_waits;
    out->last_sync = render_thread_last_acquire_reason();
    return true;
}

// The record is reset before the query, so without audio statistics the caller gets defaults, not
// old numbers. Only a successful query sets active to 1.
void audio_out(debug_detail::HostAudioOut* out) {
    host_audio_stats_record r{};
    *out = debug_detail::HostAudioOut{};
    if (!host_audio_stats(&r)) return;
    out->active = 1;
    out->mode = r.legacy ? "legacy-push" : "bridge-pull";
    out->host_rate = r.host_rate;
    out->fill_ms = r.fill_ms, out->target_ms = r.target_ms;
    out->underruns = r.underruns, out->overflow_drops = r.overflow_drops;
    out->correction = r.correction;
}

// The OpenGL renderer's read-outs, only while it draws.
bool gl_drawing() { return host_gl_active() && gpu_renderer_kind() == RENDERER_KIND_OPENGL; }

// The CPU copy of VRAM from the card, for the picture commands, thumbnails and rewind.
void sync_vram() {
    // Both tests matter: a context may exist while another renderer draws, and the presenter
    // table's entry may be null. In either case the CPU copy is left alone.
    if (gl_drawing() && host_gl().sync_cpu) host_gl().sync_cpu();
}

// The && stops before the renderer is asked when OpenGL is not drawing, so out is written only by
// the renderer.
bool fbo_peek(int x, int y, int w, int h, uint16_t* out) { return gl_drawing() && gl_renderer_fbo_peek(x, y, w, h, out); }

// Without OpenGL drawing this returns 0 and writes none of the arrays, so the caller must not read
// them on the strength of the call alone.
int vram_diff(uint32_t* mismatches, int box[4], int xy[16], uint16_t values[16]) {
    return gl_drawing() ? gl_renderer_vram_diff(mismatches, box, xy, values) : 0;
}

// There is no result to tell that nothing was written; a caller that needs to know must preset the
// values.
void gl_diag(int* dirty, int pending[5], int pack[5]) {
    if (gl_drawing()) gl_renderer_diag(dirty, pending, pack);
}

void display_get(debug_detail::DisplaySettings* out) {
    HostDisplaySettings s{};
    host_get_display_settings(&s);
    out->internal_resolution = s.internal_resolution;
    out->supersample = s.supersample;
}

// Starts from the settings in force and changes two fields, so that the others survive the apply.
// Filling a fresh record instead would reset them all.
uint32_t display_apply(const debug_detail::DisplaySettings& in) {
    HostDisplaySettings s{};
    host_get_display_settings(&s);
    s.internal_resolution = in.internal_resolution;
    s.supersample = in.supersample;
    return uint32_t(host_apply_display_settings(s));
}

// The dynamic and floor values come from the wide status, the other four from the video geometry.
void video_status(debug_detail::VideoStatus* out) {
    host_video_geometry_values g;
    host_video_geometry(&g);
    host_wide_values w;
    host_wide_status(&w);
    *out = debug_detail::VideoStatus{g.preset, g.reference_lines, g.requested_scale, g.hidpi_window, w.dynamic, w.floor};
}

void applied(int32_t* resolution, int32_t* supersample, int32_t* live, int32_t* restart) {
    int l = 0, r = 0;
    host_video_request_status(resolution, supersample, &l, &r);
    *live = l, *restart = r;
}

}  // namespace

// Call this once the renderer kind is settled: the backend name at the end is read a single time,
// while the installed functions look up their state on each call.
void host_debug_view_install() {
    debug_detail::HostView view;
    view.fmv_config = fmv_config;
    view.turbo_loads = [] { return int32_t(host_frame_state().turbo_loads); };
    // In the host frame this switch only decides whether the audio push treats an accelerated load
    // as turbo; the acceleration itself depends on load_accel.
    view.set_turbo_loads = [](int32_t on) { host_frame_state().turbo_loads = on != 0; };
    // Counts accelerated frames that reach the pacing stage. Headless, turbo and skipped frames
    // return earlier and are not counted; host_frame_reset sets it back to 0.
    view.turbo_frames = [] { return host_frame_state().load_frames; };
    view.load_edge_total = load_transition_total;
    view.load_edge = load_edge;
    view.inject_key = [](const char* name, bool down) { return host_inject_key(name, down) != 0; };
    view.inject_button = [](const char* name, bool down) { return host_inject_button(name, down) != 0; };
    view.inject_mouse = [](int32_t x, int32_t y, int32_t wheel) { return host_inject_mouse(x, y, wheel) != 0; };
    view.audio_out = audio_out;
    view.turbo_audio = [](int32_t* active, uint64_t* discarded) {
        *active = audio_output_turbo_active() ? 1 : 0;
        *discarded = audio_output_discarded_frames();
    };
    view.memory_samples_json = host_memory_samples_json;
    view.menu_host_json = host_menu_host_json;
    // The key is ignored, so every tool key gets the same answer.
    view.debug_tool_key = [](char, char* state, size_t size) { return host_debug_key_unavailable(state, size); };
    view.netplay_stall = netplay_status_stub;
    debug_detail::set_host_view(view);
    debug_detail::PictureView picture;
    picture.present_total = present_ring_total;
    picture.present_read = present_read;
    picture.gl_present_total = [] { return gl_renderer_pres_count(); };
    picture.gl_present_read = gl_present_read;
    picture.gl_coh_total = [] { return gl_renderer_coh_count(); };
    picture.gl_coh_read = gl_coh_read;
    picture.set_window_size = [](int32_t w, int32_t h) { return host_debug_window_size(w, h) != 0; };
    // One geometry query supplies both sizes, window and drawable, which can differ on a
    // high-density screen.
    picture.window_size = [](int32_t* w, int32_t* h, int32_t* dw, int32_t* dh) {
        host_video_geometry_values g;
        host_video_geometry(&g);
        *w = g.window_w, *h = g.window_h, *dw = g.drawable_w, *dh = g.drawable_h;
    };
    picture.sync_vram = sync_vram;
    picture.render_thread = render_thread_status;
    picture.fbo_peek = fbo_peek;
    picture.vram_diff = vram_diff;
    picture.gl_diag = gl_diag;
    picture.shot_available = [] { return present_shot_available() != 0; };
    picture.shot_request = [](FILE* file) { return present_shot_request_file(file) != 0; };
    picture.shot_count = host_screenshot_count;
    picture.shot_wrote = present_shot_wrote;
    picture.vr_readiness = vr_readiness_state;
    debug_detail::set_picture_view(picture);
    // Savestates get the same function as the picture commands, so both refresh the CPU copy by
    // one rule.
    savestate_set_vram_sync(sync_vram);
    debug_detail::DisplayView display;
    display.get = display_get;
    display.apply = display_apply;
    display.applied = applied;
    display.video_status = video_status;
    // Milliseconds become seconds, 1500 giving 1.5: the same clock and unit that the host frame
    // passes to dynres_host_frame.
    display.dynres_json = [](char* buffer, size_t size) { return host_dynres_json(buffer, size, double(host_time_ms()) / 1e3); };
    display.dynres_force = host_dynres_force;
    display.timing_json = host_display_timing_json;
    display.set_aspect = [](uint32_t n, uint32_t d, bool adaptive) {
        return host_debug_display_aspect(int(n), int(d), adaptive) != 0;
    };
    display.scanline_get = [](float* strength) { return host_scanlines_get(strength) != 0; };
    display.scanline_set = [](bool on, float strength) { host_scanlines_set(on, strength); };
    display.set_native_wide = host_native_wide_set;
    display.native_wide = host_native_wide_get;
    debug_detail::set_display_view(display);
    // The host's VR reset: no VR session exists, so only the trace and the shedding settings.
    frame_trace_reset();
    frame_trace_set_clock(host_time_ms);
    frame_trace_settings_reload();
    // The order counts: defaults first, then the environment over them. The other way round, the
    // defaults would overwrite what the environment set.
    stereo_shed_defaults();
    stereo_shed_apply_env();
    stereo_shed_reset_runtime();
    // Events are stamped with the host frame number, which run_host_frame raises by one per call,
    // and not with a time.
    display_events_set_frame_clock([] { return host_frame_state().frame; });
    debug_set_backend_name(gpu_renderer_kind() == RENDERER_KIND_OPENGL ? "opengl" : "software");
}
