/*
 * Remembers recent VRAM writes under rising sequence numbers and lists those a snapshot lacks.
 * When the table is full the oldest entry gives way and its sequence becomes the lost mark, below
 * which queries are refused.
 */
#include "renderer_gl/interp/interp_vram_writes.h"

#include <algorithm>

VramWriteTable interp_vram_writes;

void vram_write_table_note(VramWriteTable* t, int x, int y, int width, int height) {
    const int64_t left = std::max<int64_t>(x, 0), top = std::max<int64_t>(y, 0);
    // The sums are 64-bit so they cannot overflow. x -8 with width 24 is clipped to 0 .. 16.
    const int64_t right = std::min<int64_t>(int64_t(x) + width, 1024), bottom = std::min<int64_t>(int64_t(y) + height, 512);
    if (right <= left || bottom <= top) return;
    const VramWriteEntry e{++t->vram_write_serial, uint16_t(left), uint16_t(top), uint16_t(right - left),
                           uint16_t(bottom - top)};
    // The same rectangle again only moves its entry's sequence on.
    int oldest = 0;
    for (int i = 0; i < VRAM_WRITE_ENTRIES; ++i) {
        VramWriteEntry& old = t->entries[i];
        if (old.sequence && old.x == e.x && old.y == e.y && old.width == e.width && old.height == e.height) {
            old.sequence = e.sequence;
            return;
        }
        // Empty entries have sequence 0, so they are filled before a real one is evicted, and they
        // leave the lost mark unchanged.
        if (old.sequence < t->entries[oldest].sequence) oldest = i;
    }
    t->vram_write_lost = std::max(t->vram_write_lost, t->entries[oldest].sequence);
    t->entries[oldest] = e;
}

bool vram_write_table_since(const VramWriteTable* t, uint64_t since, VramWriteEntry* out, int* count) {
    *count = 0;
    // A snapshot exactly at the lost mark still passes, as it already contains the evicted write.
    if (since == 0 || since > t->vram_write_serial || since < t->vram_write_lost) return false;
    int64_t area = 0;
    for (const VramWriteEntry& e : t->entries) {
        if (e.sequence <= since) continue;
        out[(*count)++] = e;
        area += int64_t(e.width) * e.height;
    }
    // Overlapping rectangles are counted twice.
    return area < VRAM_PARTIAL_AREA;
}
