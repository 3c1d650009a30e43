/*
 * Keeps three option words in the game's memory at the values the player forces, and gives the
 * game's own values back afterwards. Setters store a forced value and raise the dirty flag; apply,
 * run from hooks in the game's code, takes the flag and updates the words through apply_option.
 * The atomics carry requests to the hooks, while the records are changed by the hooks and by
 * reset.
 */
#include "game/screens/retail_options.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

#include "config/settings/settings_record.h"

namespace vantorque::retail_options {
namespace {

constexpr uint32_t kGameGp = 0x8007114Cu;
constexpr uint32_t kWords[kOptions] = {0x800714F4u, 0x8007150Cu, 0x800717B0u};
constexpr int kHighest[kOptions] = {7, 7, 2};
constexpr const char* kGroup = "vantorque.retail_options";

// The game's value to put back, and the value last written over it; both count only while known is
// true.
struct Record {
    uint32_t saved = 0, applied = 0;
    bool known = false;
};

std::atomic<int> forced[kOptions] = {-1, -1, -1};
Record records[kOptions];
std::atomic<bool> dirty{false}, forget{false};

// -1 leaves the option to the game. A music value of 9 becomes 7, and -5 becomes -1.
int clamp(int index, int value) { return std::clamp(value, -1, kHighest[index]); }

// The game knows sway 1 only; 0 and 2 both stop it in the game's own terms.
uint32_t game_word(int index, int value) { return index == kSway ? (value == 1 ? 1u : 0u) : uint32_t(value); }

bool game_code_running(cpu_state* ctx) { return ctx->r[screens::kGp] == kGameGp && !screens::shadow_pass_active(); }

// If the game holds 5 and 2 is forced, 5 is saved and 2 written. Forcing 3 next finds the word
// still at 2, so 5 stays the saved value, and releasing the option writes 5 back.
void apply_option(cpu_state* ctx, int index) {
    Record& rec = records[index];
    const int f = forced[index].load();
    const uint32_t cur = ctx->read32(kWords[index]);
    if (f >= 0) {
        const uint32_t want = game_word(index, f);
        // The game set a value of its own since the last write: that is the one to keep.
        if (!rec.known || cur != rec.applied) rec.saved = cur;
        rec.applied = want;
        rec.known = true;
        if (cur != want) ctx->write32(kWords[index], want);
    } else if (rec.known) {
        // A word that differs from the applied value was set by the game in the meantime, so it is
        // left as it is.
        if (cur == rec.applied && cur != rec.saved) ctx->write32(kWords[index], rec.saved);
        rec = Record{};
    }
}

}  // namespace

void set_value(int index, int value) {
    if (index < 0 || index >= kOptions) return;
    // The value is stored before the flag, so an apply that takes the flag also sees the value.
    forced[index].store(clamp(index, value));
    dirty.store(true);
}

void apply_settings(const user_settings& settings, bool capsule_replay) {
    const game_settings& g = settings.game;
    forced[kMusic].store(g.music_volume.set ? clamp(kMusic, g.music_volume.value) : -1);
    forced[kSound].store(g.sound_volume.set ? clamp(kSound, g.sound_volume.value) : -1);
    // Without a setting the sway is forced on, except in a capsule replay, where the game's own
    // value stands.
    forced[kSway].store(g.camera_sway.set ? clamp(kSway, g.camera_sway.value) : (capsule_replay ? -1 : 1));
    dirty.store(true);
}

int effective_value(int index) {
    if (index < 0 || index >= kOptions) return -1;
    const int f = forced[index].load();
    if (f >= 0 && !screens::shadow_pass_active()) return f;
    const uint32_t word = screens::guest().read32(kWords[index]);
    // The game's word cannot tell 0 from 2, so anything but 1 is reported as 2.
    if (index == kSway) return word == 1 ? 1 : 2;
    return word <= 7 ? int(word) : 5;
}

void forget_game_values() {
    forget.store(true);
    dirty.store(true);
}

int forced_value(int index) { return index >= 0 && index < kOptions ? forced[index].load() : -1; }

void apply(cpu_state* ctx, uint32_t) {
    // Tested before the flag is taken, so a call that cannot write leaves the request for a later
    // one.
    if (ctx->r[screens::kGp] != kGameGp || !ctx->read32 || !ctx->write32 || screens::shadow_pass_active()) return;
    if (!dirty.exchange(false)) return;
    if (forget.exchange(false))
        for (Record& r : records) r = Record{};
    for (int i = 0; i < kOptions; ++i) apply_option(ctx, i);
}

void reload_hook(cpu_state* ctx, uint32_t pc) {
    if (pc == 0x80012834u) {
        forget.store(true);
    } else if (pc == 0x8001DBF4u) {
        // Without its record, the next apply_option takes whatever the word holds as the game's
        // value, even when it equals the value last applied.
        records[kSway] = Record{};
    }
    dirty.store(true);
    apply(ctx, pc);
}

void sway_zero_hook(cpu_state* ctx, uint32_t pc) {
    // This is where 0 and 2 differ: both write 0 to the game's word, but only 0 clears these
    // registers too.
    if (forced[kSway].load() != 0 || !game_code_running(ctx)) return;
    switch (pc) {
    case 0x8003EA90u: ctx->r[screens::kS6] = 0; break;
    case 0x8003EB08u: ctx->r[screens::kS5] = 0; break;
    case 0x80039378u:
    case 0x8003EAC4u: ctx->r[screens::kV1] = 0; break;
    default: break;
    }
}

bool register_hooks(const screens::Registry& registry) {
    struct Site {
        uint32_t pc, word;  // word 0: a PC hook
        MorvelantV4::PcHookFn fn;
    };
    static const Site sites[] = {
        {0x8001C044u, 0, apply},
        {0x80040E68u, 0, apply},
        {0x80012834u, 0x0C01340Au, reload_hook},
        {0x8001DBF4u, 0x8F83033Cu, reload_hook},
        {0x80039378u, 0x04610002u, sway_zero_hook},
        {0x8003EA90u, 0x8F8205C8u, sway_zero_hook},
        {0x8003EAC4u, 0x02C3B021u, sway_zero_hook},
        {0x8003EB08u, 0x06A10002u, sway_zero_hook},
    };
    for (const Site& s : sites) {
        // Sites with an instruction word pass it along with the address. The first refusal ends
        // the loop, and the sites before it stay registered.
        const int ok = s.word ? registry.instruction_hook(kGroup, s.pc, s.word, s.fn) : registry.pc_hook(kGroup, s.pc, s.fn);
        if (!ok) {
            std::fputs("vantorque: failed to register the original options hooks\n", stderr);
            return false;
        }
    }
    return true;
}

void reset() {
    for (auto& f : forced) f.store(-1);
    for (Record& r : records) r = Record{};
    dirty.store(false);
    forget.store(false);
}

}  // namespace vantorque::retail_options
