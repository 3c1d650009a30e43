// The render arena's world hook: the renderer's values each world frame, the two tracked
// level structures and the level block's private copy in mod memory.
#include "game/arena/render_arena.h"

#include "game/far/far_rendering.h"
#include "game/screens/guest.h"
#include "game/sky/sky_hooks.h"
#include "mods/hook_registry.h"

namespace vantorque::arena {
namespace {

constexpr uint32_t kWorldDraw = 0x80040E68u;
constexpr uint32_t kPauseByte = 0x8007145Cu, kStateByte = 0x80077624u, kFrameWord = 0x800716F8u;
constexpr uint32_t kSkyFrame = 0x8005B920u;
constexpr uint32_t kWords[3] = {0x800775BCu, 0x800775D0u, 0x800775C0u};
constexpr uint32_t kStructure[2] = {0x80074458u, 0x80074E50u}, kSource[2] = {0x800776BCu, 0x800776C0u};
constexpr uint32_t kOffset[2] = {0, 0x480000u};
constexpr uint32_t kBlockBytes = 0x11000u, kCopyBytes = 0x800000u, kModBase = 0x80800000u;

struct Slot {
    int32_t level = -1;
    int32_t state = 0;
    uint32_t words[3] = {};
    uint32_t frame = 0;
};

struct State {
    Slot slots[2];
    uint32_t copy_base = 0;
    bool copy_active = false;
};
State& state() {
    static State s;
    return s;
}

int structure_of(uint32_t a0) {
    for (int i = 0; i < 2; ++i)
        if (kStructure[i] == a0) return i;
    return -1;
}

void track(const Runtime& rt, int i) {
    Slot& s = state().slots[i];
    s.level = int32_t(rt.read32(kStructure[i]) >> 16);
    s.state = int32_t(rt.read8(kStateByte) & 0xFFu);
    for (int w = 0; w < 3; ++w) s.words[w] = rt.read32(kWords[w]);
    s.frame = rt.read32(kFrameWord);
}

bool copy_wanted(const Runtime& rt, uint32_t pause) {
    if (rt.shadow_pass() || pause == 1) return false;
    namespace fr = vantorque::far_rendering;
    return rt.ws_margin() != 0 || fr::smooth_fade_on() != 0 || fr::draw_distance() != 0 || fr::portal_reach();
}

// Points structure i's block word at the copy (refreshed from the game's block) or back
// at the game's own block.
void redirect(const Runtime& rt, int i, uint32_t pause) {
    State& st = state();
    const uint32_t src = rt.read32(kSource[i]);
    if (src < 0x80000000u || src > 0x80200000u - kBlockBytes || (src & 3u) != 0) return;
    const uint32_t cell = kStructure[i] + 0x70u, cur = rt.read32(cell);
    const uint32_t mapped = rt.mod_memory_size();
    if (mapped != kCopyBytes) st.copy_base = 0;
    // A copy already in place (after a state load) is adopted as it is.
    if (st.copy_base == 0 && mapped == kCopyBytes &&
        (cur == kModBase + kOffset[i] || (i == 1 && (cur == 0x80C00000u || cur == 0x80C20000u))))
        st.copy_base = kModBase;
    const uint32_t dest = st.copy_base ? st.copy_base + kOffset[i] : 0;
    const bool into_copy =
        st.copy_base && i == 1 && (cur == st.copy_base + 0x400000u || cur == st.copy_base + 0x420000u);
    if (cur != src && (dest == 0 || cur != dest) && !into_copy) return;  // the game points elsewhere
    if (!copy_wanted(rt, pause)) {
        if (dest && (cur == dest || into_copy)) rt.write32(cell, src);
        return;
    }
    if (st.copy_base == 0) st.copy_base = rt.alloc(kCopyBytes, 16);
    if (st.copy_base == 0) return;
    st.copy_active = true;
    const uint32_t to = st.copy_base + kOffset[i];
    if (cur == to) return;
    for (uint32_t o = 0; o < kBlockBytes; o += 4) rt.write32(to + o, rt.read32(src + o));
    rt.write32(cell, to);
}

}  // namespace

uint32_t copy_base() { return state().copy_base; }
void reset() { state() = State{}; }

}  // namespace vantorque::arena

namespace ar = vantorque::arena;

extern "C" {

int vantorque_register_render_arena(void) {
    constexpr const char* kGroup = "vantorque.render_arena";
    set_hook_group_activation(kGroup, render_arena_activate);
    return vantorque::screens::hook_registry().pc_hook(kGroup, ar::kWorldDraw, render_arena_world_hook);
}

void render_arena_activate(void) {
    const ar::Runtime& rt = ar::runtime();
    if (rt.mod_memory_size() == 0) ar::state().copy_base = rt.alloc(ar::kCopyBytes, 16);
}

void render_arena_refresh(void) {
    const ar::Runtime& rt = ar::runtime();
    int a = 0, b = 0, c = 0, d = 0, shape = 1;
    vantorque::far_rendering::distances_for_renderer(&a, &b);
    rt.set_pair(float(4 * b), float(4 * a));
    vantorque::far_rendering::fade_band(&c, &d, &shape);
    rt.set_shape(12, float(8 * c), float(8 * d) / 12.0f, 0.375f);
    rt.set_level(shape);
    int32_t pairs[128];
    rt.set_list(pairs, ar::palette_list(pairs));
    rt.set_distance(float((a + 160) * 8));
    rt.set_enabled(vantorque::sky::seen_recently(rt.read32(ar::kSkyFrame)) ? 1 : 0);
}

void render_arena_world_hook(cpu_state* ctx, uint32_t pc) {
    if (pc != ar::kWorldDraw) return;
    const ar::Runtime& rt = ar::runtime();
    ar::State& st = ar::state();
    st.copy_active = false;
    if (!rt.game_entry_reached()) return;
    const uint32_t pause = rt.read8(ar::kPauseByte) & 0xFFu;
    rt.set_draw_buffer_hint(pause == 1 ? 1 : 0);
    render_arena_refresh();
    const int i = ar::structure_of(ctx->r[vantorque::screens::kA0]);
    if (i < 0) {
        st.slots[0] = st.slots[1] = ar::Slot{};
        return;
    }
    ar::track(rt, i);
    ar::redirect(rt, i, pause);
}

bool render_arena_copy_active(void) { return ar::state().copy_active; }

void render_arena_reset(void) {
    ar::State& st = ar::state();
    st.slots[0] = st.slots[1] = ar::Slot{};
}

int render_arena_level_query(int32_t level, int fallback, uint32_t out_words[3], uint64_t* out_frame) {
    for (const ar::Slot& s : ar::state().slots) {
        if (s.level < 0 || s.level != level) continue;
        if (out_words)
            for (int w = 0; w < 3; ++w) out_words[w] = s.words[w];
        if (out_frame) *out_frame = s.frame;
        return s.state;
    }
    return fallback;
}

}  // extern "C"
