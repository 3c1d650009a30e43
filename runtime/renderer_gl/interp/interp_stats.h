/* The presenter's statistics with PSX_GL_INTERP_DIAG on, and the report they make every
 * five seconds: cadence, present gaps and phase steps, the lock, the presenter's waits. */
#ifndef MORVELANT_RENDERER_GL_INTERP_STATS_H
#define MORVELANT_RENDERER_GL_INTERP_STATS_H
#include <stdint.h>

#include <string>

struct InterpStat {
    uint64_t count;
    double sum, squares, min, max;
    void add(double v);
    double mean() const;
    // Square root of (squares / count - mean squared), 0 when that is not positive.
    double deviation() const;
};

struct InterpStats {
    InterpStat capture_lock, matching, wake_late, lock_wait, draw_swap, gap, phase_step;
    int repeated_phases, skipped_phases, late_presents;
    int warmup;  // presents left before gaps count again (8 after each report)
};

extern InterpStats interp_stats;

/* The gap (ms) and phase step of one present after the warm-up; `late` when the gap
 * was longer than 1.25 periods. */
void interp_stats_present(InterpStats* stats, double gap_ms, double step, bool late);

/* The report lines for `seconds` of counts; the geometry lines only with `geometry`. */
std::string interp_report_text(const InterpStats& stats, double seconds, uint64_t captures, uint64_t presents,
                               bool geometry, uint64_t retained, uint64_t native, uint64_t intermediate);

/* Starts the statistics over; the next 8 presents are not measured. */
void interp_stats_restart(InterpStats* stats);

#endif
