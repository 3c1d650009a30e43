// Rewind settings: the player's values handed over at start-up, the environment
// overrides with their ranges, and snapping to the allowed values (ties to the smaller).
#include <cstdlib>
#include <cstring>

#include "state/rewind/rewind.h"
#include "state/rewind/rewind_internal.h"

namespace {

// Works out which rewind settings apply, taking each value from its environment variable, else
// from the player, else from a default. The first call of rewind_settings_in_force fixes the
// result, so the setters must run before it; later ones show only after rewind_settings_reset
// followed by new setter calls. Out-of-range numbers are moved to an end of their range and then,
// except for the FMV interval, snapped by a search that changes its choice only for a strictly
// smaller distance.
uint32_t nearest(int64_t n, const uint32_t* allowed, int count) {
    uint32_t best = allowed[0];
    for (int i = 1; i < count; ++i) {
        const int64_t d = n > allowed[i] ? n - allowed[i] : allowed[i] - n;
        const int64_t db = n > best ? n - best : best - n;
        if (d < db) best = allowed[i];
    }
    return best;
}

constexpr uint32_t kIntervals[] = {1, 4, 8, 12, 15};
constexpr uint32_t kDepths[] = {50, 100, 150, 200};

struct Player {
    int enabled = 0, interval = 15, depth = 50;
    bool has_interval = false, has_depth = false;
} player;

// False leaves *out alone. Text without a leading number parses as 0 and still counts as set.
bool env_number(const char* name, int64_t* out) {
    const char* v = std::getenv(name);
    if (!v || !v[0]) return false;
    *out = std::strtoll(v, nullptr, 10);
    return true;
}

}  // namespace

namespace rewind_detail {
bool resolved = false;
rewind_settings settings{};
}  // namespace rewind_detail

using namespace rewind_detail;

extern "C" {

// 10 is as far from 8 as from 12 and gives 8.
uint32_t rewind_snap_interval(int64_t n) { return nearest(n <= 0 ? (n == 0 ? 1 : 15) : n, kIntervals, 5); }
uint32_t rewind_snap_depth(int64_t n) { return nearest(n < 0 ? 200 : n, kDepths, 4); }

// 60 is not an allowed interval, so the upper limit comes out of the snap as 15.
uint32_t rewind_env_interval(int64_t n) { return rewind_snap_interval(n == 0 ? 1 : n < 0 || n > 60 ? 60 : n); }
// Not snapped: 1 to 16 pass through unchanged.
uint32_t rewind_env_fmv_interval(int64_t n) { return uint32_t(n == 0 ? 1 : n < 0 || n > 16 ? 16 : n); }
uint32_t rewind_env_depth(int64_t n) { return rewind_snap_depth(n >= 0 && n <= 3 ? 4 : n < 0 || n > 200 ? 200 : n); }

void rewind_set_enabled_setting(int on) { player.enabled = on != 0; }
void rewind_set_depth_setting(int n) {
    player.depth = n;
    player.has_depth = true;
}
void rewind_set_interval_setting(int n) {
    player.interval = n;
    player.has_interval = true;
}

rewind_settings rewind_settings_in_force(void) {
    if (resolved) return settings;
    resolved = true;
    const char* on = std::getenv("PSX_REWIND");
    // Only the first character counts: "0" turns rewind off, other non-empty text turns it on.
    settings.enabled = on && on[0] ? on[0] != '0' : player.enabled;
    int64_t n = 0;
    settings.interval = env_number("PSX_REWIND_INTERVAL", &n) ? rewind_env_interval(n)
                        : player.has_interval                  ? rewind_snap_interval(player.interval)
                                                               : 15;
    settings.fmv_interval = env_number("PSX_REWIND_FMV_INTERVAL", &n) ? rewind_env_fmv_interval(n) : 4;
    settings.depth = env_number("PSX_REWIND_DEPTH", &n) ? rewind_env_depth(n)
                     : player.has_depth                  ? rewind_snap_depth(player.depth)
                                                         : 50;
    return settings;
}

int rewind_enabled(void) { return rewind_settings_in_force().enabled; }

void rewind_settings_reset() {
    player = Player{};
    resolved = false;
    settings = rewind_settings{};
}

}  // extern "C"
