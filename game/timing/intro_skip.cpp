// The intro skip: from the game's entry until it first renders, the host frame shows and
// paces nothing; at three sites of the intro's code its loops end at once when the setting
// is on, or when Escape went down in the last 500 ms.
#include <climits>

#include "game/timing/intro.h"
#include "game/timing/timing_runtime.h"

namespace vantorque::intro_skip {
namespace {

using timing::runtime;

constexpr int64_t kNone = INT64_MIN;
constexpr int kMostFramesUnshown = 1500;

struct State {
    bool skip = false, over = false;
    int32_t unshown = 0;
    int64_t request = kNone, last_hook = kNone;
    int32_t last_loop = 0;
    bool key_skip_pending = false, whole_skip = false, key_skip = false;
};

State& state() {
    static State s;
    return s;
}

int64_t now_ms() { return int64_t(screens::guest().now_ns() / 1000000u); }
bool recent(int64_t now) { return state().request != kNone && now - state().request <= 500; }

int query() { return present_skip_query() ? 1 : 0; }

// The intro's frame loop counts r16 up to 94.
void site_a(cpu_state* ctx) {
    State& s = state();
    const int64_t now = now_ms();
    const int32_t loop = int32_t(ctx->r[16]);
    if (loop < s.last_loop) {  // the loop started again
        s.key_skip_pending = false;
        if (s.request != kNone && s.request <= s.last_hook) s.request = kNone;
    }
    s.last_loop = loop;
    s.last_hook = now;
    if (recent(now)) s.key_skip_pending = true;
    if ((s.skip || s.key_skip_pending) && loop >= 25 && loop <= 93) {
        ctx->r[16] = 94;
        ctx->r[2] = 0;
        s.key_skip_pending = false;
        s.request = kNone;
    }
}

void site_b(cpu_state* ctx) {
    State& s = state();
    s.whole_skip = s.skip && ctx->r[20] == 0;
    s.key_skip = false;
    s.request = kNone;
    if (s.whole_skip) ctx->r[2] = 0;
}

// A pad test with mask 0x940: the skip reads as the pad's 0x800 pressed.
void site_c(cpu_state* ctx) {
    State& s = state();
    if (!s.key_skip && recent(now_ms())) {
        s.key_skip = true;
        s.request = kNone;
        ctx->write32(0x800713C8u, 0);
    }
    if (s.whole_skip || s.key_skip) ctx->r[2] |= 0x800u;
}

}  // namespace

void read_switch(const char* value) { state().skip = value && value[0] && value[0] != '0'; }

void install(const screens::Registry& registry) {
    registry.pc_hook("vantorque.intro_skip.renderer", 0x80040E68u, renderer_hook);
    runtime().set_present_skip_query(query);
}

void set_skip_intro(bool on) { state().skip = on; }
bool skip_intro() { return state().skip; }
void request_skip() { state().request = now_ms(); }

bool present_skip_query() {
    State& s = state();
    if (s.over || !runtime().game_awake() || !runtime().game_entry_reached()) return false;
    if (screens::shadow_pass_active() || screens::guest().read8(0x800715FCu) == 0x18) {
        s.over = true;
        return false;
    }
    if (!s.skip) return false;
    if (++s.unshown > kMostFramesUnshown) {
        s.over = true;
        return false;
    }
    return true;
}

void renderer_hook(cpu_state*, uint32_t) { state().over = true; }

void reset() { state() = State{}; }

}  // namespace vantorque::intro_skip

extern "C" void vantorque_intro_skip_hook(cpu_state* ctx, uint32_t pc, uint32_t word, int32_t phase) {
    namespace is = vantorque::intro_skip;
    if (phase != 1 || !ctx || vantorque::screens::shadow_pass_active()) return;
    if (pc == 0x80020A80u && word == 0x2A02005Eu) is::site_a(ctx);
    else if (pc == 0x800147B0u && word == 0x2A820003u) is::site_b(ctx);
    else if (pc == 0x80048678u && word == 0x30420940u) is::site_c(ctx);
}
