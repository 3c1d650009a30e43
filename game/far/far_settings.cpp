// Far rendering's settings and lock, the level-in-play test, and the developer reset.
#include <charconv>
#include <cstdlib>
#include <cstring>

#include "game/far/far_internal.h"
#include "game/far/far_rendering.h"
#include "game/far/view_runtime.h"

namespace vantorque::far_rendering {
namespace {

// Holds 0 or 1 once the environment has been read, and is atomic because portal_reach_enabled
// reads it without taking lock().
std::atomic<int> portal_switch{-1};  // -1: not read yet

// Just the exact string "0" switches the portal reach off; an unset variable, or another text such
// as "00" or "no", leaves it on.
int read_portal_switch() {
    const char* v = std::getenv("PSX_VANTORQUE_PORTAL_REACH");
    return v && std::strcmp(v, "0") == 0 ? 0 : 1;
}

}  // namespace

State& state() {
    static State s;
    return s;
}

// A plain mutex, not a recursive one: code that already holds it must call the _locked variants,
// since calling draw_distance() or end_frame() from there would lock it twice.
std::mutex& lock() {
    static std::mutex m;
    return m;
}

std::array<std::atomic<uint64_t>, 64>& filter() {
    static std::array<std::atomic<uint64_t>, 64> bits{};
    return bits;
}

bool shadow_pass() { return screens::shadow_pass_active(); }
bool smooth_fade_active() { return view::runtime().smooth_fade() != 0 && !shadow_pass(); }

// Returns 0 for a refused step. Step 0 is accepted even in the shadow pass. The open frame is
// ended before the new step is stored, so the words patched under the old step go back first; the
// new step counts from the next begin_frame.
int set_draw_distance(int step) {
    if (step < 0 || step > 3) return 0;
    if (step != 0 && shadow_pass()) return 0;
    std::lock_guard<std::mutex> hold(lock());
    end_frame_locked(screens::memory());
    state().step = step;
    return 1;
}

// The whole string must be a number: "150" sets step 2, while "150%", "+150" and an empty string
// are ignored. "175" parses but matches no row, so the step stays as it was.
void apply_draw_distance_env(const char* value) {
    if (!value) return;
    const char* end = value + std::strlen(value);
    int percent = 0;
    const auto [at, error] = std::from_chars(value, end, percent);
    if (error != std::errc() || at != end) return;
    const int steps[][2] = {{100, 0}, {125, 1}, {150, 2}, {200, 3}};
    for (const auto& [p, step] : steps)
        if (p == percent) set_draw_distance(step);
}

int draw_distance() {
    std::lock_guard<std::mutex> hold(lock());
    return state().step;
}

int draw_distance_locked() { return 0; }

// Clamps instead of refusing: 0 becomes 1 and 7 becomes 3. The value serves as an exponent in
// fade_amount_locked, and set_fade_band copies it, so a band already set keeps its old shape.
void set_fog_shape(int value) {
    std::lock_guard<std::mutex> hold(lock());
    state().fog_shape = value < 1 ? 1 : value > 3 ? 3 : value;
}

int fog_shape() {
    std::lock_guard<std::mutex> hold(lock());
    return state().fog_shape;
}

bool portal_reach_enabled() {
    int v = portal_switch.load();
    if (v < 0) {
        int unread = -1;
        // If two threads find -1 together, the first to store wins and the second one's exchange
        // fails; both then load the stored value and agree.
        portal_switch.compare_exchange_strong(unread, read_portal_switch());
        v = portal_switch.load();
    }
    return v != 0;
}

bool portal_reach() { return portal_reach_enabled(); }
void forget_portal_reach() { portal_switch.store(-1); }

int smooth_fade_on() {
    std::lock_guard<std::mutex> hold(lock());
    return smooth_fade_active() ? 1 : 0;
}

void reset_caches() {
    std::lock_guard<std::mutex> hold(lock());
    State& s = state();
    // The frame must end before the state is cleared, because its saved words are what puts guest
    // memory back. The draw distance step survives this call; the fog shape does not.
    end_frame_locked(screens::memory());
    s.band = FadeBand{};
    s.fog_shape = 1;
    empty_cache();
    s.frame = Frame{};
}

// Unlike reset_caches this writes nothing to guest memory: words still saved in State are dropped,
// not put back.
void reset() {
    std::lock_guard<std::mutex> hold(lock());
    state() = State{};
    empty_cache();
    forget_portal_reach();
}

bool in_level_play(const screens::Memory& m) {
    if (shadow_pass() || !view::runtime().game_entry_reached()) return false;
    const int32_t a = int32_t(m.read32(0x80077664u)), b = int32_t(m.read32(0x80077660u));
    // The comparison is signed, so a negative b passes; b must be non-zero and no greater than a.
    if (a < 1 || a > 10000 || b == 0 || a < b) return false;
    if (m.read8(0x8007145Cu) == 1) return false;
    const uint32_t c = m.read32(0x80071714u);
    bool marked = false;
    // A zero byte at +127 settles it at once. A non-zero one is remembered in marked and lets mode
    // 0 pass below if the two view bytes differ.
    if (in_ram(c, 128)) {
        if (m.read8(c + 127) == 0) return true;
        marked = true;
    }
    const uint32_t mode = m.read8(0x80071324u), view_a = m.read8(0x80077627u), view_b = m.read8(0x80071484u);
    if (mode == 1) return true;
    if (mode == 0 && marked && view_a != view_b) return true;
    // The last way in needs everything at rest: a null pointer, mode 0, both view bytes 255 and
    // the eight words from 0x800770FC to 0x80077118 all zero.
    if (c != 0 || mode != 0 || view_a != 255 || view_b != 255) return false;
    for (uint32_t w = 0x800770FCu; w <= 0x80077118u; w += 4)
        if (m.read32(w) != 0) return false;
    return true;
}

bool in_level_play() { return in_level_play(screens::memory()); }

}  // namespace vantorque::far_rendering
