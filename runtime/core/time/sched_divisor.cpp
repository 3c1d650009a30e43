// The guest clock divisor: instructions charge 1/n of their cycles while devices keep
// real time, unless a gate holds the divisor at 1.
#include <cstdio>
#include <cstdlib>

#include "core/time/sched.h"

namespace {

// One guest RAM condition: the value read at phys, masked, must equal expected. cycle_gate_add
// stores expected already masked, so the poll compares directly.
struct Predicate {
    uint32_t phys, size, mask, expected;
};

struct DivisorState {
    uint32_t requested = 1;
    uint32_t effective = 1;
    bool hold, release;
    Predicate predicates[8];
    uint32_t count;
    bool met;
    uint32_t (*reader)(uint32_t, uint32_t);
    int32_t (*release_guard)(void);
};
// Static storage zeroes the members without an initializer: there is no hold, no predicate, no
// reader and no guard until one is set.
DivisorState dv;

void recompute() {
    // A release lifts only the hold flag. Predicates that are not met keep the divisor at 1
    // regardless of it.
    const bool held = (dv.hold && !dv.release) || (dv.count > 0 && !dv.met);
    const uint32_t effective = held ? 1 : dv.requested;
    // An unchanged divisor returns here, so repeated calls do not lose the carried fraction.
    if (effective == dv.effective) return;
    dv.effective = effective;
    const uint32_t d = effective < 64 ? effective : 64;
    // Rounds 65536 / d to the nearest integer: for d = 11, (65536 + 5) / 11 gives 5958, where
    // plain division would give 5957. The fraction belongs to the old scale and is dropped.
    sched_state.scale = d == 1 ? SCHED_SCALE_ONE : (SCHED_SCALE_ONE + d / 2) / d;
    sched_state.fraction = 0;
}

// Size 4 is handled apart because shifting a 32-bit value by 32 is undefined; size 2 gives 0xFFFF.
uint32_t size_mask(uint32_t size) { return size == 4 ? 0xFFFFFFFFu : (1u << (8 * size)) - 1; }

}  // namespace

extern "C" {

void sched_set_cycle_divisor(uint32_t divisor) {
    dv.requested = divisor < 1 ? 1 : divisor > 64 ? 64 : divisor;
    recompute();
}

uint32_t sched_cycle_divisor(void) { return dv.requested; }
uint32_t sched_effective_cycle_divisor(void) { return dv.effective; }

void cycle_gate_hold(int32_t flag) {
    dv.hold = flag != 0;
    recompute();
}

void cycle_gate_set_release_guard(int32_t (*shadow_run_active)(void)) {
    dv.release_guard = shadow_run_active;
}

void cycle_gate_release(int32_t flag) {
    if (dv.release_guard && dv.release_guard()) return;
    dv.release = flag != 0;
    recompute();
}

// Returns 0 and adds nothing when eight predicates exist, the size is not 1, 2 or 4, or the
// address is misaligned or at 8 MB and above. The segment bits are stripped first, so 0x80010000
// becomes 0x10000.
int32_t cycle_gate_add(uint32_t addr, uint32_t size, uint32_t mask, uint32_t expected) {
    const uint32_t phys = addr & 0x1FFFFFFF;
    if (dv.count >= 8 || (size != 1 && size != 2 && size != 4)) return 0;
    if ((phys & (size - 1)) || phys >= 0x800000) return 0;
    mask &= size_mask(size);
    dv.predicates[dv.count++] = Predicate{phys, size, mask, expected & mask};
    // The new condition has not been read yet, so the divisor is held at 1 until a poll finds all
    // predicates matching.
    dv.met = false;
    recompute();
    return 1;
}

void cycle_gate_clear(void) {
    dv.count = 0;
    dv.met = false;
    recompute();
}

void cycle_gate_set_reader(uint32_t (*reader)(uint32_t, uint32_t)) { dv.reader = reader; }

void cycle_gate_poll(void) {
    if (!dv.count || !dv.reader) return;
    // Reading stops at the first mismatch, and the scale is recomputed only when the combined
    // answer changes.
    bool all = true;
    for (uint32_t i = 0; i < dv.count && all; ++i) {
        const Predicate& p = dv.predicates[i];
        all = (dv.reader(p.phys, p.size) & p.mask) == p.expected;
    }
    if (all == dv.met) return;
    dv.met = all;
    recompute();
}

void cycle_scale_state_save(cycle_scale_state* out) {
    out->fraction = sched_state.fraction;
    out->release = dv.release;
    out->predicates_met = dv.met;
}

void cycle_scale_state_load(const cycle_scale_state* in) {
    dv.release = in->release != 0;
    dv.met = in->predicates_met != 0;
    recompute();
    // Must follow recompute, which zeroes the fraction when the effective divisor changes.
    sched_state.fraction = in->fraction;
}

int sched_divisor_banner(char* buf, unsigned size) {
    if (dv.requested == 1) {
        if (size) buf[0] = 0;
        return 0;
    }
    // The length is that of the full text, even when size cuts it short. The requested divisor is
    // printed, which a gate may currently be holding at 1.
    return std::snprintf(buf, size,
                         "[timing] guest_cycle_scale %u%s%s (instructions charge 1/%u of their guest "
                         "cycles; VBlank/timers/CD/SPU/DMA unchanged)\n",
                         dv.requested, dv.count ? ", RAM gate" : "", dv.hold ? ", mod gate" : "",
                         dv.requested);
}

}  // extern "C"

extern "C" void sched_configure_timing(uint32_t divisor, int32_t gated, int32_t batch) {
    // The environment overrides the game description.
    if (const char* v = std::getenv("PSX_GUEST_CYCLE_SCALE")) {
        char* end = nullptr;
        const long n = std::strtol(v, &end, 10);
        // The whole value must be a positive number: 100 becomes 64, while 0 or 4x leaves the
        // game's divisor in place.
        if (end != v && *end == 0 && n > 0) divisor = uint32_t(n > 64 ? 64 : n);
    }
    const char* b = std::getenv("PSX_GCS_BATCH");
    sched_set_batching((b && b[0] == '1') || batch);
    // The hold is set before the divisor, so a gated start does not briefly run at the reduced
    // scale.
    cycle_gate_hold(gated);
    sched_set_cycle_divisor(divisor);
    char line[256];
    if (sched_divisor_banner(line, sizeof line) > 0) std::fputs(line, stdout);
}
