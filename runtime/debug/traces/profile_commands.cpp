// The phase profile and its hot lists, the starvation ring, and the two feature switches
// beside the guest cycle profile: data shards and the vsync-query shortcut. Nothing feeds
// the phase sampler or the starvation ring, so those answer with zeros and empty lists.
// The data-shard recorder is never armed: its switch shows and its figures stay zero.
#include <algorithm>

#include "core/accel/wait_skip.h"
#include "core/bus/datashard.h"
#include "debug/server/debug_commands.h"
#include "debug/server/debug_text.h"
#include "debug/server/missing_owner.h"

using namespace debug_detail;

namespace {

// A 0 or 1 argument; anything else leaves the switch.
void take_switch(const char* request, const char* key, int32_t* word) {
    const int32_t v = debug_arg_int(request, key, -1);
    if (v == 0 || v == 1) *word = v;
}

}  // namespace

void cmd_phase_profile(int32_t id, const char* request) {
    const int32_t window = debug_arg_range(request, "window", 10, 1, 62);
    const double none = 0.0;
    debug_reply("{\"id\":%d,\"ok\":true,\"window_s\":%d,\"samples\":%u,\"interp_samples\":%u,\"interp_share\":%.4f,"
                "\"native_samples\":%u,\"native_share\":%.4f,\"static_samples\":%u,\"static_share\":%.4f,"
                "\"gpu_samples\":%u,\"gpu_share\":%.4f,\"other_samples\":%u,\"other_share\":%.4f,\"exc_samples\":%u,"
                "\"exc_share\":%.4f,\"samples_total\":%llu,\"interp_total\":%llu}",
                id, window, 0u, 0u, none, 0u, none, 0u, none, 0u, none, 0u, none, 0u, none, 0ull, 0ull);
}

void cmd_phase_hot(int32_t id, const char* request) {
    char set[16] = "";
    debug_arg_str(request, "set", set, sizeof set);
    debug_reply("{\"id\":%d,\"ok\":true,\"set\":\"%s\",\"phase_samples_total\":%llu,\"hash_drops\":%llu,\"top\":[]}",
                id, set[0] == 's' ? "static" : "native", 0ull, 0ull);
}

void cmd_starv_ring(int32_t id, const char*) {
    debug_reply("{\"id\":%d,\"ok\":true,\"total\":%llu,\"returned\":%d,\"entries\":[]}", id, 0ull, 0);
}

// The recorder is never armed: the switch shows, every other figure stays zero.
void cmd_data_shards(int32_t id, const char* request) {
    const int32_t enable = debug_arg_int(request, "enable", -1);
    if (enable == 0 || enable == 1) datashard_set_enabled(enable);
    char stats[1024];
    datashard_stats(stats, sizeof stats);
    debug_reply("{\"id\":%d,\"ok\":true,%s}", id, stats);
}

void cmd_vsync_query_hle(int32_t id, const char* request) {
    int32_t enabled = 0, horizon = 0, extra = 0;
    wait_skip_get_switches(&enabled, &horizon, &extra);
    take_switch(request, "enable", &enabled);
    take_switch(request, "horizon", &horizon);
    take_switch(request, "extra", &extra);
    wait_skip_set_switches(enabled, horizon, extra);
    char status[1024];
    wait_skip_status_text(status, sizeof status);
    debug_reply("{\"id\":%d,\"ok\":true,%s}", id, status);
}
