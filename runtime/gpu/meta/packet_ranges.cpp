// Packet keys, the marked packet ranges (two halves by frame parity) and the
// per-primitive signature and tile cell.
#include <string.h>

#include "core/bus/mem.h"
#include "gpu/gpu_state.h"
#include "gpu/meta/gpu_meta.h"
#include "gpu/meta/gpu_precise.h"
#include "gpu/meta/gpu_prims.h"
#include "gpu/meta/meta_internal.h"

namespace {

// Keeps the packet ranges marked during two frames and finds the one holding a given packet key.
// Adds go to the half picked by the parity of the frame count; the next-frame call flips that
// parity and empties the half it lands on, so the previous frame's ranges stay searchable behind
// the current ones. A change of the lists raises the generation, which retires the single cached
// lookup. The signature and the tile cell are worked out from the same current packet, and give up
// when it has no key.
struct Ranges {
    GpuPacketRange half[2][GPU_RANGE_HALF];
    int count[2];
    uint64_t generation, frame;
    uint32_t cached_key;
    uint64_t cached_generation;  // generation + 1 of the cached lookup, 0 none
    const GpuPacketRange* cached;
};
Ranges ranges;

int current_half() { return int(ranges.frame & 1); }

bool no_band(int32_t lo, int32_t hi) { return lo > hi; }

const GpuPacketRange* find_in(int h, uint32_t key) {
    const int n = ranges.count[h];
    const GpuPacketRange* e = ranges.half[h];
    if (n == 0 || key < e[0].start || key >= e[n - 1].end) return nullptr;
    int lo = 0, hi = n - 1;  // last entry starting at or before key
    while (lo < hi) {
        // Rounding up keeps mid above lo. With lo 0 and hi 1, rounding down would give mid 0, and
        // lo = mid would loop forever.
        const int mid = (lo + hi + 1) / 2;
        if (e[mid].start <= key) lo = mid;
        else hi = mid - 1;
    }
    // The entry found may end before the key, since gaps between ranges are allowed.
    return key < e[lo].end ? &e[lo] : nullptr;
}

int mod3(int v) { return ((v % 3) + 3) % 3; }

}  // namespace

