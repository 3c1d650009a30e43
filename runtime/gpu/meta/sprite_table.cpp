// The per-list sprite table the game layer's display-list hook fills: groups of
// variable sprites with their boxes, and an index from node key to sprite words.
#include "core/bus/mem.h"
#include "gpu/meta/gpu_meta.h"
#include "gpu/meta/meta_internal.h"

namespace {

// Collects the sprites of a display list into groups while the list is built, then returns a group
// when the drawing side asks by node key. Two halves alternate on the low bit of a list counter,
// so the previous list can still be looked up while the next one fills. Begin opens a group, add
// grows its box and indexes the node, and a pick consumes the index entry. The first pick from the
// newest list marks it finished, which makes the next begin advance the counter.
constexpr int kGroups = 32, kSlots = 1024, kProbes = 8;

struct Half {
    GpuSpriteGroup groups[kGroups];
    int count;
    uint32_t counter;
};
struct IndexEntry {
    uint32_t key, counter, words[4];
    int group;
};
struct Table {
    Half half[2];
    IndexEntry index[kSlots];
    uint32_t counter;
    int finished;
};
Table table;
int tagged = 0;

Half& current() { return table.half[table.counter & 1]; }
bool open_group(const Half& h) { return h.counter == table.counter && h.count >= 1 && h.count <= kGroups; }
int home(uint32_t key) { return int((key >> 2) & (kSlots - 1)); }

// Checks all eight probes, even past an empty entry, because a pick can clear one in the middle of
// a run. Empty entries have key 0, so the pick and lookup functions turn key 0 away first.
IndexEntry* find(uint32_t key) {
    for (int i = 0; i < kProbes; ++i) {
        IndexEntry& e = table.index[(home(key) + i) % kSlots];
        if (e.key == key) return &e;
    }
    return nullptr;
}

// An entry from list 6 stays good until list 8 reuses half 0. A half that overflowed its 32 groups
// answers for none of them.
bool half_current_for(const IndexEntry& e) {
    const Half& h = table.half[e.counter & 1];
    return h.counter == e.counter && h.count <= kGroups;
}

bool ranges_meet(int32_t a0, int32_t a1, int32_t b0, int32_t b1) { return a0 <= b1 && b0 <= a1; }

bool groups_meet(const GpuSpriteGroup& a, const GpuSpriteGroup& b) {
    if (!ranges_meet(a.min_y, a.max_y, b.min_y, b.max_y)) return false;
    // The extra range replaces x only when both groups have one; an unset range is inverted and
    // fails this test.
    if (a.extra_a <= a.extra_b && b.extra_a <= b.extra_b) return ranges_meet(a.extra_a, a.extra_b, b.extra_a, b.extra_b);
    return ranges_meet(a.min_x, a.max_x, b.min_x, b.max_x);
}

}  // namespace

