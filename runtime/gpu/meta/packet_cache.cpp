// The packet cache (packets the game marked, by packet key) and the backdrop answer
// the renderers ask for per primitive.
#include "core/bus/mem.h"
#include "gpu/gpu_state.h"
#include "gpu/gpu_time.h"
#include "gpu/meta/gpu_meta.h"
#include "gpu/meta/meta_internal.h"
#include "gpu/wide/ws_internal.h"

namespace {

// Remembers which packets were marked, with a value and an optional hash, and answers for the
// primitive being drawn whether its packet was marked. gpu_packet_cache_record fills the table,
// and gpu_packet_cache_value finds an entry from the current command's address while it is at most
// two frames old. gpu_prim_is_backdrop combines that answer with the frame's shaded-polygon flag,
// the widescreen model's switches or a debug mode. Lookups and backdrop answers are counted along
// the way, the latter rolled over for the debug commands.
constexpr int kSlots = 4096, kProbes = 8;
constexpr uint32_t kValidFrames = 2;

struct Entry {
    uint32_t key, frame;
    int32_t value;
    uint8_t check;
    uint32_t hash;
};
// Key 0 marks a free entry.
Entry cache[kSlots];

struct Backdrop {
    int mode = 0;
    uint32_t value = 0, lo = 0, hi = 0;
    uint32_t frame = 0xFFFFFFFFu;
    int shaded_seen = 0;
    uint32_t lowest = 0xFFFFFFFFu, highest = 0;
    uint64_t count = 0, flat = 0;
};
Backdrop backdrop;

// The backdrop answers of the frame before, for the debug commands.
struct BackdropRoll {
    uint64_t count = 0, flat = 0;
    uint32_t lowest = 0xFFFFFFFFu, highest = 0;
};
BackdropRoll rolled;

// The lookups of the packet cache: by the HUD anchors (with a value) and by the flat
// (background) test.
GpuTagCounts lookups[2];
uint32_t last_record_frame = 0;

int home(uint32_t key) { return int((key >> 2) % kSlots); }
// The unsigned difference keeps working when the frame counter wraps.
bool recent(const Entry& e, uint32_t now) { return now - e.frame <= kValidFrames; }

Entry* find(uint32_t key, uint32_t now, GpuTagCounts& counts) {
    if (key == 0) return nullptr;
    for (int i = 0; i < kProbes; ++i) {
        Entry& e = cache[(home(key) + i) % kSlots];
        if (e.key != key) continue;
        // The search ends at the first entry with the key; one older than two frames is counted as
        // stale and treated as a miss.
        if (recent(e, now)) return &e;
        ++counts.stale;
        return nullptr;
    }
    return nullptr;
}

uint32_t packet_hash_at(uint32_t address) {
    uint32_t w[9];
    for (int i = 0; i < 9; ++i) w[i] = mem_read32(address + 4u * uint32_t(i));
    return gpu_packet_hash(w);
}

// Polygons carry the texture bit 0x04; among rectangles only the variable-size textured ones, 0x64
// to 0x67, count.
bool textured_prim(uint32_t op) { return (op >= 0x20 && op <= 0x3F && (op & 0x04)) || (op >= 0x64 && op <= 0x67); }

}  // namespace

