// The presenter's statistics and its five-second report.
#include "renderer_gl/interp/interp_stats.h"

#include <math.h>
#include <stdarg.h>
#include <stdio.h>

// Gathers the presenter's measurements and turns them into the report text. Each value is folded
// into a count, a sum, a sum of squares and the extremes, so no samples are stored and the report
// derives mean and deviation from those. The initial value and a restart both begin a warm-up of 8
// presents. Nothing here takes a lock, so callers must keep adding, reporting and restarting
// apart.
InterpStats interp_stats = [] {
    InterpStats s{};
    s.warmup = 8;
    return s;
}();

namespace {

void append(std::string* out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void append(std::string* out, const char* format, ...) {
    char line[512];
    va_list args;
    va_start(args, format);
    // A line longer than 511 characters is cut off, never written past the buffer.
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    *out += line;
}

}  // namespace

void InterpStat::add(double v) {
    // The first value sets both extremes; otherwise the zero they start from would stay the
    // minimum of positive samples.
    if (!count || v < min) min = v;
    if (!count || v > max) max = v;
    ++count;
    sum += v;
    squares += v * v;
}

double InterpStat::mean() const { return count ? sum / (double)count : 0.0; }

double InterpStat::deviation() const {
    if (!count) return 0.0;
    // For samples 16 and 18 the squares sum to 580, so v = 290 - 17 * 17 = 1 and the deviation is
    // 1. With nearly equal samples rounding can push v below zero, where sqrt would give NaN.
    const double m = mean(), v = squares / (double)count - m * m;
    return v > 0.0 ? sqrt(v) : 0.0;
}

void interp_stats_present(InterpStats* s, double gap_ms, double step, bool late) {
    s->gap.add(gap_ms);
    s->phase_step.add(step);
    // Steps are in frames: 0.02 counts as a repeated phase, 0.95 as a skipped one, and 0.5 as
    // neither.
    if (step < 0.05) ++s->repeated_phases;
    if (step > 0.9) ++s->skipped_phases;
    if (late) ++s->late_presents;
}

void interp_stats_restart(InterpStats* s) {
    *s = InterpStats{};
    s->warmup = 8;
}

std::string interp_report_text(const InterpStats& s, double seconds, uint64_t captures, uint64_t presents,
                               bool geometry, uint64_t retained, uint64_t native, uint64_t intermediate) {
    std::string out;
    // An empty time span gives rates of 0 instead of a division by zero; 300 captures in 5 seconds
    // give 60.00.
    const double per = seconds > 0.0 ? 1.0 / seconds : 0.0;
    append(&out, "morvelant: GL interpolation cadence: %.2f captures/s, %.2f presents/s\n", (double)captures * per,
           (double)presents * per);
    if (s.gap.count)
        append(&out,
               "morvelant: GL interpolation pacing: present gap %.3f ms (deviation %.3f, %.3f to %.3f), phase step "
               "%.3f frames (deviation %.3f), %d repeated and %d skipped phases, %d late in %d presents\n",
               s.gap.mean(), s.gap.deviation(), s.gap.min, s.gap.max, s.phase_step.mean(), s.phase_step.deviation(),
               s.repeated_phases, s.skipped_phases, s.late_presents, (int)s.gap.count);
    if (s.capture_lock.count)
        append(&out,
               "morvelant: GL interpolation lock: a capture holds it %.3f ms (up to %.3f), matching takes %.3f ms "
               "(up to %.3f)\n",
               s.capture_lock.mean(), s.capture_lock.max, s.matching.mean(), s.matching.max);
    // Printed even without samples, in which case the means and maxima are 0.
    append(&out,
           "morvelant: GL interpolation presenter: wakes %.3f ms late (up to %.3f), waits %.3f ms for the lock (up "
           "to %.3f), draws and swaps in %.3f ms (up to %.3f)\n",
           s.wake_late.mean(), s.wake_late.max, s.lock_wait.mean(), s.lock_wait.max, s.draw_swap.mean(),
           s.draw_swap.max);
    if (!geometry) return out;
    append(&out, "morvelant: GL interpolation retained %llu unchanged crosshair layers\n", (unsigned long long)retained);
    append(&out, "morvelant: GL scheduled %llu native snapshots and %llu intermediate pictures\n",
           (unsigned long long)native, (unsigned long long)intermediate);
    return out;
}
