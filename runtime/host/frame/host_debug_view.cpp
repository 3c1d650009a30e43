// What the debug commands read of the host frame: the movie-skip settings, the
// turbo-loads switch with its frame count, and the load transitions.
#include "core/report/picture_events.h"
#include "core/report/present_timing.h"
#include "debug/debug_host_view.h"
#include "debug/frame_trace.h"
#include "debug/picture_view.h"
#include "devices/input/host_pads.h"
#include "gpu/renderer/renderer.h"
#include "host/frame/front_end_state.h"
#include "host/frame/host_frame.h"
#include "host/frame/host_present.h"
#include "platform/sdl/sdl_window.h"

namespace {

void fmv_config(debug_detail::HostFmvConfig* out) {
    const host_frame_record& s = host_frame_state();
    out->auto_skip = s.auto_skip_fmv;
    out->no_xa_hold = s.fmv_no_xa;
    out->total_table = s.fmv_total_table;
    out->movie_id = s.fmv_movie_id;
    out->config_path = nullptr;  // no movie-skip file is read in this build
}

bool load_edge(uint64_t seq, debug_detail::HostLoadEdge* out) {
    const host_frame_record& s = host_frame_state();
    if (seq >= s.transition_writes || s.transition_writes - seq > 512) return false;
    const load_transition& t = s.transitions[seq % 512];
    *out = debug_detail::HostLoadEdge{t.frame, t.ms, t.activity, t.drive_busy, t.disc_active, t.accelerating};
    return true;
}

bool present_read(uint64_t seq, debug_detail::HostPresentRecord* out) {
    const present_ring_state& ring = present_ring();
    if (seq >= ring.writes || ring.writes - seq > uint64_t(kPresentRingSize)) return false;
    const present_record& r = ring.records[seq % kPresentRingSize];
    *out = debug_detail::HostPresentRecord{r.frame, r.display_width, r.picture_height, r.presented_width,
                                           r.native_margin2, r.kind, 0, r.frame_2d, r.wide_frame,
                                           r.frames_since_wide_mark, r.wide_counters[0], r.wide_counters[1],
                                           r.recent_capture};
    return true;
}

// Only a run with a window pumps SDL's event queue.
bool input_target(uint32_t* window_id, int32_t* pad1_instance) {
    const host_front_end& front = host_front();
    if (front.headless || !front.window) return false;
    *window_id = platform_sdl_window_id(front.window);
    *pad1_instance = host_pad_slots()[0].instance;
    return true;
}

}  // namespace

void host_debug_view_install() {
    debug_detail::HostView view;
    view.fmv_config = fmv_config;
    view.turbo_loads = [] { return int32_t(host_frame_state().turbo_loads); };
    view.set_turbo_loads = [](int32_t on) { host_frame_state().turbo_loads = on != 0; };
    view.turbo_frames = [] { return host_frame_state().load_frames; };
    view.load_edge_total = [] { return host_frame_state().transition_writes; };
    view.load_edge = load_edge;
    view.input_target = input_target;
    debug_detail::set_host_view(view);
    debug_detail::PictureView picture;
    picture.present_total = [] { return present_ring().writes; };
    picture.present_read = present_read;
    debug_detail::set_picture_view(picture);
    // The host's VR reset: no VR session exists, so only the trace and the shedding settings.
    frame_trace_reset();
    frame_trace_settings_reload();
    stereo_shed_defaults();
    stereo_shed_apply_env();
    stereo_shed_reset_runtime();
    display_events_set_frame_clock([] { return host_frame_state().frame; });
    debug_set_backend_name(gpu_renderer_kind() == RENDERER_KIND_OPENGL ? "opengl" : "software");
}
