/* Reports of how fast the game runs, on request only: the FPS readout (title and
 * standard error), the periodic frame report, the runtime performance diagnostics with
 * their bench window and cadence report, and the guest-RAM reader of the cycle gates. */
#ifndef MORVELANT_HOST_PERF_REPORT_H
#define MORVELANT_HOST_PERF_REPORT_H
#include <cstddef>
#include <cstdint>
#include <string>

struct perf_snapshot_record {
    uint64_t now, frame;
    uint64_t guest_work, pacer, autocapture, provider_poll;
    uint64_t insns_run, entries;
    uint64_t spu_frames;
    /* The OpenGL mirror's upload flushes, rectangles, pixels and its conversion, upload
     * and draw ticks (SDL performance-counter ticks). */
    uint64_t gl[6];
    /* The overlay loader: loads, invalidations, native and interpreted calls,
     * unregistered exports, stale marks, revalidations; shadow calls, divergences and
     * the first divergence's entry; load time in us (total, longest, last); the most
     * called native function since the snapshot before, with its calls. */
    uint64_t ovl_loads, ovl_invalidations, ovl_native, ovl_interp, ovl_unregistered, ovl_stale, ovl_revalidations;
    uint64_t shadow_calls, divergences;
    uint32_t first_divergence;
    uint64_t load_us_total, load_us_max, load_us_last;
    uint32_t hot_pc;
    uint64_t hot_calls;
    /* The overlay capture: triggers fired, entries held, the last trigger's dispatch
     * pressure. */
    uint32_t capture_triggers, capture_entries;
    uint64_t capture_last_dispatch;
};

void perf_diag_init();
bool perf_diag_enabled();
/* Forgets what was read (tests). */
void perf_diag_reset();
void perf_mark_frame_end();
perf_snapshot_record perf_snapshot(uint64_t now);
void perf_bench_window(uint64_t now);
void perf_cadence_report();
void host_frame_report(uint64_t counter);
void host_frame_report_reset();
/* A pacer wait in ns: every one counts for the diagnostics while they are on, the
 * frame's normal one also for the frame report. */
void perf_add_pacer(uint64_t ns, bool normal);
/* The overlay capture tick's time (poll false) or the autocompile poll's, in ns. */
void perf_add_overlay_time(bool poll, uint64_t ns);
/* Frame start: guest work since the previous end, then the reports. */
void perf_frame_start(uint64_t counter);

/* The FPS readout of host frame step 6. */
void host_fps_readout(uint64_t counter);
void host_fps_toggle();
/* Forgets the readout's baseline and base title, putting the plain title back first. */
void host_fps_reset();
/* The title cut to at most max bytes on a UTF-8 letter boundary. */
std::string host_title_cut(const std::string& title, size_t max = 255);

/* Bytes of guest RAM at (index & (size - 1)) + i, little endian; 0 without RAM. */
uint32_t guest_ram_peek(uint32_t index, uint32_t count);

#endif
