// The far-rendering frame: opened at the frame render routine's entry with the extended
// distances written, closed at its return with every patched word put back.
#include <algorithm>
#include <cstdint>

#include "game/far/edge_pass.h"
#include "game/far/far_internal.h"
#include "game/far/far_rendering.h"
#include "game/far/level_fixes.h"
#include "game/far/view_runtime.h"
#include "game/far/vista.h"

namespace vantorque::far_rendering {
namespace {

// Quarters of the game's far distance for steps 0 to 3: 100, 125, 150 and 200 percent, the same
// steps that apply_draw_distance_env accepts.
constexpr int kStepQuarters[4] = {4, 5, 6, 8};

// Forgets the saved words without writing them back, so it may run only when no frame is open;
// begin_frame gets here after that test.
void clear_lists() {
    State& s = state();
    for (RestoreList* l : {&s.sector_words, &s.sector_marks, &s.object_words, &s.single_mark}) l->words.clear();
    forget_sector_work();
}

}  // namespace

// With the smooth fade the far word gets kSmoothMargin on top of t, up to kDistanceCap, while the
// patch also keeps t itself. If both words would equal the game's, nothing is written and the
// patch stays unset.
void write_distances(const screens::Memory& m, int e, int f, int t, int u) {
    State& s = state();
    const int written = smooth_fade_active() && t <= kDistanceCap - 1 ? std::min(t + kSmoothMargin, kDistanceCap) : t;
    if (written == e && u == f) return;
    m.write32(kFarWord, uint32_t(written));
    m.write32(kFogWord, uint32_t(u));
    s.patch = DistancePatch{true, e, f, written, u, t};
}

// The two words are judged apart: if the game has changed its far word meanwhile, that value stays
// and the fog word can still go back. Clearing the patch turns a second call into a no-op.
void restore_distances(const screens::Memory& m) {
    DistancePatch& p = state().patch;
    if (!p.patched) return;
    if (m.read32(kFarWord) == uint32_t(p.written_far)) m.write32(kFarWord, uint32_t(p.game_far));
    if (m.read32(kFogWord) == uint32_t(p.written_fog)) m.write32(kFogWord, uint32_t(p.game_fog));
    p = DistancePatch{};
}

// Each word goes back only while it still holds what was written there.
void restore_list(const screens::Memory& m, RestoreList& list) {
    // Newest first, because an address may be saved twice. After 10, 20, 30 the last entry turns
    // 30 into 20 and the first turns 20 into 10; in forward order the first entry would find 30,
    // be skipped, and 20 would remain.
    for (auto it = list.words.rbegin(); it != list.words.rend(); ++it) {
        const uint32_t now = list.bytes ? m.read8(it->address) : m.read32(it->address);
        if (now != it->written) continue;
        if (list.bytes)
            m.write8(it->address, it->game);
        else
            m.write32(it->address, it->game);
    }
    list.words.clear();
}

// The extended far distance t and fog start u for the game's e and f; false when the fog
// shift does not fit 16 bits signed.
bool extend(int step, int e, int f, int* t, int* u) {
    // Rounds to the nearest unit, halves upwards: e = 1002 at step 1 gives (5010 + 2) >> 2 = 1253.
    const int m = (e * kStepQuarters[step] + 2) >> 2;
    // A game distance already beyond kDistanceCap is kept, never shortened.
    const int cap = std::max(e, kDistanceCap);
    *t = m > cap ? cap : std::max(m, e);
    // The fog start moves as far as the edge does. Below the caps, e = 1000 and f = 600 at step 2
    // give t = 1500 and u = 1100, so the band is still 400 wide. On false, t has been set but u
    // has not.
    const int shifted = *t - e + f;
    if (shifted < -0x7FFF || shifted > 0x7FFF) return false;
    *u = shifted;
    // The smooth fade has its own lower limit; u is pulled back by the same amount as t, which
    // keeps the band's width.
    if (smooth_fade_active() && *t > kSmoothLimit) {
        const int limited = std::max(e, kSmoothLimit);
        *u = *u - *t + limited;
        *t = limited;
    }
    return true;
}

// A full list refuses before anything is written, so no word is changed that could not be put
// back. For a byte list v must be at most 255: restore_list compares the byte it reads with the
// whole of v.
bool save_and_write(const screens::Memory& m, RestoreList& list, uint32_t a, uint32_t v) {
    if (list.words.size() >= list.limit) return false;
    list.words.push_back({a, list.bytes ? m.read8(a) : m.read32(a), v});
    if (list.bytes)
        m.write8(a, v);
    else
        m.write32(a, v);
    return true;
}

void restore_all(const screens::Memory& m) {
    State& s = state();
    restore_distances(m);
    restore_sector_list(m);
    restore_list(m, s.object_words);
    restore_list(m, s.single_mark);
}

// Leaves band.on as it is, so the fade band outlasts the restored words; end_frame_locked is the
// variant that switches it off too.
void finish_frame_locked(const screens::Memory& m) {
    restore_all(m);
    state().frame = Frame{};
}

void end_frame_locked(const screens::Memory& m) {
    finish_frame_locked(m);
    state().band.on = false;
}

bool abort_in_shadow(const screens::Memory& m) {
    if (!state().frame.active || !shadow_pass()) return false;
    end_frame_locked(m);
    return true;
}

// The smooth band runs from the game's own fog start f to the new edge t with the chosen shape,
// provided it is at least kFadeLength long. Otherwise it starts at the moved fog start u, with the
// fixed length and a straight ramp.
void set_fade_band(int f, int t, int u) {
    FadeBand& b = state().band;
    b.on = true;
    if (smooth_fade_active() && t - f >= kFadeLength)
        b = FadeBand{true, true, f, t - f, state().fog_shape};
    else
        b = FadeBand{true, false, u, kFadeLength, 1};
}

// x counts from the band's start. The result is kFadeLength * (x / length)^shape, rounded down:
// halfway through with shape 2 gives a quarter of kFadeLength. With shape 1 and length kFadeLength
// it is x itself.
int fade_amount_locked(int x) {
    const FadeBand& b = state().band;
    if (x <= 0) return x;
    if (x >= b.length) return kFadeLength;
    int64_t num = kFadeLength, den = 1;
    for (int i = 0; i < b.shape; ++i) num *= x, den *= b.length;
    return int(num / den);
}

int fade_amount(int x) {
    std::lock_guard<std::mutex> hold(lock());
    return fade_amount_locked(x);
}

void begin_frame(cpu_state* ctx) {
    const screens::Memory m = screens::memory(ctx);
    State& s = state();
    // Shadow passes draw with the game's own distances, so an open frame is closed, the band goes
    // off and the cached fades are dropped.
    if (shadow_pass()) {
        std::lock_guard<std::mutex> hold(lock());
        if (s.frame.active) end_frame_locked(m);
        s.band.on = false;
        empty_cache();
        return;
    }
    clear_edge_pass();
    view::runtime().packet_range_frame();
    std::lock_guard<std::mutex> hold(lock());
    // Switched off before the tests below, so an early return leaves this frame without a fade
    // band. The cache is aged here too, extended frame or not.
    s.band.on = false;
    age_cache();
    if (s.frame.active) {  // the last frame never finished: this one runs unextended
        end_frame_locked(m);
        return;
    }
    if (!in_level_play(m)) return;
    // Placed before the distance tests, so the geometry is fixed even in a frame whose distances
    // are then refused.
    fix_level5_geometry(m);
    const uint32_t a0 = ctx->r[screens::kA0];
    if (!in_ram(a0, 116)) return;
    const uint32_t area = m.read32(a0 + 112);
    if (!in_ram(area, 1) && !in_mod_window(area)) return;
    const int e = int32_t(m.read32(kFarWord)), f = int32_t(m.read32(kFogWord));
    // Values outside these ranges leave the frame unextended; the bound on e also keeps the
    // multiplication in extend small.
    if (e < 64 || e > 8192 || f < -8192 || f > e) return;
    int t = 0, u = 0;
    if (!extend(s.step, e, f, &t, &u)) return;
    s.frame = Frame{};
    s.frame.active = true;
    s.frame.packet_area = area;
    // Entries cached for this packet area belong to its earlier use and must not answer for the
    // packets of the new frame; the filter is rebuilt only if some were dropped.
    if (drop_entries([&](const CacheEntry& en, uint32_t) { return en.area == area; })) rebuild_cache_filter();
    s.frame.vista_reach = vista_fade(m, t, &s.frame.vista_factor);
    write_distances(m, e, f, t, u);
    // Set only if write_distances really changed a word.
    s.frame.pending = s.patch.patched;
    s.frame.portal_reach = portal_reach_enabled();
    clear_lists();
    set_fade_band(f, t, u);
}

void finish_frame() {
    std::lock_guard<std::mutex> hold(lock());
    finish_frame_locked(screens::memory());
}

void fix_geometry_for_lighting() {
    if (shadow_pass()) return;
    std::lock_guard<std::mutex> hold(lock());
    fix_level5_geometry(screens::memory());
}

void end_frame() {
    std::lock_guard<std::mutex> hold(lock());
    end_frame_locked(screens::memory());
}

}  // namespace vantorque::far_rendering
