// The least form of the disc roster: no roster discs registered, so a selection of a
// disc is refused and a reinsert succeeds; the history is real.
#include "core/time/sched.h"
#include "debug/disc_roster_view.h"

namespace debug_detail {

namespace {

RosterRecord history[kRosterHistory];
uint64_t total;

}  // namespace

int32_t roster_count() { return 0; }
int32_t roster_index() { return 0; }
int32_t roster_current() { return 0; }
const char* roster_path(int32_t) { return ""; }

int32_t roster_select(int32_t requested, int32_t origin) {
    const int32_t count = roster_count();
    int32_t result = kRosterOk;
    if (requested != 0 && count < 2) result = kRosterNone;
    else if (requested < 0 || requested > count) result = kRosterOutOfRange;
    const int32_t at = count >= 2 ? roster_index() : 0;
    history[total % kRosterHistory] = RosterRecord{total, sched_state.counter, origin, requested, at, at, result, 0};
    ++total;
    return result;
}

uint64_t roster_history(RosterRecord out[kRosterHistory], int32_t* held) {
    const uint64_t n = total < kRosterHistory ? total : kRosterHistory;
    for (uint64_t k = 0; k < n; ++k) out[k] = history[(total - n + k) % kRosterHistory];
    *held = int32_t(n);
    return total;
}

}  // namespace debug_detail
