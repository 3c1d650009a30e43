// Warm routes: a game that loads the same files in the same order is recognised by its
// Setloc targets, and the files then arrive at the route's rate while the drive waits
// for the game between sectors.
#include <cstdio>
#include <cstring>

#include "devices/cdrom/cdrom_internal.h"

namespace {

// The rate reported while no route is being followed.
constexpr int32_t kFallbackRate = 32;

bool route_index_valid(int32_t i) { return i >= 0 && i < cdrom.route_count && i < CDROM_MAX_ROUTES; }

void disarm() {
    cdrom.route_armed = 0;
    cdrom.route_armed_lba = -1;
}

void deactivate() {
    cdrom.route_active = 0;
    cdrom.active_route = -1;
    cdrom.route_next_entry = 0;
    cdrom.route_last_lba = -1;
}

// Arming drops a route being followed, so the matcher is never armed and active at once.
void arm(int32_t lba) {
    cdrom.route_armed = 1;
    cdrom.route_armed_lba = lba;
    cdrom.route_active = 0;
    cdrom.active_route = -1;
    cdrom.route_next_entry = 0;
    cdrom.route_last_lba = lba;
}

// The first route armed at `lba` (and whose first entry is `first`, when given).
int32_t find_route(int32_t lba, const int32_t* first) {
    // The first match in table order wins. Routes may share an arming LBA when their first entries
    // differ, because start_route also passes the target that came next.
    for (int32_t i = 0; i < cdrom.route_count; ++i) {
        const cdrom_route& r = cdrom.routes[i];
        if (r.arm_lba == lba && (!first || r.entries[0] == *first)) return i;
    }
    return -1;
}

void follow(int32_t t) {
    // A repeat neither advances nor ends the route. With entries {100, 200} and 100 just matched,
    // another 100 is ignored, 200 moves on, and 300 ends the route.
    if (t == cdrom.route_last_lba) return;  // the game retried the same target
    if (route_index_valid(cdrom.active_route)) {
        const cdrom_route& r = cdrom.routes[cdrom.active_route];
        // Once the last entry has matched, the index equals the count and this test fails, so the
        // next different target ends the route and is counted as a mismatch.
        if (cdrom.route_next_entry < r.entry_count && t == r.entries[cdrom.route_next_entry]) {
            cdrom.route_last_lba = t;
            ++cdrom.route_next_entry;
            return;
        }
    }
    deactivate();
    disarm();
    ++cdrom.route_stats.mismatches;
}

void start_route(int32_t t) {
    const int32_t i = find_route(cdrom.route_armed_lba, &t);
    if (i >= 0) {
        cdrom.route_active = 1;
        cdrom.active_route = i;
        // The target that starts the route is entry 0, so the next one is compared with entry 1.
        cdrom.route_next_entry = 1;
        cdrom.route_last_lba = t;
        ++cdrom.route_stats.matches;
    } else {
        ++cdrom.route_stats.mismatches;
    }
    // Arming lasts for one target: whether or not it began a route, the arming LBA must be seen
    // again before another can start.
    disarm();
}

}  // namespace

// Only the matching progress is dropped; the table, the enable flag and the counters stay.
void cdrom_route_matcher_reset(void) {
    disarm();
    deactivate();
}

void cdrom_routes_clear(void) {
    std::memset(cdrom.routes, 0, sizeof cdrom.routes);
    cdrom.route_count = 0;
    cdrom.routes_configured = cdrom.routes_enabled = 0;
    cdrom.route_stats = cdrom_route_counters{};
    cdrom_route_matcher_reset();
}

int cdrom_warm_route_active(void) { return cdrom.route_active ? 1 : 0; }

int32_t cdrom_warm_route_rate(void) {
    return route_index_valid(cdrom.active_route) ? cdrom.routes[cdrom.active_route].rate : kFallbackRate;
}

void cdrom_warm_route_wait(uint32_t elapsed) {
    ++cdrom.route_stats.consumer_waits;
    cdrom.route_stats.consumer_wait_cycles += elapsed;
}

