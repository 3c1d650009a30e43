// Page marks for the two VRAM copies; the `last` field keeps the many marks of one
// primitive's consecutive rows to a compare.
#include "gpu/transfer/vram_tracking.h"

#include <string.h>

namespace {

// Notes which pages of VRAM the calling thread writes, then uses two such records to bring one
// VRAM copy up to date with another. The marking calls go to the record set for the thread and do
// nothing without one; gpu_vram_copy_dirty joins both records, copies the marked pages and empties
// the records for the next round.
thread_local VramPageRecord* current_record = nullptr;
uint64_t row_bitmap[8];

constexpr uint32_t kVramBytes = 1024u * 512u * 2u;

void mark_page(VramPageRecord* r, int page) {
    // Pages wrap at 256, so rows that run past 511 mark pages from the top again.
    page &= 0xFF;
    if (r->all || r->last == page + 1) return;
    r->pages[page >> 6] |= 1ull << (page & 63);
    r->last = page + 1;
}

void mark_pages(VramPageRecord* r, int y, int h) {
    if (h >= 512) {
        r->all = 1;
        return;
    }
    const int first = y >> 1;
    // An odd first row shares its page with the row above. Rows 3 and 4 (y = 3, h = 2) give (1 + 1
    // + 2) >> 1 = 2 pages, 1 and 2; rows 2 and 3 give 1.
    const int count = ((y & 1) + 1 + h) >> 1;
    for (int i = 0; i < count; ++i) mark_page(r, first + i);
}

}  // namespace

extern "C" {

void vram_set_page_record(VramPageRecord* record) { current_record = record; }
VramPageRecord* vram_page_record(void) { return current_record; }

void vram_mark_row_written(int row) {
    if (current_record) mark_page(current_record, row >> 1);
}

void vram_mark_rows_written(int, int y, int w, int h) {
    if (w <= 0 || h <= 0 || !current_record) return;
    mark_pages(current_record, y, h);
}

VramPageRecord* vram_mark_pages_written(int y, int h) {
    if (current_record && h > 0) mark_pages(current_record, y, h);
    return current_record;
}

void vram_mark_all_written(void) {
    if (current_record) current_record->all = 1;
}

uint32_t gpu_vram_copy_dirty(uint16_t* dst, const uint16_t* src, VramPageRecord* a,
                             VramPageRecord* b, int force) {
    uint32_t copied = 0;
    if (a->all || b->all || force) {
        memcpy(dst, src, kVramBytes);
        copied = kVramBytes;
    } else if (a->last == 0 && b->last == 0) {
        // last is 0 only while no page has been marked, so it stands in for testing the bitmaps.
        return 0;
    } else {
        uint8_t* d = (uint8_t*)dst;
        const uint8_t* s = (const uint8_t*)src;
        for (int word = 0; word < 4; ++word) {
            const uint64_t bits = a->pages[word] | b->pages[word];
            int bit = 0;
            while (bit < 64) {
                if (!(bits >> bit & 1)) {
                    ++bit;
                    continue;
                }
                // Neighbouring pages go in one memcpy. A run stops at the end of its 64-bit word,
                // so pages 63 and 64 are copied separately.
                int end = bit;
                while (end < 64 && (bits >> end & 1)) ++end;
                const uint32_t offset = (uint32_t)(word * 64 + bit) * VRAM_PAGE_BYTES;
                const uint32_t bytes = (uint32_t)(end - bit) * VRAM_PAGE_BYTES;
                memcpy(d + offset, s + offset, bytes);
                copied += bytes;
                bit = end;
            }
        }
    }
    *a = VramPageRecord{};
    *b = VramPageRecord{};
    return copied;
}

int gpu_vram_dirty_enabled(void) { return 0; }
int gpu_vram_dirty_row_count(void) { return 512; }
void gpu_vram_dirty_clear(void) {}
const uint64_t* gpu_vram_dirty_bitmap(void) { return row_bitmap; }

}  // extern "C"
