// The code-page tracking record, shared by its files only.
#ifndef MORVELANT_CODE_PAGES_STATE_H
#define MORVELANT_CODE_PAGES_STATE_H
#include <cstdint>

#include "core/bus/code_pages.h"

namespace code_pages_detail {

constexpr uint32_t kPages = CODE_PAGE_WORDS * 32;
constexpr uint32_t kKernelEnd = 0x10000;

struct Bitmap {
    uint32_t w[CODE_PAGE_WORDS];
    bool test(uint32_t page) const { return page < kPages && ((w[page >> 5] >> (page & 31)) & 1); }
    bool set(uint32_t page) {  // true when the bit was clear
        if (page >= kPages || test(page)) return false;
        w[page >> 5] |= 1u << (page & 31);
        return true;
    }
    void clear(uint32_t page) {
        if (page < kPages) w[page >> 5] &= ~(1u << (page & 31));
    }
};

struct KernelCheck {
    int32_t state = -1;  // -1 unread, 0 off, 1 on
    uint32_t start, length, copy_offset;
    const kernel_entry_row* entries;
    uint32_t entry_count;
    const kernel_patch_range* patches;
    uint32_t patch_count;
    uint8_t entry_state[4096];  // 0 not compared, 1 intact, 2 changed
    mem_write_watch_record stats;
};

struct CodePages {
    Bitmap dirty, touched, diverged, native;
    Bitmap evidence;  // pages holding code evidence: the CPU's stores there clear it
    Bitmap inexact;  // touched pages not set by the bus's stores (a loaded state): compared whole
    uint32_t generation = 1;
    uint32_t text_lo = 0x10000, floor = 0x98000;
    int32_t force_interp = -1, shellwin_interp = -1;
    const uint8_t* ref;
    uint32_t ref_start, ref_end;
    uint32_t diverged_count;
    uint64_t failed_checks;
    mem_mismatch_record mismatch;
    uint32_t native_writes[kPages];
    code_pages_overlay_hooks overlay;
    KernelCheck kernel;
};

extern CodePages P;

// Resets the kernel entries whose range holds offset (state non-zero), counted.
void kernel_note_store(uint32_t offset);
// Resets every entry state when [offset, offset + length) overlaps the kernel window.
void kernel_note_range(uint32_t offset, uint32_t length);
void kernel_clear_states();

}  // namespace code_pages_detail
#endif
