// The code evidence maps: the interpreter's executed words, the dispatcher's entries with
// their segments, the pages holding either, and the counts of code run in the overlay area.
#include "core/interp/code_evidence.h"

#include <cstring>

#include "core/bus/code_pages.h"
#include "core/bus/mem.h"
#include "core/interp/interp.h"
#include "core/interp/interp_state.h"
#include "core/interp/interp_written.h"

using namespace interp_detail;

namespace {

// One map word covers 32 RAM words, or 128 bytes, so a 4 KiB page takes 32 map words.
constexpr uint32_t kMapWords = kRamWords / 32, kPages = MEM_RAM_BUFFER_SIZE >> 12;

struct Bitmaps {
    uint32_t entered[kMapWords];
    uint32_t entered_seg[3][kMapWords];
};
Bitmaps B;
WrittenChunks<Bitmaps> b_written;
WrittenChunks<uint32_t[kMapWords]> executed_written;
uint32_t pages[CODE_EVIDENCE_PAGE_WORDS];
// Neither clear function resets these two counts.
uint64_t dirty_dispatches, dirty_insns;

// The map must lie inside B, because the change is marked in b_written, which code_evidence_clear
// uses to wipe B. The executed words have their own tracker.
inline bool set_bit(uint32_t* map, uint32_t bit) {
    const uint32_t m = 1u << (bit & 31);
    if (map[bit >> 5] & m) return false;
    map[bit >> 5] |= m;
    b_written.mark(B, &map[bit >> 5]);
    return true;
}
inline bool test_bit(const uint32_t* map, uint32_t bit) { return (map[bit >> 5] >> (bit & 31)) & 1; }

// The page gets a bit, and the bus sends the CPU's stores there to code_evidence_cpu_store.
void note_page(uint32_t page) {
    // The page bit also records that the bus watch is on. Both must change together, or this early
    // return would leave a page unwatched.
    const uint32_t m = 1u << (page & 31);
    if (pages[page >> 5] & m) return;
    pages[page >> 5] |= m;
    code_pages_watch_evidence(page, 1);
}

bool overlay_area(uint32_t off) { return off >= mem_overlay_region_floor(); }

}  // namespace

namespace interp_detail {

uint32_t executed_words[kMapWords];
uint32_t executed_clears;

// A word whose bit is already set returns at once, so marking the chunk and noting the page happen
// only on the first execution since its last clear.
void note_executed_first(uint32_t off) {
    const uint32_t bit = off >> 2, m = 1u << (bit & 31);
    if (executed_words[bit >> 5] & m) return;
    executed_words[bit >> 5] |= m;
    executed_written.mark(executed_words, &executed_words[bit >> 5]);
    note_page(off >> 12);
}

void note_entered(uint32_t pc, uint32_t off) {
    set_bit(B.entered, off >> 2);
    // The top three address bits pick the segment map: 0x80010000 gives 4 (KSEG0) and 0xA0010000
    // gives 5 (KSEG1). Other segments are noted in the common map only.
    const uint32_t seg = pc >> 29;
    if (seg == 0) set_bit(B.entered_seg[0], off >> 2);
    else if (seg == 4) set_bit(B.entered_seg[1], off >> 2);
    else if (seg == 5) set_bit(B.entered_seg[2], off >> 2);
    note_page(off >> 12);
    if (overlay_area(off)) ++dirty_dispatches;
}

void note_block_entered(const cpu_state* cpu, uint32_t pc, uint32_t off, uint32_t left_at) {
    // Going on where execution left off, returning to the address in r31 or resuming at EPC does
    // not count as an entry. The last two compare physical addresses, so a different segment alias
    // still matches.
    if (pc == left_at || phys(pc) == phys(cpu->r[31]) || phys(pc) == phys(cpu->cop0[COP0_EPC])) return;
    note_entered(pc, off);
}

void note_call_entered(uint32_t target) {
    // Addresses below 8 MiB are folded onto the installed RAM: with a mask of 0x1FFFFF, 0x200010
    // becomes 0x10. Targets outside RAM, such as ROM, are not noted.
    const uint32_t p = phys(target), ram = p < 0x800000u ? p & mem_ram_mask() : p;
    if (ram < mem_ram_size()) note_entered(target, ram);
}

void note_block_insns(uint32_t off, uint64_t n) {
    if (overlay_area(off)) dirty_insns += n;
}

void bitmaps_clear() {
    code_evidence_clear();
}

}  // namespace interp_detail

extern "C" {

code_evidence_view code_evidence_maps(void) {
    // The view points at the live maps, not a copy, so later marks and clears show through it.
    return {executed_words, B.entered, {B.entered_seg[0], B.entered_seg[1], B.entered_seg[2]}, pages};
}

void code_evidence_clear(void) {
    // Decoded runs note their words again once the count moves.
    ++executed_clears;
    b_written.clear(B);
    executed_written.clear(executed_words);
    for (uint32_t p = 0; p < kPages; ++p)
        if (test_bit(pages, p)) code_pages_watch_evidence(p, 0);
    // Wiped only after the loop, which reads these bits to find the pages whose watch must be
    // turned off.
    std::memset(pages, 0, sizeof pages);
}

void code_evidence_clear_pages(uint32_t first_page, uint32_t count) {
    if (first_page >= kPages) return;
    // Clipped by subtraction, since first_page + count could wrap for a huge count.
    if (count > kPages - first_page) count = kPages - first_page;
    ++executed_clears;
    // Page 3 starts at map word 96, and each page spans 32 words.
    const uint32_t first_word = first_page * 1024 / 32, words = count * 1024 / 32;
    std::memset(executed_words + first_word, 0, words * 4);
    mem_clear_dispatch_evidence(first_word, words);
    for (uint32_t p = first_page; p < first_page + count; ++p) {
        if (!test_bit(pages, p)) continue;
        pages[p >> 5] &= ~(1u << (p & 31));
        code_pages_watch_evidence(p, 0);
    }
}

void mem_clear_dispatch_evidence(uint32_t first_word, uint32_t count) {
    if (first_word >= kMapWords) return;
    if (count > kMapWords - first_word) count = kMapWords - first_word;
    std::memset(B.entered + first_word, 0, count * 4);
    for (auto& seg : B.entered_seg) std::memset(seg + first_word, 0, count * 4);
}

// The executed words stay: they are also the interpreter's coverage, which its decoded
// runs (noting a pass's words before the pass) must keep equal to the one-instruction step.
void code_evidence_cpu_store(uint32_t page) {
    if (page >= kPages) return;
    // The watch goes off with the marks, so further stores to this page are not reported until
    // note_page sets its bit again.
    mem_clear_dispatch_evidence(page * 1024 / 32, 1024 / 32);
    pages[page >> 5] &= ~(1u << (page & 31));
    code_pages_watch_evidence(page, 0);
}

uint64_t dirty_dispatch_count(void) { return dirty_dispatches; }
uint64_t dirty_insn_count(void) { return dirty_insns; }

int32_t interp_entered(uint32_t off, int32_t segment) {
    if (off >= MEM_RAM_BUFFER_SIZE) return 0;
    // A negative segment selects the common map; 3 and above have no map and give 0.
    const uint32_t* map = segment < 0 ? B.entered : segment < 3 ? B.entered_seg[segment] : nullptr;
    return map && test_bit(map, off >> 2);
}

int32_t interp_executed(uint32_t off) { return off < MEM_RAM_BUFFER_SIZE && test_bit(executed_words, off >> 2); }

}  // extern "C"
