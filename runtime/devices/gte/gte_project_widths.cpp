// The widescreen aspect factor on RTPS/RTPT's X product, with the depth gate that keeps
// distant scenery drawn by gated routines unsqueezed and the far stretch that widens it.
#include <algorithm>
#include <numeric>

#include "core/cpu/cpu_state.h"
#include "devices/gte/gte_hooks.h"
#include "devices/gte/gte_project_internal.h"
#include "devices/gte/gte_project_state.h"
#include "devices/gte/gte_services.h"

namespace {

// Ratios that do not fit 32 bits are no use to a projection: 1:1.
gte_ratio ratio_of(int64_t num, int64_t den) {
    // Requiring den > 0 also keeps the division in scaled from dividing by zero. The 1:1 fallback
    // counts as identity, so gte_aspect_apply then skips the factor.
    if (num <= 0 || den <= 0 || num > INT32_MAX || den > INT32_MAX) return {};
    return {int32_t(num), int32_t(den)};
}

// Multiplying first keeps the fraction until the one division: -7 at 3/4 is -21 / 4, which gives
// -5.
int64_t scaled(int64_t product, const gte_ratio& r) { return product * r.num / r.den; }

// The running guest function is one the widescreen squash leaves alone (0: none known).
bool running_exempt_function() {
    const gte_projection_state& s = gte_proj;
    // The top three address bits are dropped here and in gte_set_aspect_exceptions, so a function
    // matches from any segment: 0x80012340 and 0x00012340 compare equal.
    const uint32_t func = current_func & 0x1FFFFFFFu;
    return func && std::find(s.exceptions, s.exceptions + s.exception_count, func) != s.exceptions + s.exception_count;
}

// A vertex is counted once, however many of the rules look at it.
struct vertex_stats {
    uint16_t sz3;
    bool suspended;
    bool counted = false, unsqueezed = false;

    void count() {
        // Suspended tracking silences the tallies only; the factor chosen for the vertex stays the
        // same.
        if (suspended || counted) return;
        counted = true;
        gte_projection_state& s = gte_proj;
        ++s.stat_count;
        s.stat_min = std::min<int32_t>(s.stat_min, sz3);
        s.stat_max = std::max<int32_t>(s.stat_max, sz3);
    }
    void unsqueeze() {
        if (suspended || unsqueezed) return;
        unsqueezed = true;
        ++gte_proj.stat_unsqueezed;
    }
};

}  // namespace

extern "C" {

void gte_set_aspect(int32_t num, int32_t den) {
    if (num <= 0 || den <= 0) {
        gte_proj.aspect = {};
        return;
    }
    // The factor is 4:3 divided by the requested shape. 16:9 gives n3 = 48, d4 = 36 and g = 12,
    // stored as 3/4; 4:3 gives 12 and 12, stored as 1/1 and so treated as no factor.
    const int64_t n3 = int64_t(num) * 3, d4 = int64_t(den) * 4;
    const int64_t g = std::gcd(n3, d4);
    gte_proj.aspect = ratio_of(d4 / g, n3 / g);
}

void gte_get_aspect(int32_t* num, int32_t* den) {
    const gte_ratio& a = gte_proj.aspect;
    // This reports the frame-wide factor; the exempt functions, the depth gate and the far stretch
    // are decided per vertex in gte_aspect_apply and do not show here.
    const bool plain = a.identity() || gte_frame_is_2d();
    *num = plain ? 1 : a.num;
    *den = plain ? 1 : a.den;
}

void gte_set_aspect_depth_gate(int on) { gte_proj.gate_on = on != 0; }
void gte_set_aspect_depth_threshold(int32_t depth) { gte_proj.threshold = depth; }
int32_t gte_aspect_depth_threshold(void) { return gte_proj.threshold; }

void gte_aspect_nest(int enter) {
    uint32_t& n = gte_proj.nest;
    // The depth stops at both ends. An unmatched leave at 0 would otherwise wrap to a huge depth
    // and keep the gate's nest test true.
    if (enter) {
        if (n != UINT32_MAX) ++n;
    } else if (n != 0) {
        --n;
    }
}

uint32_t gte_aspect_nest_depth(void) { return gte_proj.nest; }

void gte_set_far_stretch(int on, int32_t num, int32_t den) {
    gte_proj.far_on = on != 0;
    const int64_t n3 = int64_t(num) * 3, d4 = int64_t(den) * 4;
    // Only shapes wider than 4:3 stretch: 16:9 has 36 < 48 and stores 48/36, the inverse of the
    // squeeze. Any other shape stores 1:1, which disables the stretch even while far_on is set.
    gte_proj.far = n3 > 0 && den > 0 && d4 < n3 ? ratio_of(n3, d4) : gte_ratio{};
}

void gte_set_aspect_exceptions(const uint32_t* addresses, int32_t count) {
    // A null list or a count of zero or less empties the exceptions; entries beyond the array's 32
    // are dropped.
    const uint32_t n = addresses && count > 0 ? uint32_t(std::min(count, 32)) : 0;
    for (uint32_t i = 0; i < n; ++i) gte_proj.exceptions[i] = addresses[i] & 0x1FFFFFFFu;
    gte_proj.exception_count = n;
}

uint32_t gte_aspect_exception_count(void) { return gte_proj.exception_count; }

void gte_aspect_stats(int32_t* minimum, int32_t* maximum, uint32_t* count, uint32_t* unsqueezed) {
    gte_projection_state& s = gte_proj;
    *minimum = s.stat_count ? s.stat_min : 0;
    *maximum = s.stat_max;
    *count = s.stat_count;
    *unsqueezed = s.stat_unsqueezed;
    // Reading restarts the tallies, so each call reports what came since the last one. The minimum
    // must go back to its large start value, or the next std::min would keep the old result.
    const gte_projection_state fresh;
    s.stat_count = fresh.stat_count;
    s.stat_min = fresh.stat_min;
    s.stat_max = fresh.stat_max;
    s.stat_unsqueezed = fresh.stat_unsqueezed;
}

int64_t gte_aspect_apply(int64_t x_product, uint16_t sz3, gte_x_factor* applied) {
    const gte_projection_state& s = gte_proj;
    *applied = gte_x_factor{1, 1, 0, 0};
    const bool aspect = !s.aspect.identity(), far = s.far_on && !s.far.identity();
    // The GPU's answer is asked only where a factor could apply (the default 4:3 has none).
    if (!aspect && !far) return x_product;
    const bool flat = gte_frame_is_2d();
    vertex_stats stats{sz3, gte_hook_tracking_suspended() != 0};
    if (aspect && !flat && !running_exempt_function()) {
        bool squeeze = true;
        // Depth matters to the squeeze only inside a nest. With the threshold at 900 and the gate
        // on, sz3 = 899 is squeezed and sz3 = 900 is not.
        if (s.nest != 0) {
            stats.count();
            if (s.gate_on && sz3 >= s.threshold) {
                squeeze = false;
                stats.unsqueeze();
            }
        }
        if (squeeze) {
            *applied = gte_x_factor{s.aspect.num, s.aspect.den, 1, 0};
            return scaled(x_product, s.aspect);
        }
    }
    // Reached only when the squeeze was not applied, so a vertex gets at most one factor. An
    // exempt function's vertices can still be stretched here, and one already tallied by the gate
    // is not tallied again.
    if (far && !flat) {
        stats.count();
        if (sz3 >= s.threshold) {
            stats.unsqueeze();
            *applied = gte_x_factor{s.far.num, s.far.den, 0, 1};
            return scaled(x_product, s.far);
        }
    }
    return x_product;
}

}  // extern "C"
