// Dirty pages, the reference image of the compiled executable and the code checks.
#include "core/bus/code_pages.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/bus/code_pages_state.h"
#include "core/bus/mem.h"
#include "core/bus/mem_hooks.h"
#include "core/bus/mem_store_fast.h"
#include "core/dispatch/dispatch_hooks.h"
#include "core/dispatch/game_dispatch.h"
#include "core/interp/code_evidence.h"

namespace code_pages_detail {
CodePages P;
}
// RAM words the bus stored to inside the reference image since they last compared equal
// to it: a range without one is unchanged without a compare. C-visible for the stores'
// inline test (mem_code_word_noted).
uint32_t mem_code_stored_words[MEM_RAM_BUFFER_SIZE / 4 / 32];
using namespace code_pages_detail;

namespace {

constexpr uint32_t kCompareLimit = 256;

// The map words that may hold a bit: only they are cleared when the tracking restarts.
uint32_t stored_lo = UINT32_MAX, stored_hi;

// Bumped whenever an input of a code check other than the dirty pages (which bump
// P.generation) may have changed: a stored word newly noted, the tracking restarted,
// the reference or the image window changed, a page diverged.
uint32_t stores_gen = 1;
// Bumped with either (mem_code_epoch).
uint64_t& code_epoch = mem_code_epoch_value;

void stores_changed() {
    ++stores_gen;
    ++code_epoch;
}
void generation_changed() {
    ++P.generation;
    ++code_epoch;
}

// Positive verdicts of the code checks, valid while nothing they read has changed.
struct Verdict {
    const void* key;
    uint32_t count, first, generation, stores;  // first: the first range's address ^ length
    uint32_t tables;                            // the game tables' generation
};
Verdict range_verdicts[64], code_verdicts[64];

Verdict& verdict_slot(Verdict* table, const void* key) {
    return table[(reinterpret_cast<uintptr_t>(key) >> 2) & 63];
}

bool verdict_holds(const Verdict& v, const void* key, uint32_t count, uint32_t first) {
    return v.key == key && v.count == count && v.first == first && v.generation == P.generation &&
           v.stores == stores_gen && v.tables == game_tables_generation;
}

void remember(Verdict* table, const void* key, uint32_t count, uint32_t first) {
    verdict_slot(table, key) = Verdict{key, count, first, P.generation, stores_gen, game_tables_generation};
}

void forget_stores() {
    if (stored_lo <= stored_hi) std::memset(mem_code_stored_words + stored_lo, 0, (stored_hi - stored_lo + 1) * 4);
    stored_lo = UINT32_MAX;
    stored_hi = 0;
    std::memset(&P.inexact, 0, sizeof P.inexact);
    stores_changed();
}

void note_stored(uint32_t off, uint32_t width) {
    for (uint32_t w = off >> 2; w <= (off + width - 1) >> 2 && w < MEM_RAM_BUFFER_SIZE / 4; ++w) {
        const uint32_t bit = 1u << (w & 31);
        if (mem_code_stored_words[w >> 5] & bit) continue;
        mem_code_stored_words[w >> 5] |= bit;
        if (w >> 5 < stored_lo) stored_lo = w >> 5;
        if (w >> 5 > stored_hi) stored_hi = w >> 5;
        stores_changed();
    }
}


// The stored-word bits of [off, off + len) in word `i` of the map.
uint32_t stored_mask(uint32_t i, uint32_t off, uint32_t len) {
    const uint32_t first = off >> 2, last = (off + len - 1) >> 2;
    uint32_t m = ~0u;
    if (i == first >> 5) m &= ~0u << (first & 31);
    if (i == last >> 5) m &= ~0u >> (31 - (last & 31));
    return m;
}

bool any_stored(uint32_t off, uint32_t len) {
    for (uint32_t i = off >> 7; i <= (off + len - 1) >> 7; ++i)
        if (mem_code_stored_words[i] & stored_mask(i, off, len)) return true;
    return false;
}

// [off, off + len) compared equal to the reference: its stores are accounted for.
void stores_verified(uint32_t off, uint32_t len) {
    for (uint32_t i = off >> 7; i <= (off + len - 1) >> 7; ++i) mem_code_stored_words[i] &= ~stored_mask(i, off, len);
}

bool switch_on(int32_t& cached, const char* name) {
    if (cached < 0) {
        const char* v = std::getenv(name);
        cached = v && v[0] && v[0] != '0';
    }
    return cached;
}
bool force_interp() { return switch_on(P.force_interp, "PSX_FORCE_INTERP"); }

uint32_t ram_offset(uint32_t pc) {
    uint32_t off = pc & 0x1FFFFFFF;
    if (off < MEM_RAM_BUFFER_SIZE) off &= mem_ram_mask();
    return off;
}

bool in_reference(uint32_t off, uint32_t len) {
    return P.ref && off >= P.ref_start && off <= P.ref_end && len <= P.ref_end - off;
}

// Compares [off, off + len) of RAM with the reference; the first difference or -1.
int64_t first_difference(uint32_t off, uint32_t len) {
    const uint8_t* ram = mem_ram();
    const uint8_t* ref = P.ref + (off - P.ref_start);
    for (uint32_t i = 0; i < len; ++i)
        if (ram[off + i] != ref[i]) return i;
    return -1;
}

// No page of the range written outside the bus's tracked stores, and none of its words
// stored to since they last compared equal (so the bytes are the reference's).
bool pages_clean(uint32_t off, uint32_t len) {
    for (uint32_t p = off >> 12; p <= (off + len - 1) >> 12; ++p)
        if ((P.touched.test(p) && P.inexact.test(p)) || mem_page_needs_interp(p << 12)) return false;
    return !any_stored(off, len);
}

// The check of mem_code_unchanged behind its remembered verdicts.
int32_t code_check(uint32_t pc, uint32_t off) {
    if (!in_reference(off, 1)) return !mem_page_needs_interp(pc);
    const uint32_t page = off >> 12;
    if (P.diverged.test(page)) {
        ++P.failed_checks;
        return 0;
    }
    const uint32_t len = P.ref_end - off < kCompareLimit ? P.ref_end - off : kCompareLimit;
    if (!mem_page_needs_interp(pc) && (!P.touched.test(page) || (!P.inexact.test(page) && !any_stored(off, len))))
        return 1;
    if (first_difference(off, len) < 0) {
        stores_verified(off, len);
        return 1;
    }
    if (P.diverged.set(page)) {
        ++P.diverged_count;
        stores_changed();
    }
    ++P.failed_checks;
    return 0;
}

void mark_pages(Bitmap& map, uint32_t offset, uint32_t length) {
    const uint32_t size = mem_ram_size();
    uint32_t last = offset + length - 1;
    if (last < offset || last >= size) last = size - 1;
    for (uint32_t p = offset >> 12; p <= last >> 12; ++p) map.set(p);
}

// Every RAM store the bus makes (before its bytes land): the store's effects off its
// common case (above the kernel, no native page, outside the reference image or on a
// word already noted), which has none.
__attribute__((noinline)) void note_code_store(uint32_t off, uint32_t width) {
    if (off < kKernelEnd) mem_mark_page_dirty(off);
    if (P.ref && off + width > P.ref_start && off < P.ref_end && !mem_code_word_noted(off, width)) {
        P.touched.set(off >> 12);
        note_stored(off, width);
    }
    const uint32_t page = off >> 12;
    if (P.native.test(page)) {
        ++P.native_writes[page];
        if (P.overlay.native_page_store) P.overlay.native_page_store(off, width);
    }
}

void code_store(uint32_t off, uint32_t width) {
    if (off > mem_fast_path.ram_mask) return;
    if (P.evidence.test(off >> 12) && dma_nesting == 0 && mem_store_path.host_nesting == 0)
        code_evidence_cpu_store(off >> 12);
    if (off >= kKernelEnd && !P.native.test(off >> 12) &&
        (!P.ref || off + width <= P.ref_start || off >= P.ref_end || mem_code_word_noted(off, width)))
        return;
    note_code_store(off, width);
}

// The pages whose stores code_store may act on: every store to the kernel's, to native
// pages and to pages holding code evidence, those inside the reference image on its pages
// (and on the page before it, where a word can start). A store elsewhere skips the hook.
void refresh_code_mark(uint32_t p) {
    const uint32_t start = p << 12, lo = P.ref_start < 3 ? 0 : P.ref_start - 3;
    const bool in_ref = P.ref && start < P.ref_end && start + 0x1000 > lo;
    const bool all = start < kKernelEnd || P.native.test(p) || P.evidence.test(p);
    mem_store_quiet_hooks.code_marks[p] = all ? MEM_CODE_MARK_ALL : in_ref ? MEM_CODE_MARK_RANGE : MEM_CODE_MARK_NONE;
}

void refresh_code_marks() {
    mem_store_quiet& q = mem_store_quiet_hooks;
    for (uint32_t p = 0; p < MEM_CODE_MARK_PAGES; ++p) refresh_code_mark(p);
    q.range_start = P.ref ? P.ref_start : 0;
    q.range_end = P.ref ? P.ref_end : 0;
    q.code_hook = code_store;
}

void bios_load_reset() {
    std::memset(&P.dirty, 0, sizeof P.dirty);
    std::memset(&P.touched, 0, sizeof P.touched);
    forget_stores();
    std::memset(&P.diverged, 0, sizeof P.diverged);
    std::memset(&P.native, 0, sizeof P.native);
    std::memset(P.native_writes, 0, sizeof P.native_writes);
    P.diverged_count = 0;
    generation_changed();
    kernel_check_reload();
    code_evidence_clear();
    refresh_code_marks();
}

}  // namespace

