/*
 * Offers a table of plain functions through which display, option, disc and action requests reach
 * the host. A request is parked, in an atomic or under shared.lock, and has no effect until the
 * host collects it with the matching take function, which also clears it. host_display_snapshot
 * supplies the values that requests are compared with. Some calls ask the neighbours about netplay
 * directly, while others use the flag stored by the last snapshot.
 */
#include "host/menu/service_table.h"

#include <atomic>
#include <mutex>

namespace {

host_service_neighbours neighbours{};

struct Shared {
    std::mutex lock;
    // snapshot is refreshed by each host_display_snapshot; start keeps the first one as the
    // baseline for later comparisons.
    DisplaySettings snapshot{}, start{};
    bool start_recorded = false;
    bool netplay = false;
    // Holds one request: a newer one replaces one not yet taken, whereas option edits queue up.
    DisplaySettings pending{};
    bool pending_set = false;
    std::vector<host_option_edit> options;
};
Shared shared;

// 0 means nothing is waiting, so stored actions and disc numbers start at 1. Taking by exchange(0)
// delivers each request once.
std::atomic<int32_t> overlay_request{0}, keybind_reload{0}, requested_action{0}, requested_disc{0};

bool netplay_now() { return neighbours.netplay_active && neighbours.netplay_active(); }

// One bit per kind of difference: a changed renderer and a changed present_thread give 1 | 4 = 5.
uint32_t mask_a(const DisplaySettings& a, const DisplaySettings& r) {
    uint32_t m = 0;
    if (a.renderer != r.renderer) m |= 1u;
    if (a.supersampling != r.supersampling) m |= 2u;
    if (a.render_thread != r.render_thread || a.present_thread != r.present_thread) m |= 4u;
    return m;
}
bool resolution_differs(const DisplaySettings& a, const DisplaySettings& r) {
    return a.internal_resolution != r.internal_resolution || a.supersample != r.supersample;
}
// A resolution difference shares bit 2 with supersampling, so the caller cannot tell the two
// apart.
uint32_t mask_b(const DisplaySettings& a, const DisplaySettings& r) {
    return mask_a(a, r) | (resolution_differs(a, r) ? 2u : 0u);
}

// Withdrawing the overlay is accepted even in netplay; only asking for it is refused.
int32_t request_overlay(int32_t flag) {
    if (flag != 0 && netplay_now()) return 0;
    overlay_request.exchange(flag != 0);
    return 1;
}

int32_t netplay_active() {
    std::lock_guard<std::mutex> g(shared.lock);
    return shared.netplay ? 1 : 0;
}

void get_display_settings(DisplaySettings* dst) {
    if (!dst) return;
    std::lock_guard<std::mutex> g(shared.lock);
    *dst = shared.snapshot;
}

uint32_t apply_display_settings(const DisplaySettings* request) {
    if (!request) return 0;
    const DisplaySettings& r = *request;
    std::lock_guard<std::mutex> g(shared.lock);
    shared.pending = r;
    shared.pending_set = true;
    const DisplaySettings& c = shared.snapshot;
    DisplaySettings s = shared.start;
    // Changes the local copy only, so the recorded baseline stays as it was. The callback runs
    // with shared.lock held and must not call anything here that takes it, since std::mutex is not
    // recursive.
    if (neighbours.resolution_recorded) neighbours.resolution_recorded(&s.internal_resolution, &s.supersample);
    // A bit is reported only if the request differs from both the baseline and the current
    // settings. If the renderer was 0 at the start, is 1 now and 0 is requested, bit 1 stays
    // clear.
    uint32_t bits = mask_b(s, r) & mask_a(c, r);
    // mask_a leaves the resolution out, so the line above can lose its bit; this puts it back when
    // the resolution differs from the current one.
    if (resolution_differs(c, r)) bits |= mask_b(s, r) & 2u;
    if (shared.netplay && (c.frame_generation != r.frame_generation || resolution_differs(c, r))) bits |= 1u << 31;
    return bits;
}

// The edit is queued whatever the later check says; the result only tells whether option_check
// approved it. A null choice is stored as an empty string and answers 0, and in netplay it is
// refused before queueing.
int32_t set_option(const char* mod_id, const char* key, const char* choice, const char* value) {
    if (!mod_id || !key || !value) return 0;
    if (netplay_now() && !(choice && neighbours.netplay_option_allowed &&
                           neighbours.netplay_option_allowed(mod_id, key, choice, value)))
        return 0;
    {
        std::lock_guard<std::mutex> g(shared.lock);
        shared.options.push_back({mod_id, key, choice ? choice : "", value});
    }
    if (!choice) return 0;
    return neighbours.option_check && neighbours.option_check(mod_id, key, choice, value) ? 1 : 0;
}

// Answers the previous value: 1 when a reload was already waiting.
int32_t reload_keybinds() { return keybind_reload.exchange(1); }

int32_t request_action(uint32_t action) {
    // Actions 0 to 2 are stored as 1 to 3, since 0 means none; larger values become
    // HOST_ACTION_QUIT.
    requested_action.exchange(action < 3 ? int32_t(action + 1) : HOST_ACTION_QUIT);
    return 0;
}

// A single disc counts as none: 1 configured gives 0, 3 give 3. The other disc calls rely on this
// to switch themselves off.
int32_t disc_count() {
    const int n = neighbours.disc_configured ? neighbours.disc_configured() : 0;
    return n >= 2 ? n : 0;
}

int32_t disc_current_number() { return disc_count() && neighbours.disc_index ? neighbours.disc_index() : 0; }

const char* disc_name(int32_t n) {
    if (!disc_count() || !neighbours.disc_path) return nullptr;
    return neighbours.disc_path(n);
}

// Discs are numbered from 1. Answers -1 for a number out of range, 3 during netplay and 0 once the
// request is stored.
int32_t disc_select(int32_t n) {
    if (n <= 0 || n > disc_count()) return -1;
    if (netplay_now()) return 3;
    requested_disc.exchange(n);
    return 0;
}

// The initialisers are positional, so their order must follow the fields of HostServiceTable.
const HostServiceTable kTable = {1,         request_overlay,     netplay_active, get_display_settings,
                                 apply_display_settings, set_option, reload_keybinds, request_action,
                                 disc_count, disc_current_number, disc_name,      disc_select};

}  // namespace

