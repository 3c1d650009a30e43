// Mover motion's snapshots at the tick, the halfway patches at the world draw, the platform
// lift, the put-backs at every hook of the cycle, and the registration.
#include "game/timing/movers.h"

#include <algorithm>
#include <cstdlib>

#include "game/timing/frame_rate.h"
#include "game/timing/movers_internal.h"
#include "game/timing/timing.h"

namespace vantorque::movers {
namespace {

constexpr uint32_t kKind0Heads = 0x80077BF4u, kKind1Heads = 0x80078004u, kPlatformBase = 0x8007173Cu,
                   kPlatformCount = 0x80071408u, kPlayerHeight = 0x800775D0u, kMainWait = 0x80043E84u;
constexpr int32_t kMostMove0 = 2048, kMostMove1 = 128, kMostLift = 255;

bool object_address(uint32_t a) { return a >= 0x80010000u && a <= 0x801FFFFFu && (a & 3u) == 0; }

// Every object of the kind 0 lists, then of the kind 1 lists, 512 at most in all.
template <typename Visit>
void walk(const screens::Memory& m, Visit visit) {
    uint32_t seen = 0;
    for (uint8_t kind : {uint8_t(0), uint8_t(1)}) {
        const uint32_t heads = kind ? kKind1Heads : kKind0Heads;
        for (uint32_t j = 0; j < 256; ++j)
            for (uint32_t a = m.read32(heads + 4 * j); object_address(a); a = m.read32(a)) {
                if (seen++ == kMaxObjects) return;
                visit(a, kind);
            }
    }
}

Snapshot snapshot_of(const screens::Memory& m, uint32_t a, uint8_t kind) {
    if (kind == 0)
        return {a, 0, {m.read32(a + 4), m.read32(a + 8), m.read32(a + 12)}, read16(m, a + 32), m.read32(a + 16)};
    return {a, 1, {read16(m, a + 22), read16(m, a + 24), read16(m, a + 26)}, m.read32(a + 4), m.read32(a + 44)};
}

int32_t move(uint32_t now, uint32_t then) { return int32_t(now - then); }

bool within(int32_t v, int32_t most) { return v >= -most && v <= most; }

// The object moved the way its own velocity says since the tick.
bool plausible(const Snapshot& now, const Snapshot& then) {
    if (now.kind != then.kind) return false;
    const int32_t most = now.kind ? kMostMove1 : kMostMove0;
    for (int i = 0; i < 3; ++i)
        if (!within(move(now.coords[i], then.coords[i]), most)) return false;
    if (now.kind) return now.a == then.a && now.b == then.b;
    if (now.a + 1 != then.a || now.b != then.b) return false;
    const int32_t vx = int16_t(now.b & 0xFFFFu) >> 5, vy = int16_t(now.b >> 16) >> 5;
    return within(move(now.coords[0], then.coords[0]) - vx, 1) && within(move(now.coords[1], then.coords[1]) - vy, 1);
}

// The snapshot that matches the object: the one at the cursor, else the first of its
// address, else (kind 0 only) the single one of any address; -1 when none.
int candidate(const State& s, const Snapshot& now, uint32_t cursor) {
    const auto fits = [&](uint32_t i) { return !s.taken[i] && plausible(now, s.snapshots[i]); };
    const uint32_t n = uint32_t(s.snapshots.size());
    if (cursor < n && s.snapshots[cursor].address == now.address && fits(cursor)) return int(cursor);
    for (uint32_t i = 0; i < n; ++i) {
        if (s.snapshots[i].address != now.address) continue;
        if (now.kind) return fits(i) ? int(i) : -1;  // kind 1: the first of its address or none
        if (s.snapshots[i].kind == 0 && fits(i)) return int(i);
    }
    if (now.kind) return -1;
    int single = -1;
    for (uint32_t i = 0; i < n; ++i) {
        if (!fits(i)) continue;
        if (single >= 0) return -1;
        single = int(i);
    }
    return single;
}

void smooth(const screens::Memory& m) {
    State& s = state();
    s.taken.assign(s.snapshots.size(), 0);
    uint32_t cursor = 0;
    walk(m, [&](uint32_t a, uint8_t kind) {
        const Snapshot now = snapshot_of(m, a, kind);
        const int i = candidate(s, now, cursor);
        if (i < 0) return;
        s.taken[size_t(i)] = 1;
        cursor = uint32_t(i) + 1;
        for (int c = 0; c < 3; ++c) {
            const int32_t half = move(now.coords[c], s.snapshots[size_t(i)].coords[c]) / 2;
            if (!half || s.patches.size() == kMaxPatches) continue;
            const uint32_t at = kind ? a + 22 + 2 * uint32_t(c) : a + 4 + 4 * uint32_t(c);
            const uint32_t value = now.coords[c] - uint32_t(half);
            if (kind) write16(m, at, value);
            else m.write32(at, value);
            s.patches.push_back({at, kind, half, kind ? read16(m, at) : m.read32(at)});
        }
    });
}

void lift_platforms(const screens::Memory& m) {
    State& s = state();
    const uint32_t base = m.read32(kPlatformBase);
    if (base != s.platform_base) return;
    const uint32_t player = m.read32(kObjectTable + 4 * m.read8(kPlayerIndex));
    const int32_t rider = player ? int32_t(m.read8(player + 0x2E)) : -1;
    const auto lower = [&](uint32_t at, int32_t half) {
        if (s.platform_patches.size() == kMaxPlatformPatches) return;
        m.write32(at, m.read32(at) - uint32_t(half));
        s.platform_patches.push_back({at, 0, half, m.read32(at)});
    };
    for (uint32_t i = 0; i < s.platform_count; ++i) {
        const uint32_t record = base + 36 * i, at = record + 20;
        const int32_t d = move(m.read32(at), s.heights[i]), half = d / 2;
        if (!half || !within(d, kMostLift)) continue;
        lower(at, half);
        const bool riding = int32_t(i) == rider && m.read8(record + 27) != 0 &&
                            m.read32(record + 8) == m.read32(0x800775C4u) - m.read32(0x80077608u);
        if (riding) lower(kPlayerHeight, half);
    }
}

void put_back(const screens::Memory& m, std::vector<Patch>& patches) {
    for (const Patch& p : patches) {
        const uint32_t now = p.halfword ? read16(m, p.address) : m.read32(p.address);
        if (now != p.written) continue;  // the game wrote it since: its value stays
        if (p.halfword) write16(m, p.address, p.written + uint32_t(p.delta));
        else m.write32(p.address, p.written + uint32_t(p.delta));
    }
    patches.clear();
}

}  // namespace

State& state() {
    static State s;
    return s;
}

bool active() { return !state().off && frame_rate::frame_unlock(); }

void put_back_links(const screens::Memory& m) {
    State& s = state();
    size_t w = 0;
    for (const Range& r : s.ranges)
        for (uint32_t a = r.first; a < r.end && w < s.linked.size(); a += 4, ++w)
            if (m.read32(a) == s.linked[w]) m.write32(a, s.linked[w] - uint32_t(r.delta));
    s.ranges.clear();
    s.linked.clear();
}

void put_back_platforms(const screens::Memory& m) { put_back(m, state().platform_patches); }
void put_back_movers(const screens::Memory& m) { put_back(m, state().patches); }

void read_switch(const char* value) { state().off = value && value[0] == '0'; }
bool off() { return state().off; }

bool install_hooks(const screens::Registry& registry) {
    static constexpr timing::HookRow rows[] = {{"vantorque.mover_motion.drawn", 0x8003B78Cu, drawn_hook},
                                               {"vantorque.mover_motion.tick", 0x80039450u, tick_hook},
                                               {"vantorque.mover_motion.vsync", 0x8004B3D4u, vsync_hook},
                                               {"vantorque.mover_motion.draw", 0x80046134u, draw_hook},
                                               {"vantorque.mover_motion.world", 0x80040E68u, world_hook}};
    if (timing::register_rows(registry, rows, "vantorque: failed to register the mover hooks\n")) return true;
    state().off = true;
    return false;
}

void tick_hook(cpu_state* ctx, uint32_t) {
    const screens::Memory m = screens::memory(ctx);
    State& s = state();
    put_back_links(m);
    put_back_platforms(m);
    s.platform_base = m.read32(kPlatformBase);
    s.platform_count = std::min<uint32_t>(m.read32(kPlatformCount), kMaxPlatforms);
    for (uint32_t i = 0; i < s.platform_count; ++i) s.heights[i] = m.read32(s.platform_base + 36 * i + 20);
    put_back_movers(m);
    s.snapshots.clear();
    walk(m, [&](uint32_t a, uint8_t kind) { s.snapshots.push_back(snapshot_of(m, a, kind)); });
}

void world_hook(cpu_state* ctx, uint32_t) {
    const screens::Memory m = screens::memory(ctx);
    put_back_platforms(m);
    put_back_movers(m);
    if (!active()) return;
    smooth(m);
    lift_platforms(m);
}

void vsync_hook(cpu_state* ctx, uint32_t) {
    const screens::Memory m = screens::memory(ctx);
    put_back_links(m);
    if (ctx->r[screens::kRa] != kMainWait) return;
    put_back_platforms(m);
    put_back_movers(m);
}

void drawn_hook(cpu_state* ctx, uint32_t) { put_back_links(screens::memory(ctx)); }

Held held() {
    const State& s = state();
    return {uint32_t(s.patches.size()), uint32_t(s.platform_patches.size()), uint32_t(s.linked.size())};
}

}  // namespace vantorque::movers

namespace mv = vantorque::movers;

extern "C" {

void vantorque_register_mover_motion(void) {
    mv::read_switch(std::getenv("PSX_VANTORQUE_MOVER_STEPS"));
    mv::install_hooks(vantorque::screens::hook_registry());
}

// The loaded memory holds no patches: only forgotten.
void mover_reset(void) {
    mv::State& s = mv::state();
    const bool off = s.off;
    s = mv::State{};
    s.off = off;
}

void mover_restore_words(void) {
    const vantorque::screens::Memory m = vantorque::screens::memory();
    mv::put_back_links(m);
    mv::put_back_platforms(m);
    mv::put_back_movers(m);
}

}  // extern "C"
