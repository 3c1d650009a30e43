// The phase ring's names and read-out, and the 128 named counters.
#include "mods/mod_counters.h"

#include <cstring>
#include <mutex>

namespace {

constexpr int kCounters = 128;
constexpr int kRing = 256;

// Indexed by the ModPhaseKind values, so the order here must follow the enum.
const char* const kPhaseNames[16] = {
    "provider_commit", "runtime_commit",   "commit",       "disc_hash",    "prepare_resources", "media_provider",
    "resolve",         "overlay_verify",   "derived_disc", "save_state",   "build_disc_index",  "overlay_worker",
    "overlay_join",    "plugin_activation", "plugin_callback", "provider_netplay_commit"};

struct Counter {
    // Only the pointer is kept, so a name passed to mod_counter_add must outlive the table; string
    // literals do.
    const char* name;
    uint64_t count, vblank;
};

struct Counters {
    Counter table[kCounters];
    int used = 0;
    // Sums the amounts that found no free slot, not the number of calls.
    uint64_t overflow = 0;
    uint64_t vblank = 0;
};
Counters C;

host_timing_profiler ring;

}  // namespace

host_timing_profiler* mod_phase_ring() { return &ring; }

extern "C" {

const char* mod_phase_name(int kind) { return kind >= 0 && kind < 16 ? kPhaseNames[kind] : "unknown"; }

int mod_phase_records_read(host_timing_record* records, int capacity, uint64_t* total, uint64_t* overwritten) {
    std::lock_guard<std::mutex> g(ring.lock);
    const uint64_t n = ring.writes;
    if (total) *total = n;
    // After 300 writes the ring has lost 44 records. With room for 256 the copy starts at record
    // 44, and with room for 10 at record 290. Both totals are set even when no buffer is given.
    if (overwritten) *overwritten = n > kRing ? n - kRing : 0;
    if (!records || capacity <= 0) return 0;
    uint64_t take = n < kRing ? n : kRing;
    if (take > uint64_t(capacity)) take = uint64_t(capacity);
    for (uint64_t i = 0; i < take; ++i) records[i] = ring.ring[(n - take + i) % kRing];
    return int(take);
}

void mod_counter_add(const char* name, uint64_t amount) {
    if (!name || !*name) return;
    for (int i = 0; i < C.used; ++i) {
        Counter& c = C.table[i];
        // The pointer test is a shortcut for repeated calls from one place; strcmp joins equal
        // names stored at different addresses.
        if (c.name == name || std::strcmp(c.name, name) == 0) {
            c.count += amount;
            c.vblank = C.vblank;
            return;
        }
    }
    if (C.used < kCounters) C.table[C.used++] = {name, amount, C.vblank};
    else C.overflow += amount;
}

int mod_counters_read(const char** names, uint64_t* counts, uint64_t* vblanks, int capacity, uint64_t* overflow) {
    const int n = capacity < C.used ? capacity : C.used;
    for (int i = 0; i < n; ++i) {
        if (names) names[i] = C.table[i].name;
        if (counts) counts[i] = C.table[i].count;
        if (vblanks) vblanks[i] = C.table[i].vblank;
    }
    if (overflow) *overflow = C.overflow;
    // Returns the number of counters in use rather than the number copied, so a caller can tell
    // that its arrays were too short.
    return C.used;
}

uint64_t mod_counter_vblank(void) { return C.vblank; }
void mod_counter_vblank_tick(void) { ++C.vblank; }

void mod_counters_reset(void) {
    C = Counters{};
    std::lock_guard<std::mutex> g(ring.lock);
    ring.writes = 0;
    ring.scopes = 0;
}

}  // extern "C"
