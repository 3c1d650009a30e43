// Stock frames: with the frame unlock in force, a frame after one game tick is a stock or an
// extra frame by the tick counter's parity. Extra frames hold back the effect countdown,
// the message line and the sound timers, so that they advance at the stock rate.
#include <array>
#include <cstring>

#include "game/neighbours/neighbours.h"
#include "game/timing/frame_rate.h"
#include "game/timing/timing.h"

namespace vantorque::stock_frames {
namespace {

constexpr uint32_t kTicks = 0x800716F8u, kCountdown = 0x8007763Bu, kMessage = 0x80077694u,
                   kMessageCountdown = 0x80071418u, kSoundTimers = 0x80073DDCu, kSoundsCaller = 0x80043AD8u,
                   kMainWait = 0x80043E84u;
constexpr int kSites = 6, kTimers = 22;
constexpr uint32_t kMessageBytes = 68;

struct Message {
    std::array<uint8_t, kMessageBytes> bytes{};
    uint32_t countdown = 0;
    bool operator==(const Message&) const = default;
};

struct State {
    uint32_t boundary = 0;
    bool boundary_valid = false, decided = false, stock = true;
    std::array<uint32_t, kSites> sites{};
    uint32_t site_count = 0;
    Message a, b;
    bool have_a = false, restore_pending = false;
    bool bumped = false;
    uint8_t bumped_value = 0;
    bool captured = false;
    std::array<uint32_t, kTimers> timers{};
};

State& state() {
    static State s;
    return s;
}
bool switched_off = false;

Message read_message(const screens::Memory& m) {
    Message r;
    for (uint32_t i = 0; i < kMessageBytes; ++i) r.bytes[i] = uint8_t(m.read8(kMessage + i));
    r.countdown = m.read32(kMessageCountdown);
    return r;
}

void write_message(const screens::Memory& m, const Message& msg) {
    for (uint32_t i = 0; i < kMessageBytes; ++i) m.write8(kMessage + i, msg.bytes[i]);
    m.write32(kMessageCountdown, msg.countdown);
}

// The held line goes back to what the game made of it, unless the game changed it itself.
void finish_restore(const screens::Memory& m) {
    State& s = state();
    if (!s.restore_pending) return;
    s.restore_pending = false;
    const Message now = read_message(m);
    const bool untouched = now.bytes == s.a.bytes && now.countdown == s.a.countdown;
    const bool counted = s.a.countdown != 0 && now.countdown == s.a.countdown - 1;
    if (untouched || counted) write_message(m, s.b);
}

bool acting(const screens::Memory& m) { return !switched_off && frame_rate::unlock_in_force(m); }

// The call-site list and the frame's decision: false when the hook does nothing more
// (its call site seen already, or six of them), else true with the decision in stock.
bool enter(const screens::Memory& m, uint32_t ra, bool* stock) {
    State& s = state();
    for (uint32_t i = 0; i < s.site_count; ++i)
        if (s.sites[i] == ra) return false;
    if (s.site_count == kSites) return false;
    s.sites[s.site_count++] = ra;
    if (!s.decided) {
        const uint32_t n = m.read32(kTicks);
        bool decision = (n & 1) != 0;
        if (s.boundary_valid) {
            const uint32_t d = n - s.boundary;
            decision = d >= 2 ? true : d == 1 ? decision : !s.stock;
        }
        s.stock = decision;
        s.decided = true;
    }
    *stock = s.stock;
    return true;
}

bool effects_held(const screens::Memory& m) {
    for (uint32_t a : {0x80077636u, 0x80077634u, 0x80077637u})
        if (m.read8(a)) return true;
    if (m.read8(0x8007145Cu) == 4) return true;
    const uint32_t e = m.read8(0x80077647u);
    if (e >= 1 && e <= 29) return true;
    if (m.read8(0x80077649u) || m.read8(0x8007764Au)) return true;
    const uint32_t c = m.read8(kCountdown);
    return c == 0 || c == 255;
}

void boundary(const screens::Memory& m, bool main) {
    State& s = state();
    finish_restore(m);
    if (s.captured)
        for (int i = 0; i < kTimers; ++i) {
            const uint32_t at = kSoundTimers + 24u * uint32_t(i);
            if (m.read32(at) == s.timers[size_t(i)] + 1) m.write32(at, s.timers[size_t(i)]);
        }
    s.bumped = false;
    s.bumped_value = 0;
    s.captured = false;
    s.timers.fill(0);
    if (!main && s.site_count == 0) return;  // a tick with no hook yet keeps the decision
    s.boundary = m.read32(kTicks);
    s.boundary_valid = true;
    s.decided = false;
    s.site_count = 0;
}

}  // namespace

void read_switch(const char* value) { switched_off = value && value[0] == '0'; }
bool off() { return switched_off; }

bool install_hooks(const screens::Registry& registry) {
    static constexpr timing::HookRow rows[] = {{"vantorque.stock_frames.effects", 0x8003FE6Cu, effects_hook},
                                               {"vantorque.stock_frames.message", 0x800427D0u, message_hook},
                                               {"vantorque.stock_frames.sounds", 0x80013544u, sounds_hook},
                                               {"vantorque.stock_frames.tick", 0x80039450u, tick_hook},
                                               {"vantorque.stock_frames.vsync", 0x8004B3D4u, vsync_hook}};
    if (timing::register_rows(registry, rows, "vantorque: failed to register the stock frame hooks\n")) return true;
    switched_off = true;
    return false;
}

void effects_hook(cpu_state* ctx, uint32_t) {
    const screens::Memory m = screens::memory(ctx);
    bool stock = true;
    if (!acting(m) || !enter(m, ctx->r[screens::kRa], &stock) || stock || effects_held(m)) return;
    const uint8_t bumped = uint8_t(m.read8(kCountdown) + 1);
    m.write8(kCountdown, bumped);
    state().bumped = true;
    state().bumped_value = bumped;
}

void sounds_hook(cpu_state* ctx, uint32_t) {
    if (ctx->r[screens::kRa] != kSoundsCaller) return;
    const screens::Memory m = screens::memory(ctx);
    bool stock = true;
    if (!acting(m) || !enter(m, ctx->r[screens::kRa], &stock) || stock) return;
    State& s = state();
    for (int i = 0; i < kTimers; ++i) s.timers[size_t(i)] = m.read32(kSoundTimers + 24u * uint32_t(i));
    s.captured = true;
}

void message_hook(cpu_state* ctx, uint32_t) {
    const screens::Memory m = screens::memory(ctx);
    State& s = state();
    if (!acting(m)) {
        finish_restore(m);
        s.a = s.b = Message{};
        s.have_a = s.restore_pending = false;
        return;
    }
    bool stock = true;
    if (!enter(m, ctx->r[screens::kRa], &stock)) return;
    finish_restore(m);
    if (stock || !s.have_a) {
        s.a = read_message(m);
        s.have_a = true;
    }
    if (stock) return;
    // The game's routine runs on the last stock frame's line.
    s.b = read_message(m);
    write_message(m, s.a);
    s.restore_pending = true;
}

void tick_hook(cpu_state* ctx, uint32_t) { boundary(screens::memory(ctx), false); }

void vsync_hook(cpu_state* ctx, uint32_t) {
    if (ctx->r[screens::kRa] == kMainWait) boundary(screens::memory(ctx), true);
}

void reset() {
    state() = State{};
    switched_off = false;
}

bool save_must_wait() {
    State& s = state();
    if (s.bumped && screens::guest().read8(kCountdown) != s.bumped_value) s.bumped = false;  // consumed
    return s.bumped || s.captured || s.restore_pending;
}

void before_save() { finish_restore(screens::memory()); }

void reset_after_load() {
    state() = State{};
    state().boundary = screens::guest().read32(kTicks);
    state().boundary_valid = true;
}

}  // namespace vantorque::stock_frames
