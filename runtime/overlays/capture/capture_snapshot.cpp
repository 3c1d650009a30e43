// Snapshots for the writers: what is copied on the emulation thread, and the write.
#include "overlays/capture/capture_snapshot.h"

#include <cstring>
#include <new>

#include "core/bus/mem.h"
#include "core/interp/code_evidence.h"
#include "overlays/capture/capture_store.h"

namespace {

// Copies RAM and the evidence maps into a snapshot that a writer can use while emulation goes on,
// and marks the pages worth storing. Evidence from an earlier snapshot can be merged in before the
// write, which leaves its digest in the snapshot. The maps hold one bit per 4-byte word, so a page
// takes 32 map words: page 3 is words 96 to 127.
constexpr uint32_t kPage = 4096, kMapWordsPerPage = kPage / 4 / 32;

bool page_executed(const uint32_t* executed, uint32_t page) {
    for (uint32_t w = page * kMapWordsPerPage; w < (page + 1) * kMapWordsPerPage; ++w)
        if (executed[w]) return true;
    return false;
}

}  // namespace

// Both ends are inclusive, so a caller with an exclusive end passes one less.
bool capture_pages_executed(const uint32_t* executed, uint32_t first_page, uint32_t last_page) {
    for (uint32_t p = first_page; p <= last_page; ++p)
        if (page_executed(executed, p)) return true;
    return false;
}

void capture_select_pages(const uint32_t* executed, uint32_t ram_size, uint32_t start, uint32_t end, bool widen,
                          std::vector<uint32_t>& pages) {
    const uint32_t total = ram_size / kPage;
    // Sized for the whole of RAM whatever the range, rounded up: 2 MiB is 512 pages in 16 words.
    // An empty range leaves all bits clear.
    pages.assign((total + 31) / 32, 0);
    if (end > ram_size) end = ram_size;
    if (start >= end) return;
    // Taking one off the exclusive end keeps a range that stops on a page boundary out of the next
    // page: 0x1000 to 0x2000 is page 1 alone.
    uint32_t first = start / kPage, last = (end - 1) / kPage;
    // Neighbours are only candidates: they too need an executed word to be selected. The two tests
    // keep the range inside RAM and page 0 from wrapping.
    if (widen) {
        if (last + 1 < total) ++last;
        if (start >= kPage) --first;
    }
    for (uint32_t p = first; p <= last; ++p)
        if (page_executed(executed, p)) pages[p / 32] |= 1u << (p % 32);
}

CaptureSnapshot* capture_snapshot_take(uint32_t start, uint32_t end, bool widen) {
    const uint32_t ram_size = mem_ram_size();
    const uint8_t* ram = mem_ram();
    if (!ram || !ram_size) return nullptr;
    const code_evidence_view v = code_evidence_maps();
    CaptureSnapshot* s = new (std::nothrow) CaptureSnapshot;
    if (!s) return nullptr;
    try {
        s->ram.assign(ram, ram + ram_size);
        s->dispatch.assign(v.dispatch, v.dispatch + CODE_EVIDENCE_MAP_WORDS);
        for (int i = 0; i < 3; ++i) s->segments[i].assign(v.segments[i], v.segments[i] + CODE_EVIDENCE_MAP_WORDS);
        s->executed.assign(v.executed, v.executed + CODE_EVIDENCE_MAP_WORDS);
        capture_select_pages(s->executed.data(), ram_size, start, end, widen, s->pages);
    } catch (const std::bad_alloc&) {
        delete s;
        return nullptr;
    }
    s->page_words = uint32_t(s->pages.size());
    // Numbered only once the copies have succeeded, in the order of taking; the store uses this to
    // tell newer from older when writes finish out of order.
    s->sequence = overlay_capture_next_sequence();
    return s;
}

void capture_snapshot_carry(CaptureSnapshot* into, const CaptureSnapshot& from) {
    const size_t ram_size = into->ram.size();
    if (from.ram.size() != ram_size) return;
    for (uint32_t p = 0; p < ram_size / kPage; ++p) {
        const uint32_t first = p * kMapWordsPerPage;
        bool evidence = false;
        // A page with neither kind of evidence has nothing to add, which spares the 4 KiB
        // comparison below.
        for (uint32_t w = first; w < first + kMapWordsPerPage; ++w) evidence |= (from.executed[w] | from.dispatch[w]) != 0;
        // Changed bytes are other code: what ran there before says nothing about them.
        if (!evidence || std::memcmp(&from.ram[p * kPage], &into->ram[p * kPage], kPage) != 0) continue;
        for (uint32_t w = first; w < first + kMapWordsPerPage; ++w) {
            into->executed[w] |= from.executed[w];
            into->dispatch[w] |= from.dispatch[w];
            for (int i = 0; i < 3; ++i) into->segments[i][w] |= from.segments[i][w];
        }
    }
    // The merged executed bits can bring in new pages. Dispatch bits alone select none.
    capture_select_pages(into->executed.data(), uint32_t(ram_size), 0, uint32_t(ram_size), false, into->pages);
}

uint64_t capture_snapshot_write(CaptureSnapshot* s, const char* reason) {
    const uint32_t* const segments[3] = {s->segments[0].data(), s->segments[1].data(), s->segments[2].data()};
    s->result = overlay_capture_write_snapshot(s->page_words, s->pages.data(), s->dispatch.data(), segments,
                                               s->executed.data(), s->ram.data(), reason, s->sequence);
    return s->result;
}
