// The disc commands' view of the CD-ROM's multi-disc roster.
#include "debug/devices/disc_roster_view.h"

#include "devices/cdrom/cdrom_roster.h"

namespace debug_detail {

int32_t roster_count() { return disc_roster_count(); }
int32_t roster_index() { return disc_roster_index(); }
int32_t roster_current() { return disc_roster_current(); }

const char* roster_path(int32_t n) {
    const char* path = disc_roster_entry(n);
    // A null entry becomes an empty string, so callers can escape the result without a test.
    return path ? path : "";
}

int32_t roster_select(int32_t requested, int32_t origin) { return disc_roster_select(requested, origin); }

uint64_t roster_history(RosterRecord out[kRosterHistory], int32_t* held) {
    disc_change_record ring[DISC_CHANGE_HISTORY];
    const uint64_t total = disc_roster_history(ring);
    const uint64_t n = total < kRosterHistory ? total : kRosterHistory;
    for (uint64_t k = 0; k < n; ++k) {
        // The ring is indexed by record number modulo its size. With a total of 40, n is 32 and k
        // = 0 starts at record 8, the oldest one returned. The source's reason and status become
        // origin and result.
        const disc_change_record& r = ring[(total - n + k) % DISC_CHANGE_HISTORY];
        out[k] = RosterRecord{r.seq, r.cycle, r.reason, r.requested, r.from, r.to, r.status, r.rewind_dropped};
    }
    *held = int32_t(n);
    return total;
}

}  // namespace debug_detail