void cdrom_warm_route_see_target(int32_t t) {
    if (!cdrom.routes_configured || !cdrom.routes_enabled) return;
    // Arming is tested first, so a target that arms some route wins even while another is being
    // followed. For a route armed at 50 with entries {100, 200}, 50 arms it, 100 starts it and 200
    // follows it.
    if (find_route(t, nullptr) >= 0)
        arm(t);
    else if (cdrom.route_active)
        follow(t);
    else if (cdrom.route_armed)
        start_route(t);
}

extern "C" {

int cdrom_add_route(int32_t arm_lba, const int32_t* entries, int32_t count, int32_t rate) {
    if (!entries || count < 1 || count > CDROM_ROUTE_ENTRIES || arm_lba < 0 || cdrom.route_count >= CDROM_MAX_ROUTES)
        return 0;
    // The slot is taken only after all checks have passed, so a refused route leaves the table and
    // the matcher as they were.
    cdrom_route& r = cdrom.routes[cdrom.route_count++];
    r = cdrom_route{};
    r.arm_lba = arm_lba;
    std::memcpy(r.entries, entries, sizeof(int32_t) * size_t(count));
    r.entry_count = count;
    // The rate is kept within 1 to 4096: 0 becomes 1 and 5000 becomes 4096.
    r.rate = rate < 1 ? 1 : rate > 4096 ? 4096 : rate;
    cdrom_route_matcher_reset();
    // Adding a route also turns matching back on if it had been switched off.
    cdrom.routes_configured = cdrom.routes_enabled = 1;
    return 1;
}

void cdrom_routes_enable(int32_t on) {
    cdrom.routes_enabled = on ? 1 : 0;
    // Switching off forgets the progress, so matching starts again from an arming LBA once it is
    // switched on.
    if (!on) cdrom_route_matcher_reset();
}

// Writes the members without enclosing braces, so the caller must supply them.
int cdrom_routes_json(char* buffer, int size) {
    if (!buffer || size <= 0) return 0;
    // The active route, else route 0, describes the table.
    const cdrom_route* shown = route_index_valid(cdrom.active_route) && cdrom.route_active
                                   ? &cdrom.routes[cdrom.active_route]
                               : cdrom.route_count > 0 ? &cdrom.routes[0]
                                                       : nullptr;
    const cdrom_route_counters& c = cdrom.route_stats;
    const int n = std::snprintf(
        buffer, size_t(size),
        "\"configured\":%d,\"enabled\":%d,\"armed\":%d,\"active\":%d,\"routes\":%d,\"active_route\":%d,"
        "\"arm_lba\":%d,\"route_entries\":%d,\"next_entry\":%d,\"rate\":%d,\"matches\":%llu,\"mismatches\":%llu,"
        "\"sectors\":%llu,\"consumer_waits\":%llu,\"consumer_wait_cycles\":%llu",
        cdrom.routes_configured, cdrom.routes_enabled, cdrom.route_armed, cdrom.route_active, cdrom.route_count,
        cdrom.route_active ? cdrom.active_route : -1, shown ? shown->arm_lba : -1, shown ? shown->entry_count : 0,
        cdrom.route_next_entry, shown ? shown->rate : 0, (unsigned long long)c.matches,
        (unsigned long long)c.mismatches, (unsigned long long)c.sectors, (unsigned long long)c.consumer_waits,
        (unsigned long long)c.consumer_wait_cycles);
    if (n < 0) return 0;
    // snprintf returns the length the full text needs. When it was cut, the characters really
    // stored are reported: a 64-byte buffer gives 63, without the terminator.
    return n < size ? n : size - 1;
}

void cdrom_route_consumer_waits(uint64_t* waits, uint64_t* cycles) {
    if (waits) *waits = cdrom.route_stats.consumer_waits;
    if (cycles) *cycles = cdrom.route_stats.consumer_wait_cycles;
}

}  // extern "C"
