// A snapshot taken for a writer thread: copies of RAM and the evidence maps with the page
// selection, owned by whoever holds it last.
#ifndef MORVELANT_OVERLAYS_CAPTURE_SNAPSHOT_H
#define MORVELANT_OVERLAYS_CAPTURE_SNAPSHOT_H
#include <cstdint>
#include <vector>

struct CaptureSnapshot {
    std::vector<uint8_t> ram;
    std::vector<uint32_t> dispatch, segments[3], executed, pages;
    uint32_t page_words = 0;
    uint64_t result = 0;
    uint32_t sequence = 0;
    uint64_t retry_frame = 0;
    uint32_t attempts = 0;
    uint32_t queue_attempts = 0;
};

// RAM and the maps copied whole, the pages of [start, end) with executed code selected
// (widened by a page each side when asked); null when anything cannot be allocated.
CaptureSnapshot* capture_snapshot_take(uint32_t start, uint32_t end, bool widen);
// Writes it to the store under the reason; the digest (also kept as its result) or 0.
uint64_t capture_snapshot_write(CaptureSnapshot* s, const char* reason);

// The evidence of `from` added to `into` on the pages whose bytes are the same in both;
// `into`'s pages are then selected anew over all of RAM.
void capture_snapshot_carry(CaptureSnapshot* into, const CaptureSnapshot& from);

// The page selection over an executed-word map: one bit per 4 KiB page of RAM.
void capture_select_pages(const uint32_t* executed, uint32_t ram_size, uint32_t start, uint32_t end, bool widen,
                          std::vector<uint32_t>& pages);
// 1 when a page of [first, last] holds an executed word.
bool capture_pages_executed(const uint32_t* executed, uint32_t first_page, uint32_t last_page);

#endif
