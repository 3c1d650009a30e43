// The status line, the console lines and the events log's header, events and samples.
#include "game/controls/events_log.h"

#include <string>

#include "game/controls/controls_state.h"
#include "game/controls/host.h"
#include "game/screens/guest.h"
#include "game/settings/player_folder.h"

namespace vantorque::controls {
namespace {

const char* yes(bool on) { return on ? "true" : "false"; }

// Reads guest memory at the moment of logging, so a sample written at the end of controls_frame
// shows the byte after that frame's turn.
unsigned yaw_byte() { return screens::guest().read8(kYawAddress) & 0xFFu; }

// Written once per opened log, so the switches and speeds here are those in force at that moment;
// later changes do not alter the header.
void write_header(std::FILE* f, const ControlsState& s) {
    std::fprintf(f,
                 "VANTORQUE MODERN CONTROLS AND MOUSE CAMERA v3\nyaw_address=0x%08X\nmouse_aim=%s\n"
                 "vertical_look=%s\nmodern_controls=%s\nhigh_precision_camera=%s\n"
                 "horizontal_sensitivity=%.6f\ninvert_horizontal=%s\nvertical_sensitivity=%.6f\n"
                 "invert_vertical=%s\nvertical_pitch_limit=%.6f\n"
                 "capture=middle-click release=middle-click-or-escape\n"
                 "keyboard=W/S:forward/back A/D:strafe Space:jump E:use F:psionic Q:weapon "
                 "1-9/0:weapon-slot R:psionic-select Tab:map P:pause\n"
                 "mouse=left:fire right:psionic X1:weapon X2:psionic-select\n",
                 kYawAddress, yes(s.mouse_aim), yes(s.vertical_look), yes(s.modern_controls),
                 yes(s.high_precision_camera), s.horizontal_sensitivity, yes(s.invert_horizontal),
                 s.vertical_sensitivity, yes(s.invert_vertical), kPitchLimit);
    std::fflush(f);
}

// Per late read, in milliseconds after the main read and microseconds of pumping.
double per_read(uint64_t ticks, const ControlsState& s, double unit) {
    // No reads yet, or a counter without a usable frequency, gives 0 instead of a division by
    // zero. For example, 30000 ticks over 3 reads at 10 MHz with unit 1e3 come to 1.0 ms.
    const double f = double(host().frequency());
    return s.late_reads == 0 || f <= 0 ? 0.0 : double(ticks) * unit / (double(s.late_reads) * f);
}

// One comma-separated list of the geometry line: its key, its first index in
// GeometryDiagBlock::counters and how many counters follow.
struct DiagList {
    const char* name;
    int first, count;
};
// The ranges must agree with the layout described at GeometryDiagBlock and stay inside its 126
// counters. For example, screen_vertices covers 101..110. The gap 111..118 and the last two, 124
// and 125, are left out because log_geometry_diag prints them under keys of their own.
constexpr DiagList kDiagLists[] = {
    {"reject", 0, 15},           {"primitive_candidates", 15, 8}, {"primitive_accepted", 23, 8},
    {"opcode_candidates", 31, 32}, {"opcode_accepted", 63, 32},    {"depth_vertices", 95, 6},
    {"screen_vertices", 101, 10}, {"correction_buckets", 119, 5},
};

}  // namespace

void show_status(const char* text) {
    if (!host().window()) return;
    // Modern controls decide the prefix, even when mouse aim is on as well.
    const std::string title = std::string("Vantorque Native - ") +
                              (state().modern_controls ? "Modern Controls" : "Mouse Aim") + ": " + text;
    host().set_title(title.c_str());
}

void open_log() {
    ControlsState& s = state();
    // controls_frame calls this on every active frame, so an open log must be left alone; opening
    // it again would truncate it.
    if (s.log_file) return;
    s.log_file = std::fopen(vantorque::player_folder::path_of("vantorque-mouse-aim.log").c_str(), "wb");
    // After a failed open log_file stays null. The other log functions test for that, and the next
    // call tries again.
    if (s.log_file) write_header(s.log_file, s);
}

void log_event(const char* name) {
    ControlsState& s = state();
    // Events that happen before open_log has succeeded are dropped, not queued.
    if (!s.log_file) return;
    std::fprintf(s.log_file, "event=%s frame=%llu yaw=0x%02X\n", name, static_cast<unsigned long long>(s.frame_count),
                 yaw_byte());
    // Flushed at once, so the event reaches the file even if the program ends abruptly soon after.
    std::fflush(s.log_file);
}

void print_mouse_change(bool captured, const char* reason) {
    std::printf("vantorque: mouse %s (%s)\n", captured ? "captured" : "released", reason);
    std::fflush(stdout);
}

void report_relative_mode_error(bool capture, const char* reason) {
    const char* requested = capture ? "capture" : "release";
    // The message is fetched before show_status, which makes further host calls that could replace
    // it.
    const char* error = host().error();
    show_status("ERROR enabling relative mode; see log");
    std::printf("vantorque: mouse %s failed (%s): %s\n", requested, reason, error);
    std::fflush(stdout);
    ControlsState& s = state();
    // The status and console lines above do not depend on the log; only the event line does.
    if (!s.log_file) return;
    std::fprintf(s.log_file, "event=relative-mode-error requested=%s error=%s\n", requested, error);
    std::fflush(s.log_file);
}

// Called twice for one sample, with the same record but different blocks. The presentation
// numbers, the store and lookup figures and the provenance counters come from the record and so
// repeat in both lines; the candidates, corrections and lists differ by scope.
void log_geometry_diag(const char* scope, uint64_t frame, const GeometryDiagRecord& r, const GeometryDiagBlock& b) {
    std::FILE* f = state().log_file;
    if (!f) return;
    using ull = unsigned long long;
    const uint64_t* c = b.counters;
    const uint64_t* p = r.provenance;
    // The arguments must keep the exact order and types of the format. The casts matter because
    // uint64_t is unsigned long on some platforms, while %llu requires unsigned long long.
    std::fprintf(f,
                 "geometry_diag version=%u size=%u frame=%llu scope=%s presentation=%llu corrected_presentations=%llu "
                 "latest_live_presentation=%llu latest_live_valid=%u triangle_candidates=%llu triangle_accepted=%llu "
                 "polygon_candidates=%llu polygon_accepted=%llu vertex_candidates=%llu vertex_accepted=%llu "
                 "partial_polygon_rejections=%llu partial_quad_rejections=%llu correction_vertices=%llu "
                 "correction_abs_x16_sum=%llu correction_abs_y16_sum=%llu correction_magnitude16_sum=%llu "
                 "correction_magnitude16_max=%llu correction_x16_squared_sum=%llu correction_y16_squared_sum=%llu "
                 "correction_accumulators_saturated=%llu provenance_store_collisions=%llu "
                 "provenance_store_evictions=%llu provenance_lookup_collisions=%llu "
                 "provenance_store_uncommitted_rejections=%llu provenance_registered_store_attempts=%llu "
                 "provenance_registered_store_accepts=%llu provenance_registered_store_packed_rejections=%llu "
                 "provenance_copy_load_attempts=%llu provenance_copy_load_accepts=%llu "
                 "provenance_copy_store_attempts=%llu provenance_copy_store_accepts=%llu "
                 "provenance_copy_store_packed_rejections=%llu",
                 r.version, r.size, ull(frame), scope, ull(r.presentation), ull(r.corrected_presentations),
                 ull(r.latest_live_presentation), r.latest_live_valid, ull(b.triangle_candidates),
                 ull(b.triangle_accepted), ull(b.polygon_candidates), ull(b.polygon_accepted), ull(b.vertex_candidates),
                 ull(b.vertex_accepted), ull(c[124]), ull(c[125]), ull(c[111]), ull(c[112]), ull(c[113]), ull(c[114]),
                 ull(c[115]), ull(c[116]), ull(c[117]), ull(c[118]), ull(r.store_collisions), ull(r.store_evictions),
                 ull(r.lookup_collisions), ull(p[0]), ull(p[1]), ull(p[2]), ull(p[3]), ull(p[4]), ull(p[5]), ull(p[6]),
                 ull(p[7]), ull(p[8]));
    for (const DiagList& list : kDiagLists) {
        std::fprintf(f, " %s=", list.name);
        // The comma goes before each value but the first, so five bucket counters read as
        // correction_buckets=0,2,0,1,0.
        for (int i = 0; i < list.count; ++i) std::fprintf(f, i ? ",%llu" : "%llu", ull(c[list.first + i]));
    }
    // The line ends here without a flush; write_sample_if_due flushes once after both scopes.
    std::fputc('\n', f);
}

void write_sample_if_due() {
    ControlsState& s = state();
    // Without a log the statistics are not reset either, so the first sample after a late open
    // covers all the steps before it. A step that returns early because the menu is open never
    // gets here: if that is step 60, the next sample comes at 120 and covers both spans.
    if (!s.log_file || s.frame_count % 60 != 0) return;
    GpuFigures g;
    host().gpu_figures(&g);
    using ull = unsigned long long;
    // Mixes three kinds of figure: sums since the last sample (mouse_x, mouse_y, yaw_steps,
    // pitch_delta, the late figures), current values (pitch, yaw, yaw_residual) and running totals
    // (frame, motion_samples).
    std::fprintf(s.log_file,
                 "sample frame=%llu captured=%s mouse_x=%.3f mouse_y=%.3f yaw_steps=%lld pitch_delta=%.6f "
                 "pitch=%.6f yaw=0x%02X yaw_residual=%.6f motion_samples=%llu modern_press_mask=0x%04X "
                 "geometry_world=%llu geometry_precise=%llu texture_perspective=%u ws_margin=%d "
                 "ws_native_active=%d ws_pinned_43=%d ws_extra=%d late_reads=%llu late_y=%.3f "
                 "late_after_ms=%.2f late_pump_us=%.1f\n",
                 ull(s.frame_count), yes(s.captured), s.mouse_x_sum, s.mouse_y_sum, static_cast<long long>(s.yaw_steps),
                 s.pitch_delta, s.look_pitch, yaw_byte(), s.yaw_residual, ull(s.motion_samples),
                 unsigned(s.modern_press_mask), ull(g.geometry_world), ull(g.geometry_precise),
                 g.texture_perspective, g.ws_margin, g.ws_native_active, g.ws_pinned_43, g.ws_extra,
                 ull(s.late_reads), s.late_mouse_y, per_read(s.late_after_ticks, s, 1e3),
                 per_read(s.late_pump_ticks, s, 1e6));
    GeometryDiagRecord record;
    // The host reports whether it filled the record; when it did not, the sample line stands
    // alone.
    if (host().geometry_diag(&record)) {
        log_geometry_diag("cumulative", s.frame_count, record, record.cumulative);
        log_geometry_diag("latest_live", s.frame_count, record, record.latest_live);
    }
    std::fflush(s.log_file);
    // Only the sums start over. look_pitch and yaw_residual are live camera state, and
    // late_mouse_x is motion still waiting for controls_frame, so clearing any of them here would
    // disturb the view.
    s.pitch_delta = 0;
    s.yaw_steps = 0;
    s.mouse_x_sum = s.mouse_y_sum = 0;
    s.modern_press_mask = 0;
    // The ticks and the read count must be cleared together, since per_read divides one by the
    // other.
    s.late_pump_ticks = s.late_after_ticks = s.late_reads = 0;
    s.late_mouse_y = 0;
}

}  // namespace vantorque::controls