extern "C" {

uint32_t gpu_packet_key(void) {
    const uint32_t a = gpu_state.cmd_packet_address;
    if (a == 0xFFFFFFFFu) return 0;
    return mem_dma_word_offset(a - 4);
}

// Ranges must arrive in ascending order, because find_in searches by halves. After [100, 200),
// adding [200, 300) with the same band stretches the entry to [100, 300); adding [250, 400) then
// returns 0, as it starts inside it.
int gpu_provenance_add(uint32_t start, uint32_t end, int32_t lo, int32_t hi) {
    if (start >= end) return 0;
    ++ranges.generation;
    const int h = current_half();
    int& n = ranges.count[h];
    GpuPacketRange* e = ranges.half[h];
    if (n > 0) {
        GpuPacketRange& last = e[n - 1];
        // Any lo above hi means no band, so two such pairs count as equal even when their numbers
        // differ.
        const bool same_band = (no_band(lo, hi) && no_band(last.band_lo, last.band_hi)) ||
                               (last.band_lo == lo && last.band_hi == hi);
        if (last.end == start && same_band) {
            last.end = end;
            return 1;
        }
        if (start < last.end) return 0;
    }
    // A full half drops new ranges, but one that continues the last entry was already merged
    // above.
    if (n >= GPU_RANGE_HALF) return 0;
    e[n++] = GpuPacketRange{start, end, lo, hi};
    return 1;
}

void gpu_mark_packet_range(uint32_t start, uint32_t end) {
    const uint32_t k = mem_dma_word_offset(start);
    if (k == 0 || start >= end) return;
    // The end moves by the same distance as the start. The difference may wrap, and the unsigned
    // sum wraps back.
    const uint32_t e = end + (k - start);
    if (k >= e) return;
    gpu_provenance_add(k, e, GPU_NO_BAND_LO, GPU_NO_BAND_HI);
}

void gpu_mark_packet_range_band(uint32_t start, uint32_t end, int32_t lo, int32_t hi) {
    const uint32_t k = mem_dma_word_offset(start);
    if (k == 0 || start >= end) return;
    gpu_provenance_add(k, k + (end - start), lo, hi);
}

void gpu_packet_ranges_next_frame(void) {
    ++ranges.frame;
    ++ranges.generation;
    // The frame count is already raised here, so this empties the older half and not the one just
    // filled.
    ranges.count[current_half()] = 0;
}

const GpuPacketRange* gpu_provenance_find(uint32_t key) {
    const int h = current_half();
    const GpuPacketRange* r = find_in(h, key);
    return r ? r : find_in(h ^ 1, key);
}

int gpu_provenance_count(int half) { return ranges.count[half & 1]; }

const GpuPacketRange* gpu_prim_packet_range(void) {
    const uint32_t key = gpu_packet_key();
    if (key == 0) return nullptr;
    // A miss is cached too, as null. Storing generation + 1 lets 0 stand for an empty cache.
    if (ranges.cached_key == key && ranges.cached_generation == ranges.generation + 1) return ranges.cached;
    ranges.cached_key = key;
    ranges.cached_generation = ranges.generation + 1;
    ranges.cached = gpu_provenance_find(key);
    return ranges.cached;
}

uint32_t gpu_fnv1a_words(const uint32_t* words, int count) {
    uint32_t h = 0x811C9DC5u;
    for (int i = 0; i < count; ++i)
        for (int b = 0; b < 4; ++b) h = (h ^ ((words[i] >> (8 * b)) & 0xFF)) * 16777619u;
    return h;
}

uint32_t gpu_packet_hash(const uint32_t words[9]) {
    uint32_t w[9];
    memcpy(w, words, sizeof w);
    w[2] &= 0xFFFFu;
    w[4] &= 0xFFFFu;
    return gpu_fnv1a_words(w, 9);
}

int32_t gpu_prim_signature(void) {
    const GpuState& g = gpu_state;
    const uint32_t key = gpu_packet_key();
    if (key == 0) return -1;
    const int n = g.cmd_capacity < 16 ? g.cmd_capacity : 16;
    const uint32_t h = gpu_fnv1a_words(g.cmd_words, n > 0 ? n : 0);
    // The game layer maps the hash (not in this build: the hash itself). A local-fog code
    // would also hand geometry inter-frame interpolation the vertices' GTE source here;
    // that interpolation is not in this build either.
    const GpuPreciseHooks* hooks = gpu_precise_hooks();
    return hooks->map_signature ? hooks->map_signature(key, h) : int32_t(h);
}

int gpu_prim_tile_cell(uint32_t texpage, int clut_x, int clut_y, int u, int v) {
    const GpuState& g = gpu_state;
    if ((texpage & 0x180) != 0x80 || clut_x != 320 || clut_y < 228 || clut_y > 239) return 0;
    const int cell_g = gpu_grid_cell(texpage, uint32_t(u), uint32_t(v));
    if (cell_g < 0) return 0;
    const uint32_t opcode = g.cmd_words[0] >> 24;
    if ((opcode & 0xE4) != 0x24 || gpu_packet_key() == 0) return 0;
    const bool shaded = opcode & 0x10;
    // A flat quad has its vertices in words 1, 3, 5, 7 and its texture coordinates in 2, 4, 6, 8;
    // shading adds a colour word per vertex.
    const int stride = shaded ? 3 : 2, count = (opcode & 0x08) ? 4 : 3;
    int cell = -1;
    for (int i = 0; i < count; ++i) {
        const int vi = stride * i + 1, ti = stride * i + 2;
        if (ti >= g.cmd_capacity) return 0;
        const uint32_t tw = g.cmd_words[ti];
        const int tu = int(tw & 0xFF), tv = int((tw >> 8) & 0xFF);
        if (gpu_grid_cell(texpage, uint32_t(tu), uint32_t(tv)) != cell_g) return 0;
        int32_t wx = 0, wz = 0;
        const GpuPreciseHooks* hooks = gpu_precise_hooks();
        // A vertex without a known world position is passed over, and the others decide.
        if (!hooks->vertex_world ||
            !hooks->vertex_world(g.cmd_packet_address + 4u * uint32_t(vi), g.cmd_words[vi], &wx, &wz))
            continue;
        const int tx = gpu_grid_phase(wx, uint32_t(tu)), tz = gpu_grid_phase(wz, uint32_t(tv));
        if (tx < 0 || tz < 0) return 0;
        const int a = (8 - cell_g % 9) / 3;
        // The result lies in 0 to 8. With cell_g 4, tx 2 and tz 1, a is 1, the column is mod3(5) =
        // 2 and the row mod3(3) = 0, so c is 2.
        const int c = mod3(cell_g % 9 + 3 * a + tx - 4) + 3 * mod3(tz - a + 3);
        if (cell >= 0 && c != cell) return 0;
        cell = c;
    }
    return cell < 0 ? 0 : cell;
}

void gpu_meta_ranges_reset(void) {
    ranges.count[0] = ranges.count[1] = 0;
    ++ranges.generation;
    ranges.cached_generation = 0;
}

}  // extern "C"