extern "C" const HostServiceTable* host_service_table(void) { return &kTable; }

// The neighbours are asked before the lock is taken, so their callbacks never run under it.
extern "C" void host_display_snapshot(void) {
    DisplaySettings now{};
    if (neighbours.display_settings) neighbours.display_settings(&now);
    const bool netplay = netplay_now();
    std::lock_guard<std::mutex> g(shared.lock);
    shared.netplay = netplay;
    shared.snapshot = now;
    if (!shared.start_recorded) {
        shared.start = now;
        shared.start_recorded = true;
    }
}

void host_set_service_neighbours(const host_service_neighbours* table) {
    neighbours = table ? *table : host_service_neighbours{};
}
const host_service_neighbours& host_service_neighbours_in_use() { return neighbours; }

uint32_t host_service_take_action() { return uint32_t(requested_action.exchange(0)); }
int32_t host_service_take_disc() { return requested_disc.exchange(0); }
bool host_service_take_keybind_reload() { return keybind_reload.exchange(0) != 0; }
bool host_service_overlay_requested() { return overlay_request.load() != 0; }
void host_service_clear_overlay_request() { overlay_request.exchange(0); }

// When nothing is waiting, out is left untouched; otherwise it must point to valid storage.
bool host_service_take_display(DisplaySettings* out) {
    std::lock_guard<std::mutex> g(shared.lock);
    if (!shared.pending_set) return false;
    *out = shared.pending;
    shared.pending_set = false;
    return true;
}

std::vector<host_option_edit> host_service_take_options() {
    std::lock_guard<std::mutex> g(shared.lock);
    std::vector<host_option_edit> out;
    // Swapping empties the queue in one step under the lock and keeps the edits in the order they
    // were made.
    out.swap(shared.options);
    return out;
}

// Clears requests and snapshots but leaves the neighbours installed. The next snapshot becomes the
// new baseline.
void host_service_reset() {
    {
        std::lock_guard<std::mutex> g(shared.lock);
        shared.snapshot = shared.start = shared.pending = DisplaySettings{};
        shared.start_recorded = shared.netplay = shared.pending_set = false;
        shared.options.clear();
    }
    overlay_request = keybind_reload = requested_action = requested_disc = 0;
}