extern "C" {

void mem_mark_pages_dirty(uint32_t offset, uint32_t length) {
    if (!length || offset >= mem_ram_size()) return;
    kernel_note_range(offset, length);
    mark_pages(P.dirty, offset, length);
    generation_changed();
}

void mem_mark_page_dirty(uint32_t offset) {
    if (offset > 0xFFFF) return;
    if (offset < mem_ram_size() && P.dirty.set(offset >> 12)) generation_changed();
    kernel_note_store(offset);
}

uint32_t mem_dirty_page_bits(uint32_t n) { return n < CODE_PAGE_WORDS ? P.dirty.w[n] : 0; }
uint32_t mem_dirty_page_words(void) { return ((mem_ram_size() >> 12) + 31) >> 5; }

void mem_restore_dirty_pages(const uint32_t* words, uint32_t count) {
    std::memset(&P.dirty, 0, sizeof P.dirty);
    for (uint32_t i = 0; words && i < count && i < CODE_PAGE_WORDS; ++i) P.dirty.w[i] = words[i];
    generation_changed();
}

uint32_t mem_dirty_generation(void) { return P.generation; }

int32_t mem_page_needs_interp(uint32_t pc) {
    const uint32_t off = ram_offset(pc);
    if (off >= mem_ram_size()) return 0;
    if (force_interp() && off >= kKernelEnd) return 1;
    if (switch_on(P.shellwin_interp, "PSX_SHELLWIN_INTERP") && off >= 0x30000 && off < 0x5B000) return 1;
    // Clean pages of the compiled image window are the native code's; without compiled
    // game code the window holds nothing of it and the interpreter runs every page.
    if (off < P.floor && (off < kKernelEnd || (off >= P.text_lo && game_code_present())))
        return P.dirty.test(off >> 12);
    return 1;
}

void mem_set_image_window(uint32_t text_lo, uint32_t floor) {
    stores_changed();
    if (text_lo) P.text_lo = text_lo;
    if (floor) P.floor = floor;
    if (const char* v = std::getenv("PSX_OVERLAY_REGION_FLOOR")) {
        char* end = nullptr;
        const uint32_t f = uint32_t(std::strtoul(v, &end, 0)) & 0x1FFFFFFFu;
        if (end != v && f >= kKernelEnd) P.floor = f;
    }
    std::printf("morvelant: overlay_region_floor = 0x%05X (game text end), text_image_lo = 0x%05X\n",
                P.floor, P.text_lo);
}

uint32_t mem_text_image_lo(void) { return P.text_lo; }
uint32_t mem_overlay_region_floor(void) { return P.floor; }

void mem_set_reference_image(uint32_t start, const uint8_t* bytes, uint32_t count) {
    const uint32_t size = mem_ram_size();
    if (!bytes || !count || start >= size) return;
    P.ref = bytes;
    P.ref_start = start;
    P.ref_end = start + (count < size - start ? count : size - start);
    std::memset(&P.touched, 0, sizeof P.touched);
    forget_stores();
    std::memset(&P.diverged, 0, sizeof P.diverged);
    P.diverged_count = 0;
    P.failed_checks = 0;
    P.mismatch = mem_mismatch_record{};
    refresh_code_marks();
}

void mem_refresh_reference_image(uint32_t offset, const uint8_t* bytes, uint32_t count) {
    if (!P.ref || !bytes) return;
    uint32_t lo = offset < P.ref_start ? P.ref_start : offset;
    uint64_t hi = uint64_t(offset) + count;
    if (hi > P.ref_end) hi = P.ref_end;
    if (lo >= hi) return;
    uint8_t* ref = const_cast<uint8_t*>(P.ref) + (lo - P.ref_start);
    const uint8_t* src = bytes + (lo - offset);
    const uint32_t n = uint32_t(hi - lo);
    if (std::memcmp(ref, src, n) == 0) return;
    std::memcpy(ref, src, n);
    stores_changed();
    for (uint32_t p = lo >> 12; p <= (lo + n - 1) >> 12; ++p)
        if (P.diverged.test(p)) {
            P.diverged.clear(p);
            --P.diverged_count;
        }
}

int32_t mem_reference_present(void) { return P.ref != nullptr; }

int32_t mem_code_unchanged(uint32_t pc) {
    const uint32_t off = ram_offset(pc);
    if (force_interp() && off > 0xFFFF) return 0;
    const void* key = reinterpret_cast<const void*>(uintptr_t(pc));
    if (verdict_holds(verdict_slot(code_verdicts, key), key, 0, 0)) return 1;
    const int32_t unchanged = code_check(pc, off);
    if (unchanged) remember(code_verdicts, key, 0, 0);
    return unchanged;
}

int32_t mem_ranges_unchanged_at(const game_code_range* ranges, uint32_t count, uint32_t) {
    return mem_ranges_unchanged(ranges, count);
}

int32_t mem_ranges_unchanged(const game_code_range* ranges, uint32_t count) {
    if (!P.ref || !ranges || !count || force_interp()) return 0;
    const uint32_t first = ranges[0].addr ^ ranges[0].length;
    if (verdict_holds(verdict_slot(range_verdicts, ranges), ranges, count, first)) return 1;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t off = ranges[i].addr & 0x1FFFFFFF, len = ranges[i].length;
        if (!len || !in_reference(off, len)) {
            ++P.failed_checks;
            return 0;
        }
        if (pages_clean(off, len)) continue;
        const int64_t d = first_difference(off, len);
        if (d < 0) {
            stores_verified(off, len);
            continue;
        }
        mem_mismatch_record& m = P.mismatch;
        ++m.count;
        m.range_start = off;
        m.range_length = len;
        m.first_offset = off + uint32_t(d);
        m.ram_byte = mem_ram()[m.first_offset];
        m.reference_byte = P.ref[m.first_offset - P.ref_start];
        ++P.failed_checks;
        return 0;
    }
    remember(range_verdicts, ranges, count, first);
    return 1;
}

