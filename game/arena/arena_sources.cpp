// What the render arena reads of the game's own lists: the level's palette positions and
// the guest vertex words behind a smoothed quad; and the runtime it uses.
#include <bitset>
#include <cstdlib>

#include "core/bus/mem_mod.h"
#include "game/arena/render_arena.h"
#include "game/screens/guest.h"
#include "gpu/meta/gpu_meta.h"
#include "mods/guest_memory.h"
#include "mods/hook_dispatch.h"
#include "renderer_gl/backend/gl_settings.h"

namespace vantorque::arena {
namespace {

constexpr uint32_t kPaletteList = 0x8007162Cu, kPaletteCount = 0x800717B4u;
constexpr int kMaxPalettes = 64, kNearRows = 12;

int shadow_pass() { return screens::shadow_pass_active() ? 1 : 0; }
uint32_t area_a_size() { return mem_mod_memory_size(MEM_MOD_AREA_A); }

// The halves of the four vertex words as the game smooths them, in its order.
void smooth(const int32_t g[4], int32_t e[4]) {
    e[0] = g[0] + ((2 * g[0] - g[2] - g[1]) >> 4);
    e[1] = g[1] + ((2 * g[1] - g[3] - e[0]) >> 4);
    e[3] = g[3] + ((2 * g[3] - e[1] - g[2]) >> 4);
    e[2] = g[2] + ((2 * g[2] - e[3] - e[0]) >> 4);
}

int32_t half(uint32_t word, int h) { return int16_t(uint16_t(word >> (16 * h))); }

}  // namespace

Runtime& runtime() {
    static Runtime r{mod_read8,
                     mod_read32,
                     mod_write32,
                     mod_game_entry_reached,
                     shadow_pass,
                     mod_ws_margin,
                     area_a_size,
                     mod_alloc_guest_ram,
                     gl_renderer_set_arena_pair,
                     gl_renderer_set_arena_shape,
                     gl_renderer_set_arena_level,
                     gl_renderer_set_arena_list,
                     gl_renderer_set_arena_distance,
                     gl_renderer_set_arena_enabled,
                     gpu_set_draw_buffer_hint};
    return r;
}

// Repeats are skipped; a 65th distinct position empties the list; positions with a
// neighbour in the same column closer than 12 rows are dropped, compared with the
// distinct positions as read (not with those already dropped).
int palette_list(int32_t pairs[128]) {
    const Runtime& rt = runtime();
    const uint32_t list = rt.read32(kPaletteList), count = rt.read32(kPaletteCount);
    if (count > 1024 || list < 0x80000000u || uint64_t(list) + 8ull * count > 0x80200000ull) return 0;
    static std::bitset<512 * 64> seen;
    seen.reset();
    int32_t found[kMaxPalettes][2];
    int n = 0;
    for (uint32_t k = 0; k < count; ++k) {
        const uint32_t word = rt.read32(list + 8 * k) >> 16;
        const int32_t px = int32_t(word & 0x3Fu) * 16, py = int32_t(word >> 6 & 0x1FFu);
        const size_t bit = size_t(py) * 64 + size_t(px / 16);
        if (seen[bit]) continue;
        seen[bit] = true;
        if (n == kMaxPalettes) return 0;
        found[n][0] = px, found[n][1] = py, ++n;
    }
    int kept = 0;
    for (int a = 0; a < n; ++a) {
        bool near = false;
        for (int b = 0; b < n && !near; ++b)
            near = b != a && found[b][0] == found[a][0] && std::abs(found[b][1] - found[a][1]) < kNearRows;
        if (near) continue;
        pairs[2 * kept] = found[a][0], pairs[2 * kept + 1] = found[a][1], ++kept;
    }
    return kept;
}

}  // namespace vantorque::arena

extern "C" bool render_arena_match_packet(uint32_t source, const uint32_t* command, uint32_t out_addresses[4],
                                          uint32_t out_words[4]) {
    if (!command) return false;
    const uint32_t code = command[0] >> 24;
    if (code < 0x3Cu || code > 0x3Fu || source < 52) return false;
    const vantorque::arena::Runtime& rt = vantorque::arena::runtime();
    const uint32_t base = source - 52;
    if (rt.read32(base) >> 24 != code) return false;
    uint32_t g[4];
    for (int v = 0; v < 4; ++v) g[v] = rt.read32(base + 4 + 12 * uint32_t(v));
    // The GPU's vertices (words 1, 4, 7, 10) are the smoothed ones in reverse order.
    for (int h = 0; h < 2; ++h) {
        int32_t gh[4], e[4];
        for (int v = 0; v < 4; ++v) gh[v] = vantorque::arena::half(g[v], h);
        vantorque::arena::smooth(gh, e);
        for (int v = 0; v < 4; ++v)
            if (uint16_t(e[3 - v]) != uint16_t(command[1 + 3 * v] >> (16 * h))) return false;
    }
    for (int v = 0; v < 4; ++v) {
        if (out_addresses) out_addresses[v] = base + 40 - 12 * uint32_t(v);
        if (out_words) out_words[v] = g[3 - v];
    }
    return true;
}

// The GPU's precise lookup asks here for a quad's guest vertices (its weak default finds none).
extern "C" int vantorque_quad_sources(uint32_t source, const uint32_t* command, uint32_t addresses[4],
                                      uint32_t words[4]) {
    return render_arena_match_packet(source, command, addresses, words) ? 1 : 0;
}
