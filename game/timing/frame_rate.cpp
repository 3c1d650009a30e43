// The frame rate at the game's VSync routine: the main loop's wait kept at one vblank while
// the frame unlock is in force (two otherwise), the CPU boost from the frame's polls to its
// wait, and the frame statistics measured at each wait.
#include "game/timing/frame_rate.h"

#include <cstdio>
#include <cstdlib>

#include "game/timing/timing_runtime.h"

namespace vantorque::frame_rate {
namespace {

using timing::runtime;

constexpr uint32_t kVsync = 0x8004B3D4u, kMainWait = 0x80043E84u, kPollFirst = 0x800438FCu,
                   kPollLast = 0x800442F3u, kVblankCount = 0x8005B920u;
constexpr uint64_t kVblankCycles = 564480;  // one NTSC vblank, whatever the video mode
constexpr uint32_t kNoStart = 0xFFFFFFFFu;

struct Window {
    uint32_t last_start = kNoStart, first_start = 0, frames = 0, over_one = 0;
    uint64_t total = 0;
    uint32_t peak = 0;
};

struct State {
    bool unlock = false;
    uint32_t shift = 3;
    // The divisor start-up configured, taken before the first change of ours (0: not yet).
    uint32_t base_divisor = 0;
    Window window;
    FrameRateStats published{};
};

State& state() {
    static State s;
    return s;
}

bool allowed(const screens::Memory& m) {
    return m.read32(0x80071438u) == 0 && m.read8(0x800716F0u) != 3 && m.read8(0x8007145Cu) != 5;
}

void use_divisor(uint32_t wanted) {
    if (runtime().cycle_divisor() != wanted) runtime().set_cycle_divisor(wanted);
}

void count_frame(const screens::Memory& m, uint32_t start) {
    Window& w = state().window;
    const uint32_t now = m.read32(kVblankCount), late = now - start;
    if (late > 600 || (w.frames && now - w.first_start > 120)) {
        w = Window{};
        return;
    }
    if (start == w.last_start) return;
    w.last_start = start;
    uint64_t left = runtime().cycles_to_vblank();
    if (left > kVblankCycles) left = kVblankCycles;
    const uint64_t work = (uint64_t(late) + 1) * kVblankCycles - left;
    if (!w.frames) w.first_start = start;
    ++w.frames;
    if (late) ++w.over_one;
    w.total += work;
    if (work > w.peak) w.peak = uint32_t(work);
    const uint32_t span = now - w.first_start + 1;
    if (span < 60) return;
    state().published = {w.frames, span, w.over_one, uint32_t(w.total / w.frames * 1000 / kVblankCycles),
                         uint32_t(uint64_t(w.peak) * 1000 / kVblankCycles)};
    w = Window{w.last_start};
}

}  // namespace

void read_switches(const char* unlock, const char* cpu) {
    State& s = state();
    s.unlock = unlock && unlock[0] && unlock[0] != '0';
    if (!cpu) return;
    const long n = std::strtol(cpu, nullptr, 10);
    s.shift = n < 2 ? 0 : n < 4 ? 1 : n < 8 ? 2 : 3;
}

bool install_hooks(const screens::Registry& registry) {
    if (registry.pc_hook("vantorque.frame_rate.vsync", kVsync, on_vsync)) return true;
    std::fputs("vantorque: failed to register frame-rate VSync hook\n", stderr);
    return false;
}

void on_vsync(cpu_state* ctx, uint32_t pc) {
    if (pc != kVsync) return;
    State& s = state();
    if (!s.base_divisor) s.base_divisor = runtime().cycle_divisor();
    const int32_t mode = int32_t(ctx->r[screens::kA0]);
    const uint32_t ra = ctx->r[screens::kRa];
    // Every wait ends the boost: the divisor start-up configured comes back.
    if (mode >= 0) use_divisor(s.base_divisor);
    const bool main_wait = ra == kMainWait && mode == 0;
    const bool poll = mode < 0 && ra >= kPollFirst && ra <= kPollLast;
    if (!main_wait && !poll) return;
    const screens::Memory m = screens::memory(ctx);
    const bool ok = allowed(m), in_force = s.unlock && ok;
    if (poll) {
        if (in_force || !ok) use_divisor(boost_divisor());
        return;
    }
    count_frame(m, ctx->r[screens::kS6]);
    if (!in_force) ctx->r[screens::kA0] = 2;
}

void set_frame_unlock(bool on) { state().unlock = on; }
bool frame_unlock() { return state().unlock; }
bool unlock_in_force(const screens::Memory& m) { return state().unlock && allowed(m); }
bool unlock_in_force() { return unlock_in_force(screens::memory()); }
uint32_t boost_divisor() { return 1u << state().shift; }

bool stats(FrameRateStats* out) {
    if (!out) return false;
    *out = state().published;
    return out->frames != 0;
}

void reset() { state() = State{}; }

}  // namespace vantorque::frame_rate