uint64_t mem_code_epoch_value = 1;

uint32_t mem_diverged_page_count(void) { return P.diverged_count; }
uint32_t mem_diverged_word(uint32_t n) { return n < CODE_PAGE_WORDS ? P.diverged.w[n] : 0; }
uint32_t mem_touched_word(uint32_t n) { return n < CODE_PAGE_WORDS ? P.touched.w[n] : 0; }
uint64_t mem_failed_checks(void) { return P.failed_checks; }
mem_mismatch_record mem_last_mismatch(void) { return P.mismatch; }

void mem_mark_native_pages(uint32_t start, uint32_t length) {
    if (!length || start >= mem_ram_size()) return;
    mark_pages(P.native, start, length);
    refresh_code_marks();
}

uint32_t mem_native_page_writes(uint32_t start, uint32_t length) {
    if (!length) return 0;
    uint32_t sum = 0;
    for (uint64_t p = start >> 12; p <= (uint64_t(start) + length - 1) >> 12 && p < kPages; ++p)
        sum += P.native_writes[p];
    return sum;
}

void code_pages_set_overlay_hooks(const code_pages_overlay_hooks* hooks) {
    P.overlay = hooks ? *hooks : code_pages_overlay_hooks{};
}

void mem_after_state_load(void) {
    for (uint32_t& w : P.native_writes) ++w;
    std::memset(&P.diverged, 0, sizeof P.diverged);
    std::memset(&P.touched, 0, sizeof P.touched);
    forget_stores();
    P.diverged_count = 0;
    if (P.ref) {
        const uint8_t* ram = mem_ram();
        for (uint32_t page = P.ref_start >> 12; page <= (P.ref_end - 1) >> 12; ++page) {
            const uint32_t lo = page << 12 < P.ref_start ? P.ref_start : page << 12;
            const uint32_t hi = (page + 1) << 12 > P.ref_end ? P.ref_end : (page + 1) << 12;
            if (std::memcmp(ram + lo, P.ref + (lo - P.ref_start), hi - lo) != 0) {
                P.touched.set(page);
                P.inexact.set(page);
            }
        }
    }
    kernel_clear_states();
    if (P.overlay.revalidate_all) P.overlay.revalidate_all();
}