extern "C" {

uint32_t gpu_meta_frame(void) { return gpu_time()->frame_number(); }

// With check set, the hash must cover the nine words after the node header, as that is what the
// lookup compares; without it the hash is stored but not used.
void gpu_packet_cache_record(uint32_t address, int32_t value, uint32_t hash, int check) {
    const uint32_t key = mem_dma_word_offset(address);
    if (key == 0) return;
    const uint32_t now = gpu_meta_frame();
    ws_model.mark_tag = ws_model.frame;
    Entry* slot = nullptr;
    for (int i = 0; i < kProbes && !slot; ++i) {
        Entry& e = cache[(home(key) + i) % kSlots];
        if (e.key == key || e.key == 0) slot = &e;
    }
    if (!slot) {
        auto at = [&](int i) -> Entry& { return cache[(home(key) + i) % kSlots]; };
        // With no matching or free entry, a stale one is taken, from the farthest probe back to
        // the second. Failing that the home slot is overwritten even if it is live, so a nonzero
        // key is always recorded.
        if (!recent(at(7), now)) slot = &at(7);
        for (int i = 6; i >= 1 && !slot; --i)
            if (!recent(at(i), now)) slot = &at(i);
        if (!slot) slot = &at(0);
    }
    *slot = Entry{key, now, value, uint8_t(check ? 1 : 0), hash};
    last_record_frame = now;
}

// Passing null only asks whether the packet is marked, and it counts under the background lookups
// instead of the HUD ones.
int gpu_packet_cache_value(int32_t* value) {
    const uint32_t a = gpu_state.cmd_packet_address;
    if (a == 0xFFFFFFFFu) return 0;
    const uint32_t now = gpu_meta_frame();
    GpuTagCounts& counts = lookups[value ? 0 : 1];
    // The mark may have been made with the header's address or with that of the first command
    // word, so both are tried, header first.
    const uint32_t keys[2] = {mem_dma_word_offset(a - 4), mem_dma_word_offset(a)};
    for (uint32_t key : keys) {
        Entry* e = find(key, now, counts);
        if (!e) continue;
        // The stored hash covers the nine words after the node header.
        const uint32_t words_at = key == keys[0] ? a : a + 4;
        if (e->check && e->hash != packet_hash_at(words_at)) {
            *e = Entry{};
            ++counts.guard_mismatch;
            return 0;
        }
        if (value) *value = e->value;
        ++counts.hit;
        counts.last_hit_frame = now;
        return 1;
    }
    return 0;
}

int gpu_prim_cached_flat(void) { return gpu_packet_cache_value(nullptr); }

void gpu_set_backdrop_debug_mode(int mode, uint32_t value, uint32_t lo, uint32_t hi) {
    backdrop.mode = mode;
    backdrop.value = value;
    backdrop.lo = lo;
    backdrop.hi = hi;
}

// The frame's shaded-polygon flag, set by the pre-draw hooks.
void gpu_meta_note_shaded_polygon(void) { backdrop.shaded_seen = 1; }

// Returns 0 for no, 1 for backdrop, and 2 for textured polygons while nw_textured_edges is on. A
// debug mode overrides the other rules.
int gpu_prim_is_backdrop(void) {
    const GpuState& g = gpu_state;
    const uint32_t a = g.cmd_packet_address, op = g.cmd_words[0] >> 24;
    if (a != 0xFFFFFFFFu) {
        if (a < backdrop.lowest) backdrop.lowest = a;
        if (a > backdrop.highest) backdrop.highest = a;
    }
    const uint32_t now = gpu_meta_frame();
    // Compared before the stamp below is updated, otherwise no frame would look new.
    const bool new_frame = now != backdrop.frame;
    backdrop.frame = now;
    if (backdrop.mode) {
        const bool t = textured_prim(op);
        int m = backdrop.mode;
        if (m == 1) {
            if (a == 0xFFFFFFFFu || a < backdrop.lo || a >= backdrop.hi) return 0;
            // Inside the half-open range from lo to hi any primitive counts, so mode 1 goes on as
            // mode 7. Commands without a packet address never match it.
            m = 7;
        }
        bool yes = false;
        switch (m) {
        case 2: yes = t && (g.cmd_words[op >= 0x60 ? 2 : 4] >> 16) == backdrop.value; break;
        case 3: yes = t && ((g.cmd_words[4] >> 16) & 0x1FF) == (backdrop.value & 0x1FF); break;
        case 4: yes = gpu_prim_cached_flat(); break;
        case 5: yes = t && !gpu_prim_cached_flat(); break;
        case 6: yes = t; break;
        case 7: yes = true; break;
        case 8: yes = !t; break;
        default: break;
        }
        if (!yes) return 0;
        ++backdrop.count;
        if (gpu_prim_cached_flat()) ++backdrop.flat;
        return 1;
    }
    if (ws_model.nw_textured_edges && op >= 0x20 && op <= 0x3F && (op & 0x04)) return 2;
    if (ws_model.nw_phase_backdrop) {
        if (new_frame) backdrop.shaded_seen = 0;
        // In this mode whatever is drawn before the frame's first shaded polygon is backdrop,
        // marked or not.
        return backdrop.shaded_seen ? 0 : 1;
    }
    if (new_frame) backdrop.shaded_seen = 0;
    // Outside that mode the primitive must come before shaded polygons and also have a marked
    // packet.
    if (backdrop.shaded_seen) return 0;
    return gpu_prim_cached_flat();
}

void ws_backdrop_counts_roll(void) {
    rolled = BackdropRoll{backdrop.count, backdrop.flat, backdrop.lowest, backdrop.highest};
    backdrop.count = backdrop.flat = 0;
    // Reversed limits let the first address set both ends; a roll that reads lowest 0xFFFFFFFF and
    // highest 0 saw no packet address.
    backdrop.lowest = 0xFFFFFFFFu;
    backdrop.highest = 0;
}

void gpu_backdrop_counts(uint64_t* count, uint64_t* flat, uint32_t* lowest, uint32_t* highest) {
    if (count) *count = rolled.count;
    if (flat) *flat = rolled.flat;
    if (lowest) *lowest = rolled.lowest;
    if (highest) *highest = rolled.highest;
}

void gpu_packet_tag_counts(GpuTagCounts* hud, GpuTagCounts* background) {
    for (int i = 0; i < 2; ++i) {
        GpuTagCounts* out = i == 0 ? hud : background;
        if (!out) continue;
        *out = lookups[i];
        // Both lookups share one table, so the frame of the last record is filled in here instead
        // of being kept in each count.
        out->last_tag_frame = last_record_frame;
    }
}

// Empties the table and makes the next query start a new frame; the debug mode, the counts and the
// lookup tallies stay.
void gpu_meta_cache_reset(void) {
    for (Entry& e : cache) e = Entry{};
    backdrop.frame = 0xFFFFFFFFu;
    backdrop.shaded_seen = 0;
}

}  // extern "C"
