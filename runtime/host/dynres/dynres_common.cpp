/*
 * Supplies the load model and the step bookkeeping that work on a caller's DynresCommon. A step is
 * predicted and recorded by start_verify, and learn_share later compares the measured load with it
 * to correct the share. Blocks grow by doubling and fall back to their base after a quiet time.
 * Times are seconds on the caller's clock, with kNever far enough back to count as long ago.
 */
#include "host/dynres/dynres_common.h"

#include <algorithm>
#include <cstring>

namespace dynres_detail {

double predict(double share, double load, int from, int to) {
    if (from <= 0 || to <= 0) return load;
    const double ratio = double(to) * double(to) / (double(from) * double(from));
    // Going from level 4 to 2 with share 0.5 quarters the area part: a load of 1.0 becomes 0.125 +
    // 0.5 = 0.625.
    return (ratio * share + (1.0 - share)) * load;
}

void init_common(DynresCommon& c, int floor, int ceiling, int start, double share, double block_base,
                 double up_block_initial) {
    std::memset(&c, 0, sizeof c);
    // Clamped in this order so that floor <= level <= ceiling holds, and the top of 32 keeps each
    // level a valid index into the 33-entry tables.
    c.ceiling = std::clamp(ceiling, 1, 32);
    c.floor = std::clamp(floor, 1, c.ceiling);
    c.level = std::clamp(start, c.floor, c.ceiling);
    for (int l = 0; l < kDynresLevels; ++l) {
        c.up_time[l] = kNever;
        c.up_block_until[l] = 0;
        c.up_block_duration[l] = up_block_initial;
    }
    c.share = share;
    c.block_duration = block_base;
    c.last_block = kNever;
    c.last_step = c.last_down = kNever;
    c.last_reason = "start";
}

void set_reason(DynresCommon& c, const char* reason, double now) {
    // Only the pointer is kept, so the text must outlive the controller, as a string literal does.
    c.last_reason = reason;
    c.last_reason_time = now;
}

void block_down(DynresCommon& c, double now, double base, double max, double reset) {
    if (now - c.last_block > reset) c.block_duration = base;
    // block_duration holds the length of the next block: base 2 and max 8 give blocks of 2, 4, 8
    // and 8 seconds.
    c.block_until = now + c.block_duration;
    c.block_duration = std::min(c.block_duration * 2, max);
    c.last_block = now;
}

void relapse_check(DynresCommon& c, double now, double relapse_s, double up_block_max) {
    // Reads the level being left, so it must run before the step changes c.level.
    const int l = c.level;
    if (now - c.up_time[l] < relapse_s) {
        c.up_block_until[l] = now + c.up_block_duration[l];
        c.up_block_duration[l] = std::min(c.up_block_duration[l] * 2, up_block_max);
        ++c.relapses;
    }
    c.up_time[l] = kNever;
}

void up_block_expiry(DynresCommon& c, double now, double expiry, double initial) {
    const int l = c.level;
    if (now - c.up_time[l] >= expiry) {
        c.up_block_duration[l] = initial;
        c.up_time[l] = kNever;
    }
}

void learn_share(DynresCommon& c, double load, double rate) {
    // Equal levels would make the area change zero and the division below invalid; a tiny earlier
    // load would make the ratio meaningless.
    if (!(c.verify_load_before > 0.05) || c.verify_to == c.verify_from) return;
    const double area = double(c.verify_to) * c.verify_to / (double(c.verify_from) * c.verify_from) - 1.0;
    // Solves the prediction for the share: from level 4 to 2 the area changes by -0.75, and a load
    // falling from 0.8 to 0.5 changes by -0.375, so the share seen is 0.5.
    const double observed = std::clamp((load / c.verify_load_before - 1.0) / area, 0.1, 0.95);
    c.share += (observed - c.share) * rate;
}

void start_verify(DynresCommon& c, int to, bool down, double load_before, bool pending) {
    c.verify_pending = pending;
    // Takes the current level as the origin, so it must be called before the step is applied.
    c.verify_from = c.level;
    c.verify_to = to;
    c.verify_down = down;
    c.verify_load_before = load_before;
    c.verify_predicted = predict(c.share, load_before, c.level, to);
    c.verify_windows = 0;
}

}  // namespace dynres_detail

double dynres_up_block_remaining_on(const DynresCommon& c, int level, double now) {
    if (level < 0 || level >= kDynresLevels) return 0;
    return std::max(0.0, c.up_block_until[level] - now);
}
