/* What the controls tell the player: the window's status line, the console lines and the
 * events log vantorque-mouse-aim.log in the data folder. */
#ifndef VANTORQUE_GAME_CONTROLS_EVENTS_LOG_H
#define VANTORQUE_GAME_CONTROLS_EVENTS_LOG_H
#include <cstdint>
#include <cstdio>

namespace vantorque::controls {

/* The GPU's precise-geometry statistics as the sample line writes them: one scope's block
 * (counters: 0..14 rejections, 15..22 and 23..30 primitive candidates and accepted, 31..62
 * and 63..94 opcode candidates and accepted, 95..100 depth and 101..110 screen vertices,
 * 111..118 the correction sums, 119..123 correction buckets, 124 and 125 the partial polygon
 * and quad rejections) and the whole record. */
struct GeometryDiagBlock {
    uint64_t triangle_candidates, triangle_accepted, polygon_candidates, polygon_accepted;
    uint64_t vertex_candidates, vertex_accepted;
    uint64_t counters[126];
};
struct GeometryDiagRecord {
    uint32_t version, size;
    uint64_t presentation, corrected_presentations, latest_live_presentation;
    uint32_t latest_live_valid;
    uint64_t store_collisions, store_evictions, lookup_collisions;
    GeometryDiagBlock cumulative, latest_live;
    uint64_t provenance[9];  // store uncommitted rejections .. copy store packed rejections
};

void show_status(const char* text);
/* Opens the log (truncating the last run's) and writes its header; retried while it fails. */
void open_log();
void log_event(const char* name);
/* A capture or release done ("captured"/"released") with its reason, on the console. */
void print_mouse_change(bool captured, const char* reason);
/* SDL refused relative mode: the status, console and log lines. */
void report_relative_mode_error(bool capture, const char* reason);
/* One geometry_diag line of the record, with the scope's block. */
void log_geometry_diag(const char* scope, uint64_t frame, const GeometryDiagRecord& record,
                       const GeometryDiagBlock& block);
/* Every 60th step: the sample line (and the GPU's geometry statistics when it keeps them),
 * then its statistics start over. */
void write_sample_if_due();

}  // namespace vantorque::controls

#endif
