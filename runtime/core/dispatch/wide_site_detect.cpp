// The interpreter's automatic screen-x detector: a window of guest code around the PC,
// tested by the GPU's window tests, with one cached verdict per PC slot for BLTZ and
// one for SLTI and SLTIU.
#include <string.h>

#include "core/bus/code_pages.h"
#include "core/bus/mem.h"
#include "core/dispatch/wide_site_hooks.h"

namespace {

constexpr uint32_t kSlots = 8192, kHalfWindow = 512, kMaxWords = 257;

struct Verdict {
    uint32_t pc, generation, word;
    uint8_t valid, site;
};

Verdict branch_cache[kSlots], pair_cache[kSlots];

uint32_t ram_word_at(uint32_t offset) {
    uint32_t w;
    memcpy(&w, mem_ram() + (offset & mem_ram_mask()), 4);
    return w;
}

// The window from RAM offset p - 512 (0 near the start) to p + 512 (the RAM's end at
// most); *index is p's word in it.
int32_t read_window(uint32_t p, uint32_t* words, int32_t* index) {
    const uint32_t ram = mem_ram_mask() + 1;
    const uint32_t start = p > kHalfWindow ? p - kHalfWindow : 0;
    const uint32_t end = p + kHalfWindow < ram ? p + kHalfWindow : ram;
    uint32_t n = 0;
    for (uint32_t a = start; a + 4 <= end && n < kMaxWords; a += 4) words[n++] = ram_word_at(a);
    *index = int32_t((p - start) / 4);
    return int32_t(n);
}

}  // namespace

extern "C" {

void interp_screen_x_forget(void) {
    memset(branch_cache, 0, sizeof branch_cache);
    memset(pair_cache, 0, sizeof pair_cache);
}

int32_t interp_detect_screen_x(uint32_t pc, uint32_t word) {
    const wide_site_hooks* t = wide_site_table;
    if (!t || !t->match_pair) return 0;
    const bool branch = (word >> 26) == 1 && ((word >> 16) & 31) == 0;
    Verdict& v = (branch ? branch_cache : pair_cache)[(pc >> 2) % kSlots];
    const uint32_t p = (pc & 0x1FFFFFFFu) & mem_ram_mask();
    const uint32_t generation = mem_dirty_generation(), now = ram_word_at(p);
    if (v.valid && v.pc == pc && v.generation == generation && v.word == now) return v.site;
    uint32_t words[kMaxWords];
    int32_t index = 0;
    const int32_t n = read_window(p, words, &index);
    bool site = t->match_pair(words, n) != 0;
    if (site && branch) site = t->screen_x_window && t->screen_x_window(words, n, index) != 0;
    v = Verdict{pc, generation, now, 1, uint8_t(site)};
    return site;
}

}  // extern "C"
