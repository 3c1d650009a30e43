// Freeze classification of the heartbeat window and the episode gate that allows at
// most one automatic dump per class (hard freeze; every other kind).
#include "core/report/freeze_watchdog.h"
#include "core/report/watchdog_internal.h"

namespace {

constexpr uint64_t kReentryPerFrame = 20000;
constexpr uint64_t kSlowFrames = 10;
constexpr int kSpinMaxFunctions = 8;
constexpr uint64_t kMdecCyclesPerFrame = 338688;
constexpr uint64_t kMdecSlack = 169344;
constexpr uint64_t kProbeWalkMax = 1u << 20;
constexpr uint32_t kClassFailuresMax = 3;

}  // namespace

extern "C" {

const char* freeze_kind_name(uint32_t kind) {
    switch (kind) {
    case FREEZE_HARD: return "hard_freeze";
    case FREEZE_REENTRY_STORM: return "reentry_storm";
    case FREEZE_SLOW_FRAMES: return "slow_frames";
    case FREEZE_FATAL: return "fatal";
    case FREEZE_SPIN: return "spin_freeze";
    default: return "unknown";
    }
}

// Expects the records oldest first. The tests run from the most severe kind down, and each relies
// on the earlier ones having failed. A window of one record has no frame progress and so counts as
// a hard freeze.
uint32_t classify_freeze(const heartbeat_record* s, uint32_t n, int distinct, int mdec_decoded,
                         uint64_t mdec_cycle) {
    if (n == 0) return FREEZE_NONE;
    const heartbeat_record& first = s[0];
    const heartbeat_record& last = s[n - 1];
    // A counter that went backwards gives 0 instead of a huge unsigned difference; for the frame
    // counter this then reads as a hard freeze.
    const uint64_t frames = last.frame >= first.frame ? last.frame - first.frame : 0;
    if (frames == 0) return FREEZE_HARD;
    const uint64_t reentries = last.exc_re >= first.exc_re ? last.exc_re - first.exc_re : 0;
    // The division is whole and `frames` is nonzero by now. Over 5 frames, 100004 reentries give
    // 20000 and pass, while 100005 give 20001 and count as a storm.
    if (reentries / frames > kReentryPerFrame) return FREEZE_REENTRY_STORM;
    if (frames < kSlowFrames) return FREEZE_SLOW_FRAMES;
    // A spin needs every sample to agree on function, store PC and dirty instruction count; one
    // difference clears the window.
    for (uint32_t i = 1; i < n; ++i)
        if (s[i].cur_fn != first.cur_fn || s[i].store_pc != first.store_pc ||
            s[i].dirty_insns != first.dirty_insns)
            return FREEZE_NONE;
    // -1 means the probe had nothing usable and does not rule out a spin; 9 stands for more than
    // eight functions.
    if (distinct < -1 || distinct > kSpinMaxFunctions) return FREEZE_NONE;
    // A movie plays: the guest sits in one decode loop while frames go on.
    const uint64_t movie_window = (frames + 1) * kMdecCyclesPerFrame + kMdecSlack;
    // For 10 frames the window is 11 * 338688 + 169344 = 3894912 cycles. The first comparison
    // keeps the subtraction from wrapping.
    if (mdec_decoded && last.cyc >= mdec_cycle && last.cyc - mdec_cycle <= movie_window)
        return FREEZE_NONE;
    // A frame loop polling I_STAT with interrupts off: one place, yet it takes a vblank at
    // least every other frame itself, so it goes on.
    const uint64_t polled = last.polled_acks >= first.polled_acks ? last.polled_acks - first.polled_acks : 0;
    // Over 60 frames, 30 polled acknowledgements clear the window, but 29 do not.
    if (polled * 2 >= frames) return FREEZE_NONE;
    return FREEZE_SPIN;
}

// Returns 1 to 8 for the distinct functions found outside handlers, 9 as soon as a ninth turns up,
// or -1 when no record qualifies. Only the newest 1048576 positions of the range are walked.
int watchdog_distinct_functions(uint64_t from_position, uint64_t to_position) {
    if (!report_source.probe_record || to_position <= from_position) return -1;
    if (to_position - from_position > kProbeWalkMax) from_position = to_position - kProbeWalkMax;
    uint32_t seen[kSpinMaxFunctions + 1];
    int count = 0;
    bool qualified = false;
    for (uint64_t pos = from_position; pos < to_position; ++pos) {
        uint32_t fn = 0;
        int32_t in_handler = 0;
        if (!report_source.probe_record(pos, &fn, &in_handler) || in_handler) continue;
        qualified = true;
        bool known = false;
        for (int i = 0; i < count && !known; ++i) known = seen[i] == fn;
        if (known) continue;
        if (count == kSpinMaxFunctions) return kSpinMaxFunctions + 1;
        seen[count++] = fn;
    }
    return qualified ? count : -1;
}

// Returns 1 when the caller should write a dump and then report its outcome to freeze_dump_result.
// With neither class done, the ticks spin, spin, hard, hard give 1, 0, 1, 0: an episode counts at
// its start and once more if it turns hard.
int freeze_event_gate(uint32_t kind, int fatal_present) {
    if (fatal_present) return 0;
    switch (kind) {
    case FREEZE_HARD:
    case FREEZE_REENTRY_STORM:
    case FREEZE_SLOW_FRAMES:
    case FREEZE_SPIN: {
        watchdog.clean_ticks = 0;
        bool counted = false;
        if (!watchdog.episode_active) {
            watchdog.episode_active = 1;
            watchdog.episode_kind = kind;
            counted = true;
        } else if (kind == FREEZE_HARD && watchdog.episode_kind != FREEZE_HARD) {
            watchdog.episode_kind = FREEZE_HARD;
            counted = true;
        }
        if (!counted) return 0;
        const int cls = kind == FREEZE_HARD ? FREEZE_CLASS_HARD : FREEZE_CLASS_OTHER;
        if (watchdog.class_done[cls]) {
            // Reached once per counted event, not on every frozen tick.
            ++watchdog.events_suppressed;
            return 0;
        }
        watchdog.pending_class = cls;
        return 1;
    }
    case FREEZE_NONE:
        // Clean ticks must come in a row, since any freeze tick resets the count.
        if (watchdog.episode_active && ++watchdog.clean_ticks >= watchdog.config.clean_ticks) {
            watchdog.episode_active = 0;
            watchdog.clean_ticks = 0;
        }
        return 0;
    default:
        return 0;
    }
}

void freeze_dump_result(int ok) {
    const int cls = watchdog.pending_class;
    if (cls == FREEZE_CLASS_NONE) return;
    watchdog.pending_class = FREEZE_CLASS_NONE;
    if (ok) {
        ++watchdog.dumps_written;
        watchdog.class_done[cls] = 1;
        return;
    }
    ++watchdog.dumps_failed;
    if (++watchdog.class_failures[cls] >= kClassFailuresMax) watchdog.class_done[cls] = 1;
    // Ending the episode lets the next frozen tick count as a new one and try again, until the
    // third failure marks the class done.
    watchdog.episode_active = 0;
}

freeze_episode_counts freeze_episode_state(void) {
    return freeze_episode_counts{watchdog.dumps_written, watchdog.dumps_failed,
                                 watchdog.events_suppressed, watchdog.episode_active,
                                 watchdog.episode_kind};
}

}  // extern "C"
