// The multi-disc roster as the disc commands read it (over devices/cdrom/cdrom_roster).
#pragma once
#include <cstdint>

namespace debug_detail {

enum RosterOrigin : int32_t { kOriginMenu = 1, kOriginHotkeyReinsert, kOriginDebugSelect, kOriginDebugReinsert,
                              kOriginDebugMenu, kOriginAuto };
enum RosterResult : int32_t { kRosterOk = 0, kRosterNone, kRosterOutOfRange, kRosterNetplay, kRosterOpenFailed };

struct RosterRecord {
    uint64_t seq, cycle;
    int32_t origin, requested, from, to, result, rewind_dropped;
};
constexpr int kRosterHistory = 32;

int32_t roster_count();
int32_t roster_index();    // 1-based current disc (0 without a roster)
int32_t roster_current();  // 0 with fewer than two discs
const char* roster_path(int32_t n);
// The selection rules; every call adds one history record.
int32_t roster_select(int32_t requested, int32_t origin);
// The newest min(total, 32) records oldest first into out; returns the total.
uint64_t roster_history(RosterRecord out[kRosterHistory], int32_t* held);

}  // namespace debug_detail