extern "C" {

void gpu_sprite_group_begin(int32_t kind) {
    if (table.finished) {
        table.finished = 0;
        ++table.counter;
    }
    Half& h = current();
    if (h.counter != table.counter) {
        h.counter = table.counter;
        h.count = 0;
    }
    if (h.count >= kGroups) {
        // Count 33 marks the overflow, and open_group then refuses rows, extras and sprites until
        // the next list.
        h.count = kGroups + 1;
        return;
    }
    // The bounds start inverted so that the first sprite sets all of them; a group left empty
    // meets no other.
    h.groups[h.count++] = GpuSpriteGroup{2147483647, 2147483647, -2147483647 - 1, -2147483647 - 1, kind, 0,
                                         2147483647, -2147483647 - 1, 0};
}

void gpu_sprite_group_row(int32_t row) {
    Half& h = current();
    if (open_group(h)) h.groups[h.count - 1].row = row >= 1 && row <= 238 ? row : 0;
}

void gpu_sprite_group_extra(int32_t a, int32_t b) {
    Half& h = current();
    if (!open_group(h)) return;
    h.groups[h.count - 1].extra_a = a;
    h.groups[h.count - 1].extra_b = b;
}

void gpu_sprite_group_add(cpu_state* ctx, uint32_t address) {
    Half& h = current();
    if (!ctx || !ctx->read32 || !open_group(h)) return;
    uint32_t w[4];
    for (int i = 0; i < 4; ++i) w[i] = ctx->read32(address + 4u + 4u * uint32_t(i));
    const int32_t width = int32_t(w[3] & 0x3FF), height = int32_t((w[3] >> 16) & 0x1FF);
    if ((w[0] >> 24) != 0x64 || width <= 0 || height <= 0) return;
    // Both halves are signed: 0x0010FFF0 gives x -16 and y 16, and a 32 by 32 sprite there reaches
    // 16 and 48.
    const int32_t x = int16_t(w[1] & 0xFFFF), y = int16_t(w[1] >> 16);
    GpuSpriteGroup& g = h.groups[h.count - 1];
    if (x < g.min_x) g.min_x = x;
    if (y < g.min_y) g.min_y = y;
    if (x + width > g.max_x) g.max_x = x + width;
    if (y + height > g.max_y) g.max_y = y + height;
    g.texture = w[2] >> 16;
    const uint32_t key = mem_dma_word_offset(address);
    IndexEntry* slot = find(key);
    for (int i = 0; i < kProbes && !slot; ++i) {
        IndexEntry& e = table.index[(home(key) + i) % kSlots];
        // Entries of the current and previous lists are kept; if all eight probes hold such
        // entries, the home entry is overwritten.
        if (e.key == 0 || (e.counter != table.counter && e.counter != table.counter - 1)) slot = &e;
    }
    if (!slot) slot = &table.index[home(key)];
    *slot = IndexEntry{key, table.counter, {w[0], w[1], w[2], w[3]}, h.count - 1};
}

const GpuSpriteGroup* gpu_sprite_group(uint32_t key) {
    const IndexEntry* e = key ? find(key) : nullptr;
    if (!e || !half_current_for(*e)) return nullptr;
    const Half& h = table.half[e->counter & 1];
    return e->group < h.count ? &h.groups[e->group] : nullptr;
}

int gpu_sprite_group_pick(uint32_t key, const uint32_t words[4], uint32_t* out_texture, int32_t* out_kind) {
    GpuSpriteGroup best;
    if (!gpu_sprite_group_pick_group(key, words, &best)) return 0;
    *out_texture = best.texture;
    *out_kind = best.kind;
    return 1;
}

int gpu_sprite_group_pick_group(uint32_t key, const uint32_t words[4], GpuSpriteGroup* out) {
    IndexEntry* p = key ? find(key) : nullptr;
    if (!p) return 0;
    // Copied because the entry is cleared before the checks: a key can be picked once, even when
    // its words turn out to differ.
    const IndexEntry e = *p;
    *p = IndexEntry{};
    if (e.counter == table.counter) table.finished = 1;
    for (int i = 0; i < 4; ++i)
        if (e.words[i] != words[i]) return 0;
    if (!half_current_for(e)) return 0;
    const Half& h = table.half[e.counter & 1];
    if (e.group >= h.count) return 0;
    bool in[kGroups] = {};
    in[e.group] = true;
    // Spreads until nothing changes: if A meets B and B meets C, all three join although A and C
    // are apart. The lowest kind then wins, and a tie keeps the node's own group.
    for (bool grew = true; grew;) {
        grew = false;
        for (int i = 0; i < h.count; ++i)
            for (int j = 0; j < h.count && !in[i]; ++j)
                if (in[j] && groups_meet(h.groups[i], h.groups[j])) in[i] = grew = true;
    }
    int best = e.group;
    for (int i = 0; i < h.count; ++i)
        if (in[i] && h.groups[i].kind < h.groups[best].kind) best = i;
    *out = h.groups[best];
    return 1;
}

void gpu_set_sprite_tagged(int on) { tagged = on ? 1 : 0; }
int gpu_sprite_is_tagged(void) { return tagged; }

void gpu_meta_sprites_reset(void) {
    table = Table{};
    tagged = 0;
}

}  // extern "C"
