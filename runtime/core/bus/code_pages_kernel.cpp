// The kernel check: a compiled kernel entry may run natively while RAM over its range
// still equals the kernel copy inside the BIOS image (patch ranges excepted).
#include <cstdio>
#include <cstdlib>

#include "core/bus/code_pages_state.h"
#include "core/bus/mem.h"
#include "core/dispatch/backend.h"

using namespace code_pages_detail;

namespace {

constexpr uint32_t kMaxEntries = 4096;

KernelCheck& K = P.kernel;

bool starts_with_zero(const char* name) {
    const char* v = std::getenv(name);
    return v && v[0] == '0';
}

void first_use() {
    if (K.state >= 0) return;
    K.state = starts_with_zero("PSX_KERNEL_BLESS") ? 0 : 1;
    const bios_backend* b = bios_backend_selected();
    const bios_descriptor* d = bios_backend_head();
    K.entries = b ? static_cast<const kernel_entry_row*>(b->kernel_entries) : nullptr;
    K.entry_count = b && K.entries ? b->kernel_entry_count : 0;
    K.patches = b ? static_cast<const kernel_patch_range*>(b->patch_ranges) : nullptr;
    K.patch_count = b && K.patches && !starts_with_zero("PSX_KERNEL_PATCH_RANGES") ? b->patch_range_count : 0;
    if (K.entry_count > kMaxEntries) K.state = 0;
    K.start = d ? d->kbless_ram_lo : 0;
    K.length = d && d->kbless_ram_hi > d->kbless_ram_lo ? d->kbless_ram_hi - d->kbless_ram_lo : 0;
    K.copy_offset = d ? d->kbless_rom_off : 0;
    K.stats.entries = K.entry_count;
    K.stats.patch_ranges = K.patch_count;
    if (!K.length) {
        K.state = 0;
        return;
    }
    if (uint64_t(K.copy_offset) + K.length > MEM_BIOS_SIZE) {
        std::fprintf(stderr, "FATAL: psx_bios_image kbless window [0x%X,+0x%X) exceeds the %u-byte ROM\n",
                     K.copy_offset, K.length, unsigned(MEM_BIOS_SIZE));
        std::exit(1);
    }
}

bool checking() { return K.state == 1 && K.entry_count >= 1 && K.entry_count <= kMaxEntries; }

const kernel_entry_row* find_entry(uint32_t entry) {
    uint32_t lo = 0, hi = K.entry_count;
    while (lo < hi) {
        const uint32_t mid = (lo + hi) / 2;
        if (K.entries[mid].entry < entry) lo = mid + 1;
        else hi = mid;
    }
    return lo < K.entry_count && K.entries[lo].entry == entry ? &K.entries[lo] : nullptr;
}

// Compares RAM [a, b) with the image; records and answers false at the first difference.
bool same_as_image(const kernel_entry_row& row, uint32_t a, uint32_t b) {
    const uint8_t* ram = mem_ram();
    const uint8_t* image = mem_bios() + K.copy_offset;
    for (uint32_t x = a; x < b; ++x) {
        const uint8_t r = ram[x & mem_ram_mask()], i = image[x - K.start];
        if (r == i) continue;
        K.stats.last_entry = row.entry;
        K.stats.last_range_start = row.range_start;
        K.stats.last_range_end = row.range_end;
        K.stats.last_address = x;
        K.stats.last_ram_byte = r;
        K.stats.last_image_byte = i;
        return false;
    }
    return true;
}

bool range_intact(const kernel_entry_row& row) {
    uint32_t pos = row.range_start;
    const uint32_t end = row.range_end;
    for (uint32_t i = 0; i < K.patch_count && pos < end; ++i) {
        const kernel_patch_range& p = K.patches[i];
        if (p.end <= pos) continue;
        if (p.start >= end) break;
        if (p.start > pos && !same_as_image(row, pos, p.start)) return false;
        pos = p.end < end ? p.end : end;
        ++K.stats.skipped_ranges;
    }
    return pos >= end || same_as_image(row, pos, end);
}

void reset_states_where(bool (*pick)(const kernel_entry_row&, uint32_t), uint32_t arg) {
    for (uint32_t i = 0; i < K.entry_count; ++i)
        if (K.entry_state[i] && pick(K.entries[i], arg)) {
            K.entry_state[i] = 0;
            ++K.stats.resets;
        }
}

bool overlaps_window(uint32_t offset, uint32_t length) {
    uint64_t end = uint64_t(offset) + length;
    if (end > 0xFFFFFFFFu) end = 0xFFFFFFFFu;
    return offset < uint64_t(K.start) + K.length && end > K.start;
}

}  // namespace

namespace code_pages_detail {

void kernel_note_store(uint32_t offset) {
    first_use();
    if (!checking() || offset < K.start || offset - K.start >= K.length) return;
    reset_states_where([](const kernel_entry_row& r, uint32_t off) { return r.range_start <= off && off < r.range_end; },
                       offset);
}

void kernel_note_range(uint32_t offset, uint32_t length) {
    first_use();
    if (checking() && overlaps_window(offset, length))
        reset_states_where([](const kernel_entry_row&, uint32_t) { return true; }, 0);
}

void kernel_clear_states() {
    for (uint8_t& s : K.entry_state) s = 0;
}

}  // namespace code_pages_detail

extern "C" {

int32_t kernel_entry_intact(uint32_t entry) {
    first_use();
    if (!checking() || entry < K.start || entry - K.start >= K.length) return 0;
    const kernel_entry_row* row = find_entry(entry);
    if (!row) return 0;
    uint8_t& state = K.entry_state[row - K.entries];
    if (state == 1) {
        ++K.stats.intact;
        ++K.stats.hits;
        return 1;
    }
    if (state == 2) return 0;
    ++K.stats.comparisons;
    const bool fits = row->range_start >= K.start && row->range_end <= K.start + K.length &&
                      row->range_start <= row->range_end;
    if (fits && range_intact(*row)) {
        state = 1;
        ++K.stats.intact;
        return 1;
    }
    state = 2;
    ++K.stats.changed;
    return 0;
}

void kernel_check_reset_range(uint32_t offset, uint32_t length) { kernel_note_range(offset, length); }
// A loaded RAM image may hold other kernel code than the one checked.
void mem_note_ram_rewritten(uint32_t offset, uint32_t length) { kernel_note_range(offset, length); }

int32_t kernel_is_patch_range_end(uint32_t addr) {
    first_use();
    for (uint32_t i = 0; i < K.patch_count; ++i)
        if (K.patches[i].end == (addr & 0x1FFFFFFF)) return 1;
    return 0;
}

void mem_write_watch_stats(mem_write_watch_record* out) {
    first_use();
    if (out) *out = K.stats;
}

void kernel_check_reload(void) {
    K = KernelCheck{};
}

}  // extern "C"
