// Analog movement and rumble. The hooks and the host frame both run on the main thread, so
// the rumble record is plain data.
#include "game/gamepad/gamepad.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "game/controls/controls.h"
#include "game/controls/controls_state.h"
#include "game/controls/host.h"
#include "game/neighbours/neighbours.h"

namespace vantorque::gamepad {
namespace {

enum { kS4 = 20, kS6 = 22, kS7 = 23, kSp = 29, kA1 = 5, kA2 = 6 };
// Both tables hold signed halfwords indexed by the yaw byte; the sine's 256 entries end exactly
// where the cosine's begin.
constexpr uint32_t kSineTable = 0x80057798u, kCosineTable = 0x80057998u;
constexpr uint32_t kSpeedWord = 0x800715D4u, kOwnArgsWord = 0x80077610u;
constexpr int32_t kHitStrength = 85, kHitFrames = 4, kHurtFrames = 8;

Rumble the_rumble;

bool capsule_replay_asked() {
    // Read once and kept. The variable's presence counts, even with an empty value.
    static const bool asked = std::getenv("PSX_VANTORQUE_CAPSULE_REPLAY") != nullptr;
    return asked;
}

// A weaker request leaves a stronger rumble running; an equal or stronger one restarts it.
void request(int32_t strength, int32_t frames) {
    const int32_t id = controls::host().pad_instance_id();
    if (id == -1 || !rumble_allowed()) return;
    Rumble& r = the_rumble;
    // A hit (85) during a hurt rumble (105 to 225) is dropped, while a hurt replaces a hit. A
    // finished rumble or a different pad gives way to any request.
    if (id != r.device || r.frames_left == 0 || r.strength <= strength) r = {strength, frames, id};
}

void stop() {
    the_rumble = Rumble{};
    controls::host().pad_rumble(0, 0);
}

// The movement word's forward (low) and sideways (high) halves, when pad look made one.
bool movement(const cpu_state* ctx, int32_t* forward, int32_t* sideways) {
    const uint32_t w = controls::move_stick_word();
    // A zero word means no stick movement, so the game's own values stay in the registers. Both
    // movement hooks ask here, and so agree as long as the word and S4 do not change between them.
    if (w == 0 || ctx->r[kS4] != 0 || screens::shadow_pass_active()) return false;
    *forward = int16_t(w & 0xFFFFu);
    *sideways = int16_t(w >> 16);
    return true;
}

}  // namespace

Rumble& rumble() { return the_rumble; }

bool register_hooks(const screens::Registry& registry) {
    const struct {
        uint32_t pc, word;
        MorvelantV4::PcHookFn fn;
    } hooks[] = {{0x80038704u, 0x12800010u, on_move_vector}, {0x80038950u, 0x00C0B821u, on_move_args},
                 {0x80032980u, 0xACC20000u, on_hit},         {0x80032BA0u, 0x0C004A83u, on_hit},
                 {0x80032BC0u, 0x0C004A83u, on_hit},         {0x80020E54u, 0xAC227660u, on_health_store}};
    bool ok = true;
    for (const auto& h : hooks)
        if (!registry.instruction_hook(kGroup, h.pc, h.word, h.fn)) ok = false;
    if (!ok) std::fputs("vantorque: failed to register gamepad hooks\n", stderr);
    return ok;
}

// Turns the stick's vector by the player's yaw and scales it by the speed, leaving the result in
// S6 and S7 for on_move_args. With sine 0, cosine 32767, speed 2, forward 100 and sideways 10, S6
// becomes 200 and S7 becomes -20.
void on_move_vector(cpu_state* ctx, uint32_t) {
    int32_t f = 0, x = 0;
    if (!movement(ctx, &f, &x)) return;
    const uint32_t yaw = ctx->read8(controls::kYawAddress) & 0xFFu;
    // The products are taken in 64 bits, since two halfwords multiplied together and then by the
    // speed can exceed 32 bits.
    const int64_t sn = int16_t(ctx->read16(kSineTable + 2 * yaw));
    const int64_t cs = int16_t(ctx->read16(kCosineTable + 2 * yaw));
    const int64_t speed = int32_t(ctx->read32(kSpeedWord));
    ctx->r[kS6] = uint32_t(int32_t((sn * x + cs * f) * speed / 32767));
    ctx->r[kS7] = uint32_t(int32_t((sn * f - cs * x) * speed / 32767));
}

// The game's own arguments stand while it moves the player itself.
void on_move_args(cpu_state* ctx, uint32_t) {
    int32_t f = 0, x = 0;
    if (!movement(ctx, &f, &x)) return;
    if ((ctx->read8(ctx->r[kSp] + 48) & 0xFFu) != 0 || ctx->read32(kOwnArgsWord) != 0) return;
    ctx->r[kA1] = ctx->r[kS6];
    ctx->r[kA2] = ctx->r[kS7];
}

void on_hit(cpu_state*, uint32_t) { request(kHitStrength, kHitFrames); }

void on_health_store(cpu_state* ctx, uint32_t) {
    const int32_t d = int32_t(ctx->r[screens::kS0]);
    if (d <= 0) return;
    // The loss counts up to 25: 1 gives strength 105, 10 gives 150, and 25 or more gives 225.
    request((std::min(d, 25) + 20) * 5, kHurtFrames);
}

// Asked when a rumble is requested and again at each step, so opening the menu, pausing or losing
// the focus also ends one already running. The host's checks come before the guest's bytes are
// read.
bool rumble_allowed() {
    const controls::Host& h = controls::host();
    if (!controls::pad_look().vibration || capsule_replay_asked() || screens::shadow_pass_active()) return false;
    if (!h.window() || !h.focused() || h.menu_open()) return false;
    const screens::Guest& g = screens::guest();
    return (g.read8(controls::kPauseAddress) & 0xFFu) == 0 && (g.read8(controls::kModeAddress) & 0xFFu) != 3 &&
           !menu_mouse::pointer_active();
}

// Drives the motor for one frame and counts it off. A hit's 4 frames are four driving steps, and
// the fifth finds none left and stops the motor. With strength 0 the pad is not touched at all.
void rumble_step() {
    Rumble& r = the_rumble;
    if (r.strength == 0) return;
    if (r.frames_left != 0 && controls::host().pad_instance_id() == r.device && rumble_allowed()) {
        controls::host().pad_rumble(0, r.strength);
        r.frames_left -= 1;
        return;
    }
    stop();
}

void rumble_reset() {
    if (the_rumble.strength != 0) stop();
}

namespace {
// Registers the hooks during static initialisation. The result is not used further; a refusal
// shows only as the line on standard error.
[[maybe_unused]] const bool registered = register_hooks(screens::hook_registry());
}  // namespace

}  // namespace vantorque::gamepad