void mem_game_entry_reached(void) {
    if (P.floor > kKernelEnd) {
        const uint32_t lo = P.text_lo > kKernelEnd ? P.text_lo : kKernelEnd;
        const uint32_t hi = mem_ram_size() < P.floor ? mem_ram_size() : P.floor;
        for (uint32_t p = lo >> 12; p <= (hi - 1) >> 12 && lo < hi; ++p) P.dirty.clear(p);
        generation_changed();
    }
    std::memset(mem_ram(), 0, 16);
}

void code_pages_install(void) {
    mem_hook_table.code_store = code_store;
    mem_hook_table.bios_load_reset = bios_load_reset;
    refresh_code_marks();
}

void code_pages_fill_dispatch_hooks(dispatch_hooks* h) {
    h->kernel_entry_intact = kernel_entry_intact;
    h->code_unchanged = mem_code_unchanged;
    h->page_needs_interp = mem_page_needs_interp;
    h->ranges_unchanged_at = mem_ranges_unchanged_at;
    h->ranges_unchanged = mem_ranges_unchanged;
    h->code_epoch = &code_epoch;
}

void code_pages_watch_evidence(uint32_t page, int32_t on) {
    if (page >= kPages) return;
    if (on) P.evidence.set(page);
    else P.evidence.clear(page);
    refresh_code_mark(page);
}

void code_pages_reset(void) {
    const code_pages_overlay_hooks overlay = P.overlay;
    P = CodePages{};
    forget_stores();
    P.overlay = overlay;
}

}  // extern "C"
